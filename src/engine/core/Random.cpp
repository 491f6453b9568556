#include "engine/core/Random.h"

#include <chrono>
#include <cmath>

namespace engine {

namespace {

// Spreads a 64-bit seed over the generator state; never yields all-zero state in practice.
uint64_t SplitMix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint32_t RotateLeft(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

}  // namespace

// ---- Rng ----------------------------------------------------------------------------------

void Rng::Seed(uint64_t seed) {
    uint64_t x = seed;
    uint64_t a = SplitMix64(x);
    uint64_t b = SplitMix64(x);
    state[0] = static_cast<uint32_t>(a);
    state[1] = static_cast<uint32_t>(a >> 32);
    state[2] = static_cast<uint32_t>(b);
    state[3] = static_cast<uint32_t>(b >> 32);
    if ((state[0] | state[1] | state[2] | state[3]) == 0) state[0] = 1;  // all-zero state is stuck
}

uint32_t Rng::NextUInt() {
    uint32_t result = RotateLeft(state[1] * 5u, 7) * 9u;
    uint32_t t = state[1] << 9;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= t;
    state[3] = RotateLeft(state[3], 11);
    return result;
}

uint64_t Rng::NextSeed() {
    uint64_t high = NextUInt();
    return (high << 32) | NextUInt();
}

float Rng::RangeFromBits(float a, float b, uint32_t bits) {
    float u = UnitFromBits(bits);
    if (u >= 1.0f) return b;
    // Rounding of (b − a)·u must not step past the far end.
    float r = a + (b - a) * u;
    return glm::clamp(r, glm::min(a, b), glm::max(a, b));
}

int Rng::Range(int a, int b) {
    if (b <= a) return a;
    uint32_t n = static_cast<uint32_t>(static_cast<int64_t>(b) - static_cast<int64_t>(a));
    // Lemire's multiply-and-reject: unbiased for every n without a division in the common case.
    uint64_t m = static_cast<uint64_t>(NextUInt()) * n;
    uint32_t low = static_cast<uint32_t>(m);
    if (low < n) {
        uint32_t threshold = (0u - n) % n;
        while (low < threshold) {
            m = static_cast<uint64_t>(NextUInt()) * n;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<int>(static_cast<int64_t>(a) + static_cast<int64_t>(m >> 32));
}

glm::quat Rng::RotationUniform() {
    // Shoemake's method: three uniform draws give a uniformly spread unit quaternion.
    float u1 = Value();
    float u2 = Value() * glm::two_pi<float>();
    float u3 = Value() * glm::two_pi<float>();
    float s1 = std::sqrt(1.0f - u1);
    float s2 = std::sqrt(u1);
    glm::quat q(s2 * std::cos(u3), s1 * std::sin(u2), s1 * std::cos(u2), s2 * std::sin(u3));
    return glm::normalize(q);
}

glm::vec2 Rng::InsideUnitCircle() {
    // Rejection from the square keeps the spread uniform and the result exactly inside.
    for (;;) {
        float x = Range(-1.0f, 1.0f);  // two statements: argument order is unspecified
        float y = Range(-1.0f, 1.0f);
        glm::vec2 p(x, y);
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

// ---- Random -------------------------------------------------------------------------------

Rng& Random::Stream() {
    static Rng stream;
    return stream;
}

void Random::Seed(uint64_t seed) { Stream().Seed(seed); }

void Random::SeedFromClock() {
    auto wall = std::chrono::system_clock::now().time_since_epoch().count();
    auto steady = std::chrono::steady_clock::now().time_since_epoch().count();
    uint64_t mixed = static_cast<uint64_t>(wall);
    uint64_t extra = static_cast<uint64_t>(steady);
    Stream().Seed(SplitMix64(mixed) ^ extra);
}

uint64_t Random::NextSeed() { return Stream().NextSeed(); }
float Random::Range(float a, float b) { return Stream().Range(a, b); }
int Random::Range(int a, int b) { return Stream().Range(a, b); }
float Random::Value() { return Stream().Value(); }
glm::quat Random::RotationUniform() { return Stream().RotationUniform(); }
glm::vec2 Random::InsideUnitCircle() { return Stream().InsideUnitCircle(); }

}  // namespace engine
