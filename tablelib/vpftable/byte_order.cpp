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
size_t reverse_words_in_blocks(unsigned char *bytes, size_t components) {
    size_t done = 0;
#if defined(__SSE2__)
    for (; done + 4 <= components; done += 4) {
        auto *at = reinterpret_cast<__m128i *>(bytes + 4 * done);
        __m128i v = _mm_loadu_si128(at);
        v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
        v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        _mm_storeu_si128(at, v);
    }
#else
    (void)bytes;
#endif
    return done;
}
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

void reverse_components(unsigned char *bytes, size_t count, element_layout layout) {
    if (layout.component <= 1) return;
    const size_t components = count * size_t(layout.width / layout.component);
    switch (layout.component) {
        case 2:
            for (size_t i = 0; i < components; ++i, bytes += 2) {
                uint16_t v;
                std::memcpy(&v, bytes, 2);
                v = __builtin_bswap16(v);
                std::memcpy(bytes, &v, 2);
            }
            break;
        case 4: {
            const size_t done = reverse_words_in_blocks(bytes, components);
            bytes += 4 * done;
            for (size_t i = done; i < components; ++i, bytes += 4) {
                uint32_t v;
                std::memcpy(&v, bytes, 4);
                v = __builtin_bswap32(v);
                std::memcpy(bytes, &v, 4);
            }
            break;
        }
        case 8:
            for (size_t i = 0; i < components; ++i, bytes += 8) {
                uint64_t v;
                std::memcpy(&v, bytes, 8);
                v = __builtin_bswap64(v);
                std::memcpy(bytes, &v, 8);
            }
            break;
        default: break;
    }
}

}  // namespace vpf
