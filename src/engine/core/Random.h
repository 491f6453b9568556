// Random draws that repeat exactly for a given seed on every platform (xoshiro128**).
// Random is the one engine-wide stream; Rng is the same generator for code that needs its own.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class Rng {
public:
    // Largest 24-bit draw; Value() is k / unitSteps for k in [0, unitSteps].
    static constexpr uint32_t unitSteps = (1u << 24) - 1u;

    Rng() : Rng(0) {}
    explicit Rng(uint64_t seed) { Seed(seed); }
    void Seed(uint64_t seed);

    uint32_t NextUInt();
    uint64_t NextSeed();
    // In [0, 1], both ends included.
    float Value() { return UnitFromBits(NextUInt()); }
    // In [a, b], both ends included (also when b < a).
    float Range(float a, float b) { return RangeFromBits(a, b, NextUInt()); }
    // In [a, b), b excluded; a when b <= a.
    int Range(int a, int b);
    glm::quat RotationUniform();
    // A point of the unit disc, edge included, uniformly spread.
    glm::vec2 InsideUnitCircle();

    // The mappings from one 32-bit draw, exposed so that the ends can be checked directly.
    static float UnitFromBits(uint32_t bits) {
        return static_cast<float>(bits >> 8) / static_cast<float>(unitSteps);
    }
    static float RangeFromBits(float a, float b, uint32_t bits);

private:
    uint32_t state[4] = {};
};

class Random {
public:
    static void Seed(uint64_t seed);
    static void SeedFromClock();
    // A seed for a separate generator, drawn from the engine stream so --seed repeats it too.
    static uint64_t NextSeed();
    static float Range(float a, float b);
    static int Range(int a, int b);
    static float Value();
    static glm::quat RotationUniform();
    static glm::vec2 InsideUnitCircle();
    // The engine stream itself; until seeded it starts from seed 0.
    static Rng& Stream();
};

}  // namespace engine
