#pragma once

// Counts the global allocations made while counting is on. Link
// AllocationCounter.cpp into a program of its own: it replaces the global
// operator new and delete (and clashes with ASan's).
#include <cstddef>

namespace quarbell::test
{

void startCountingAllocations () noexcept;
// Stops counting; returns the allocations made since the start.
int stopCountingAllocations () noexcept;
// The bytes those allocations asked for.
std::size_t countedAllocationBytes () noexcept;

} // namespace quarbell::test
