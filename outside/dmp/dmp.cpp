// DMP, the module player: plays the module through the speakers while it runs the command
// after "-w", with the card's voice volume (mixer register 04h at the -p port) as its volume,
// and ends with the command's exit code.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "child.h"
#include "host/mixer.h"
#include "host/settings.h"
#include "host/shell.h"
#include "host/sound.h"
#include "music.h"

namespace {

void say(const std::string& line)
{
    std::fprintf(stderr, "DMP: %s\n", line.c_str());
}

// The speakers, or under RUCKON_WAV=path a WAV file at the real pace; null when neither can
// be had, and then the command runs in silence. A WAV file asked for that cannot be written
// (a link, a FIFO, a folder) is a failure: `refused` is set and nothing runs.
std::unique_ptr<host::SoundOutput> start_music(dmp::Music& music, const dmp::Options& options,
                                               bool& refused)
{
    std::string error;
    if (!music.load(options.module, error)) {
        say("cannot play " + options.module + ": " + error + "; running without music");
        return nullptr;
    }
    const host::SoundFormat stereo{music.rate_hz(), 2};
    host::SoundSource source = [&music](std::int16_t* samples, int frames) {
        music.render(samples, frames);
    };
    const std::string& wav = host::settings::values().wav;
    auto out = !wav.empty() ? host::open_wav_file(wav, stereo, std::move(source), error)
                            : host::open_speakers(stereo, std::move(source), error);
    refused = !out && !wav.empty();
    if (refused)
        say(error);
    else if (!out)
        say(error + "; running without music");
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    host::settings::read();
    std::string error;
    const auto options = dmp::parse_options({argv + 1, argv + argc}, error);
    if (!options) {
        say(error);
        std::fprintf(stderr, "%s\n", dmp::usage_text);
        return 2;
    }
    volatile std::uint8_t* registers = host::mixer_registers(options->port);
    dmp::Music music(*options, registers ? registers + host::mixer_voice_volume : nullptr);
    bool refused = false;
    std::unique_ptr<host::SoundOutput> out = start_music(music, *options, refused);
    if (refused) return 2;
    const int code = dmp::run_child(options->command, dmp::own_folder(), error);
    if (out) out->close();
    if (const std::string failed = out ? out->failure() : ""; !failed.empty()) {
        say(failed);
        if (code == 0) return 2;
    }
    if (code < 0) {
        say(error);
        return 127;
    }
    // Asked to stop, DMP passed the signal on to the command and waited for it.
    if (const int sig = host::stop_signal(); sig != 0) return 128 + sig;
    return code;
}
