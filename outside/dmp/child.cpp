// Starting the command and waiting for it, as a DOS program's EXEC did; Ctrl+C and Ctrl+\ are
// the child's to handle while it runs, as with system().
#include "child.h"

#include <unistd.h>

#include <vector>

#include "host/shell.h"

namespace dmp {

std::string own_folder()
{
    std::vector<char> buf(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return ".";
    std::string exe(buf.data(), static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : exe.substr(0, slash));
}

int run_child(const std::string& command, const std::string& first_path, std::string& error)
{
    return host::run_command_line(command, first_path, error);
}

}  // namespace dmp
