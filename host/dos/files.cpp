// DOS file semantics on a POSIX file system, over two layers: the user's folder (the current
// directory) and the installed read-only files below it.
#include "host/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>

#include "host/device_reset.h"
#include "host/settings.h"

namespace host::files {

namespace {

// The hidden temporary file of a replacement: ".rk97-" six random characters ".tmp".
constexpr const char* temp_prefix = ".rk97-";
constexpr const char* temp_suffix = ".tmp";
constexpr std::size_t temp_random = 6;

constexpr const char* launch_lock_name = ".run.lock";

int dos_error(int err)
{
    switch (err) {
        case ENOENT:
            return dos_file_not_found;
        case ENOTDIR:
            return dos_path_not_found;
        case EMFILE:
        case ENFILE:
            return dos_too_many_open_files;
        default:
            return dos_access_denied;
    }
}

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A missing file in a folder that exists is "file not found"; a missing folder is "path not
// found", as DOS tells them apart.
int missing_error(const std::string& path)
{
    if (path.find('/') == std::string::npos) return dos_file_not_found;
    struct stat st {};
    return stat(folder_of(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? dos_file_not_found
                                                                          : dos_path_not_found;
}

bool read_only(const struct stat& st)
{
    return (st.st_mode & S_IWUSR) == 0;
}

bool write_all(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The permissions a newly created file gets: rw-r--r-- under the user's umask.
mode_t new_file_mode()
{
    const mode_t mask = static_cast<mode_t>(umask(0));
    umask(mask);
    return static_cast<mode_t>(0644 & ~mask);
}

// The rename itself is made durable by flushing the folder that holds the entry.
void sync_folder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}

bool clear_nonblocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// --- Names over the two layers -------------------------------------------------------------

// `name` in `base` ("" for the current directory): the exact name when it exists, else the one
// entry of its folder whose name is the same regardless of case; "" when there is neither.
std::string find_in(const std::string& base, const std::string& name)
{
    const std::string path = base.empty() ? name : base + "/" + name;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) return path;
    const std::size_t slash = path.rfind('/');
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = opendir(folder_of(path).c_str());
    if (!dir) return "";
    std::string found;
    while (const dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, leaf.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    if (found.empty()) return "";
    return slash == std::string::npos ? found : path.substr(0, slash + 1) + found;
}

struct Found {
    std::string path;
    bool installed = false;
    bool refused = false;  // a link that may not be followed: the name is not there
};

// The kernel's rule for protected links, for reads: in a folder that others may write, a link
// is followed only when it is the player's own or the folder owner's. Another's link planted
// there would hand the player's own files to whoever planted it.
bool link_may_be_followed(const std::string& path)
{
    struct stat entry {};
    if (lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return true;
    struct stat folder {};
    if (stat(folder_of(path).c_str(), &folder) != 0) return false;
    if ((folder.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
    return entry.st_uid == geteuid() || entry.st_uid == folder.st_uid;
}

Found find_for_reading(const std::string& dos_name)
{
    if (dos_name.empty()) return {dos_name};
    bool refused = false;
    if (std::string own = find_in("", dos_name); !own.empty()) {
        if (link_may_be_followed(own)) return {own};
        refused = true;
    }
    const std::string installed = installed_folder();
    if (!installed.empty() && dos_name[0] != '/')
        if (std::string path = find_in(installed, dos_name); !path.empty()) return {path, true};
    return {dos_name, false, refused};
}

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Writes go to the user's folder only; when that is the installed folder itself, nowhere.
bool writes_allowed()
{
    const std::string installed = installed_folder();
    if (installed.empty()) return true;
    struct stat own {};
    struct stat inst {};
    if (stat(".", &own) != 0 || stat(installed.c_str(), &inst) != 0) return true;
    return !same_file(own, inst);
}

// --- Replacements ---------------------------------------------------------------------------

bool temp_name(const char* name)
{
    const std::size_t prefix = std::strlen(temp_prefix), suffix = std::strlen(temp_suffix);
    const std::size_t length = std::strlen(name);
    if (length != prefix + temp_random + suffix) return false;
    if (std::strncmp(name, temp_prefix, prefix) != 0) return false;
    if (std::strcmp(name + prefix + temp_random, temp_suffix) != 0) return false;
    for (std::size_t i = prefix; i < prefix + temp_random; ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

// A temporary file of a replacement whose writer was killed: a live writer holds the lock on
// its file from before it trusts the file until after the rename, so an unlocked one is left
// over. Only our own pattern and only regular files are looked at, and nothing is opened
// through a link.
void remove_if_left_over(const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat held {};
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 &&
        lstat(path.c_str(), &st) == 0 && same_file(held, st))
        unlink(path.c_str());
    ::close(fd);
}

void remove_leftovers(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir))
        if (temp_name(entry->d_name)) remove_if_left_over(folder + "/" + entry->d_name);
    closedir(dir);
}

// A new temporary file in `folder`, locked while it is written so that no other program takes
// it for a leftover. The lock is taken before the file is trusted: should a cleaner have
// removed it in between, another is made.
int make_temp(const std::string& folder, std::string& temp)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        temp = folder + "/" + temp_prefix + std::string(temp_random, 'X') + temp_suffix;
        const int fd =
            mkostemps(temp.data(), static_cast<int>(std::strlen(temp_suffix)), O_CLOEXEC);
        if (fd < 0) return -dos_error(errno);
        struct stat mine {};
        struct stat named {};
        if (flock(fd, LOCK_EX) == 0 && fstat(fd, &mine) == 0 && lstat(temp.c_str(), &named) == 0 &&
            same_file(mine, named))
            return fd;
        ::close(fd);
    }
    return -dos_access_denied;
}

struct Pending {
    std::string temp;
    std::string path;
};

// The replacements created and not yet closed, by descriptor. Never destroyed, so that the end
// of the program can still throw away what it left.
std::map<int, Pending>& pending()
{
    static auto& open = *new std::map<int, Pending>;
    return open;
}

// A replacement that is never closed (a run-time error ends the program) leaves no file.
void discard_pending()
{
    for (const auto& [fd, replacement] : pending()) {
        unlink(replacement.temp.c_str());
        ::close(fd);
    }
    pending().clear();
}

// Renamed while still open, and so still locked: the temporary name never stands unlocked.
int commit(int fd, const Pending& replacement)
{
    const bool flushed = fsync(fd) == 0;
    if (!flushed || rename(replacement.temp.c_str(), replacement.path.c_str()) != 0) {
        const int err = flushed ? dos_error(errno) : dos_write_fault;
        unlink(replacement.temp.c_str());
        ::close(fd);
        return -err;
    }
    const bool closed = ::close(fd) == 0;
    const int err = errno;
    sync_folder(folder_of(replacement.path));
    return closed ? 0 : -dos_error(err);
}

// A folder the user may not write, holding a file the user may (a table shared that way): the
// file can only be rewritten in place, and still never through a link.
int rewrite_in_place(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -dos_error(errno);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !clear_nonblocking(fd)) {
        ::close(fd);
        return -dos_access_denied;
    }
    return fd;
}

// --- Locks ----------------------------------------------------------------------------------

// The lock file of a launch, locked, and still the file of that name (a launch that ended may
// have removed the one this program opened; then the new one is taken).
int lock_file(const std::string& path, bool& busy, std::string& refused)
{
    busy = false;
    struct stat there {};
    if (lstat(path.c_str(), &there) == 0) {
        const char* what = nullptr;
        if (S_ISLNK(there.st_mode))
            what = "a link";
        else if (S_ISDIR(there.st_mode))
            what = "a folder";
        else if (!S_ISREG(there.st_mode))
            what = "not a regular file";
        else if (there.st_uid != geteuid())
            what = "another user's file";
        else if (there.st_nlink != 1)
            what = "a file with other names";
        if (what) {
            refused = path + ": " + what + ", not the game's own lock file; the launch is refused";
            return -1;
        }
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                            new_file_mode());
        if (fd < 0) return -1;
        struct stat mine {};
        struct stat named {};
        if (fstat(fd, &mine) != 0 || !S_ISREG(mine.st_mode) || mine.st_uid != geteuid() ||
            mine.st_nlink != 1) {
            ::close(fd);
            refused = path + ": not the game's own lock file; the launch is refused";
            return -1;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            busy = errno == EWOULDBLOCK;
            ::close(fd);
            return -1;
        }
        if (lstat(path.c_str(), &named) == 0 && same_file(mine, named)) return fd;
        ::close(fd);
    }
    return -1;
}

}  // namespace

std::string installed_folder()
{
    return settings::values().installed;
}

std::string resolve(const std::string& dos_name)
{
    return find_for_reading(dos_name).path;
}

namespace {

struct Held {
    std::optional<std::string> bytes;
    bool write_through = false;
};

// The files held in memory, by their names in lower case.
std::map<std::string, Held>& held()
{
    static std::map<std::string, Held> files;
    return files;
}

const DeviceReset held_reset{[] { held().clear(); }};

std::string lower_case(std::string name)
{
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

Held* held_file(const std::string& dos_name)
{
    const auto it = held().find(lower_case(dos_name));
    return it == held().end() ? nullptr : &it->second;
}

// A held file's bytes behind a descriptor of their own, read only.
int open_held(const Held& h)
{
    if (!h.bytes) return -dos_file_not_found;
#ifdef __EMSCRIPTEN__
    // The page's files are in its memory already: a file of its own, gone from the folder once
    // open.
    char name[] = "/tmp/held-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return -dos_error(errno);
    unlink(name);
#else
    const int fd = memfd_create("held", MFD_CLOEXEC);
    if (fd < 0) return -dos_error(errno);
#endif
    if (!write_all(fd, *h.bytes) || lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return -dos_write_fault;
    }
    return fd;
}

}  // namespace

void hold_in_memory(const std::string& dos_name, const std::optional<std::string>& bytes,
                    bool write_through)
{
    held()[lower_case(dos_name)] = Held{bytes, write_through};
}

void release_from_memory(const std::string& dos_name)
{
    held().erase(lower_case(dos_name));
}

int open_existing(const std::string& dos_name, Access access)
{
    if (const Held* h = held_file(dos_name))
        return access == Access::read ? open_held(*h) : -dos_access_denied;
    const Found found = find_for_reading(dos_name);
    if (found.refused) return -dos_file_not_found;
    const std::string& path = found.path;
    struct stat st {};
    struct stat entry {};
    if (stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? -missing_error(path) : -dos_error(errno);
    if (S_ISDIR(st.st_mode)) return -dos_access_denied;
    if (!S_ISREG(st.st_mode)) return -dos_file_not_found;
    if (access != Access::read && !found.installed && read_only(st)) return -dos_access_denied;
    const bool linked = lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
    int flags = O_RDONLY;
    if (!found.installed && !linked)
        flags = access == Access::read    ? O_RDONLY | O_NOFOLLOW
                : access == Access::write ? O_WRONLY | O_NOFOLLOW
                                          : O_RDWR | O_NOFOLLOW;
    const int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -dos_error(errno);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !clear_nonblocking(fd)) {
        ::close(fd);
        return -dos_file_not_found;
    }
    return fd;
}

int create(const std::string& dos_name)
{
    if (!writes_allowed()) return -dos_access_denied;
    std::string path = find_in("", dos_name);
    if (path.empty()) path = dos_name;
    const std::string folder = folder_of(path);
    struct stat st {};
    mode_t mode = new_file_mode();
    bool existing_file = false;
    if (lstat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && read_only(st)))
            return -dos_access_denied;
        existing_file = S_ISREG(st.st_mode);
        if (existing_file) mode = st.st_mode & 0777;
    } else if (errno != ENOENT) {
        return -dos_error(errno);
    } else if (missing_error(path) == dos_path_not_found) {
        return -dos_path_not_found;
    }
    remove_leftovers(folder);
    std::string temp;
    const int fd = make_temp(folder, temp);
    if (fd == -dos_access_denied && existing_file) return rewrite_in_place(path);
    if (fd < 0) return fd;
    if (fchmod(fd, mode) != 0) {
        const int err = errno;
        unlink(temp.c_str());
        ::close(fd);
        return -dos_error(err);
    }
    static const bool discarded_at_exit = std::atexit(discard_pending) == 0;
    (void)discarded_at_exit;
    pending()[fd] = Pending{temp, path};
    return fd;
}

