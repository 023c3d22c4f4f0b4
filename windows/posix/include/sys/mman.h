// A shared mapping of a file: Windows' file mapping over the file's handle.
#pragma once
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif
#define PROT_READ 1
#define PROT_WRITE 2
#define MAP_SHARED 1
#define MAP_PRIVATE 2
#define MAP_FAILED ((void*)-1)
void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset);
int munmap(void* address, size_t length);
// A file of bytes in memory only: a temporary file that goes when it is closed.
#define MFD_CLOEXEC 1
int memfd_create(const char* name, unsigned flags);
#ifdef __cplusplus
}
#endif
