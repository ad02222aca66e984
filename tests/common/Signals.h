#pragma once

#include <cstddef>
#include <random>
#include <vector>

namespace quarbell::test
{

// Uniform noise in [-peak, peak), the same for the same seed.
inline std::vector<float> uniformNoise (std::size_t length, unsigned seed, float peak = 0.5f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-peak, peak);
    std::vector<float> v (length);

    for (auto& x : v)
        x = dist (rng);

    return v;
}

} // namespace quarbell::test
