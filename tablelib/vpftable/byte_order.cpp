// Byte reversal and the NaN null values of float and double columns.
#include <cstring>

#include "internal.h"

namespace {
template <size_t N>
void reverse_bytes(const void *from, void *to) {
    auto *source = static_cast<const unsigned char *>(from);
    auto *target = static_cast<unsigned char *>(to);
    for (size_t i = 0; i < N; ++i) target[i] = source[N - 1 - i];
}

constexpr uint32_t null_float_bits = 0x7FFFFFFFu;
constexpr uint64_t null_double_bits = UINT64_C(0x7FFFFFFFFFFFFFFF);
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
    return bits == null_float_bits;
}

int double_is_null(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits == null_double_bits;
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
        case 4:
            for (size_t i = 0; i < components; ++i, bytes += 4) {
                uint32_t v;
                std::memcpy(&v, bytes, 4);
                v = __builtin_bswap32(v);
                std::memcpy(bytes, &v, 4);
            }
            break;
        case 8:
            for (size_t i = 0; i < components; ++i, bytes += 8) {
                uint64_t v;
                std::memcpy(&v, bytes, 8);
                v = __builtin_bswap64(v);
                std::memcpy(bytes, &v, 8);
            }
            break;
        default:
            break;
    }
}

}  // namespace vpf
