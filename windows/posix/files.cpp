// POSIX's file calls over Windows' own, for the sources written to POSIX (posix_windows.h).
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <windows.h>

#include <string>

namespace {

bool is_link(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool is_folder(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

HANDLE handle_of(int fd)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// A folder has no file descriptor on Windows: a handle to it stands behind one that reads the
// null device, so that fsync and flock reach the folder and close() lets it go.
struct FolderFd {
    int fd;
    HANDLE folder;
};
FolderFd folders[16];
CRITICAL_SECTION folders_lock;
bool folders_ready = false;

void lock_folders()
{
    if (!folders_ready) {
        InitializeCriticalSection(&folders_lock);
        folders_ready = true;
    }
    EnterCriticalSection(&folders_lock);
}

HANDLE folder_of(int fd)
{
    lock_folders();
    HANDLE found = INVALID_HANDLE_VALUE;
    for (const FolderFd& f : folders)
        if (f.folder && f.fd == fd) found = f.folder;
    LeaveCriticalSection(&folders_lock);
    return found;
}

int open_folder(const char* path)
{
    HANDLE folder =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        errno = ENOENT;
        return -1;
    }
    const int fd = _open("NUL", _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        CloseHandle(folder);
        return -1;
    }
    lock_folders();
    bool kept = false;
    for (FolderFd& f : folders)
        if (!f.folder) {
            f = {fd, folder};
            kept = true;
            break;
        }
    LeaveCriticalSection(&folders_lock);
    if (!kept) {
        CloseHandle(folder);
        _close(fd);
        errno = EMFILE;
        return -1;
    }
    return fd;
}

int from_windows_error(DWORD error)
{
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return EACCES;
        case ERROR_LOCK_VIOLATION:
            return EWOULDBLOCK;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        default:
            return EIO;
    }
}

void copy_stat(const struct _stat64& from, struct stat* to)
{
    memset(to, 0, sizeof *to);
    // Windows repeats the user's rights for the group and everyone, which it has not: a file is
    // the user's, and who else may reach it is the folder's access list's affair.
    to->st_mode = static_cast<unsigned short>(from.st_mode & ~077);
    to->st_nlink = from.st_nlink;
    to->st_size = static_cast<_off_t>(from.st_size);
    to->st_atime = from.st_atime;
    to->st_mtime = from.st_mtime;
    to->st_ctime = from.st_ctime;
}

// The volume's serial number and the file's index, folded into st_ino's 16 bits; `close` when
// the handle was opened for this.
void identify(HANDLE h, struct stat* st, bool close)
{
    if (h == INVALID_HANDLE_VALUE) return;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h, &info)) {
        const unsigned long long index =
            (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        st->st_dev = info.dwVolumeSerialNumber;
        st->st_ino =
            static_cast<_ino_t>((index ^ (index >> 16) ^ (index >> 32) ^ (index >> 48)) & 0xffff);
        st->st_nlink = static_cast<short>(info.nNumberOfLinks);
    }
    if (close) CloseHandle(h);
}

// The byte every flock() takes: far past any file's end.
constexpr DWORD lock_offset_high = 0x7fffffff;

}  // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    int mode = 0;
    if (flags & _O_CREAT) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, int);
        va_end(args);
    }
    if ((flags & O_NOFOLLOW) && is_link(path)) {
        errno = ELOOP;
        return -1;
    }
    if (flags & O_DIRECTORY) {
        if (!is_folder(path)) {
            errno = ENOTDIR;
            return -1;
        }
        return open_folder(path);
    }
    if (is_folder(path)) {
        // POSIX opens a folder for reading (and fails it for writing); Windows fails both.
        errno = (flags & (_O_WRONLY | _O_RDWR)) ? EISDIR : EACCES;
        return -1;
    }
    // Opened as POSIX opens: other processes may read, write, rename and remove the file while
    // it is open; binary.
    const int access = flags & (_O_RDONLY | _O_WRONLY | _O_RDWR);
    const DWORD wanted = access == _O_WRONLY ? GENERIC_WRITE
                         : access == _O_RDWR ? GENERIC_READ | GENERIC_WRITE
                                             : GENERIC_READ;
    const bool create = flags & _O_CREAT, truncate = flags & _O_TRUNC;
    const DWORD disposition = create && (flags & _O_EXCL) ? CREATE_NEW
                              : create && truncate        ? CREATE_ALWAYS
                              : create                    ? OPEN_ALWAYS
                              : truncate                  ? TRUNCATE_EXISTING
                                                          : OPEN_EXISTING;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, (flags & O_CLOEXEC) ? FALSE : TRUE};
    const DWORD attributes =
        create && !(mode & 0200) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
    HANDLE h = CreateFileA(path, wanted, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           &inherit, disposition, attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        errno = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS
                    ? EEXIST
                    : from_windows_error(error);
        return -1;
    }
    int crt_flags = flags & _O_APPEND;
    if (access == _O_RDONLY) crt_flags |= _O_RDONLY;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), crt_flags);
    if (fd < 0) CloseHandle(h);
    return fd;
}

