// A whole file written beside its target and put in its place only when
// complete: a write that fails leaves the old file as it was.
//
// The file is written in a private directory made beside the target, under
// the target's own name, so that a writer that makes companion files from
// that name (a table and its index) makes them there too; commit moves
// every file of that directory over the file of the same name beside the
// target.  A target that exists and is not a regular file (a device, a
// FIFO), or a path under /dev or /proc (/dev/stdout, whatever it leads
// to), is written in place, and never removed or renamed over.  A symbolic link keeps pointing
// where it did: the file it names is replaced.
#pragma once

#include <string>
#include <string_view>

namespace dump {

class staged_output {
public:
    // Prepares the write of target; when no private directory can be made
    // beside it, error() says why (the system's reason) and ready() is false.
    explicit staged_output(const std::string &target);
    // Removes the private directory and everything in it, unless committed.
    ~staged_output();
    staged_output(const staged_output &) = delete;
    staged_output &operator=(const staged_output &) = delete;

    bool ready() const { return error_.empty(); }
    const std::string &error() const { return error_; }
    // Where to write the target: in the private directory, or the target
    // itself when it is written in place.
    const std::string &path() const { return path_; }
    bool in_place() const { return staging_.empty(); }

    // Moves every file written in the private directory over the file of
    // its name beside the target (the target's own last), keeping the mode
    // of a file it replaces.  "" when done, else the system's reason.
    std::string commit();

private:
    std::string directory_;  // where the target is, ending with '/', or ""
    std::string name_;       // the target's last component
    std::string staging_;    // the private directory, "" when in place
    std::string path_;
    std::string error_;
};

// Whether a and b name one existing file (the same device and inode).
bool same_file(const std::string &a, const std::string &b);

}  // namespace dump
