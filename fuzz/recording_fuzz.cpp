// The recording file's reader: whatever the bytes, a recording or one line of refusal that
// names a line of the file (or none), and never a fault.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/recording_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace file = host::recording_file;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    file::Recording recording;
    const file::Error error = file::parse(text, {"ruckon", "1.0.0"}, recording);
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    if (error.failed()) {
        if (error.message.find('\n') != std::string::npos || error.line < 0 ||
            static_cast<std::size_t>(error.line) > lines + 1)
            std::abort();
        return 0;
    }
    // What is taken holds no more readings than the cap, in order, each in its field's range.
    std::int64_t total = 0, ns = 0;
    for (const file::Reading& r : recording.readings) {
        const file::KindRow& row = file::row(r.kind);
        for (int i = 0; i < row.fields && !r.cycle; ++i)
            if (r.field[i] < row.field[i].min || r.field[i] > row.field[i].max) std::abort();
        if (r.count < 1 || r.ns < ns) std::abort();
        ns = r.ns;
        total += r.count;
    }
    if (total != recording.total || total > file::max_readings) std::abort();
    if (recording.whole != recording.damage.empty()) std::abort();
    return 0;
}
