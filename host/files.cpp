// DOS file semantics on a POSIX file system.
#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace host::files {

namespace {

// Maps DOS opens, creates and whole-file replacement onto POSIX calls. These three operations
// first turn the DOS name into the name on disk with resolve, then use stat to find what DOS
// refuses, such as a directory, and only then touch the file. Failures come back as minus a DOS
// code, so the sign tells them from a descriptor or 0.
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

// A missing file in a folder that exists is "file not found"; a missing folder is "path not
// found", as DOS tells them apart.
int missing_error(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return dos_file_not_found;
    struct stat st {};
    // For a file in the root, such as /A.DAT, the part before the slash is empty, so the root is
    // named outright.
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? dos_file_not_found
                                                                 : dos_path_not_found;
}

bool read_only(const struct stat& st)
{
    // Judged by the owner's bit because open() alone would let root write a read-only file.
    return (st.st_mode & S_IWUSR) == 0;
}

bool write_all(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        // write() may take only part of the data, so the loop goes on from where it stopped; an
        // interrupted call is repeated.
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
    // The umask can be read only by setting it, so it is put back at once. A umask of 077 makes
    // 0644 into 0600.
    const mode_t mask = umask(0);
    umask(mask);
    return 0644 & ~mask;
}

// The rename itself is made durable by flushing the folder that holds the entry.
void sync_folder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

std::string resolve(const std::string& dos_name)
{
    struct stat st {};
    // lstat, so a symbolic link whose target is gone still counts as the exact name.
    if (dos_name.empty() || lstat(dos_name.c_str(), &st) == 0) return dos_name;
    const std::size_t slash = dos_name.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : dos_name.substr(0, slash));
    // Only the last part is matched regardless of case; the folder must be spelled as on disk. If
    // several entries match, the first that readdir gives is taken.
    const std::string leaf = slash == std::string::npos ? dos_name : dos_name.substr(slash + 1);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return dos_name;
    std::string found;
    while (const dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, leaf.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    if (found.empty()) return dos_name;
    return slash == std::string::npos ? found : dos_name.substr(0, slash + 1) + found;
}

int open_existing(const std::string& dos_name, Access access)
{
    const std::string path = resolve(dos_name);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? -missing_error(path) : -dos_error(errno);
    // Checked here because POSIX would open a directory for reading.
    if (S_ISDIR(st.st_mode)) return -dos_access_denied;
    if (access != Access::read && read_only(st)) return -dos_access_denied;
    const int flags = access == Access::read    ? O_RDONLY
                      : access == Access::write ? O_WRONLY
                                                : O_RDWR;
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    return fd >= 0 ? fd : -dos_error(errno);
}

int create(const std::string& dos_name)
{
    const std::string path = resolve(dos_name);
    struct stat st {};
    // A failed stat is passed over: the file may just be new, and otherwise open() reports the
    // reason.
    if (stat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || read_only(st)))
        return -dos_access_denied;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) return fd;
    return errno == ENOENT ? -missing_error(path) : -dos_error(errno);
}

int replace(const std::string& dos_name, const std::string& contents)
{
    const std::string path = resolve(dos_name);
    struct stat st {};
    // Needed because mkostemp creates the file as 0600 and fchmod does not apply the umask. An
    // existing file's own permissions take its place below.
    mode_t mode = new_file_mode();
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode) || read_only(st)) return -dos_access_denied;
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return -dos_error(errno);
    } else if (missing_error(path) == dos_path_not_found) {
        return -dos_path_not_found;
    }
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    // In the target's own folder, as rename() cannot cross file systems.
    std::string temp = folder + "/.replace-XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return -dos_error(errno);
    // The contents reach the disk before the rename, so a crash leaves the old file or the whole
    // new one, never a partial one.
    const bool written = fchmod(fd, mode) == 0 && write_all(fd, contents) && fsync(fd) == 0;
    const int err = errno;
    // close() stands first so that the descriptor is released even after a failed write; the
    // rename happens only if all before it succeeded.
    if (close(fd) != 0 || !written || rename(temp.c_str(), path.c_str()) != 0) {
        // After a failed write, close() may have changed errno, so the saved value counts;
        // otherwise close() or rename() has just set it.
        const int fail = written ? errno : err;
        unlink(temp.c_str());
        return -dos_error(fail);
    }
    sync_folder(folder);
    return 0;
}

}  // namespace host::files
