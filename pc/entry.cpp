// The PC's one program file, started from a shell under the name of a file of the game directory
// (each of them a link to it): the PC starts with the program of that name as its first program.
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/auxv.h>
#endif

#include <cstdio>
#include <string>
#include <string_view>

#include "pc/table.h"

namespace {

std::string_view last_part(const char* path)
{
    if (!path) return {};
    std::string_view p = path;
#ifdef _WIN32
    // A Windows path's folders end in either slash, and the program file's name in .exe (which
    // intro.exe keeps as part of its name).
    const std::size_t slash = p.find_last_of("/\\");
    if (slash != std::string_view::npos) p = p.substr(slash + 1);
    if (p.size() > 4 && !pc::program_named(p)) {
        const std::string_view ext = p.substr(p.size() - 4);
        if (ext == ".exe" || ext == ".EXE") p = p.substr(0, p.size() - 4);
    }
    return p;
#else
    const std::size_t slash = p.rfind('/');
    return slash == std::string_view::npos ? p : p.substr(slash + 1);
#endif
}

// The file the process was started from.
const char* started_from()
{
#ifdef _WIN32
    static char file[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, file, MAX_PATH);
    return n > 0 && n < MAX_PATH ? file : nullptr;
#else
    return reinterpret_cast<const char*>(getauxval(AT_EXECFN));
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    // The name it was started by; when that names no program (a caller gave argv[0] a name of
    // its own, or none), the name of the file the process was started from.
    const char* started_by = argc > 0 ? argv[0] : nullptr;
    const char* file = started_from();
    const host::Program* program = pc::program_named(last_part(started_by));
    if (!program) program = pc::program_named(last_part(file));
    if (!program) {
        std::string names;
        for (const host::Program& p : pc::programs()) names += std::string(", ") + p.name;
        std::fprintf(stderr, "%s: not a program of the game directory, whose programs are %s\n",
                     started_by && *started_by ? started_by
                     : file                    ? file
                                               : "ruckon",
                     names.c_str() + 2);
        return 127;
    }
    if (argc < 1) {
        // The program gets its own name as the first argument, as from a shell.
        char* own[] = {const_cast<char*>(program->name), nullptr};
        return host::start_pc(pc::programs(), program->name, 1, own);
    }
    return host::start_pc(pc::programs(), program->name, argc, argv);
}
