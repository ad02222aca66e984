#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> counting { false };
std::atomic<int> allocations { 0 };
std::atomic<std::size_t> allocatedBytes { 0 };

void* countedAllocation (std::size_t size)
{
    if (counting.load ())
    {
        ++allocations;
        allocatedBytes += size;
    }

    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc ();
}
} // namespace

namespace quarbell::test
{
void startCountingAllocations () noexcept
{
    allocations = 0;
    allocatedBytes = 0;
    counting = true;
}

int stopCountingAllocations () noexcept
{
    counting = false;
    return allocations.load ();
}

std::size_t countedAllocationBytes () noexcept
{
    return allocatedBytes.load ();
}
} // namespace quarbell::test

void* operator new (std::size_t size)
{
    return countedAllocation (size);
}
void* operator new[] (std::size_t size)
{
    return countedAllocation (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc (size == 0 ? 1 : size);
}
void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}
