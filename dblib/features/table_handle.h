// An open table owned: closed with the handle's vpfh_close.
#pragma once

#include <memory>

#include "vpfhandle.h"

namespace vpf::features {

struct table_closer {
    void operator()(vpfh_table *table) const { vpfh_close(table); }
};
using table_handle = std::unique_ptr<vpfh_table, table_closer>;

}  // namespace vpf::features
