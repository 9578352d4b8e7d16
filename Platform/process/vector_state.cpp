#include "platform/vector_state.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>

namespace {

// AVX in the processor and its upper register halves saved by the system
// (XCR0 bits 1 and 2).
bool HasAvx() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    if (!(c & bit_OSXSAVE) || !(c & bit_AVX)) return false;
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (lo & 6u) == 6u;
}

__attribute__((target("avx"))) void ZeroUpper() { _mm256_zeroupper(); }

} // namespace

void platform::ClearUpperVectorState() {
    static const bool avx = HasAvx();
    if (avx) ZeroUpper();
}

#else

void platform::ClearUpperVectorState() {}

#endif
