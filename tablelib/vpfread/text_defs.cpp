// Text definition files: a header definition string kept in a text file,
// possibly behind comment lines ('#' first) and spread over several lines,
// each but the last ending with a backslash.
#include <cstring>

#include "internal.h"
#include "platform.h"
#include "stdio_access.h"

namespace {

constexpr int32_t line_growth = 256;

// A line of any length.  There is always room for one more character and
// the terminator, so the line can be closed at any point.
class line_buffer {
public:
    line_buffer()
        : text_(static_cast<char *>(vpf::read_module::alloc_or_exit(line_growth))),
          capacity_(line_growth) {}

    // False when the line could not grow; the partial line is then given up.
    bool put(char c) {
        if (length_ + 1 >= capacity_ && !grow()) return false;
        text_.get()[length_++] = c;
        return true;
    }

    char *finish() {
        text_.get()[length_] = '\0';
        return text_.release();
    }

private:
    bool grow() {
        void *grown = vpf::platform::reallocate(text_.get(), capacity_ + line_growth);
        if (grown == nullptr) {
            std::fputs("get_line: Out of Memory", vpf::messages());
            return false;
        }
        (void)text_.release();
        text_.reset(static_cast<char *>(grown));
        capacity_ += line_growth;
        return true;
    }

    vpf::scratch_block<char> text_;
    int32_t capacity_;
    int32_t length_ = 0;
};

// Drops the rest of a comment line; false when the stream ends inside it.
bool skip_comment_line(FILE *stream) {
    for (int c = vpf::stdio::read_char(stream); c != EOF; c = vpf::stdio::read_char(stream))
        if (c == '\n') return true;
    return false;
}

// The first character of the first line that is not a comment, or EOF.
int first_character(FILE *stream) {
    int c = vpf::stdio::read_char(stream);
    while (c == '#') {
        if (!skip_comment_line(stream)) return EOF;
        c = vpf::stdio::read_char(stream);
    }
    return c;
}

}  // namespace

extern "C" char *get_line(FILE *stream) {
    if (stream == nullptr) return nullptr;
    int c = first_character(stream);
    if (c == EOF) return nullptr;

    line_buffer line;
    for (; c != EOF && c != '\n'; c = vpf::stdio::read_char(stream)) {
        if (c != '\\') {
            if (!line.put(char(c))) return nullptr;
            continue;
        }
        // A backslash before a line end joins the next physical line; before
        // any other character, a blank included, both stay.
        const int d = vpf::stdio::read_char(stream);
        if (d == '\n') continue;
        if (!line.put('\\')) return nullptr;
        if (d == EOF) break;
        if (!line.put(char(d))) return nullptr;
    }
    return line.finish();
}

extern "C" char *read_text_defstr(FILE *file, FILE *messages) {
    FILE *report_to = messages != nullptr ? messages : vpf::messages();
    char *line = nullptr;
    if (file != nullptr) {
        std::rewind(file);
        line = get_line(file);
    }
    const size_t length = line != nullptr ? std::strlen(line) : 0;
    if (length > 0 && line[length - 1] == ';') return line;
    std::free(line);
    std::fputs("\nread_text_defstr: No definition string in input file\n", report_to);
    return nullptr;
}
