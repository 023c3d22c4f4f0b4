// DOS file handles over the host's files layer.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "host/files.h"
#include "host/messages.h"
#include "runtime/dos.h"

namespace dos {

// Gives the programs DOS-style file calls on top of the host, where a result of zero or more is
// success and a negative one is minus a DOS error code. Opening, creating, replacing and closing
// go to the host's files layer, while reading, writing and seeking make system calls on the same
// handle, which is therefore a plain descriptor. The layer's results are handed on untranslated,
// so these checks stop the build if the two sets of codes drift apart.
static_assert(file_not_found == host::files::dos_file_not_found);
static_assert(path_not_found == host::files::dos_path_not_found);
static_assert(too_many_open_files == host::files::dos_too_many_open_files);
static_assert(access_denied == host::files::dos_access_denied);
static_assert(write_fault == host::files::dos_write_fault);

namespace {

host::files::Access host_access(Access access)
{
    switch (access) {
        case Access::read:
            return host::files::Access::read;
        case Access::write:
            return host::files::Access::write;
        default:
            return host::files::Access::read_write;
    }
}

// A read or a write through a handle that does not allow it is access denied, as on DOS.
long io_error()
{
    // Must run before another call can change errno. Only the two errors for exhausted descriptors
    // give -4; the rest, a bad handle included, give -5.
    return errno == EMFILE || errno == ENFILE ? -too_many_open_files : -access_denied;
}

}  // namespace

int open(const std::string& name, Access access)
{
    return host::files::open_existing(name, host_access(access));
}

int create(const std::string& name)
{
    return host::files::create(name);
}

long read(int handle, void* buffer, std::size_t count)
{
    std::size_t got = 0;
    // One system read may bring less than was asked for, so 768 bytes may come as 500 and then
    // 268; only the end of the file or an error stops the loop early.
    while (got < count) {
        const ssize_t n = ::read(handle, static_cast<char*>(buffer) + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        // Bytes already read win over the error: a failure after 300 bytes returns 300, and a code
        // comes back only when nothing was read.
        if (n < 0) return got > 0 ? static_cast<long>(got) : io_error();
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<long>(got);
}

long write(int handle, const void* data, std::size_t count)
{
    // These two handles bypass the descriptor and go through the host's streams, flushed at once;
    // the full count is returned whatever happens there.
    if (handle == standard_output || handle == standard_error) {
        const std::string_view text(static_cast<const char*>(data), count);
        host::write_stream(handle == standard_output ? host::Stream::output : host::Stream::error,
                           text);
        std::fflush(handle == standard_output ? stdout : stderr);
        return static_cast<long>(count);
    }
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(handle, static_cast<const char*>(data) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done > 0 ? static_cast<long>(done) : io_error();
        // A write that takes nothing ends the loop, which would otherwise spin forever.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

long seek(int handle, long offset)
{
    // Counts from the start of the file only, so a negative offset fails and comes back as -5.
    const off_t at = ::lseek(handle, static_cast<off_t>(offset), SEEK_SET);
    return at < 0 ? io_error() : static_cast<long>(at);
}

int close(int handle)
{
    return host::files::close(handle);
}

int replace(const std::string& name, const std::string& contents)
{
    return host::files::replace(name, contents);
}

struct FolderLock::Held {
    host::files::Lock lock;
};

FolderLock::FolderLock() : held_(new Held{host::files::lock_for_change()}) {}

// Defined here because the unique_ptr can delete Held only where that type is complete; in the
// header it is merely declared.
FolderLock::~FolderLock() = default;

std::FILE* append_to(const std::string& path)
{
    const int fd = host::files::create_output(path, host::files::Output::append);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "a");
    if (!file) {
        // On success the stream owns the descriptor, so it is closed by hand only here. The close
        // may overwrite errno, which the caller reads for the reason.
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return file;
}

}  // namespace dos
