// Bursts of coloured quads on a UI rect (the win fireworks): each particle flies with its own
// velocity under gravity and drag, and its size and alpha follow curves over its life.
#pragma once
#include <vector>

#include "engine/core/Curve.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"

namespace engine {

struct ParticleBurstDef {
    int count = 60;
    float lifetimeMin = 1.0f, lifetimeMax = 1.8f;  // seconds
    float speedMin = 300.0f, speedMax = 900.0f;    // canvas units per second
    float angle = 90.0f, spread = 360.0f;          // degrees; 90 is up
    float sizeMin = 14.0f, sizeMax = 26.0f;        // canvas units
    glm::vec2 gravity{0.0f, -900.0f};              // canvas units per second²
    float drag = 1.5f;                             // share of velocity lost per second
    glm::vec2 offset{0.0f};                        // burst centre from the rect's pivot
};

class ParticleSystem : public GraphicT<ParticleSystem> {
    BEATROLL_COMPONENT(ParticleSystem)
    ParticleSystem();

    static constexpr int maxParticles = 2048;
    ParticleBurstDef burst;
    std::vector<glm::vec4> colors{{1.0f, 0.3f, 0.4f, 1.0f}, {1.0f, 0.8f, 0.2f, 1.0f}, {0.3f, 0.8f, 1.0f, 1.0f},
                                  {0.5f, 1.0f, 0.5f, 1.0f}};
    UiSprite sprite = UiSprite::Disc();
    AnimationCurve sizeOverLife = AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.4f);
    AnimationCurve alphaOverLife = AnimationCurve::EaseInOut(0.6f, 1.0f, 1.0f, 0.0f);
    bool useUnscaledTime = false;
    bool playOnEnable = false;

    // Emits one burst (adds to the live particles; the oldest give way past the cap).
    void Play();
    void Emit(const ParticleBurstDef& def);
    void Clear() { particles.clear(); }
    bool isPlaying() const { return !particles.empty(); }
    int particleCount() const { return static_cast<int>(particles.size()); }
    void Step(float dt);

    void OnEnable() override;
    void Update() override;
    void Populate(UiDrawList& list, int clip) override;

private:
    struct Particle {
        glm::vec2 position, velocity;
        glm::vec4 color;
        float size, age, lifetime;
        glm::vec2 gravity;
        float drag;
    };
    std::vector<Particle> particles;
};

}  // namespace engine
