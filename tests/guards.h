// Scope guards for the library's process-wide settings, so that a failing
// assertion cannot leave them changed for the tests that follow.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fixture.h"
#include "platform.h"
#include "vpftable.h"

namespace guards {

// Points one of the library's message streams (error_stream unless told
// otherwise) at a capture for as long as it lives.
class captured_messages {
public:
    explicit captured_messages(FILE *&setting = error_stream) : setting_(setting), saved_(setting) {
        setting_ = capture_.get();
    }
    ~captured_messages() { setting_ = saved_; }
    captured_messages(const captured_messages &) = delete;
    captured_messages &operator=(const captured_messages &) = delete;
    std::string text() const { return capture_.text(); }

private:
    fixture::captured_stream capture_;
    FILE *&setting_;
    FILE *saved_;
};

// Replaces the free-memory figure while it lives.
class free_memory_as {
public:
    explicit free_memory_as(int64_t bytes) { vpf::platform::testing::set_free_memory(bytes); }
    ~free_memory_as() { vpf::platform::testing::set_free_memory(-1); }
    free_memory_as(const free_memory_as &) = delete;
    free_memory_as &operator=(const free_memory_as &) = delete;
};

// Standard input from /dev/null while it lives: off a terminal, an open
// that meets a missing index does not wait, also when the tests are run by
// hand at one.
class input_off_terminal {
public:
    input_off_terminal() : saved_(::dup(STDIN_FILENO)) {
        const int null_device = ::open("/dev/null", O_RDONLY);
        if (null_device >= 0) {
            ::dup2(null_device, STDIN_FILENO);
            ::close(null_device);
        }
    }
    ~input_off_terminal() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDIN_FILENO);
            ::close(saved_);
        }
        std::clearerr(stdin);
    }
    input_off_terminal(const input_off_terminal &) = delete;
    input_off_terminal &operator=(const input_off_terminal &) = delete;

private:
    int saved_;
};

// A table opened for reading, closed at the end of scope.
class open_table {
public:
    explicit open_table(const std::string &path, int16_t storage_request = 1)
        : table_(vpf_open_table(path.c_str(), storage_request, "rb", nullptr)) {}
    ~open_table() { close_table(&table_); }
    open_table(const open_table &) = delete;
    open_table &operator=(const open_table &) = delete;
    table_desc &operator*() { return table_; }
    table_desc *operator->() { return &table_; }
    const table_desc &operator*() const { return table_; }
    const table_desc *operator->() const { return &table_; }

private:
    table_desc table_;
};

}  // namespace guards
