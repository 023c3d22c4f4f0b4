// Files as DOS saw them: names matched regardless of case, the read-only attribute, and DOS's
// error codes for failed opens and creates.
#pragma once

#include <string>

namespace host::files {

// DOS error codes of the open (3Dh) and create (3Ch) functions.
inline constexpr int dos_file_not_found = 2;
inline constexpr int dos_path_not_found = 3;
inline constexpr int dos_too_many_open_files = 4;
inline constexpr int dos_access_denied = 5;

enum class Access { read, write, read_write };

// The name as it stands on the disk: the exact name when it exists, else the one entry of its
// folder whose name is the same regardless of case, else the name unchanged.
std::string resolve(const std::string& dos_name);

// Opens an existing file as DOS does: a directory, or a file whose owner may not write it
// (DOS's read-only attribute) opened for writing, is access denied, whoever the user is.
// Returns a descriptor, or minus the DOS error code.
int open_existing(const std::string& dos_name, Access access);

// Creates the file, or cuts an existing one to length 0. A read-only file or a directory is
// access denied. Returns a descriptor, or minus the DOS error code.
int create(const std::string& dos_name);

}  // namespace host::files
