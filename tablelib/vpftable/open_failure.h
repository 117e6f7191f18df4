// Why the last open of a table failed, kept for vpf_open_error.
#pragma once

namespace vpf {

// Forgets the last failure: the open under way has not failed (yet).
void clear_open_failure();

// The open failed on the file at path with the system's error number, or
// with VPF_ERROR_NOT_A_TABLE.
void record_open_failure(int error, const char *path);

}  // namespace vpf
