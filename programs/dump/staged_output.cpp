#include "dump/staged_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace dump {

namespace {

// The file a symbolic link points at, so that the link stays; the path
// itself when it is no link or points nowhere.
std::string followed(const std::string &path) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return path;
    return resolved;
}

bool exists_as_other_than_regular(const std::string &path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

// /dev/stdout and its kin name a stream the program was given, whatever
// file lies behind it: that stream is written, never a file beside it.
bool names_a_given_stream(const std::string &path) {
    return path.starts_with("/dev/") || path.starts_with("/proc/");
}

// The names in a directory, the given one last.
std::vector<std::string> names_in(const std::string &directory, const std::string &last) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator(directory, ignored))
        names.push_back(entry.path().filename().string());
    std::stable_partition(names.begin(), names.end(),
                          [&](const std::string &name) { return name != last; });
    return names;
}

// A new file gets the mode a plain create would give it; one that
// replaces a file keeps that file's mode.
void take_mode(const std::string &staged, const std::string &replaced) {
    struct stat old {};
    if (::stat(replaced.c_str(), &old) == 0) {
        (void)::chmod(staged.c_str(), old.st_mode & 07777);
        return;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::chmod(staged.c_str(), 0666 & ~mask);
}

}  // namespace

staged_output::staged_output(const std::string &target) {
    if (names_a_given_stream(target)) {
        path_ = target;
        return;
    }
    const std::string real = followed(target);
    const size_t slash = real.rfind('/');
    directory_ = slash == std::string::npos ? "" : real.substr(0, slash + 1);
    name_ = slash == std::string::npos ? real : real.substr(slash + 1);
    if (name_.empty() || exists_as_other_than_regular(real)) {
        path_ = real;
        return;
    }
    std::string pattern = directory_ + "." + name_ + ".part-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        error_ = std::strerror(errno);
        return;
    }
    staging_ = pattern;
    path_ = staging_ + "/" + name_;
}

staged_output::~staged_output() {
    if (staging_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(staging_, ignored);
}

std::string staged_output::commit() {
    if (staging_.empty()) return {};
    for (const std::string &name : names_in(staging_, name_)) {
        const std::string from = staging_ + "/" + name;
        const std::string to = directory_ + name;
        take_mode(from, to);
        if (std::rename(from.c_str(), to.c_str()) != 0) return std::strerror(errno);
    }
    (void)::rmdir(staging_.c_str());
    staging_.clear();
    return {};
}

bool same_file(const std::string &a, const std::string &b) {
    struct stat first {
    }, second{};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace dump