// Replaces the entry, as POSIX's rename does, and writes the change through.
int rename(const char* from, const char* to)
{
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    errno = from_windows_error(GetLastError());
    return -1;
}

int close(int fd)
{
    lock_folders();
    for (FolderFd& f : folders)
        if (f.folder && f.fd == fd) {
            CloseHandle(f.folder);
            f = {};
        }
    LeaveCriticalSection(&folders_lock);
    return _close(fd);
}

int isatty(int fd)
{
    DWORD mode = 0;
    return GetConsoleMode(handle_of(fd), &mode) ? 1 : 0;
}

int fcntl(int fd, int command, ...)
{
    switch (command) {
        case F_GETFL:
            return 0;
        case F_SETFL:
            return 0;
        case F_DUPFD_CLOEXEC:
            return _dup(fd);
        default:
            errno = EINVAL;
            return -1;
    }
}

int posix_lstat(const char* path, struct stat* st)
{
    if (!is_link(path)) return posix_stat(path, st);
    // A link is told as one, whether or not its target is there.
    memset(st, 0, sizeof *st);
    identify(CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                         nullptr),
             st, true);
    st->st_mode = static_cast<unsigned short>(S_IFLNK | 0777);
    return 0;
}

int posix_stat(const char* path, struct stat* st)
{
#undef stat
    struct _stat64 found;
    if (_stat64(path, &found) != 0) return -1;
    copy_stat(found, st);
    identify(CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr),
             st, true);
    return 0;
}

int posix_fstat(int fd, struct stat* st)
{
    struct _stat64 found;
    if (_fstat64(fd, &found) != 0) return -1;
    copy_stat(found, st);
    HANDLE folder = folder_of(fd);
    identify(folder != INVALID_HANDLE_VALUE ? folder : handle_of(fd), st, false);
    if (folder != INVALID_HANDLE_VALUE) st->st_mode = static_cast<unsigned short>(S_IFDIR | 0700);
    return 0;
}

int fchmod(int, mode_t)
{
    // A file's rights are the folder's on Windows; its read-only flag is not taken from here.
    return 0;
}

ssize_t pwrite(int fd, const void* data, size_t count, off_t at)
{
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(static_cast<unsigned long long>(at) & 0xffffffffu);
    where.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(at) >> 32);
    DWORD written = 0;
    if (!WriteFile(handle_of(fd), data, static_cast<DWORD>(count), &written, &where)) {
        errno = from_windows_error(GetLastError());
        return -1;
    }
    return static_cast<ssize_t>(written);
}

ssize_t pread(int fd, void* data, size_t count, off_t at)
{
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(static_cast<unsigned long long>(at) & 0xffffffffu);
    where.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(at) >> 32);
    DWORD got = 0;
    if (!ReadFile(handle_of(fd), data, static_cast<DWORD>(count), &got, &where)) {
        if (GetLastError() == ERROR_HANDLE_EOF) return 0;
        errno = from_windows_error(GetLastError());
        return -1;
    }
    return static_cast<ssize_t>(got);
}

int fsync(int fd)
{
    if (HANDLE folder = folder_of(fd); folder != INVALID_HANDLE_VALUE) return 0;
    if (!FlushFileBuffers(handle_of(fd))) {
        errno = from_windows_error(GetLastError());
        return -1;
    }
    return 0;
}

