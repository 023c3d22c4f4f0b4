// ruckon.cfg as run reads it: the first item of any bytes, and the report and the music
// player's options made from it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "launcher.h"

namespace {

bool option_sound(const std::string& option)
{
    return option.empty() || (option.size() <= 6 && option.rfind(" -", 0) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto item = launcher::first_item(bytes);
    if (!item) return 0;
    launcher::Launcher l;
    l.cfgline = *item;
    const auto lines = launcher::sound_report(l);
    if (lines.size() > 5 || (l.nosound == 1 && lines.size() != 1)) std::abort();
    for (const std::string* option : {&l.cardopt, &l.portopt, &l.irqopt, &l.dmaopt, &l.rateopt})
        if (!option_sound(*option)) std::abort();
    if (launcher::player_command(l).size() > launcher::max_command_line) std::abort();
    return 0;
}
