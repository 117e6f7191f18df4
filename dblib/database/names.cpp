/*
 * Turns names read from files into keys for matching, and checks names before they serve as path
 * components. name_key does the normalising that same_name and index_key build on, while
 * split_tile_name runs component_fault on each part. The two sides are separate: having a key says
 * nothing of whether a name may go into a path.
 */
#include "database/names.h"

#include <algorithm>

namespace vpfdb_detail {

namespace {

constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The name without a version suffix: ';' followed by digits only.
std::string_view without_version(std::string_view name) {
    // The last ';' counts: "A;B;1" loses only ";1", and "A;B" is kept whole. A lone ';' at the end
    // goes too, as all_of holds for an empty range.
    const size_t semicolon = name.rfind(';');
    if (semicolon == std::string_view::npos) return name;
    const std::string_view digits = name.substr(semicolon + 1);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return name;
    return name.substr(0, semicolon);
}

}  // namespace

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    return text;
}

std::string name_key(std::string_view name) {
    // The order matters: "EDG.;1  " loses its blanks, then ";1", and only then is the '.' last and
    // seen.
    name = without_version(trimmed(name));
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(), upper);
    return key;
}

bool same_name(std::string_view a, std::string_view b) { return name_key(a) == name_key(b); }

std::string component_fault(std::string_view name) {
    if (name.empty()) return "an empty name";
    if (name == "." || name == "..")
        return "the name \"" + std::string(name) + "\" leads out of its directory";
    for (const char c : name) {
        if (c == '/' || c == '\\')
            return "the name \"" + std::string(name) + "\" holds a path separator";
        // Without the cast, a signed char would make bytes from 0x80 up negative and so count them
        // as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "the name holds a control character";
    }
    return {};
}

split_name split_tile_name(std::string_view name) {
    split_name split;
    name = trimmed(name);
    if (name.empty()) {
        split.fault = "an empty tile name";
        return split;
    }
    size_t start = 0;
    // With <=, a separator at the end still yields an empty last part, so "A\" is refused.
    while (start <= name.size()) {
        const size_t end = name.find_first_of("\\/", start);
        const std::string_view part = name.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (std::string fault = component_fault(part); !fault.empty()) {
            split.fault = "tile name \"" + std::string(name) + "\": " + fault;
            split.components.clear();
            return split;
        }
        split.components.emplace_back(part);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return split;
}

std::string index_key(std::string_view table_name) {
    std::string key = name_key(table_name);
    if (!key.empty()) key.back() = 'X';
    return key;
}

}  // namespace vpfdb_detail
