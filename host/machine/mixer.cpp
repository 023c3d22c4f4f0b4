// The Sound Blaster mixer's register files, shared through the user's private runtime folder.
#include "host/mixer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "host/device_reset.h"
#include "host/messages.h"

namespace host {

namespace {

constexpr std::size_t register_count = 256;

bool is_card_port(std::uint16_t base)
{
    return base == 0x220 || base == 0x240 || base == 0x260 || base == 0x280;
}

// A folder we may keep shared state in: ours, not a link, nobody else may write or read it.
bool trusted_directory(const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

bool make_private_directory(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return trusted_directory(path);
}

struct MixerState {
    bool directory_checked = false;
    bool directory_usable = false;
    std::map<std::uint16_t, volatile std::uint8_t*> cards;
    std::uint8_t select = 0;
};

MixerState& state()
{
    static MixerState s;
    return s;
}

// The card's registers stay in their files, as a card keeps them; what this process mapped and
// chose is let go, so a test's new runtime folder is looked at afresh.
const DeviceReset mixer_reset{[] {
    for (const auto& [base, registers] : state().cards)
        if (registers) munmap(const_cast<std::uint8_t*>(registers), register_count);
    state() = MixerState{};
}};

bool directory_usable()
{
    MixerState& s = state();
    if (!s.directory_checked) {
        s.directory_checked = true;
        const std::string dir = mixer_directory();
        s.directory_usable = !dir.empty() && make_private_directory(dir);
        if (!s.directory_usable)
            warn("the runtime folder " + (dir.empty() ? std::string("(none)") : dir) +
                 " is not private to this user; running without a sound card");
    }
    return s.directory_usable;
}

volatile std::uint8_t* map_card(std::uint16_t base)
{
    char name[32];
    std::snprintf(name, sizeof name, "/mixer-%03x", base);
    const std::string path = mixer_directory() + name;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        close(fd);
        return nullptr;
    }
    // The first program to use the card powers it up: its registers get their reset values.
    flock(fd, LOCK_EX);
    if (fstat(fd, &st) == 0 && st.st_size < static_cast<off_t>(register_count)) {
        std::uint8_t regs[register_count]{};
        regs[mixer_voice_volume] = mixer_voice_reset_value;
        if (pwrite(fd, regs, register_count, 0) != static_cast<ssize_t>(register_count)) {
            flock(fd, LOCK_UN);
            close(fd);
            return nullptr;
        }
    }
    flock(fd, LOCK_UN);
    void* mem = mmap(nullptr, register_count, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (mem == MAP_FAILED) return nullptr;
    return static_cast<volatile std::uint8_t*>(mem);
}

}  // namespace

std::string mixer_directory()
{
#ifdef _WIN32
    // On Windows, without a runtime folder, in the player's local application data.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); !runtime || !*runtime) {
        const char* local = std::getenv("LOCALAPPDATA");
        if (!local || !*local) return {};
        const std::string folder = std::string(local) + "/ruckon97";
        mkdir(folder.c_str(), 0700);
        return folder + "/runtime";
    }
#endif
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::string(runtime) + "/ruckon";
    std::string cache;
    if (const char* xdg_cache = std::getenv("XDG_CACHE_HOME"); xdg_cache && *xdg_cache)
        cache = xdg_cache;
    else if (const char* home = std::getenv("HOME"); home && *home)
        cache = std::string(home) + "/.cache";
    else
        return {};
    mkdir(cache.c_str(), 0700);
    return cache + "/ruckon-runtime";
}

volatile std::uint8_t* mixer_registers(std::uint16_t base)
{
    if (!is_card_port(base) || !directory_usable()) return nullptr;
    MixerState& s = state();
    auto found = s.cards.find(base);
    if (found != s.cards.end()) return found->second;
    volatile std::uint8_t* regs = map_card(base);
    s.cards[base] = regs;
    return regs;
}

void mixer_out(std::uint16_t port, std::uint8_t value)
{
    const std::uint16_t base = static_cast<std::uint16_t>(port & ~0xF);
    if ((port & 0xF) == 4) {
        if (mixer_registers(base)) state().select = value;
        return;
    }
    if ((port & 0xF) == 5)
        if (volatile std::uint8_t* regs = mixer_registers(base)) regs[state().select] = value;
}

// Ports with no card behind them read as a floating bus, FFh.
std::uint8_t mixer_in(std::uint16_t port)
{
    const std::uint16_t base = static_cast<std::uint16_t>(port & ~0xF);
    if ((port & 0xF) == 5)
        if (volatile std::uint8_t* regs = mixer_registers(base)) return regs[state().select];
    return 0xFF;
}

}  // namespace host
