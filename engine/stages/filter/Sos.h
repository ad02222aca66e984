#pragma once

#include "Frame.h"

#include <cstdint>

namespace quarbell
{

// A constant coefficient set: sections of b0 b1 b2 a0 a1 a2 and a gain vector
// of sectionCount + 1 entries whose last entry is the overall gain.
struct SosSet
{
    const float* coefficients = nullptr;
    const float* gains = nullptr;
    int32_t sectionCount = 0;
};

// A cascade of second-order sections (transposed direct form II) bound to a
// constant coefficient set, filtering blocks in place.
class Sos
{
public:
    static constexpr int maxSections = 30;

    // Points at a set and clears the state of every section.
    void bind (const SosSet& set) noexcept;

    // Clears the state of every section; the set stays bound.
    void reset () noexcept;

    void SosApply (Frame frame) noexcept;

    // The frame through this cascade and then through next, bit for bit as
    // SosApply on this one and then on next, but in one pass: the sections
    // of next start on a sample as soon as this cascade has it, instead of
    // waiting for the whole block.
    void SosApplyThen (Sos& next, Frame frame) noexcept;

    int sections () const noexcept { return sectionCount; }
    float state1 (int section) const noexcept { return z1[section]; }
    float state2 (int section) const noexcept { return z2[section]; }

private:
    // The cascades one after the other over the frame, as one.
    static void applyChain (Sos* const* chain, int count, Frame frame) noexcept;

    const float* coefficients = nullptr;
    const float* gains = nullptr;
    int32_t sectionCount = 0;
    float z1[maxSections] {};
    float z2[maxSections] {};
};

} // namespace quarbell
