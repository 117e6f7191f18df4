/*
 * Builds a file under a temporary name and moves it into place. create claims a hidden name in the
 * destination's directory, the caller fills the file through path(), and commit makes its data
 * durable before renaming it. A non-empty path_ means there is a file to delete, which is what
 * remove and the destructor go by.
 */
#include "gpkg/temporary_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace gpkg {

namespace {

result system_failure(const std::string &doing, int error) {
    return result::failure(doing + ": " + std::strerror(error), error);
}

std::string directory_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string random_letters() {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 pick(seed());
    // Both ends are included: the array has 36 characters and a closing zero, so sizeof is 37 and
    // the last index 35.
    std::uniform_int_distribution<size_t> index(0, sizeof letters - 2);
    std::string text(6, 'x');
    for (char &c : text) c = letters[index(pick)];
    return text;
}

result synchronise(const std::string &path, int flags, const std::string &doing) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return system_failure(doing, errno);
    const int synced = ::fsync(fd);
    // Kept because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    // A directory that cannot be synchronised (some file systems) is no failure.
    if (synced != 0 && !(flags & O_DIRECTORY && (error == EINVAL || error == ENOTSUP)))
        return system_failure(doing, error);
    return {};
}

}  // namespace

temporary_file::~temporary_file() { remove(); }

result temporary_file::create(const std::string &destination) {
    remove();
    destination_ = destination;
    const std::string stem = directory_of(destination) + "/." + name_of(destination) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = stem + random_letters() + ".tmp";
        // O_EXCL makes open fail with EEXIST when the name is taken, so an existing file is not
        // reused; another name is then tried, up to 100 in all.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            path_ = std::move(candidate);
            return {};
        }
        if (errno != EEXIST) return system_failure(destination, errno);
    }
    return system_failure(destination, EEXIST);
}

result temporary_file::commit() {
    // Data first, then the name: after a crash the destination must not name a file whose contents
    // did not reach the disc.
    if (result synced = synchronise(path_, O_RDONLY, destination_); !synced.ok()) return synced;
    if (::rename(path_.c_str(), destination_.c_str()) != 0)
        return system_failure(destination_, errno);
    // The temporary name is gone, so remove must have nothing left to unlink.
    path_.clear();
    return synchronise(directory_of(destination_), O_RDONLY | O_DIRECTORY, destination_);
}

void temporary_file::remove() {
    if (path_.empty()) return;
    for (const char *suffix : {"", "-journal", "-wal", "-shm"}) ::unlink((path_ + suffix).c_str());
    path_.clear();
}

}  // namespace gpkg