int close(int fd)
{
    const auto it = pending().find(fd);
    if (it == pending().end()) return ::close(fd) == 0 ? 0 : -dos_error(errno);
    const Pending replacement = it->second;
    pending().erase(it);
    return commit(fd, replacement);
}

int replace(const std::string& dos_name, const std::string& contents)
{
    if (Held* h = held_file(dos_name)) {
        h->bytes = contents;
        if (!h->write_through) return 0;
    }
    const int fd = create(dos_name);
    if (fd < 0) return fd;
    if (!write_all(fd, contents)) {
        const auto it = pending().find(fd);
        unlink(it->second.temp.c_str());
        pending().erase(it);
        ::close(fd);
        return -dos_write_fault;
    }
    return close(fd);
}

int create_output(const std::string& path, Output mode)
{
    const int how = mode == Output::append ? O_APPEND : O_TRUNC;
    const int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | how, 0644);
    if (fd < 0) return -1;
    if (!clear_nonblocking(fd)) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

namespace {

// The temporaries of the outputs being written, by name, for a signal handler to take away:
// fixed buffers, since a handler may not allocate.
struct SignalSafeName {
    volatile sig_atomic_t used = 0;
    char name[4096] = {};
};
SignalSafeName output_temps[8];

void remember_output_temp(const std::string& temp)
{
    if (temp.size() >= sizeof output_temps[0].name) return;
    for (SignalSafeName& slot : output_temps)
        if (!slot.used) {
            std::memcpy(slot.name, temp.c_str(), temp.size() + 1);
            slot.used = 1;
            return;
        }
}

void forget_output_temp(const std::string& temp)
{
    for (SignalSafeName& slot : output_temps)
        if (slot.used && temp == slot.name) slot.used = 0;
}

}  // namespace

