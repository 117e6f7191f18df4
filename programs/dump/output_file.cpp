/*
 * Opens a named file or takes standard output; finish then drains the sink, flushes, closes a
 * named file and reports only the first error.
 */
#include "dump/output_file.h"

#include <cerrno>
#include <cstring>

namespace dump {

output_file::output_file(const program &tool, const std::optional<std::string> &path)
    : tool_(tool), path_(path), stream_(path ? std::fopen(path->c_str(), "wb") : stdout) {
    if (stream_ == nullptr) tool_.report(*path_, std::strerror(errno));
}

output_file::~output_file() {
    // Still open here only if finish never ran; standard output stays open.
    if (path_ && stream_ != nullptr) std::fclose(stream_);
}

status output_file::finish(output &sink) {
    sink.sync();
    int error = sink.error();
    // Cleared so that a stale errno is not reported as the reason.
    errno = 0;
    if (std::fflush(stream_) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    if (path_) {
        if (std::fclose(stream_) != 0 && error == 0) error = errno != 0 ? errno : EIO;
        // Keeps the destructor from closing it a second time.
        stream_ = nullptr;
    }
    if (error == 0) return status::complete;
    if (path_)
        tool_.report(*path_, std::strerror(error));
    else
        tool_.report("write error: " + std::string(std::strerror(error)));
    return status::failed;
}

}  // namespace dump
