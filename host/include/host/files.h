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

// Replaces the file's contents whole, or creates it: the new contents go to a temporary file of
// the same folder, are flushed to the disk and renamed over the old file, so a crash, a kill or
// a full disk leaves either the old file or the new one, never a part. A read-only file or a
// directory of that name is access denied, as create() would say. Returns 0, or minus the DOS
// error code; on failure the old file is untouched.
int replace(const std::string& dos_name, const std::string& contents);

}  // namespace host::files
