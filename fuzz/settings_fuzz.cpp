// The host's settings: the first byte picks a setting, the rest is its value; every value is
// taken or refused with one line that names the setting.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const auto& table = host::settings::table();
    const host::settings::Setting& setting = table[data[0] % table.size()];
    const std::string value(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string refusal = host::settings::check(setting, value);
    if (refusal.empty()) return 0;
    if (refusal.rfind(std::string(setting.name) + " must be ", 0) != 0 ||
        refusal.find('\n') != std::string::npos)
        std::abort();
    return 0;
}
