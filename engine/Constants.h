#pragma once

#include <array>

namespace quarbell
{

constexpr double pi = 3.14159265358979323846;

// Rates with tonewheel loops and fitted filter sets of their own.
constexpr std::array<int, 6> supportedSampleRates { 44100, 48000, 88200, 96000, 176400, 192000 };

// The organ plays at any rate in this range; the rate is used truncated to
// an integer.
constexpr int minSampleRate = 8000;
constexpr int maxSampleRate = 384000;

// Compared as a double, so NaN, infinities and huge values are refused
// before anything converts them to int.
constexpr bool isPlayableSampleRate (double sampleRate) noexcept
{
    return sampleRate >= (double) minSampleRate && sampleRate < (double) maxSampleRate + 1.0;
}

} // namespace quarbell
