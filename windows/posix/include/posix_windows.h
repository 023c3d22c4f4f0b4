// What POSIX has and Windows lacks, declared for the sources written to POSIX: the functions are
// windows/posix/*.cpp's, over Windows' own. Each header of this folder that has a POSIX name
// includes the system's header of that name first, then this.
#pragma once

#include <direct.h>
#include <stddef.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

// open(): O_CLOEXEC keeps the file from child processes; O_NOFOLLOW refuses a link or a junction
// (ELOOP); O_DIRECTORY opens a folder, for fsync and flock only; O_NONBLOCK changes nothing on
// files. Every file is opened in binary mode.
#define O_NONBLOCK 0x01000000
#define O_CLOEXEC 0x02000000
#define O_NOFOLLOW 0x04000000
#define O_DIRECTORY 0x08000000
#define F_GETFL 3
#define F_SETFL 4
#define F_DUPFD_CLOEXEC 1030
int fcntl(int fd, int command, ...);

// stat(), fstat() and lstat() give a file's identity as POSIX does, st_dev and st_ino telling two
// names of one file (the volume's serial number and the file's index); lstat() tells a link or
// a junction by S_IFLNK, stat() follows it.
#define S_IFLNK 0xA000
#ifndef S_ISLNK
#define S_ISLNK(m) (((m)&0xF000) == S_IFLNK)
#endif
#define S_ISVTX 01000
int posix_lstat(const char* path, struct stat* st);
int posix_stat(const char* path, struct stat* st);
int posix_fstat(int fd, struct stat* st);
int fchmod(int fd, mode_t mode);

ssize_t pwrite(int fd, const void* data, size_t count, off_t at);
ssize_t pread(int fd, void* data, size_t count, off_t at);
int fsync(int fd);
// One user: the one the process runs as owns its files.
static inline short getuid(void)
{
    return 0;
}
static inline short geteuid(void)
{
    return 0;
}
char* realpath(const char* path, char* resolved);
int setenv(const char* name, const char* value, int overwrite);
int unsetenv(const char* name);
int mkostemps(char* pattern, int suffix_length, int flags);
char* mkdtemp(char* pattern);
void* memrchr(const void* s, int c, size_t n);

// flock(): an exclusive lock on a byte far past the end, so reading and writing the file
// itself are not held up, as an advisory lock leaves them.
#define LOCK_SH 1
#define LOCK_EX 2
#define LOCK_NB 4
#define LOCK_UN 8
int flock(int fd, int operation);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
extern "C++" {
// POSIX's mkdir takes a mode, Windows' none: a folder gets the user's rights.
inline int mkdir(const char* path, mode_t)
{
    return ::_mkdir(path);
}
inline int lstat(const char* path, struct stat* st)
{
    return posix_lstat(path, st);
}
}
#endif
// Only calls: `struct stat` stays the type.
#define stat(path, st) posix_stat(path, st)
#define fstat(fd, st) posix_fstat(fd, st)
