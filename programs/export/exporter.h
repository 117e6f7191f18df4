// A whole vpfexport run: the database opened, the classes chosen, the
// features written in the format asked for, the damage reported as the
// other tools report it (the first ten by name, then their count), and
// the exit status: 0 complete, 1 nothing could be opened or written, 2
// damage or a usage error.
#pragma once

#include "dump/tool_program.h"
#include "export/settings.h"

namespace vpfexport {

// terminal: standard error is a terminal (the progress line is drawn
// there unless --quiet; --progress draws it anywhere).
int run_export(const dump::program &tool, const settings &wanted, bool terminal);

}  // namespace vpfexport
