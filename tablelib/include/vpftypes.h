/* vpftypes.h: facts of the column types, for C and C++ alike.
 *
 * A column's type is one upper-case letter (vpftable.h shows each with its
 * form in memory).  Here are the letters by name, the bytes an element of
 * each type takes in a table file, and the null values that stand for "no
 * value" in a number or date column.  Nothing to link: macros and one
 * inline function, for users of vpftable.h and of vpfhandle.h. */
#ifndef VPFTYPES_H
#define VPFTYPES_H

#include <stdint.h>

/* The type letters. */
#define VPF_TYPE_TEXT 'T'     /* text */
#define VPF_TYPE_INT 'I'      /* 32-bit integer */
#define VPF_TYPE_SHORT 'S'    /* 16-bit integer */
#define VPF_TYPE_FLOAT 'F'    /* 32-bit float */
#define VPF_TYPE_DOUBLE 'R'   /* 64-bit float */
#define VPF_TYPE_DATE 'D'     /* date and time, 20 characters */
#define VPF_TYPE_COORD_2F 'C' /* 2-D float coordinates */
#define VPF_TYPE_COORD_3F 'Z' /* 3-D float coordinates */
#define VPF_TYPE_COORD_2D 'B' /* 2-D double coordinates */
#define VPF_TYPE_COORD_3D 'Y' /* 3-D double coordinates */
#define VPF_TYPE_KEY 'K'      /* key triplet */
#define VPF_TYPE_NULL 'X'     /* null column: no data */

/* The null values: an 'I' element of VPF_NULL_INT, an 'S' element of
 * VPF_NULL_SHORT, an 'F' or 'R' element with these bits (the NaN with
 * every fraction bit set), a date of VPF_DATE_LENGTH blanks. */
#define VPF_NULL_INT (-2147483647)
#define VPF_NULL_SHORT (-32767)
#define VPF_NULL_FLOAT_BITS UINT32_C(0x7FFFFFFF)
#define VPF_NULL_DOUBLE_BITS UINT64_C(0x7FFFFFFFFFFFFFFF)
#define VPF_DATE_LENGTH 20

#if defined(__cplusplus)
#define VPFTYPES_INLINE constexpr
#else
#define VPFTYPES_INLINE static inline
#endif

/* Bytes an element of the type takes in a table file; 0 for 'K' (each
 * triplet's size codes decide: 1 to 13), for 'X' and for a letter that
 * names no type. */
VPFTYPES_INLINE int32_t vpf_stored_bytes(char letter) {
    switch (letter) {
        case VPF_TYPE_TEXT: return 1;
        case VPF_TYPE_INT: return 4;
        case VPF_TYPE_SHORT: return 2;
        case VPF_TYPE_FLOAT: return 4;
        case VPF_TYPE_DOUBLE: return 8;
        case VPF_TYPE_DATE: return VPF_DATE_LENGTH;
        case VPF_TYPE_COORD_2F: return 8;
        case VPF_TYPE_COORD_3F: return 12;
        case VPF_TYPE_COORD_2D: return 16;
        case VPF_TYPE_COORD_3D: return 24;
        default: return 0;
    }
}

#undef VPFTYPES_INLINE

#endif /* VPFTYPES_H */
