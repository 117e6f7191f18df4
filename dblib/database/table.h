// Tables of a database's directories through the table handle: found by
// name in a listing (their index files too), opened beneath their
// directory, and read as texts and numbers by column name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/directory.h"
#include "vpfhandle.h"

namespace vpfdb_detail {

// A handle, closed with the object unless released.
class table {
public:
    table() = default;
    explicit table(vpfh_table *handle) : handle_(handle) {}
    ~table() { vpfh_close(handle_); }
    table(table &&other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    table &operator=(table &&other) noexcept;
    table(const table &) = delete;
    table &operator=(const table &) = delete;

    vpfh_table *get() const { return handle_; }
    vpfh_table *release() {
        vpfh_table *handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    explicit operator bool() const { return handle_ != nullptr; }

    // The column whose name is name without regard to case; -1 when none.
    int32_t column(std::string_view name) const;
    int32_t column_count() const { return vpfh_column_count(handle_); }
    int32_t row_count() const { return vpfh_row_count(handle_); }

private:
    vpfh_table *handle_ = nullptr;
};

// How an open went: the handle, or why there is none.
enum class open_outcome { opened, not_found, refused, failed };

struct opened_table {
    table handle;
    open_outcome outcome = open_outcome::not_found;
    std::string path;    // the directory's path joined with the name found (or asked)
    std::string reason;  // "not found", the handle's message, ...
};

// Opens the table named name (one component, any of its forms) among the
// entries of dir, whose path for messages is dir_path.
opened_table open_table(const directory &dir, const std::vector<entry> &entries,
                        const std::string &dir_path, std::string_view name);

// A directory's path and a name joined for messages.
std::string joined(const std::string &dir_path, std::string_view name);

// Values of a row by column; nullopt for a null, an absent column or a
// type that does not hold the value asked for.
std::optional<std::string> text_value(const vpfh_row *row, int32_t col);
std::optional<int32_t> int_value(const vpfh_row *row, int32_t col);
std::optional<double> real_value(const vpfh_row *row, int32_t col);

// A value of any type as a record shows it (see vpfdb_field).
std::optional<std::string> shown_value(const vpfh_table *handle, const vpfh_row *row, int32_t col);

}  // namespace vpfdb_detail