void discard_outputs_from_signal()
{
    for (SignalSafeName& slot : output_temps)
        if (slot.used) unlink(slot.name);
}

int begin_output(const std::string& path, std::string& why)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            why = "it is a link, which is not followed";
            return -1;
        }
        if (!S_ISREG(st.st_mode)) {
            why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
            return -1;
        }
    } else if (errno != ENOENT) {
        why = std::strerror(errno);
        return -1;
    }
    const std::string folder = folder_of(path);
    remove_leftovers(folder);
    std::string temp;
    const int fd = make_temp(folder, temp);
    if (fd < 0) {
        why = std::strerror(errno ? errno : EACCES);
        return -1;
    }
    if (fchmod(fd, new_file_mode()) != 0) {
        why = std::strerror(errno);
        unlink(temp.c_str());
        ::close(fd);
        return -1;
    }
    static const bool discarded_at_exit = std::atexit(discard_pending) == 0;
    (void)discarded_at_exit;
    pending()[fd] = Pending{temp, path};
    remember_output_temp(temp);
    return fd;
}

bool finish_output(int fd, std::string& why)
{
    const auto it = pending().find(fd);
    if (it == pending().end()) {
        why = "not an output being written";
        return false;
    }
    const Pending replacement = it->second;
    pending().erase(it);
    forget_output_temp(replacement.temp);
    errno = 0;
    const int result = commit(fd, replacement);
    if (result == 0) return true;
    why = result == -dos_write_fault ? "the data did not reach the disk" : std::strerror(errno);
    return false;
}

