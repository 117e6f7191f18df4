#include "dump/output_sink.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace dump {

namespace {

// The sink in use: the latest one made on this thread and not yet gone.
// Each thread keeps its own, so that sinks made and dropped on several
// threads at once (vpfexport's jobs) never leave another's behind.
thread_local output *sink_in_use = nullptr;

void sync_sink_in_use() {
    if (sink_in_use != nullptr) sink_in_use->sync();
}

// The library ends the program from inside when memory runs out: after its
// report, std::exit runs this, and the dump still buffered goes out behind
// the report, as it would have gone out before it had the buffer been
// handed over.  Registered once, by the first sink.
void sync_at_exit() {
    static const bool registered = std::atexit(sync_sink_in_use) == 0;
    (void)registered;
}

size_t write_items(const char *bytes, size_t size, FILE *target) {
#if defined(__GLIBC__)
    return fwrite_unlocked(bytes, 1, size, target);
#else
    return std::fwrite(bytes, 1, size, target);
#endif
}

}  // namespace

output::output(FILE *target)
    : target_(target),
      interactive_(isatty(fileno(target)) != 0),
      buffer_(std::make_unique_for_overwrite<char[]>(capacity)),
      previous_(sink_in_use) {
    // A buffered stream would copy each full buffer into its own and write
    // it in two pieces; unbuffered, it writes it straight out.
    if (!interactive_) std::setvbuf(target_, nullptr, _IONBF, 0);
    sink_in_use = this;
    sync_at_exit();
}

output::~output() {
    sync();
    sink_in_use = previous_;
}

void output::sync() {
    if (used_ != 0) write_out(buffer_.get(), used_);
    used_ = 0;
}

void output::write_past_buffer(std::string_view text) {
    sync();
    write_out(text.data(), text.size());
}

void output::write_out(const char *bytes, size_t size) {
    if (error_ != 0) return;
    errno = 0;
    if (write_items(bytes, size, target_) != size) error_ = errno != 0 ? errno : EIO;
}

}  // namespace dump
