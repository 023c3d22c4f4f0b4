// The terminal's key decoder: whatever bytes one read brings, at most one key a byte, a byte
// that is no Esc one key of its own (Enter for CR and LF), and the keys of a read cut after a
// key the same as those of its two halves.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/tty_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using host::tty_keys::decode_keys;
    using host::tty_keys::Key;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<Key> keys = decode_keys(bytes);
    if (keys.size() > bytes.size()) std::abort();
    if (bytes.find('\x1b') == std::string_view::npos) {
        if (keys.size() != bytes.size()) std::abort();
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if ((keys[i] == Key::enter) != (bytes[i] == '\r' || bytes[i] == '\n')) std::abort();
        return 0;
    }
    // Cut before an Esc that follows a byte of text: the keys before it end there.
    for (std::size_t i = 1; i < bytes.size(); ++i)
        if (bytes[i] == '\x1b' && bytes[i - 1] != '\x1b' &&
            bytes.substr(0, i).find('\x1b') == std::string_view::npos) {
            std::vector<Key> halves = decode_keys(bytes.substr(0, i));
            const std::vector<Key> rest = decode_keys(bytes.substr(i));
            halves.insert(halves.end(), rest.begin(), rest.end());
            if (halves != keys) std::abort();
            break;
        }
    return 0;
}
