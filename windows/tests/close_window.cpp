// Asks the one visible window whose title begins with TITLE to close, as its close box does:
// the window is sent WM_CLOSE. It ends with 0 once the message is posted, 1 when no such window
// or more than one is open.   close_window TITLE
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Search {
    const char* title;
    std::vector<HWND> found;
};

BOOL CALLBACK look_at(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<Search*>(data);
    char text[256] = "";
    if (IsWindowVisible(window) && GetWindowTextA(window, text, sizeof text) > 0 &&
        std::strncmp(text, search->title, std::strlen(search->title)) == 0)
        search->found.push_back(window);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: close_window TITLE\n");
        return 2;
    }
    Search search{argv[1], {}};
    EnumWindows(look_at, reinterpret_cast<LPARAM>(&search));
    if (search.found.size() != 1) {
        std::fprintf(stderr, "close_window: %zu windows whose title begins with '%s'\n",
                     search.found.size(), argv[1]);
        return 1;
    }
    if (!PostMessageA(search.found.front(), WM_CLOSE, 0, 0)) {
        std::fprintf(stderr, "close_window: the message was not posted (error %lu)\n",
                     GetLastError());
        return 1;
    }
    return 0;
}
