// The recorder's voice readings while a game on two machines holds its output: a reading taken
// back takes the volume it noted with it, so that the run that replaces it notes the volume it
// hears as a run never taken back would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/held_output.h"
#include "host/record.h"
#include "host/settings.h"
#include "temp_dir.h"

namespace {

namespace recording = host::recording;

constexpr std::uint16_t base = 0x220;

// The values of the voice lines of the recording at `path`, in order.
std::vector<int> voice_values(const std::string& path)
{
    std::ifstream in(path);
    std::vector<int> values;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string frame, ns, kind;
        int at = 0, value = 0;
        if (words >> frame >> ns >> kind && kind == "voice" && words >> at >> value)
            values.push_back(value);
    }
    return values;
}

struct Case {
    const char* what;
    std::vector<int> sure;      // heard before the frames that may be taken back
    std::vector<int> guessed;   // heard in frames then taken back
    std::vector<int> replaced;  // heard in the run that replaces them
    std::vector<int> written;
};

TEST(HeldVoice, ATakenBackReadingTakesItsVolumeWithIt)
{
    const Case cases[] = {
        {"the same change heard again", {200}, {100}, {100}, {200, 100}},
        {"no change in the run again", {200}, {100}, {200}, {200}},
        {"two changes taken back, one heard", {200}, {100, 50}, {50}, {200, 50}},
        {"the first reading taken back", {}, {100}, {100}, {100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testing_support::TempDir dir;
        const std::string path = dir.file("voice.rec");
        setenv("RUCKON_RECORD", path.c_str(), 1);
        host::settings::read();
        recording::reset();
        recording::start("recording_tests");
        for (int v : c.sure) recording::voice(base, static_cast<std::uint8_t>(v));
        recording::frame();
        host::hold_outputs(true);
        const host::HeldMarks start = host::held_marks();
        for (int v : c.guessed) {
            recording::voice(base, static_cast<std::uint8_t>(v));
            recording::frame();
        }
        host::outputs_back_to(start);
        for (int v : c.replaced) {
            recording::voice(base, static_cast<std::uint8_t>(v));
            recording::frame();
        }
        host::hold_outputs(false);
        EXPECT_EQ(recording::finish(0), 0);
        unsetenv("RUCKON_RECORD");
        host::settings::read();
        recording::reset();
        EXPECT_EQ(voice_values(path), c.written);
    }
}

}  // namespace
