// A further name of the game folder's one program file (setup.exe, run.exe, ...): starts
// ruckon.exe beside it, in the same console, with the same command line but for its first word,
// which becomes this file's own path, so that the program it names starts first; then ends with
// that program's exit code.
#include <windows.h>

static const wchar_t* after_first_word(const wchar_t* line)
{
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"') ++line;
        if (*line) ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t') ++line;
    }
    return line;
}

int wmain(void)
{
    static wchar_t own[32768], program[32768], line[65536];
    const DWORD n = GetModuleFileNameW(NULL, own, 32768);
    if (n == 0 || n >= 32768) return 127;
    lstrcpyW(program, own);
    wchar_t* slash = program;
    for (wchar_t* p = program; *p; ++p)
        if (*p == L'\\' || *p == L'/') slash = p + 1;
    lstrcpyW(slash, L"ruckon.exe");
    const wchar_t* rest = after_first_word(GetCommandLineW());
    if (lstrlenW(own) + lstrlenW(rest) + 3 >= 65536) return 127;
    lstrcpyW(line, L"\"");
    lstrcatW(line, own);
    lstrcatW(line, L"\"");
    lstrcatW(line, rest);
    STARTUPINFOW start;
    ZeroMemory(&start, sizeof start);
    start.cb = sizeof start;
    PROCESS_INFORMATION process;
    if (!CreateProcessW(program, line, NULL, NULL, TRUE, 0, NULL, NULL, &start, &process)) {
        static const char message[] = "cannot start ruckon.exe beside this program\r\n";
        DWORD written;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), message, sizeof message - 1, &written, NULL);
        return 127;
    }
    CloseHandle(process.hThread);
    // Ctrl+C and Ctrl+Break reach the program in the same console; this one waits for it.
    SetConsoleCtrlHandler(NULL, TRUE);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    return static_cast<int>(code);
}
