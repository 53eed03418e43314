#pragma once
#include <algorithm>
#include <cstdint>
#include <random>

namespace ht {

// Seedable random numbers; a seeded run is reproducible. The 64-bit Mersenne twister's output
// is fixed by the language; the standard library's distributions are not (they differ between
// library implementations), so the ranges are drawn here, from the generator's bits alone, and
// a seed gives the same numbers on every platform the game is built for.
class Random {
public:
    explicit Random(std::uint64_t seed = 1) : gen_(seed) {}
    void seed(std::uint64_t s) { gen_.seed(s); }
    // Integer in [a, b): a included, b excluded; a when the range is empty. Unbiased: draws
    // that would favour the low values are thrown away.
    int range(int a, int b) {
        if (b <= a) return a;
        const std::uint64_t n = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
        const std::uint64_t threshold = (0 - n) % n; // 2^64 mod n
        std::uint64_t x = gen_();
        while (x < threshold)
            x = gen_();
        return static_cast<int>(static_cast<std::int64_t>(a) + static_cast<std::int64_t>(x % n));
    }
    // Float in [a, b]: the top 24 bits make a uniform fraction in [0, 1), exact in a float.
    float range(float a, float b) {
        if (b <= a) return a;
        const float u = static_cast<float>(gen_() >> 40) * 0x1.0p-24f;
        return std::min(a + (b - a) * u, b);
    }
    float value() { return range(0.0f, 1.0f); }
    std::mt19937_64& generator() { return gen_; }

private:
    std::mt19937_64 gen_;
};

} // namespace ht
