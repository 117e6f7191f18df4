// Opening a table file with the data-disc prompt, and the critical-error
// handler in force while it runs.
#include "prompt.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "internal.h"
#include "platform.h"

namespace {

constexpr size_t disc_line_room = 40;
constexpr size_t path_line_room = 54;

// The four prompt lines live for the whole process: a later prompt
// overwrites what an earlier one put there.
char please_insert[] = "Please insert";
char disc_line[disc_line_room + 1] = "                                        ";
char in_data_drive[] = "in data drive";
char path_line[path_line_room + 1] = "                                                      ";
char *const prompt_lines[4] = {please_insert, disc_line, in_data_drive, path_line};

// Puts the critical-error handler that was in force back on every way out.
class handler_guard {
public:
    explicit handler_guard(vpf::platform::critical_handler replacement)
        : saved_(vpf::platform::get_critical_handler()) {
        vpf::platform::set_critical_handler(replacement);
    }
    ~handler_guard() { vpf::platform::set_critical_handler(saved_); }
    handler_guard(const handler_guard &) = delete;
    handler_guard &operator=(const handler_guard &) = delete;

private:
    vpf::platform::critical_handler saved_;
};

// Copies text into a line of the given room; the rest of the room is
// cleared, a longer text is cut.
void fill_line(char *line, size_t room, const char *text) {
    std::strncpy(line, text, room);
    line[room] = '\0';
}

bool open_is_final(const char *path) {
    return std::toupper(static_cast<unsigned char>(data_drive)) ==
           std::toupper(static_cast<unsigned char>(path[0]));
}

}  // namespace

FILE *vpf::prompted_open(const char *path, const char *mode, const char *disc_name,
                         stream_opener open) {
    char *lines[4];
    std::memcpy(lines, prompt_lines, sizeof lines);
    handler_guard guard(device_error_handler);
    fill_line(disc_line, disc_line_room, disc_name);
    fill_line(path_line, path_line_room, path);

    // The caller is told why the last try failed, whatever the prompt did
    // to errno in between.
    for (;;) {
        if (FILE *file = open(path, mode)) return file;
        const int error = errno;
        if (open_is_final(path) || show_lines(lines, 4) == 0) {
            errno = error;
            return nullptr;
        }
    }
}

extern "C" {

FILE *open_with_prompt(const char *path, const char *mode, const char *disc_name) {
    return vpf::prompted_open(path, mode, disc_name, std::fopen);
}

int device_error_handler(int error_code, int device_info, void *device_header) {
    (void)device_header;
    if ((device_info & 0x8000) != 0) {
        vpf::platform::dos_print("device error$");
        return vpf::platform::critical_error_return(-1);
    }
    last_device_error = static_cast<int16_t>(error_code);
    return 0;
}

}  // extern "C"
