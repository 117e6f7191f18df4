/*
 * Gives the table library a file it can seek in, whatever the command line named. The constructor
 * decides through needs_copy whether the path can be used as it is; if not, copy makes a private
 * temporary directory, fills a file in it and points file_ there. A non-empty directory_ means
 * that this object owns a copy, which discard removes, at the latest from the destructor.
 */
#include "dump/table_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace dump {

namespace {

// Standard input, and whatever is not a file or a directory: pipes,
// sockets and devices give their bytes once, in order.
bool needs_copy(const std::string &path) {
    // Tested before stat, so "-" means standard input even where a file of that name exists.
    if (path == "-") return true;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return false;  // the open says why
    return !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

// The last component of the path, for the copy's name; the library takes
// the table's name from it.
std::string copy_name(const std::string &path) {
    if (path == "-") return "stdin";
    const std::string name = std::filesystem::path(path).filename().string();
    // These names cannot serve as a file inside the temporary directory. A path ending in a slash
    // has an empty last component, for example.
    return name.empty() || name == "." || name == ".." ? "table" : name;
}

bool write_all(int fd, const char *bytes, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        // A write of nothing counts as failure too, or the loop might never end.
        if (written <= 0) return false;
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

// Copies everything from to the end; 0, or the errno of the failure and
// whether it was the reading side.
int copy_bytes(int from, int to, bool &reading) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // Set on either side of each step so that copy() can word its message by the side that
        // failed.
        reading = true;
        if (got < 0) return errno;
        if (got == 0) return 0;
        reading = false;
        // A write that returned 0 need not have set errno, and a result of 0 would pass for
        // success, so EIO stands in.
        if (!write_all(to, buffer, size_t(got))) return errno != 0 ? errno : EIO;
    }
}

}  // namespace

table_input::table_input(const program &tool, std::string path)
    : path_(std::move(path)), file_(path_) {
    if (needs_copy(path_)) ready_ = copy(tool);
}

table_input::~table_input() { discard(); }

table_input::table_input(table_input &&other) noexcept
    : path_(std::move(other.path_)),
      file_(std::move(other.file_)),
      directory_(std::exchange(other.directory_, std::string())),
      ready_(other.ready_) {}

void table_input::discard() {
    if (directory_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
    directory_.clear();
}

bool table_input::copy(const program &tool) {
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    std::string pattern =
        ((error ? std::filesystem::path("/tmp") : temp) / "vpftable-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern must be writable and end in them. directory_
    // is set only once this has succeeded.
    if (::mkdtemp(pattern.data()) == nullptr) {
        tool.report(path_, std::string("cannot be copied from its pipe: ") + std::strerror(errno));
        return false;
    }
    directory_ = pattern;
    file_ = directory_ + "/" + copy_name(path_);

    const bool from_stdin = path_ == "-";
    const int from = from_stdin ? 0 : ::open(path_.c_str(), O_RDONLY);
    if (from < 0) {
        tool.report(path_, std::strerror(errno));
        return false;
    }
    const int to = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    // Saved at once, since later calls may overwrite errno.
    const int create_error = errno;
    bool reading = false;
    int failure = to < 0 ? create_error : copy_bytes(from, to, reading);
    // Closing can bring out a delayed write error, so it counts as a failure, but it does not
    // replace an earlier one.
    if (to >= 0 && ::close(to) != 0 && failure == 0) failure = errno;
    // Standard input was not opened here and is left open.
    if (!from_stdin) ::close(from);
    if (failure == 0) return true;
    tool.report(path_,
                reading ? std::strerror(failure)
                        : "cannot be copied from its pipe: " + std::string(std::strerror(failure)));
    discard();
    return false;
}

}  // namespace dump
