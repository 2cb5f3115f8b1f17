/*
 * Combines rows of 32-bit pixels: RasterRow copies, ANDs or ORs one row into another and tolerates
 * overlap, while MaskRow applies a mask and an image together. MaskRow goes through a function
 * pointer picked on its first call from a list built once per process by asking the processor what
 * it supports. MaskRowKernels exposes that same list, so each kernel in it can be run and compared
 * with the others.
 */
#include "gfx/raster_row.h"

#include <array>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#define VZ_X86_KERNELS 1
#include <immintrin.h>
#endif

namespace gfx {
namespace {

// A mask pixel of 0xFFFFFFFF with an image pixel of 0 keeps dest; a mask pixel of 0 replaces it
// with the image pixel.
void MaskRowPlain(uint32_t* dest, const uint32_t* mask, const uint32_t* image, int32_t count) {
    for (int32_t i = 0; i < count; ++i) dest[i] = (dest[i] & mask[i]) | image[i];
}

#ifdef VZ_X86_KERNELS
// A 32-bit caller's stack is only 4-byte aligned; the vector code may spill.
#ifdef __i386__
#define VZ_ALIGN_STACK __attribute__((force_align_arg_pointer))
#else
#define VZ_ALIGN_STACK
#endif

// The target attribute lets this one function use SSE2 whatever the build's baseline, so it may be
// called only after the processor check. Unaligned loads and stores accept rows starting at any
// pixel. A count of 7 takes one step of four, then three single pixels.
__attribute__((target("sse2"))) VZ_ALIGN_STACK void MaskRowSse2(uint32_t* dest,
                                                                const uint32_t* mask,
                                                                const uint32_t* image,
                                                                int32_t count) {
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        auto* d = reinterpret_cast<__m128i*>(dest + i);
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(image + i));
        _mm_storeu_si128(d, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(d), m), s));
    }
    for (; i < count; ++i) dest[i] = (dest[i] & mask[i]) | image[i];
}

__attribute__((target("avx2"))) VZ_ALIGN_STACK void MaskRowAvx2(uint32_t* dest,
                                                                const uint32_t* mask,
                                                                const uint32_t* image,
                                                                int32_t count) {
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        auto* d = reinterpret_cast<__m256i*>(dest + i);
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + i));
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(image + i));
        _mm256_storeu_si256(d, _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(d), m), s));
    }
    // At most 7 pixels remain here, so one step of four is enough: a count of 15 goes 8, 4, then 3
    // singles.
    if (i + 4 <= count) {
        auto* d = reinterpret_cast<__m128i*>(dest + i);
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(image + i));
        _mm_storeu_si128(d, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(d), m), s));
        i += 4;
    }
    for (; i < count; ++i) dest[i] = (dest[i] & mask[i]) | image[i];
}
#endif

struct KernelList {
    // One slot for each kernel that can be added; a further kernel needs a larger array, as the
    // additions are not bounds-checked.
    std::array<MaskRowKernel, 3> Kernels{};
    size_t Count = 0;
};

KernelList SupportedKernels() {
    KernelList list;
#ifdef VZ_X86_KERNELS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) list.Kernels[list.Count++] = {"avx2", MaskRowAvx2};
    if (__builtin_cpu_supports("sse2")) list.Kernels[list.Count++] = {"sse2", MaskRowSse2};
#endif
    // Added unconditionally, so the list is never empty and MaskRow can take entry 0 unchecked.
    list.Kernels[list.Count++] = {"plain", MaskRowPlain};
    return list;
}

// The static list lives until the program ends, which keeps the span from MaskRowKernels valid.
const KernelList& Kernels() {
    static const KernelList list = SupportedKernels();
    return list;
}

}  // namespace

void RasterRow(uint32_t* dest, const uint32_t* source, int32_t count, RasterOp op) {
    switch (op) {
        case kSrcCopy:
            std::memmove(dest, source, static_cast<size_t>(count) * sizeof(uint32_t));
            return;
        case kSrcAnd:
            // With dest one pixel after source, a forward loop would write dest[0], which is
            // source[1], before reading it for the next pixel; going backwards reads each source
            // pixel first.
            if (dest > source) {
                for (int32_t i = count - 1; i >= 0; --i) dest[i] &= source[i];
            } else {
                for (int32_t i = 0; i < count; ++i) dest[i] &= source[i];
            }
            return;
        case kSrcPaint:
            if (dest > source) {
                for (int32_t i = count - 1; i >= 0; --i) dest[i] |= source[i];
            } else {
                for (int32_t i = 0; i < count; ++i) dest[i] |= source[i];
            }
            return;
    }
}

void MaskRow(uint32_t* dest, const uint32_t* mask, const uint32_t* image, int32_t count) {
    static const MaskRowFunction run = Kernels().Kernels[0].Run;
    run(dest, mask, image, count);
}

std::span<const MaskRowKernel> MaskRowKernels() {
    const KernelList& list = Kernels();
    return {list.Kernels.data(), list.Count};
}

}  // namespace gfx