bool write_output(const std::string& path, std::string_view bytes)
{
    std::string why;
    const int fd = begin_output(path, why);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            discard_output(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return finish_output(fd, why);
}

void discard_output(int fd)
{
    const auto it = pending().find(fd);
    if (it == pending().end()) return;
    unlink(it->second.temp.c_str());
    forget_output_temp(it->second.temp);
    pending().erase(it);
    ::close(fd);
}

Lock::Lock(int fd, std::string remove_on_release)
    : fd_(fd), remove_on_release_(std::move(remove_on_release))
{
}

Lock::Lock(Lock&& other) noexcept
    : fd_(other.fd_), remove_on_release_(std::move(other.remove_on_release_))
{
    other.fd_ = -1;
}

Lock& Lock::operator=(Lock&& other) noexcept
{
    if (this != &other) {
        release();
        fd_ = other.fd_;
        remove_on_release_ = std::move(other.remove_on_release_);
        other.fd_ = -1;
    }
    return *this;
}

Lock::~Lock()
{
    release();
}

// The lock file goes while it is still locked: a program that opened it meanwhile finds,
// once it holds the lock, that the name is no longer its file, and makes a new one.
void Lock::release()
{
    if (fd_ < 0) return;
    if (!remove_on_release_.empty()) unlink(remove_on_release_.c_str());
    ::close(fd_);
    fd_ = -1;
}

Lock lock_for_change()
{
    const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};
    int locked;
    do locked = flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        ::close(fd);
        return {};
    }
    return Lock(fd, "");
}

Lock try_lock_launch(bool& busy, std::string& refused)
{
    busy = false;
    refused.clear();
    if (!writes_allowed()) return {};
    const int fd = lock_file(launch_lock_name, busy, refused);
    if (fd < 0) return {};
    return Lock(fd, launch_lock_name);
}

Lock try_lock_launch(bool& busy)
{
    std::string refused;
    Lock lock = try_lock_launch(busy, refused);
    if (!refused.empty()) busy = true;
    return lock;
}

}  // namespace host::files
