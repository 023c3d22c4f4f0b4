// Whether a ruckon.cfg holds settings run can use (files.h). A file of its own, so that the game's
// command, which boots no PC, links it without the rest of the files module.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/files.h"

namespace host::files {

bool usable_settings(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool usable = false;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buf[4096];
        for (ssize_t got; !usable && (got = read(fd, buf, sizeof buf)) != 0;) {
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) break;
            for (ssize_t i = 0; i < got && !usable; ++i) usable = buf[i] != ' ';
        }
    }
    ::close(fd);
    return usable;
}

}  // namespace host::files
