// A shared mapping of a file over Windows' file mapping: every process that maps the same file
// sees the same bytes.
#include <errno.h>
#include <io.h>
#include <sys/mman.h>
#include <windows.h>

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
    return UnmapViewOfFile(address) ? 0 : -1;
}

}  // extern "C"
