// The DOS runtime: what the programs need of DOS besides the kit. File handles with DOS's error
// codes, a replace-whole write and the game folder's lock, the heap, the time of day and the
// end of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <typeinfo>

namespace dos {

// DOS error codes of the file functions.
inline constexpr int file_not_found = 2;
inline constexpr int path_not_found = 3;
inline constexpr int too_many_open_files = 4;
inline constexpr int access_denied = 5;
inline constexpr int write_fault = 29;

enum class Access { read, write, read_write };

// --- Files ------------------------------------------------------------------------------------
// Names are matched regardless of case. A handle is >= 0; a failure is minus its error code.

// Opens an existing file (function 3Dh). A folder, or a read-only file opened for writing, is
// access denied; anything but a plain file (a FIFO, a device) is not found.
int open(const std::string& name, Access access);
// Creates the file (function 3Ch), replacing an existing one: the new contents take the old
// ones' place whole when the handle is closed, so until then readers see the old file. A
// read-only file or a folder of that name is access denied.
int create(const std::string& name);
// Reads up to `count` bytes, fewer only at the end of the file; returns how many were read.
long read(int handle, void* buffer, std::size_t count);
// DOS's handles of standard output and standard error, open in every program: what is written to
// them shows on the text screen as well where the screen is in the window.
inline constexpr int standard_output = 1;
inline constexpr int standard_error = 2;

// Writes `count` bytes; returns how many were written (fewer on a full disk).
long write(int handle, const void* data, std::size_t count);
// Moves to byte `offset` from the start; returns the new position.
long seek(int handle, long offset);
// Closes the handle; a created file takes its name here. Returns 0 or minus the error code
// (write fault when the new contents did not reach the disk).
int close(int handle);
// Creates the file with `contents`, replacing the old one whole. Returns 0 or minus the error
// code; on failure the old file stays as it was.
int replace(const std::string& name, const std::string& contents);

// Held while it lives: the game folder's lock on changes to the files that several programs
// share. A program that changes such a file reads it again under the lock, so that it works
// on the file as it stands and loses nobody else's change.
class FolderLock {
public:
    FolderLock();
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    struct Held;
    std::unique_ptr<Held> held_;
};

// A file outside the game's own ones (a trace the user asked for), opened for appending
// without following a link at `path`. Null, with errno set, when it cannot be.
std::FILE* append_to(const std::string& path);

// --- Heap -------------------------------------------------------------------------------------

// A zero-filled block of `size` bytes, or null when the heap cannot supply it. The heap's size
// is 512 KiB, or the bytes RUCKON_HEAP names.
std::uint8_t* allocate(std::uint32_t size);
// Gives a block back; `size` is the size it was taken with. A block it never gave is ignored.
void release(std::uint8_t* block, std::uint32_t size);

// --- Time and the end -------------------------------------------------------------------------

struct Time {
    std::uint16_t hour, minute, second, hundredths;
};
// The time of day (function 2Ch).
Time time_of_day();

// Ends the program with `code` (function 4Ch).
[[noreturn]] void exit(int code);

// --- The program's own data ---------------------------------------------------------------------

// An object of the running program, as its data segment held it: made on first use, gone when
// the program ends, fresh at its next start.
void* program_data(const std::type_info& type, void* (*make)(), void (*destroy)(void*));

template <class T>
T& program_data()
{
    return *static_cast<T*>(program_data(
        typeid(T), [] { return static_cast<void*>(new T()); },
        [](void* p) { delete static_cast<T*>(p); }));
}

// --- Output held while frames may be taken back ------------------------------------------------

// An output that only frames which are sure may make (a trace): while a game on two machines may
// still take the program's frame loop back to an earlier pass, what it is given is held, taken
// back to a mark or written up to one as the frames turn out. Holding never loses output: at its
// end, or when holding stops, everything held is written.
class HeldOutput {
public:
    virtual ~HeldOutput() = default;
    virtual void hold(bool on) = 0;
    virtual std::uint64_t mark() const = 0;
    virtual void back_to(std::uint64_t m) = 0;
    virtual void release_to(std::uint64_t m) = 0;
};

// An output registers while it is open; `o` outlives its registration.
void add_held_output(HeldOutput* o);
void remove_held_output(HeldOutput* o);

}  // namespace dos
