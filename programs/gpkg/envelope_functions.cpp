/*
 * Gives an SQLite connection functions that answer from a geometry blob's header, without reading
 * the geometry behind it. read_header checks the blob and takes out the empty flag and the x and y
 * bounds; the SQL functions turn one of these into their result, or into NULL when the header
 * cannot be read. register_envelope_functions must run on a connection before a statement there
 * calls them.
 */
#include "gpkg/envelope_functions.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "gpkg/sqlite_access.h"

namespace gpkg {

namespace {

// What the functions read of a blob's header.
struct header {
    bool empty;
    bool has_envelope;
    double bounds[4];  // min x, max x, min y, max y
};

// Copies the bytes first, since a number inside a blob need not be aligned, and reverses them when
// the blob's byte order is not the machine's.
template <typename Number>
Number read_number(const unsigned char *at, bool little) {
    unsigned char bytes[sizeof(Number)];
    std::memcpy(bytes, at, sizeof bytes);
    const bool native_little = std::endian::native == std::endian::little;
    if (little != native_little) {
        for (size_t i = 0; i < sizeof bytes / 2; ++i)
            std::swap(bytes[i], bytes[sizeof bytes - 1 - i]);
    }
    Number value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::optional<header> read_header(sqlite3_value *value) {
    if (sqlite3_value_type(value) != SQLITE_BLOB) return std::nullopt;
    const auto *blob = static_cast<const unsigned char *>(sqlite3_value_blob(value));
    const int size = sqlite3_value_bytes(value);
    // The fixed part is 8 bytes: the two letters, a version, the flags and a four-byte reference
    // system id. The envelope follows at offset 8.
    if (size < 8 || blob[0] != 'G' || blob[1] != 'P') return std::nullopt;
    const unsigned flags = blob[3];
    const bool little = (flags & 1u) != 0;
    const unsigned kind = (flags >> 1) & 7u;
    header h{(flags & 0x10u) != 0, kind != 0, {0, 0, 0, 0}};
    // Envelope bytes by kind. Flags of 5 mean little endian and kind 2, so the blob needs at least
    // 8 + 48 = 56 bytes. Kinds 5 to 7 have no size here and are refused before the table is
    // indexed.
    static constexpr int envelope_sizes[] = {0, 32, 48, 48, 64};
    if (kind > 4 || size < 8 + envelope_sizes[kind]) return std::nullopt;
    // Each kind with an envelope starts with the x and y bounds, so these four are enough; z is
    // passed over.
    for (int i = 0; h.has_envelope && i < 4; ++i)
        h.bounds[i] = read_number<double>(blob + 8 + 8 * i, little);
    return h;
}

// Bound is an index into header::bounds, so one template serves the four bound functions.
template <int Bound>
void bound_function(sqlite3_context *context, int, sqlite3_value **arguments) {
    const std::optional<header> h = read_header(arguments[0]);
    if (!h || !h->has_envelope) return sqlite3_result_null(context);
    sqlite3_result_double(context, h->bounds[Bound]);
}

void is_empty_function(sqlite3_context *context, int, sqlite3_value **arguments) {
    const std::optional<header> h = read_header(arguments[0]);
    if (!h) return sqlite3_result_null(context);
    sqlite3_result_int(context, h->empty ? 1 : 0);
}

}  // namespace

result register_envelope_functions(sqlite3 *db) {
    using function = void (*)(sqlite3_context *, int, sqlite3_value **);
    const struct {
        const char *name;
        function call;
    } functions[] = {{"ST_MinX", bound_function<0>},
                     {"ST_MaxX", bound_function<1>},
                     {"ST_MinY", bound_function<2>},
                     {"ST_MaxY", bound_function<3>},
                     {"ST_IsEmpty", is_empty_function}};
    for (const auto &f : functions) {
        if (sqlite3_create_function_v2(db, f.name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                       f.call, nullptr, nullptr, nullptr) != SQLITE_OK)
            return sqlite_failure(db, std::string("registering ") + f.name);
    }
    return {};
}

}  // namespace gpkg
