// Runs a built program in a child process, as a user would from the shell.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "fixture.h"

namespace program_runner {

struct run_result {
    std::string out;
    std::string err;
    int status = -1;
    int signal = 0;  // the signal that ended the program, if one did
};

inline std::string read_text(const std::string &path) {
    const fixture::byte_string bytes = fixture::read_file(path);
    return {bytes.begin(), bytes.end()};
}

// Runs program with these arguments, standard input fed from input, in
// directory cwd; collects both output streams and the exit status (-1 when
// the program did not exit, as one ended by a signal).  in_child runs in
// the child just before the program starts, with the streams in place: to
// point one elsewhere, or to change what the program inherits.
inline run_result run(const char *program, const std::vector<std::string> &args,
                      const std::string &input = "", const std::string &cwd = "",
                      const std::function<void()> &in_child = {}) {
    fixture::temp_dir streams;
    const std::string in = streams.file("in");
    const std::string out = streams.file("out");
    const std::string err = streams.file("err");
    fixture::write_file(in, input);
    const pid_t child = fork();
    if (child == 0) {
        const int in_fd = open(in.c_str(), O_RDONLY);
        const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in_fd < 0 || out_fd < 0 || err_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 ||
            dup2(err_fd, 2) < 0)
            _exit(126);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        if (in_child) in_child();
        std::vector<char *> argv{const_cast<char *>(program)};
        for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return {read_text(out), read_text(err), WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

}  // namespace program_runner
