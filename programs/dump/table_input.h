// A table named on a tool's command line, as the tool reads it: a file as
// it is, and standard input ("-") or a pipe, which the table library cannot
// seek in, first copied to a temporary file.  An index cannot come that
// way, so a copy holds a table of fixed-length rows or none that opens.
#pragma once

#include <string>

#include "dump/tool_program.h"

namespace dump {

class table_input {
public:
    // Copies path when it is "-" or names something that is neither a
    // file nor a directory; a copy that fails is reported ("PATH: reason")
    // and leaves ready() false.
    table_input(const program &tool, std::string path);
    // Removes the copy.
    ~table_input();
    table_input(table_input &&other) noexcept;
    table_input &operator=(table_input &&) = delete;
    table_input(const table_input &) = delete;
    table_input &operator=(const table_input &) = delete;

    const std::string &path() const { return path_; }  // as given, for messages
    const std::string &file() const { return file_; }  // what to open
    bool ready() const { return ready_; }
    bool is_copy() const { return !directory_.empty(); }

    // Removes the copy now: a table already opened from it stays readable,
    // and nothing is left behind should the tool be ended by a signal.
    void discard();

private:
    bool copy(const program &tool);

    std::string path_;
    std::string file_;
    std::string directory_;  // the copy's temporary directory; empty for none
    bool ready_ = true;
};

}  // namespace dump