int flock(int fd, int operation)
{
    HANDLE h = folder_of(fd);
    if (h == INVALID_HANDLE_VALUE) h = handle_of(fd);
    OVERLAPPED where{};
    where.OffsetHigh = lock_offset_high;
    if (operation & LOCK_UN) return UnlockFileEx(h, 0, 1, 0, &where) ? 0 : -1;
    DWORD flags = (operation & LOCK_EX) ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    if (operation & LOCK_NB) flags |= LOCKFILE_FAIL_IMMEDIATELY;
    if (!LockFileEx(h, flags, 0, 1, 0, &where)) {
        const DWORD error = GetLastError();
        errno = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING
                    ? EWOULDBLOCK
                    : from_windows_error(error);
        return -1;
    }
    return 0;
}

char* realpath(const char* path, char* resolved)
{
    char* full = _fullpath(resolved, path, resolved ? MAX_PATH : 0);
    if (!full) return nullptr;
    if (GetFileAttributesA(full) == INVALID_FILE_ATTRIBUTES) {
        if (!resolved) free(full);
        errno = ENOENT;
        return nullptr;
    }
    return full;
}

int setenv(const char* name, const char* value, int overwrite)
{
    if (!overwrite && getenv(name)) return 0;
    return _putenv_s(name, value) == 0 ? 0 : -1;
}

int unsetenv(const char* name)
{
    return _putenv_s(name, "") == 0 ? 0 : -1;
}

int mkostemps(char* pattern, int suffix_length, int flags)
{
    const size_t length = strlen(pattern);
    if (length < static_cast<size_t>(suffix_length) + 6) {
        errno = EINVAL;
        return -1;
    }
    char* x = pattern + length - suffix_length - 6;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 1000; ++attempt) {
        unsigned long long n = GetTickCount64() * 2654435761u + GetCurrentProcessId() * 40503u +
                               static_cast<unsigned>(attempt) * 977u;
        for (int i = 0; i < 6; ++i) {
            x[i] = letters[n % 36];
            n /= 36;
        }
        const int fd = open(pattern, O_RDWR | O_CREAT | O_EXCL | flags, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

char* mkdtemp(char* pattern)
{
    const size_t length = strlen(pattern);
    if (length < 6) {
        errno = EINVAL;
        return nullptr;
    }
    char* x = pattern + length - 6;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 1000; ++attempt) {
        unsigned long long n = GetTickCount64() * 2654435761u + GetCurrentProcessId() * 40503u +
                               static_cast<unsigned>(attempt) * 977u;
        for (int i = 0; i < 6; ++i) {
            x[i] = letters[n % 36];
            n /= 36;
        }
        if (CreateDirectoryA(pattern, nullptr)) return pattern;
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            errno = from_windows_error(GetLastError());
            return nullptr;
        }
    }
    errno = EEXIST;
    return nullptr;
}

void* memrchr(const void* s, int c, size_t n)
{
    const unsigned char* p = static_cast<const unsigned char*>(s);
    while (n > 0) {
        --n;
        if (p[n] == static_cast<unsigned char>(c)) return const_cast<unsigned char*>(p + n);
    }
    return nullptr;
}

}  // extern "C"

namespace {

// Before main: the standard streams are binary, as every file is (a trace written to standard
// output keeps its line ends); standard error is written at once, as POSIX's is, where the C
// runtime would buffer it into a file or a pipe (a line said while the program waits is read
// then); and a console shows the escape sequences the terminal's screen is drawn with.
struct StartUp {
    StartUp()
    {
        _fmode = _O_BINARY;
        for (int fd : {0, 1, 2}) _setmode(fd, _O_BINARY);
        setvbuf(stderr, nullptr, _IONBF, 0);
        for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
            HANDLE h = GetStdHandle(which);
            DWORD mode = 0;
            if (GetConsoleMode(h, &mode))
                SetConsoleMode(h,
                               mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING | ENABLE_PROCESSED_OUTPUT);
        }
    }
};
const StartUp start_up __attribute__((init_priority(101)));

}  // namespace
