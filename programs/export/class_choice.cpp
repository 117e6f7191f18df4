/*
 * Walks the database's tree of libraries, coverages and feature classes once, going down only into
 * what was asked for and noting the names it meets. The noted names then turn a request that
 * matches nothing into an error listing the alternatives. A chosen class is recorded by its three
 * indexes, which find_class follows again in whichever database object it is given, so no pointer
 * into one object is carried to another.
 */
#include "export/class_choice.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace vpfexport {

namespace {

// The sizes are compared first because std::equal is given no end for b. The casts keep a negative
// char from reaching std::tolower, whose argument must fit an unsigned char.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool wanted(const std::vector<std::string> &names, const char *name) {
    // With no names given even a null name passes; once there are names, a null one matches none
    // of them.
    if (names.empty()) return true;
    return name != nullptr && std::any_of(names.begin(), names.end(),
                                          [&](const std::string &n) { return same_name(n, name); });
}

std::string text_of(const char *name) { return name != nullptr ? name : ""; }

// The first name asked for that none of those there are matches, as a
// usage error listing those there are.
std::string unknown_name(const char *what, const std::vector<std::string> &asked,
                         const std::vector<std::string> &there) {
    for (const std::string &name : asked) {
        const bool found = std::any_of(there.begin(), there.end(),
                                       [&](const std::string &t) { return same_name(t, name); });
        if (found) continue;
        std::string list;
        for (const std::string &t : there) list += (list.empty() ? "" : ", ") + t;
        return std::string("no ") + what + " " + name +
               " (there are: " + (list.empty() ? "none" : list) + ")";
    }
    return {};
}

// Names in first-seen order, each once.
void add_name(std::vector<std::string> &names, const char *name) {
    // A null name is kept as an empty text. The comparison is exact, unlike same_name, so ROAD and
    // road would both be listed.
    const std::string text = text_of(name);
    if (std::find(names.begin(), names.end(), text) == names.end()) names.push_back(text);
}

}  // namespace

std::string class_ref::label() const {
    return library_name + "/" + coverage_name + "/" + class_name;
}

class_choice choose_classes(const vpfdb *db, const std::vector<std::string> &libraries,
                            const std::vector<std::string> &coverages,
                            const std::vector<std::string> &classes) {
    class_choice choice;
    std::vector<std::string> library_names, coverage_names, class_names;
    for (int32_t l = 0; l < vpfdb_library_count(db); ++l) {
        const vpfdb_library &library = *vpfdb_library_at(db, l);
        add_name(library_names, library.name);
        if (!wanted(libraries, library.name)) continue;
        for (int32_t c = 0; c < library.coverage_count; ++c) {
            const vpfdb_coverage &coverage = *vpfdb_coverage_at(&library, c);
            add_name(coverage_names, coverage.name);
            if (!wanted(coverages, coverage.name)) continue;
            for (int32_t k = 0; k < coverage.class_count; ++k) {
                const vpfdb_feature_class &item = coverage.classes[k];
                add_name(class_names, item.name);
                // The name was noted before this test, so a complex class asked for by name counts
                // as known although it is not chosen.
                if (!wanted(classes, item.name) || item.type == 'C') continue;
                choice.classes.push_back({l, c, k, text_of(library.name), text_of(coverage.name),
                                          text_of(item.name), item.type});
            }
        }
    }
    // Outermost level first: coverages were noted only under wanted libraries and classes only
    // under wanted coverages, so after a wrong library the later lists may be short and the wrong
    // name would be blamed.
    choice.error = unknown_name("library", libraries, library_names);
    if (choice.error.empty()) choice.error = unknown_name("coverage", coverages, coverage_names);
    if (choice.error.empty()) choice.error = unknown_name("class", classes, class_names);
    return choice;
}

// Null when an index lies past the end of its level; otherwise a pointer into db's own tree, not a
// copy.
const vpfdb_feature_class *find_class(const vpfdb *db, const class_ref &ref) {
    if (ref.library >= vpfdb_library_count(db)) return nullptr;
    const vpfdb_library *library = vpfdb_library_at(db, ref.library);
    if (ref.coverage >= library->coverage_count) return nullptr;
    const vpfdb_coverage *coverage = vpfdb_coverage_at(library, ref.coverage);
    if (ref.feature_class >= coverage->class_count) return nullptr;
    return &coverage->classes[ref.feature_class];
}

}  // namespace vpfexport
