// DMP, the module player: plays the module through the speakers while it runs the command
// after "-w", with the card's voice volume (mixer register 04h at the -p port) as its volume,
// and ends with the command's exit code.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "child.h"
#include "host/console.h"
#include "host/frontend.h"
#include "host/messages.h"
#include "host/mixer.h"
#include "host/program.h"
#include "host/record.h"
#include "host/settings.h"
#include "host/sound.h"
#include "host/video.h"
#include "music.h"
#include "options.h"
#include "pc/entries.h"

namespace {

constexpr std::uint8_t light_grey = 0x07;

// What the player was told, and the mode sets the screen had then.
struct Said {
    std::string text;
    unsigned mode_sets = 0;
};

// On standard error, which shows on the text screen in the window too; what was said there is
// kept, to be said again under a page drawn over it.
void say(const std::string& message)
{
    const std::string text = dmp::message_text(message);
    host::write_stream(host::Stream::error, text);
    // Asked only of a PC that is on: a message from the command line boots nothing.
    if (!host::frontend_if_any() || !host::console::in_window()) return;
    host::program_local<Said>().text += text;
    host::program_local<Said>().mode_sets = host::video().mode_sets;
}

// A command that drew over what was said (the game's picture) has left its last page on the
// screen: what was said goes under it, so that it stays in sight with it.
void say_again_on_the_last_page()
{
    const Said& said = host::program_local<Said>();
    if (said.text.empty() || said.mode_sets == host::video().mode_sets) return;
    host::console::write(said.text, light_grey);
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
    host::SoundFormat stereo{music.rate_hz(), 2, {}};
    host::SoundSource source = [&music](std::int16_t* samples, int frames) {
        music.render(samples, frames);
    };
    const std::string& wav = host::settings::values().wav;
    // A replay is heard only through the WAV file: it runs on no real device.
    if (wav.empty() && host::recording::replaying()) return nullptr;
    // The WAV file keeps the card's rate; the speakers play at their device's, so that a sound
    // server does not resample the music.
    if (wav.empty()) stereo.rate_chosen = [&music](int hz) { music.set_rate(hz); };
    auto out = !wav.empty()
                   ? host::open_wav_file(wav, stereo, std::move(source), error)
                   : host::open_speakers(stereo, std::move(source), error, music.gained_source());
    refused = !out && !wav.empty();
    if (refused)
        say(error);
    else if (!out || !error.empty())  // no device, or one that plays nowhere
        say(error + "; running without music");
    return out;
}

// The player stays resident while the command runs: at every retrace it reads the card's voice
// volume, which the sound output applies to what it plays next, and tells an output that has
// queued ahead when it has changed.
struct Resident {
    volatile const std::uint8_t* voice_register = nullptr;
    std::uint16_t base = 0;
    volatile std::uint8_t heard = 0xFF;
    host::SoundOutput* out = nullptr;

    static void hear(void* context)
    {
        Resident& r = *static_cast<Resident*>(context);
        const std::uint8_t now = *r.voice_register;
        const bool changed = now != r.heard;
        r.heard = now;
        host::recording::voice(r.base, r.heard);
        if (changed && r.out) r.out->gain_changed();
    }
};

}  // namespace

int pc::dmp_main(int argc, char** argv)
{
    std::string error;
    const auto options = dmp::parse_options({argv + 1, argv + argc}, error);
    if (!options) {
        say(error);
        std::fprintf(stderr, "%s\n", dmp::usage_text);
        return 2;
    }
    volatile std::uint8_t* registers = host::mixer_registers(options->port);
    Resident resident;
    if (registers) {
        resident.voice_register = registers + host::mixer_voice_volume;
        resident.base = options->port;
        resident.heard = *resident.voice_register;
        host::hook_retrace(Resident::hear, &resident);
    }
    dmp::Music music(*options, registers ? &resident.heard : nullptr);
    bool refused = false;
    std::unique_ptr<host::SoundOutput> out = start_music(music, *options, refused);
    if (refused) return 2;
    resident.out = out.get();
    const int code = dmp::run_child(options->command);
    say_again_on_the_last_page();
    resident.out = nullptr;
    if (out) out->close();
    if (const std::string failed = out ? out->failure() : ""; !failed.empty()) {
        say(failed);
        if (code == 0) return 2;
    }
    // A signal that stopped the command stops the player too.
    if (const int sig = host::stop_signal(); sig != 0) return 128 + sig;
    return code;
}
