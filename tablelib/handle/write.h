// The table handle's writer.
#pragma once

#include "table.h"

namespace vpf::handle {

// Completes a table being written: the rows and index entries still
// buffered written, the index's row count stored, the files closed.
// VPFH_OK only when everything reached the files.
vpfh_status finish_writing(vpfh_table &table);

}  // namespace vpf::handle
