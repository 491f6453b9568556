/*
 * Simulates bursts of quads on the CPU and hands them to the UI draw list. New bursts join the
 * back of one vector, stepping ages and moves the particles and drops the expired ones, and
 * drawing only reads the result. Removal keeps the order, so the front holds the oldest.
 */
#include "engine/anim/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/core/Time.h"

namespace engine {

ParticleSystem::ParticleSystem() {
    raycastTarget = false;
    particles.reserve(256);
}

void ParticleSystem::Play() { Emit(burst); }

void ParticleSystem::Emit(const ParticleBurstDef& def) {
    int n = std::clamp(def.count, 0, maxParticles);
    // Makes room at the front, where the oldest are: with 2040 live and 60 new, 2040 + 60 - 2048 =
    // 52 go. The clamp on n keeps this from exceeding the live count.
    if (static_cast<int>(particles.size()) + n > maxParticles)
        particles.erase(particles.begin(), particles.begin() + (static_cast<long>(particles.size()) + n - maxParticles));
    for (int i = 0; i < n; ++i) {
        float a = glm::radians(def.angle + Random::Range(-0.5f, 0.5f) * def.spread);
        float speed = Random::Range(def.speedMin, def.speedMax);
        Particle p;
        p.position = def.offset;
        p.velocity = glm::vec2(std::cos(a), std::sin(a)) * speed;
        p.color = colors.empty() ? glm::vec4(1.0f) : colors[static_cast<size_t>(Random::Range(0, static_cast<int>(colors.size())))];
        p.size = Random::Range(def.sizeMin, def.sizeMax);
        p.age = 0.0f;
        // The floor keeps the lifetime above zero, since Populate divides by it.
        p.lifetime = std::max(0.01f, Random::Range(def.lifetimeMin, def.lifetimeMax));
        p.gravity = def.gravity;
        p.drag = std::max(0.0f, def.drag);
        particles.push_back(p);
    }
}

void ParticleSystem::Step(float dt) {
    if (dt <= 0.0f) return;
    for (Particle& p : particles) {
        p.age += dt;
        p.velocity += p.gravity * dt;
        // The clamp stops drag from reversing the motion on a long step: drag 1.5 gives a factor
        // of 0.85 at 0.1 s and 0 from about 0.67 s on.
        p.velocity *= std::max(0.0f, 1.0f - p.drag * dt);
        p.position += p.velocity * dt;
    }
    particles.erase(std::remove_if(particles.begin(), particles.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
                    particles.end());
}

void ParticleSystem::OnEnable() {
    if (playOnEnable) Play();
}

void ParticleSystem::Update() { Step(useUnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime); }

void ParticleSystem::Populate(UiDrawList& list, int clip) {
    RectTransform* rt = rectTransform();
    if (!rt || particles.empty()) return;
    for (const Particle& p : particles) {
        float life = p.age / p.lifetime;
        float s = p.size * sizeOverLife.Evaluate(life) * 0.5f;
        float alpha = alphaOverLife.Evaluate(life) * color.a;
        if (s <= 0.0f || alpha <= 0.0f) continue;
        UiPlacement pl = PlaceRect(*rt, {p.position - glm::vec2(s), p.position + glm::vec2(s)});
        glm::vec4 c = p.color * color;
        // alpha already includes color.a, so this replaces the product above instead of applying
        // color.a twice.
        c.a = p.color.a * alpha;
        list.quads.push_back(SpriteQuad(sprite, pl, c, clip));
    }
}

}  // namespace engine
