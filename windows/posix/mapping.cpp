// A shared mapping of a file over Windows' file mapping: every process that maps the same file
// sees the same bytes.
#include <errno.h>
#include <io.h>
#include <sys/mman.h>
#include <windows.h>

#include <cstdlib>

namespace {

// The views still mapped. Windows removes no file while a view of it is mapped, so they are let
// go when the program ends, before whatever it removes at its end (a temporary folder) goes.
struct View {
    void* address;
};
View views[64];
CRITICAL_SECTION views_lock;

void unmap_all()
{
    EnterCriticalSection(&views_lock);
    for (View& v : views)
        if (v.address) {
            UnmapViewOfFile(v.address);
            v.address = nullptr;
        }
    LeaveCriticalSection(&views_lock);
}

void keep(void* address)
{
    static const bool ready = [] {
        InitializeCriticalSection(&views_lock);
        std::atexit(unmap_all);
        return true;
    }();
    (void)ready;
    EnterCriticalSection(&views_lock);
    for (View& v : views)
        if (!v.address) {
            v.address = address;
            break;
        }
    LeaveCriticalSection(&views_lock);
}

void forget(void* address)
{
    EnterCriticalSection(&views_lock);
    for (View& v : views)
        if (v.address == address) v.address = nullptr;
    LeaveCriticalSection(&views_lock);
}

}  // namespace

extern "C" {

void* mmap(void*, size_t length, int protection, int flags, int fd, off_t offset)
{
    HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    const bool writes = protection & PROT_WRITE;
    HANDLE mapping =
        CreateFileMappingA(file, nullptr, writes ? PAGE_READWRITE : PAGE_READONLY, 0, 0, nullptr);
    if (!mapping) {
        errno = EACCES;
        return MAP_FAILED;
    }
    const DWORD access = !writes                 ? FILE_MAP_READ
                         : (flags & MAP_PRIVATE) ? FILE_MAP_COPY
                                                 : FILE_MAP_WRITE;
    const unsigned long long at = static_cast<unsigned long long>(offset);
    void* view = MapViewOfFile(mapping, access, static_cast<DWORD>(at >> 32),
                               static_cast<DWORD>(at & 0xffffffffu), length);
    // The view keeps the mapping, as a mapping outlives its file descriptor on POSIX.
    CloseHandle(mapping);
    if (!view) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    keep(view);
    return view;
}

int memfd_create(const char*, unsigned flags)
{
    char folder[MAX_PATH + 1], path[MAX_PATH + 1];
    if (!GetTempPathA(sizeof folder, folder) || !GetTempFileNameA(folder, "mem", 0, path)) {
        errno = EMFILE;
        return -1;
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, (flags & MFD_CLOEXEC) ? FALSE : TRUE};
    HANDLE h = CreateFileA(
        path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DeleteFileA(path);
        errno = EMFILE;
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), 0);
    if (fd < 0) CloseHandle(h);
    return fd;
}

int munmap(void* address, size_t)
{
    forget(address);
    return UnmapViewOfFile(address) ? 0 : -1;
}

}  // extern "C"
