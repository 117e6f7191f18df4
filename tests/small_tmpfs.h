// A file system that fills up: a small tmpfs mounted on a directory in a
// mount namespace of a child process, where work runs.  Needs the right
// to make a mount namespace (root, or a user namespace); callers skip
// their test when it cannot be made.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace small_tmpfs {

// In a child: a mount namespace of its own, a tmpfs of size bytes on dir.
// 0, or the errno of the step that failed.
inline int mount_on(const std::string &dir, const char *size) {
    if (::unshare(CLONE_NEWNS) != 0) return errno;
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return errno;
    const std::string options = std::string("size=") + size;
    if (::mount("vpftable-test", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) return errno;
    return 0;
}

// Runs work (returning an exit status) in a child with a small tmpfs on
// dir; the child's exit status, or -errno when it could not mount one.
template <typename Work>
int run_in(const std::string &dir, const char *size, Work work) {
    int report[2];
    if (::pipe(report) != 0) return -errno;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return -errno;
    if (child == 0) {
        ::close(report[0]);
        const int error = mount_on(dir, size);
        (void)!::write(report[1], &error, sizeof error);
        ::close(report[1]);
        ::_exit(error != 0 ? 0 : work());
    }
    ::close(report[1]);
    int error = 0;
    if (::read(report[0], &error, sizeof error) != ssize_t(sizeof error)) error = EIO;
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (error != 0) return -error;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

}  // namespace small_tmpfs
