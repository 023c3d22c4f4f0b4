#pragma once
#include <io.h>
#include <stdlib.h>
#include_next <unistd.h>
#include "posix_windows.h"

#ifdef __cplusplus
// POSIX's read and write take a size_t and give a ssize_t; Windows' an unsigned int and an int.
extern "C++" {
inline ssize_t write(int fd, const void* data, size_t count)
{
    return _write(fd, data, static_cast<unsigned>(count > 0x7fffffff ? 0x7fffffff : count));
}
inline ssize_t read(int fd, void* data, size_t count)
{
    return _read(fd, data, static_cast<unsigned>(count > 0x7fffffff ? 0x7fffffff : count));
}
}
#endif
