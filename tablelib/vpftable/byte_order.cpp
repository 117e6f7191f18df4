// Byte reversal and the NaN null values of float and double columns.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "column_types.h"
#include "internal.h"

namespace {
template <size_t N>
void reverse_bytes(const void *from, void *to) {
    const auto *source = static_cast<const unsigned char *>(from);
    auto *target = static_cast<unsigned char *>(to);
    for (size_t i = 0; i < N; ++i) target[i] = source[N - 1 - i];
}

// Four 32-bit components at a time: swap the 16-bit halves of each, then
// the bytes of each half.  SSE2 has no byte shuffle, and the compilers do
// not vectorise the scalar byte swap on their own.
size_t reverse_words_in_blocks(const unsigned char *from, unsigned char *to, size_t components) {
    size_t done = 0;
#if defined(__SSE2__)
    for (; done + 4 <= components; done += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 4 * done));
        v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
        v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 4 * done), v);
    }
#else
    (void)from;
    (void)to;
#endif
    return done;
}

// Each component is loaded whole before it is stored, so that from and to
// may be the same bytes.
template <typename Word, Word (*swap)(Word)>
void reverse_words(const unsigned char *from, unsigned char *to, size_t components) {
    for (size_t i = 0; i < components; ++i) {
        Word v;
        std::memcpy(&v, from + sizeof v * i, sizeof v);
        v = swap(v);
        std::memcpy(to + sizeof v * i, &v, sizeof v);
    }
}

uint16_t swap16(uint16_t v) { return __builtin_bswap16(v); }
uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }
uint64_t swap64(uint64_t v) { return __builtin_bswap64(v); }

}  // namespace

extern "C" {

void reverse2(const void *from, void *to) { reverse_bytes<2>(from, to); }
void reverse4(const void *from, void *to) { reverse_bytes<4>(from, to); }
void reverse8(const void *from, void *to) { reverse_bytes<8>(from, to); }

double null_nan_value(void) { return null_double; }

// Bytes, not values: every NaN compares unequal to itself, and only this
// one NaN means "no data".
int float_is_null(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits == vpf::null_float_bits;
}

int double_is_null(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits == vpf::null_double_bits;
}

}  // extern "C"

namespace vpf {

void copy_reversed(const unsigned char *from, unsigned char *to, size_t count,
                   element_layout layout) {
    if (layout.component <= 1) {
        if (from != to) std::memcpy(to, from, count * size_t(layout.width));
        return;
    }
    const size_t components = count * size_t(layout.width / layout.component);
    switch (layout.component) {
        case 2: reverse_words<uint16_t, swap16>(from, to, components); break;
        case 4: {
            const size_t done = reverse_words_in_blocks(from, to, components);
            reverse_words<uint32_t, swap32>(from + 4 * done, to + 4 * done, components - done);
            break;
        }
        case 8: reverse_words<uint64_t, swap64>(from, to, components); break;
        default: break;
    }
}

void reverse_components(unsigned char *bytes, size_t count, element_layout layout) {
    if (layout.component > 1) copy_reversed(bytes, bytes, count, layout);
}

}  // namespace vpf
