// Where a tool's data goes: standard output, or the file that -o names.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "dump/output_sink.h"
#include "dump/tool_program.h"

namespace dump {

class output_file {
public:
    // Standard output when path is none; else the file, created or
    // emptied.  When it cannot be opened the reason is reported and
    // is_open() is false.
    output_file(const program &tool, const std::optional<std::string> &path);
    ~output_file();
    output_file(const output_file &) = delete;
    output_file &operator=(const output_file &) = delete;

    bool is_open() const { return stream_ != nullptr; }
    FILE *stream() const { return stream_; }

    // Hands what the sink holds over and closes the file.  A write that
    // failed, in the sink or at the close, is reported once: "NAME: FILE:
    // reason", or "NAME: write error: reason" for standard output.
    // Returns status::failed then, else status::complete.
    status finish(output &sink);

private:
    const program &tool_;
    std::optional<std::string> path_;
    FILE *stream_;
};

}  // namespace dump
