// Classes exported on several threads: each job opens its own database
// object (the layer's objects are for one thread at a time, and so each
// job reads through handles of its own) and takes the next class not yet
// taken until none is left.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "vpfdb.h"

namespace vpfexport {

// work(db, i) for each i below count, on at most jobs threads (db NULL
// when the job could not open path).
void run_jobs(const std::string &path, int jobs, size_t count,
              const std::function<void(vpfdb *db, size_t i)> &work);

}  // namespace vpfexport
