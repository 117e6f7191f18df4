/* A C program that uses the library through its public headers. */
#include <string.h>

#include "vpfhandle.h"
#include "vpftable.h"
#include "vpftypes.h"

#if !defined(VPFTABLE_VERSION_NUMBER) || VPFTABLE_VERSION_NUMBER < 10000
#error "vpftable.h gives no version number to compare"
#endif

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
    /* The type facts agree with the library's. */
    {
        double null_double_copy = null_double;
        uint64_t null_bits;
        memcpy(&null_bits, &null_double_copy, sizeof null_bits);
        if (null_bits != VPF_NULL_DOUBLE_BITS) return 1;
    }
    if (vpf_stored_bytes(VPF_TYPE_DATE) != VPF_DATE_LENGTH || vpf_stored_bytes('K') != 0) return 1;
    if (sizeof(coord_3d) != (size_t)vpf_stored_bytes(VPF_TYPE_COORD_3D)) return 1;
    /* The header and the library are of one version. */
    if (strcmp(vpftable_version(), VPFTABLE_VERSION_STRING) != 0) return 1;
    if (VPFTABLE_VERSION_NUMBER !=
        VPFTABLE_VERSION_MAJOR * 10000 + VPFTABLE_VERSION_MINOR * 100 + VPFTABLE_VERSION_PATCH)
        return 1;
    {
        /* The handle interface: a failed open is a status and a handle to
         * close, and nothing is written anywhere. */
        vpfh_table *table = NULL;
        vpfh_open_options options = {0, VPFH_BENEATH, NULL};
        if (vpfh_open_ex("/no/such/table", &options, &table) != VPFH_OUTSIDE_TREE) return 1;
        if (vpfh_error(table) != VPFH_OUTSIDE_TREE || vpfh_column_count(table) != 0) return 1;
        if (vpfh_close(table) != VPFH_OK) return 1;
        if (strcmp(vpfh_version(), VPFTABLE_VERSION_STRING) != 0) return 1;
    }
    memset(&key, 0, sizeof key);
    return key.size_codes;
}
