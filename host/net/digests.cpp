/*
 * Reduces what must match on two machines to three numbers, so that the connect compares digests
 * rather than texts. Each is taken over a text put together the same way on both sides; the
 * music's comes from a file read through folder_file.
 */
#include "digests.h"

#include <unistd.h>

#include "host/files.h"
#include "host/settings.h"

#ifndef RUCKON_BUILD
#define RUCKON_BUILD "unknown"
#endif

namespace net {

namespace {

std::uint64_t digest(const std::string& text)
{
    return fnv1a(text.data(), text.size());
}

}  // namespace

std::optional<std::string> folder_file(const char* dos_name, std::size_t most)
{
    namespace files = host::files;
    const int fd = files::open_existing(dos_name, files::Access::read);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    // The size is tested before each read, so a longer file stops just past the limit, by 4096
    // bytes at most, and a size above `most` tells the caller so.
    while (text.size() <= most && (n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    files::close(fd);
    return text;
}

Digests machine_digests(const char* program, bool pointer_display)
{
    namespace settings = host::settings;
    Digests d;
    const std::string build = std::string(program) + " " + RUCKON_BUILD;
    d.build = digest(build);
    std::string travelling = pointer_display ? "pointer display\n" : "no pointer display\n";
    // One name=value line for each travelling setting, in the table's order: another order would
    // give another digest for the same settings.
    for (const settings::Setting& s : settings::table())
        if (s.travels) travelling += std::string(s.name) + "=" + settings::given(s.name) + "\n";
    // Both machines keep step the same way: a match's frames mean one thing to both.
    travelling +=
        settings::values().net_mode == settings::NetMode::rollback ? "rollback\n" : "lockstep\n";
    d.settings = digest(travelling);
    const std::optional<std::string> cfg = folder_file("ruckon.cfg", 1u << 16);
    // A missing file gives 0 and an empty one the digest of "=", so the two do not match.
    d.music = cfg ? digest("=" + *cfg) : 0;
    return d;
}

}  // namespace net
