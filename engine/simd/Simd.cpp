#include "simd/Simd.h"

namespace quarbell::simd
{

#if QUARBELL_SIMD_AVX2
namespace
{
bool detectAvx2 () noexcept
{
    // Runs from a static initialiser, possibly before the runtime's own detection.
    __builtin_cpu_init ();
    return __builtin_cpu_supports ("avx2");
}

const bool avx2Present = detectAvx2 ();
} // namespace

bool haveAvx2 () noexcept
{
    return avx2Present;
}
#else
bool haveAvx2 () noexcept
{
    return false;
}
#endif

#if defined(__SSE2__) || defined(_M_X64)
namespace
{
// Flush-to-zero and denormals-are-zero.
constexpr unsigned int flushBits = 0x8040;
} // namespace

ScopedFlushDenormals::ScopedFlushDenormals () noexcept
    : saved (_mm_getcsr ())
{
    _mm_setcsr ((unsigned int) saved | flushBits);
}

ScopedFlushDenormals::~ScopedFlushDenormals () noexcept
{
    _mm_setcsr ((unsigned int) saved);
}
#elif defined(__aarch64__)
namespace
{
// FPCR.FZ.
constexpr uintptr_t flushBit = uintptr_t (1) << 24;

uintptr_t readFpcr () noexcept
{
    uintptr_t value;
    asm volatile("mrs %0, fpcr" : "=r"(value));
    return value;
}

void writeFpcr (uintptr_t value) noexcept
{
    asm volatile("msr fpcr, %0" : : "ri"(value));
}
} // namespace

ScopedFlushDenormals::ScopedFlushDenormals () noexcept
    : saved (readFpcr ())
{
    writeFpcr (saved | flushBit);
}

ScopedFlushDenormals::~ScopedFlushDenormals () noexcept
{
    writeFpcr (saved);
}
#else
ScopedFlushDenormals::ScopedFlushDenormals () noexcept { }
ScopedFlushDenormals::~ScopedFlushDenormals () noexcept { }
#endif

} // namespace quarbell::simd
