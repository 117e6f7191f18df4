// Where a tool's data goes: standard output, or the file that -o names.
//
// A file is written whole or not at all (see staged_output.h): it takes
// the place of the old file only when finish is told the run did not fail,
// so a failed run leaves the old file as it was.  An output that is one of
// the tool's inputs, or an input's index, is refused before anything is
// written.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dump/output_sink.h"
#include "dump/staged_output.h"
#include "dump/tool_program.h"

namespace dump {

class output_file {
public:
    // Standard output when path is none; else the file, ready to be
    // written.  inputs are the paths the tool reads, each a table (whose
    // index counts as an input too) or a directory.  When the file is one
    // of them it is refused ("NAME: -o FILE: is an input", status 2), and
    // when it cannot be opened the reason is reported (status 1); either
    // way is_open() is false and refusal() gives the status.
    output_file(const program &tool, const std::optional<std::string> &path,
                const std::vector<std::string> &inputs = {});
    ~output_file();
    output_file(const output_file &) = delete;
    output_file &operator=(const output_file &) = delete;

    bool is_open() const { return stream_ != nullptr; }
    FILE *stream() const { return stream_; }
    status refusal() const { return refusal_; }

    // Hands what the sink holds over and closes the file; a file takes the
    // place of the old one unless outcome, the run's status so far, is
    // status::failed, or the write failed.  A write that failed, in the
    // sink, at the close or at the rename, is reported once: "NAME: FILE:
    // reason", or "NAME: write error: reason" for standard output.
    // Returns the worse of outcome and the write's own status.
    status finish(output &sink, status outcome = status::complete);

private:
    const program &tool_;
    std::optional<std::string> path_;
    std::unique_ptr<staged_output> staged_;
    FILE *stream_ = nullptr;
    status refusal_ = status::failed;
};

// The inputs among paths that an output must not be: each path and the
// index files it may have, under both cases of their last letter.
std::vector<std::string> with_index_files(const std::vector<std::string> &paths);

}  // namespace dump
