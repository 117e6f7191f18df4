// A pseudo-terminal to stand in for a user's terminal on standard input,
// with what the user has typed already waiting in it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace terminal {

class pseudo_terminal {
public:
    // typed: what waits to be read at the terminal, in its line discipline.
    explicit pseudo_terminal(std::string_view typed) {
        controller_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (controller_ < 0 || ::grantpt(controller_) != 0 || ::unlockpt(controller_) != 0) return;
        const char *name = ::ptsname(controller_);
        if (name != nullptr) terminal_ = ::open(name, O_RDWR | O_NOCTTY);
        if (terminal_ >= 0 &&
            ::write(controller_, typed.data(), typed.size()) != ssize_t(typed.size())) {
            ::close(terminal_);
            terminal_ = -1;
        }
    }
    ~pseudo_terminal() {
        if (terminal_ >= 0) ::close(terminal_);
        if (controller_ >= 0) ::close(controller_);
    }
    pseudo_terminal(const pseudo_terminal &) = delete;
    pseudo_terminal &operator=(const pseudo_terminal &) = delete;

    bool ready() const { return terminal_ >= 0; }
    // The terminal's own side, to become a program's standard input.
    int terminal_side() const { return terminal_; }

private:
    int controller_ = -1;
    int terminal_ = -1;
};

}  // namespace terminal
