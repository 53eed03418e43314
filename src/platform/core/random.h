#pragma once
#include <cstdint>
#include <random>

namespace ht {

// Seedable random numbers; a seeded run is reproducible.
class Random {
public:
    explicit Random(std::uint64_t seed = 1) : gen_(seed) {}
    void seed(std::uint64_t s) { gen_.seed(s); }
    // Integer in [a, b): a included, b excluded; a when the range is empty.
    int range(int a, int b) {
        if (b <= a) return a;
        return std::uniform_int_distribution<int>(a, b - 1)(gen_);
    }
    // Float in [a, b].
    float range(float a, float b) {
        if (b <= a) return a;
        return std::uniform_real_distribution<float>(a, b)(gen_);
    }
    float value() { return range(0.0f, 1.0f); }
    std::mt19937_64& generator() { return gen_; }

private:
    std::mt19937_64 gen_;
};

} // namespace ht
