/*
 * Turns the library, coverage and class name of a class_ref into a path below an output directory,
 * and makes the directories on that path. Only class_file_path checks the names, so it has to
 * accept a ref before make_class_directories is called with it.
 */
#include "export/output_names.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace vpfexport {

namespace {

std::string joined(const std::string &dir, std::string_view name) {
    std::string path = dir;
    if (!path.empty() && path.back() != '/') path += '/';
    return path.append(name);
}

// mkdir, where an existing directory (not a link to one) is as good.
std::string make_directory(const std::string &path) {
    if (mkdir(path.c_str(), 0777) == 0) return {};
    // Kept at once, since the lstat below may overwrite errno.
    const int error = errno;
    struct stat info {};
    if (error == EEXIST && lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {};
    if (error == EEXIST) return path + ": not a directory";
    return path + ": " + std::strerror(error);
}

}  // namespace

bool is_plain_component(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as negative and so as
    // control characters.
    for (const char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

std::string class_file_path(const std::string &dir, const class_ref &ref, std::string *refused) {
    for (const std::string *name : {&ref.library_name, &ref.coverage_name, &ref.class_name}) {
        if (is_plain_component(*name)) continue;
        if (refused != nullptr) *refused = "name refused: \"" + *name + "\" is no single component";
        return {};
    }
    return joined(joined(joined(dir, ref.library_name), ref.coverage_name),
                  ref.class_name + ".geojson");
}

std::string make_class_directories(const std::string &dir, const class_ref &ref) {
    std::string at = dir;
    // mkdir makes one level only, so the order is from dir downwards, and dir's own parent has to
    // exist.
    if (std::string reason = make_directory(at); !reason.empty()) return reason;
    for (const std::string *name : {&ref.library_name, &ref.coverage_name}) {
        at = joined(at, *name);
        if (std::string reason = make_directory(at); !reason.empty()) return reason;
    }
    return {};
}

}  // namespace vpfexport
