// Closing a handle: a table being written has its rows and index entries
// handed to the system and its index header completed first.
#include "table.h"
#include "write.h"

extern "C" vpfh_status vpfh_close(vpfh_table *table) {
    if (table == nullptr) return VPFH_OK;
    const vpfh_status status = table->writing ? vpf::handle::finish_writing(*table) : VPFH_OK;
    table->~vpfh_table();
    std::free(table);
    return status;
}
