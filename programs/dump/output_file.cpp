/*
 * Opens the stream a tool's data goes to and settles at the end whether the result is kept. The
 * constructor picks standard output or a staged file, and finish drains the sink, closes the
 * stream and only then commits. Call finish once, and only when is_open() is true, since it uses
 * the stream unchecked.
 */
#include "dump/output_file.h"

#include <cerrno>
#include <cstring>

namespace dump {

namespace {

bool is_an_input(const std::string &path, const std::vector<std::string> &inputs) {
    for (const std::string &input : with_index_files(inputs))
        if (same_file(path, input)) return true;
    return false;
}

}  // namespace

std::vector<std::string> with_index_files(const std::vector<std::string> &paths) {
    std::vector<std::string> files;
    for (const std::string &path : paths) {
        files.push_back(path);
        // back() on an empty string is undefined, so an empty path gets no index names.
        if (path.empty()) continue;
        for (const char letter : {'x', 'X'}) {
            std::string index = path;
            index.back() = letter;
            // "roads.lat" adds "roads.lax" and "roads.laX"; a path already ending in 'x' adds only
            // the 'X' form.
            if (index != path) files.push_back(index);
        }
    }
    return files;
}

output_file::output_file(const program &tool, const std::optional<std::string> &path,
                         const std::vector<std::string> &inputs)
    : tool_(tool), path_(path) {
    if (!path_) {
        stream_ = stdout;
        return;
    }
    if (is_an_input(*path_, inputs)) {
        tool_.report("-o " + *path_, "is an input");
        refusal_ = status::damaged;
        return;
    }
    staged_ = std::make_unique<staged_output>(*path_);
    if (!staged_->ready()) {
        tool_.report(*path_, staged_->error());
        return;
    }
    stream_ = std::fopen(staged_->path().c_str(), "wb");
    if (stream_ == nullptr) tool_.report(*path_, std::strerror(errno));
}

output_file::~output_file() {
    // Standard output is left open, and a file that finish closed has a null stream here.
    if (path_ && stream_ != nullptr) std::fclose(stream_);
}

status output_file::finish(output &sink, status outcome) {
    sink.sync();
    int error = sink.error();
    errno = 0;
    // The first error wins; EIO stands in when a call fails without setting errno.
    if (std::fflush(stream_) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    if (path_) {
        if (std::fclose(stream_) != 0 && error == 0) error = errno != 0 ? errno : EIO;
        stream_ = nullptr;
        if (error == 0 && outcome != status::failed) {
            if (const std::string reason = staged_->commit(); !reason.empty()) {
                tool_.report(*path_, reason);
                return status::failed;
            }
        }
    }
    if (error == 0) return outcome;
    if (path_)
        tool_.report(*path_, std::strerror(error));
    else
        tool_.report("write error: " + std::string(std::strerror(error)));
    return status::failed;
}

}  // namespace dump
