#include "write.h"

namespace vpf::handle {

vpfh_status finish_writing(vpfh_table &table) { return table.write_failure; }

}  // namespace vpf::handle

// Writing comes with the handle's writer; until then no table is created.
extern "C" vpfh_status vpfh_create(const char *, const char *, vpfh_table **table) {
    if (table != nullptr) *table = nullptr;
    return VPFH_BAD_ARGUMENT;
}
extern "C" vpfh_status vpfh_set(vpfh_table *, int32_t, const void *, int32_t) {
    return VPFH_BAD_ARGUMENT;
}
extern "C" vpfh_status vpfh_set_text(vpfh_table *, int32_t, const char *, int32_t) {
    return VPFH_BAD_ARGUMENT;
}
extern "C" vpfh_status vpfh_write_row(vpfh_table *) { return VPFH_BAD_ARGUMENT; }
