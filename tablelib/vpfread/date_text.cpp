// A stored date, YYYYMMDDhhmmss and six characters nobody reads, shown as
// MM/DD/YYYY hh:mm:ss.
#include <cstdio>

#include "internal.h"

extern "C" int16_t format_date_text(char *date, char *out) {
    if (date == nullptr || out == nullptr) return 0;
    date[20] = '\0';
    // Each part is taken from its own place and stops at a NUL inside it,
    // so a short date gives short parts rather than shifted ones.
    const int written = std::snprintf(out, 20, "%.2s/%.2s/%.4s %.2s:%.2s:%.2s", date + 4, date + 6,
                                      date, date + 8, date + 10, date + 12);
    return int16_t(written > 0 ? written : 0);
}
