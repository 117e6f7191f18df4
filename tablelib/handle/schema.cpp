// The header text is read with the item readers the classic header parser
// uses, and to the same effect: the same items, the same counts, the same
// texts refused (the fuzz target of the two interfaces holds them to it).
#include "schema.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "column_types.h"
#include "vpftable/header_start.h"
#include "vpftable/header_tokens.h"

namespace vpf::handle {

namespace {

// One item, as next_token reads it, into a string of the handle's heap.
heap_string token(std::string_view text, size_t &position, char delimiter) {
    size_t measured = position;
    heap_string item(vpf::scan_token(text, measured, delimiter, nullptr), '\0');
    vpf::scan_token(text, position, delimiter, item.data());
    return item;
}

bool is_none(const heap_string &text) { return text.size() == 1 && text[0] == '-'; }

// next_item: a lone "-" is none.
heap_string item(std::string_view text, size_t &position, char delimiter) {
    heap_string value = token(text, position, delimiter);
    if (is_none(value)) value.clear();
    return value;
}

// As trim_trailing_blanks: trailing blanks but the first character go, then
// the text is cut at its first line end.
void trim(heap_string &text) {
    size_t length = text.size();
    while (length > 1 && text[length - 1] == ' ') --length;
    text.resize(length);
    const size_t line_end = text.find('\n');
    if (line_end != heap_string::npos) text.resize(line_end);
}

// A table name of the thematic index or narrative: none for "" or "-".
heap_string kept_name(heap_string name) {
    if (is_none(name)) name.clear();
    return name;
}

// As the classic parser counts the definitions: a ':' not after a
// backslash nor in a comment.
int64_t count_columns(std::string_view text, size_t from) {
    int64_t count = 0;
    for (size_t i = from; i < text.size(); ++i) {
        switch (text[i]) {
            case '\\': ++i; break;
            case ':': ++count; break;
            case '#': i = std::min(text.find_first_of("\\:", i + 1), text.size()); break;
            default: break;
        }
    }
    return count;
}

bool add_to_record_length(const column &c, const vpf::column_type &type, int64_t &length) {
    if (length < 0) return true;
    if (type.form == vpf::value_form::key_triplets) {
        length = -1;
        return true;
    }
    length += int64_t(type.stored_bytes) * c.count;
    return length >= std::numeric_limits<int32_t>::min() &&
           length <= std::numeric_limits<int32_t>::max();
}

header_fault parse_column(std::string_view text, size_t &p, int32_t i, int64_t &record_length,
                          column &c) {
    c.name = item(text, p, '=');
    trim(c.name);
    c.type = char(std::toupper(static_cast<unsigned char>(vpf::next_letter(text, p))));
    const heap_string count_item = token(text, p, ',');
    const std::optional<int32_t> count = vpf::count_of(count_item);
    if (i == 0 && std::string_view(c.name) != "ID") return header_fault::missing_id;
    if (!count) return header_fault::bad_count;
    c.count = *count;
    if (c.count == -1) record_length = -1;
    const vpf::column_type *type = vpf::column_type_of(c.type);
    if (type == nullptr) return header_fault::unknown_type;
    if (!add_to_record_length(c, *type, record_length)) return header_fault::bad_count;

    c.key_kind = vpf::next_letter(text, p);
    c.description = item(text, p, ',');
    trim(c.description);
    c.value_table = item(text, p, ',');
    heap_string thematic = token(text, p, ',');
    if (!thematic.empty()) {
        c.thematic_index = kept_name(std::move(thematic));
        c.narrative = kept_name(token(text, p, ','));
    }
    p = std::min(p + 1, text.size());
    return header_fault::none;
}

}  // namespace

header_fault parse_header(std::string_view stored, schema &out) {
    out = schema{};
    if (stored.empty()) return header_fault::bad_text;
    const vpf::order_mark mark = vpf::order_mark_of(stored[0]);
    out.msb_first = mark.msb_first != 0;
    // The closing ';' is dropped, whatever the last byte is, and a NUL
    // inside a damaged header ends the text.
    std::string_view text = stored.substr(0, stored.size() - 1);
    text = text.substr(0, std::min(text.find('\0'), text.size()));

    size_t p = std::min(mark.text_start, text.size());
    if (p < text.size() && text[p] == ';') ++p;
    out.description = item(text, p, ';');
    out.narrative_table = item(text, p, ';');

    const int64_t count = count_columns(text, p);
    if ((count + 1) * int64_t(sizeof(column_def)) > std::numeric_limits<int32_t>::max())
        return header_fault::bad_text;
    out.columns.resize(size_t(count));
    int64_t record_length = 0;
    for (int32_t i = 0; i < int32_t(count); ++i) {
        const header_fault fault = parse_column(text, p, i, record_length, out.columns[size_t(i)]);
        if (fault != header_fault::none) return fault;
    }
    out.record_length = int32_t(record_length);
    return header_fault::none;
}

const char *header_fault_text(header_fault fault) {
    switch (fault) {
        case header_fault::none: return "";
        case header_fault::bad_text: return "the header is not a table header";
        case header_fault::missing_id: return "the header's first column is not ID";
        case header_fault::unknown_type: return "the header names a column type outside the twelve";
        case header_fault::bad_count: return "the header gives an element count that cannot be";
    }
    return "";
}

}  // namespace vpf::handle
