// SETUP's five characters: whatever the item, it is taken or refused with one reason; a taken
// one has five characters and a description of one line.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string item(reinterpret_cast<const char*>(data), size);
    const auto refusal = setup::refusal(item);
    if (refusal) {
        if (refusal->empty()) std::abort();
        return 0;
    }
    if (item.size() != 5) std::abort();
    const std::string said = setup::describe(item);
    if (said.empty() || said.find('\n') != std::string::npos) std::abort();
    if ((item[0] == setup::no_card) != (said == "no sound card")) std::abort();
    return 0;
}
