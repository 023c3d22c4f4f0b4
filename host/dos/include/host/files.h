// Files as DOS saw them: names matched regardless of case, the read-only attribute, and DOS's
// error codes for failed opens and creates. The game folder the programs see is the current
// directory, where every write goes, over the installed read-only files (RUCKON_INSTALLED).
// No write in it follows a link, and every file written there is replaced whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host::files {

// DOS error codes of the open (3Dh) and create (3Ch) functions.
inline constexpr int dos_file_not_found = 2;
inline constexpr int dos_path_not_found = 3;
inline constexpr int dos_too_many_open_files = 4;
inline constexpr int dos_access_denied = 5;
// DOS's extended error for data that did not reach the disk (a full disk, a failing one).
inline constexpr int dos_write_fault = 29;

enum class Access { read, write, read_write };

// The folder of installed read-only game files under the user's own (RUCKON_INSTALLED), or ""
// when there is none. Nothing is ever written there.
std::string installed_folder();

// The name as it stands on the disk for reading: the user's file first (the exact name, else
// the one entry of its folder whose name is the same regardless of case), else the installed
// one found the same way, else the name unchanged.
std::string resolve(const std::string& dos_name);

// Opens an existing file as DOS does: a directory, or a file whose owner may not write it
// (DOS's read-only attribute) opened for writing, is access denied, whoever the user is. Only
// regular files open: a FIFO, a device or a socket is not there (file not found), and the open
// never blocks. An installed file, or one reached through a link, opens for reading only
// whatever the access asked for, so that nothing is ever written through it.
// Returns a descriptor, or minus the DOS error code.
int open_existing(const std::string& dos_name, Access access);

// Creates the file anew, replacing an existing one whole: the descriptor is that of a hidden
// temporary file in the same folder, which close() puts in the old one's place. Until then
// readers see the old file. A link of that name is replaced, never written through. A
// read-only file or a directory of that name is access denied. In a folder the user may not
// write, a file the user may write is rewritten in place instead.
// Returns a descriptor, or minus the DOS error code.
int create(const std::string& dos_name);

// Closes a descriptor of open_existing() or create(). A created file is flushed to the disk
// and renamed over its name; when that fails the old file stays and the new one is thrown
// away. Returns 0, or minus the DOS error code (write fault when the flush fails).
int close(int fd);

// Replaces the file's contents whole, or creates it, as create(), a write and close() do: a
// crash, a kill or a full disk leaves either the old file or the new one, never a part.
// Returns 0, or minus the DOS error code (write fault when the contents did not reach the
// disk); on failure the old file is untouched.
int replace(const std::string& dos_name, const std::string& contents);

// Files the host writes at a path it is given (pictures of the screen, sound, traces): created
// or appended to without following a link at the path, and never blocking on a FIFO without
// a reader. Returns a descriptor, or -1 with errno set.
enum class Output { truncate, append };
int create_output(const std::string& path, Output mode);

// A file the host writes at a path it is given that appears whole or not at all (a picture, a
// GIF, a WAV file): written into a hidden temporary in the path's folder, which finish_output()
// puts in the path's place. A link, a FIFO, a device or a folder at the path is refused at once,
// and a program that ends without finishing (a failed write, a run-time error) leaves no
// temporary behind. Returns a descriptor, or -1 with `why` saying what is wrong.
int begin_output(const std::string& path, std::string& why);
// Flushes the file to the disk and renames it over the path; on failure the temporary is
// removed, the path is left as it was, and `why` says what failed.
bool finish_output(int fd, std::string& why);
// Throws the temporary away; the path is left as it was.
void discard_output(int fd);
// An output of `bytes` at once, through begin_output and finish_output: false when it could not
// be written whole, and then nothing is left at the path.
bool write_output(const std::string& path, std::string_view bytes);
// From a handler of a signal that ends the program: the temporaries of every output not yet
// finished are taken away (async-signal-safe).
void discard_outputs_from_signal();

// A game on two machines: the file `dos_name` of the game folder is read from memory for the rest
// of the run, as `bytes` (none: as a missing file), so that both machines read the same. A
// replace of it changes the bytes in memory, and goes on to the disk only when `write_through`;
// otherwise the disk's file is neither read nor written.
void hold_in_memory(const std::string& dos_name, const std::optional<std::string>& bytes,
                    bool write_through);
// The file is the disk's again.
void release_from_memory(const std::string& dos_name);

// An advisory lock (flock) held while the value lives; released when it is destroyed or the
// process ends, however it ends.
class Lock {
public:
    Lock() = default;
    Lock(int fd, std::string remove_on_release);
    Lock(Lock&& other) noexcept;
    Lock& operator=(Lock&& other) noexcept;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock();

    bool held() const { return fd_ >= 0; }

private:
    void release();
    int fd_ = -1;
    std::string remove_on_release_;
};

// Waits for the lock on changes to the shared files of the game folder (the hall of fame): a
// program reads such a file again under it before it replaces the file, so that two programs
// never lose each other's changes. Not held when the folder cannot be opened.
Lock lock_for_change();

// The lock that one launch holds in its game folder from start to end. Not held when another
// program holds it (`busy` is then true); also not held, with `busy` false, when the folder
// cannot hold a lock file (read-only). Anything but a lock file of the player's own under its
// name (a link, a folder, a FIFO, another user's file, a file with other names) is not held
// either, with `refused` the line that names it; the launch must not go on.
Lock try_lock_launch(bool& busy, std::string& refused);
// The same, with a refused name counted as busy.
Lock try_lock_launch(bool& busy);

// Whether run can take its sound settings from the file at `path` (a ruckon.cfg): a regular file
// it can read that holds something other than blanks. Run says "Run SETUP first!" for any other,
// so the game's command and the page start SETUP first.
bool usable_settings(const std::string& path);

}  // namespace host::files
