#include "simd/Simd.h"

#include <cmath>

namespace quarbell::simd
{

namespace
{
// Adding and taking away this rounds a double below 2^51 to a whole number.
constexpr double wholeShift = 0x1.8p52;
constexpr double inversePi = 0x1.45f306dc9c883p-2;

// pi = piHigh + piMiddle + piLow to 1e-34. piHigh has 27 significant bits and
// piMiddle 25, so k times either is exact for |k| < 2^26.
constexpr double piHigh = 0x1.921fb54p+1;
constexpr double piMiddle = 0x1.10b461p-29;
constexpr double piLow = 0x1.a62633145c06ep-57;

// Beyond this k would reach 2^26; the maths library takes over.
constexpr double largestReduced = 2.0e8;

// The terms of the series from the highest, each 1 / n! with its sign:
// sin r from r^21 (the next, r^23 / 23!, is below 1.2e-18 at pi / 2) to
// r^3, cos r from r^22 to r^2.
constexpr int sineTermCount = 10;
constexpr double sineTerms[sineTermCount] { 1.0 / 51090942171709440000.0, -1.0 / 121645100408832000.0,
    1.0 / 355687428096000.0, -1.0 / 1307674368000.0, 1.0 / 6227020800.0, -1.0 / 39916800.0, 1.0 / 362880.0,
    -1.0 / 5040.0, 1.0 / 120.0, -1.0 / 6.0 };
constexpr int cosineTermCount = 11;
constexpr double cosineTerms[cosineTermCount] { -1.0 / 1124000727777607680000.0, 1.0 / 2432902008176640000.0,
    -1.0 / 6402373705728000.0, 1.0 / 20922789888000.0, -1.0 / 87178291200.0, 1.0 / 479001600.0, -1.0 / 3628800.0,
    1.0 / 40320.0, -1.0 / 720.0, 1.0 / 24.0, -1.0 / 2.0 };

namespace lanes2
{
#include "simd/Sine.inc"
} // namespace lanes2
} // namespace

#if QUARBELL_SIMD_AVX2
QUARBELL_BEGIN_AVX2
} // namespace quarbell::simd

#include "simd/Avx2.h"

namespace quarbell::simd
{
namespace
{
namespace lanes4
{
#include "simd/Sine.inc"

void sines4 (const double* x, double* sine, double* cosine, int n) noexcept
{
    Sine<Double4>::run (x, sine, cosine, n);
}
} // namespace lanes4
} // namespace
QUARBELL_END_AVX2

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

namespace
{
// Arguments the reduction cannot take go to the maths library.
void largeArguments (const double* x, double* sine, double* cosine, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        if (!(std::abs (x[i]) <= largestReduced))
        {
            sine[i] = std::sin (x[i]);

            if (cosine != nullptr)
                cosine[i] = std::cos (x[i]);
        }
}

void sinesOf (const double* x, double* sine, double* cosine, int n) noexcept
{
#if QUARBELL_SIMD_AVX2
    if (haveAvx2 ())
        lanes4::sines4 (x, sine, cosine, n);
    else
#endif
        lanes2::Sine<Double2>::run (x, sine, cosine, n);

    largeArguments (x, sine, cosine, n);
}
} // namespace

void sines (const double* x, double* sine, int n) noexcept
{
    sinesOf (x, sine, nullptr, n);
}

void sinesAndCosines (const double* x, double* sine, double* cosine, int n) noexcept
{
    sinesOf (x, sine, cosine, n);
}

} // namespace quarbell::simd
