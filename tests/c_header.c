/* A C program that uses the library through its public header. */
#include <string.h>

#include "vpftable.h"

int16_t show_lines(char **lines, int16_t n) {
    (void)lines;
    (void)n;
    return 0;
}

int main(void) {
    char bytes[4] = {1, 2, 3, 4};
    char reversed[4];
    key_triplet key;
    reverse4(bytes, reversed);
    if (reversed[0] != 4 || reversed[3] != 1) return 1;
    if (sizeof key != 13) return 1;
    if (!double_is_null(null_nan_value())) return 1;
    memset(&key, 0, sizeof key);
    return key.size_codes;
}
