#pragma once

// Counts the global allocations made while counting is on. Link
// AllocationCounter.cpp into a program of its own: it replaces the global
// operator new and delete (and clashes with ASan's).
namespace quarbell::test
{

void startCountingAllocations () noexcept;
// Stops counting; returns the allocations made since the start.
int stopCountingAllocations () noexcept;

} // namespace quarbell::test
