// DMP: its options, the voice volume's curve and glide, what it renders, and the program with
// its child: arguments, exit code, missing device or module, and the WAV that follows the card.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "music.h"
#include "options.h"
#include "support.h"
#include "tone.h"
#include "voice.h"

using namespace sound_test;

namespace {

// The command lines below spell this name out as a literal, so the file that the tests write under
// it and the argument that DMP gets must be changed together.
const std::string module_name = "MUSIC.S3M";

// Makes owned strings from the literals, as parse_options and the program runner take them; an
// empty list gives a command line without arguments.
std::vector<std::string> words(std::initializer_list<const char*> list)
{
    return {list.begin(), list.end()};
}

}  // namespace

// --- Options ----------------------------------------------------------------------------------

TEST(DmpOptions, TakesTheLaunchersLine)
{
    std::string error;
    // The child's whole command travels in the single -w argument. The -p240 inside it belongs to
    // the child, and its two blanks must come through unchanged.
    const auto o = dmp::parse_options(words({"MUSIC.S3M", "-c5", "-p240", "-i10", "-d1", "-s22",
                                             "-m", "-x", "-w ruckon Rk97  -p240"}),
                                      error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->module, "MUSIC.S3M");
    EXPECT_EQ(o->card, 5);
    // The port's digits are read as hexadecimal, while the card, the IRQ and the DMA channel are
    // decimal: -p240 gives 0x240, but -i10 gives 10.
    EXPECT_EQ(o->port, 0x240);
    EXPECT_EQ(o->irq, 10);
    EXPECT_EQ(o->dma, 1);
    EXPECT_EQ(o->rate_hz, 22050);
    EXPECT_TRUE(o->loop);
    EXPECT_TRUE(o->cubic);
    EXPECT_EQ(o->command, "ruckon Rk97  -p240");
    EXPECT_FALSE(o->mono());
}

TEST(DmpOptions, RatesAndDefaults)
{
    // The option's number is a short name for the rate, not thousands of hertz: -s22 means 22050
    // and -s44 means 44100.
    const std::pair<const char*, int> rates[] = {
        {"-s16", 16000}, {"-s22", 22050}, {"-s32", 32000}, {"-s44", 44100}};
    for (const auto& [option, hz] : rates) {
        std::string error;
        const auto o = dmp::parse_options(words({"M.S3M", option, "-w", "game"}), error);
        ASSERT_TRUE(o) << option << error;
        EXPECT_EQ(o->rate_hz, hz);
        EXPECT_EQ(o->command, "game") << "-w and its command as two arguments";
    }
    std::string error;
    // Only the module and the command are given here, so each value checked below is a default.
    const auto o = dmp::parse_options(words({"M.S3M", "-w ruckon Rk97 "}), error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->port, 0x220);
    EXPECT_EQ(o->rate_hz, 44100);
    EXPECT_FALSE(o->loop);
    EXPECT_FALSE(o->cubic);
}

TEST(DmpOptions, RefusesWhatItDoesNotKnow)
{
    // Each line breaks one rule: an unknown letter, a rate or port that is not accepted, a card
    // that is no number, a value on a plain switch, no command, -w with nothing or only blanks
    // after it, no module, and two modules.
    for (const auto& line : std::vector<std::vector<std::string>>{
             words({"M.S3M", "-q", "-w x"}), words({"M.S3M", "-s11", "-w x"}),
             words({"M.S3M", "-p300", "-w x"}), words({"M.S3M", "-cx", "-w x"}),
             words({"M.S3M", "-m1", "-w x"}), words({"M.S3M", "-c5"}), words({"M.S3M", "-w"}),
             words({"M.S3M", "-w   "}), words({"-w x"}), words({"A.S3M", "B.S3M", "-w x"})}) {
        std::string error;
        EXPECT_FALSE(dmp::parse_options(line, error)) << line[1];
        EXPECT_FALSE(error.empty());
    }
}

// --- The voice volume -------------------------------------------------------------------------

// DMP's messages fit 80 columns, broken between words and indented under the first line's text.
TEST(DmpOptions, MessagesFitEightyColumns)
{
    // The prefix "DMP: " takes 5 columns and leaves 75 for text. So 75 letters fit exactly, while
    // 74 letters and " z" would need 81 and the z moves down. In the long message the first line
    // stops at 76, as " file" would also make 81. A word that is too long by itself stays whole,
    // past the edge.
    const std::pair<std::string, std::string> cases[] = {
        {"cannot open the sound device (ALSA: Couldn't open audio device: No such file or "
         "directory); running without music",
         "DMP: cannot open the sound device (ALSA: Couldn't open audio device: No such\n"
         "     file or directory); running without music\n"},
        {"usage", "DMP: usage\n"},
        {std::string(100, 'x') + " end", "DMP: " + std::string(100, 'x') + "\n     end\n"},
        {std::string(75, 'y'), "DMP: " + std::string(75, 'y') + "\n"},
        {std::string(74, 'y') + " z", "DMP: " + std::string(74, 'y') + "\n     z\n"},
    };
    for (const auto& [message, text] : cases)
        EXPECT_EQ(dmp::message_text(message), text) << message;
}

TEST(DmpVoice, EachLevelIsFourDecibelsBelowTheNextAndZeroIsSilent)
{
    EXPECT_EQ(dmp::voice_gain(15), 1.0);
    EXPECT_EQ(dmp::voice_gain(0), 0.0);
    // Level 0 is left out because a gain of zero has no finite value in decibels. The loop
    // compares each level with the one above it, ending with 14 against 15.
    for (int level = 1; level < 15; ++level)
        EXPECT_NEAR(20 * std::log10(dmp::voice_gain(level) / dmp::voice_gain(level + 1)), -4.0,
                    1e-9)
            << level;
}

TEST(DmpVoice, AChangeGlidesWithinTwoMillisecondsAndTakesEachChannelFromItsNibble)
{
    dmp::VoiceVolume voice(44100);
    // Interleaved stereo, 512 frames of 1.0, so that after apply each sample is the gain itself.
    std::vector<float> block(2 * 512, 1.0f);
    voice.apply(block.data(), 512, 0xFF);
    EXPECT_EQ(block[0], 1.0f) << "the first block starts at the register's gain";
    block.assign(block.size(), 1.0f);
    // The high nibble is the left channel and the low one the right: 0x0F sends left to silence
    // and keeps right full.
    voice.apply(block.data(), 512, 0x0F);
    // Two milliseconds at 44100 Hz are 88 whole frames, and one more for rounding gives 89.
    const int ramp = 44100 * 2 / 1000 + 1;
    for (int i = 1; i < 512; ++i) {
        EXPECT_LE(block[2 * i], block[2 * (i - 1)]) << "left falls steadily";
        // An even glide over 88 frames falls by about 0.0114 a frame; the limit of 1.5 / 89, about
        // 0.0169, leaves room for rounding but catches a jump.
        EXPECT_LT(block[2 * (i - 1)] - block[2 * i], 1.5f / ramp) << "no step at frame " << i;
        EXPECT_FLOAT_EQ(block[2 * i + 1], 1.0f) << "right stays full";
    }
    EXPECT_EQ(block[2 * ramp], 0.0f) << "left silent once the glide is over";
}

TEST(DmpMusic, RendersTheModuleAtTheRegistersVolume)
{
    // The music holds a pointer to this byte and must read it again for each render, so the test
    // changes the volume just by assigning to it.
    volatile std::uint8_t reg = 0xFF;
    dmp::Options options;
    options.rate_hz = 22050;
    dmp::Music music(options, &reg);
    std::string error;
    ASSERT_TRUE(music.load_bytes(steady_tone_module(), error)) << error;
    std::vector<std::int16_t> out(2 * 2048);
    music.render(out.data(), 2048);
    // Only the second half of the block is measured, so that the glide at its start does not count
    // in the level.
    const double full = rms(out.data() + 2 * 1024, 1024, 0);
    EXPECT_GT(full, 1000.0);
    // Both nibbles hold the same level, and each level below 15 costs 4 dB: 0xEE is one step down,
    // 0x88 seven (28 dB) and 0x11 fourteen (56 dB).
    const std::pair<std::uint8_t, double> cases[] = {{0xEE, -4.0}, {0x88, -28.0}, {0x11, -56.0}};
    for (const auto& [value, expected_db] : cases) {
        reg = value;
        music.render(out.data(), 2048);
        EXPECT_NEAR(20 * std::log10(rms(out.data() + 2 * 1024, 1024, 0) / full), expected_db, 0.5)
            << int(value);
    }
    // Zero is checked apart from the table, since silence has no level in decibels; the samples
    // must be exactly 0, not just quiet.
    reg = 0x00;
    music.render(out.data(), 2048);
    EXPECT_EQ(rms(out.data() + 2 * 1024, 1024, 0), 0.0);
}

TEST(DmpMusic, AMonoCardPlaysTheSameOnBothSpeakers)
{
    volatile std::uint8_t reg = 0xFF;
    // Card 1 is mono and card 5 stereo; the rest of the setup is the same, so the card alone
    // decides whether the channels differ.
    for (int card : {1, 5}) {
        dmp::Options options;
        options.card = card;
        options.rate_hz = 22050;
        dmp::Music music(options, &reg);
        std::string error;
        ASSERT_TRUE(music.load_bytes(steady_tone_module(0), error)) << error;
        std::vector<std::int16_t> out(2 * 2048);
        music.render(out.data(), 2048);
        const double left = rms(out.data(), 2048, 0), right = rms(out.data(), 2048, 1);
        // Without this floor, a render of pure silence would pass the mono comparison as 0 equal
        // to 0.
        EXPECT_GT(left, 500.0);
        if (card == 1)
            EXPECT_DOUBLE_EQ(left, right);
        else
            EXPECT_LT(right, left / 10) << "a hard-left channel stays left in stereo";
    }
}

TEST(DmpMusic, RefusesAFileThatIsNoModule)
{
    dmp::Options options;
    // Nothing is rendered in this test, so the music gets no register.
    dmp::Music music(options, nullptr);
    std::string error;
    EXPECT_FALSE(music.load_bytes({'n', 'o', 't', ' ', 'm', 'u', 's', 'i', 'c'}, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(music.load("/nonexistent/MUSIC.S3M", error));
}

// --- The program ------------------------------------------------------------------------------

// The game's directory in miniature: DMP of the tests' PC, and a `ruckon` that shows its
// arguments.
class DmpProgram : public ::testing::Test {
protected:
    // SetUp writes no module of its own; a test that needs one writes it itself.
    void SetUp() override
    {
        std::filesystem::copy_file(TEST_PC, box.path("DMP"));
        // The exit code 7 is unlikely to come from DMP itself, so a 7 shows that the child ran and
        // that its code was passed on.
        write_file(box.path("ruckon"), "#stand-in\necho-args\nexit 7\n");
    }

    Result dmp(const std::vector<std::string>& args, std::map<std::string, std::string> env = {})
    {
        // emplace leaves an entry that is already there, so a value the caller passes wins over
        // these defaults; the WAV test relies on this for RUCKON_WAV.
        env.emplace("PATH", "/usr/bin:/bin");
        env.emplace("SDL_AUDIODRIVER", "dummy");
        env.emplace("RUCKON_WAV", "");
        return box.run(box.path("DMP"), args, env);
    }

    Sandbox box;
};

TEST_F(DmpProgram, RunsTheGameFromItsOwnFolderWithTheQuotedArgumentsAndItsExitCode)
{
    const Result r = dmp(words(
        {"MUSIC.S3M", "-c5", "-p220", "-i5", "-d1", "-s32", "-m", "-x", "-w ruckon Rk97  -p220"}));
    EXPECT_EQ(r.out, "<Rk97><-p220>") << "two blanks stay one separator";
    EXPECT_EQ(r.code, 7);
}

TEST_F(DmpProgram, EndsWithTheChildsExitCode)
{
    // Replaces the fixture's program by one that ends with the code given as its argument.
    write_file(box.path("ruckon"), "#stand-in\nexit-arg\n");
    for (int code : {0, 1, 100, 255}) {
        const Result r = dmp({"MUSIC.S3M", "-m", "-x", "-w ruckon " + std::to_string(code)});
        EXPECT_EQ(r.code, code);
    }
}

// A command that names no program of the PC runs nothing, as COMMAND.COM answered it.
TEST_F(DmpProgram, ACommandThatIsNoProgramIsABadCommand)
{
    // A tool of the host, an absolute path to a shell, and the game's own name with an extension:
    // none of them may reach the host's programs.
    for (const char* command : {"-w touch started", "-w /bin/sh -c started", "-w ruckon.exe"}) {
        const Result r = dmp({"MUSIC.S3M", "-m", command});
        EXPECT_EQ(r.out, "Bad command or file name\n") << command;
        EXPECT_EQ(r.code, 0) << command;
        EXPECT_FALSE(exists(box.path("started"))) << command;
        EXPECT_FALSE(exists(box.path("calls.log"))) << command;
    }
}

TEST_F(DmpProgram, WithoutASoundDeviceOrAModuleTheChildStillRuns)
{
    const std::vector<std::uint8_t> tone = steady_tone_module();
    struct Case {
        const char* what;
        std::string module_bytes;  // empty: no file
    };
    const Case cases[] = {
        {"no device", std::string(tone.begin(), tone.end())},
        {"no module", ""},
        {"no module it can play", "this is not music"},
    };
    for (const Case& c : cases) {
        // Clears what the case before left; remove does not fail when there is no file.
        std::filesystem::remove(box.path(module_name));
        if (!c.module_bytes.empty()) write_file(box.path(module_name), c.module_bytes);
        const Result r = dmp(words({"MUSIC.S3M", "-p220", "-w ruckon Rk97  -p220"}));
        EXPECT_EQ(r.out, "<Rk97><-p220>") << c.what;
        EXPECT_EQ(r.code, 7) << c.what;
        // One message: its first line DMP's, the others indented under it, none past column 80.
        ASSERT_EQ(r.err.rfind("DMP: ", 0), 0u) << c.what << ": " << r.err;
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.back(), '\n') << c.what;
        std::size_t at = 0;
        for (int line = 0; at < r.err.size(); ++line) {
            const std::size_t end = r.err.find('\n', at);
            const std::string text = r.err.substr(at, end - at);
            at = end + 1;
            EXPECT_LE(text.size(), 80u) << c.what << ": " << text;
            if (line > 0) {
                EXPECT_EQ(text.rfind("     ", 0), 0u) << c.what << ": " << text;
            }
        }
    }
    // A module that is no regular file, or one past the cap, is not read: a FIFO would hold the
    // launch up, and a link to /dev/zero would read without end.
    const struct {
        const char* what;
        std::function<void()> plant;
    } planted[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(box.path(module_name).c_str(), 0600), 0); }},
        {"a link to /dev/zero",
         [&] { ASSERT_EQ(symlink("/dev/zero", box.path(module_name).c_str()), 0); }},
        {"past the cap",
         [&] {
             write_file(box.path(module_name), "");
             // One byte more than 16 MiB, set as a length only, so the test need not write that
             // much data.
             ASSERT_EQ(truncate(box.path(module_name).c_str(), (16 << 20) + 1), 0);
         }},
    };
    for (const auto& c : planted) {
        // remove takes away the link itself, not /dev/zero. It must come before plant, as mkfifo
        // and symlink fail on a name that exists.
        std::filesystem::remove(box.path(module_name));
        c.plant();
        const Result r = dmp(words({"MUSIC.S3M", "-p220", "-w ruckon Rk97  -p220"}));
        EXPECT_EQ(r.out, "<Rk97><-p220>") << c.what;
        EXPECT_EQ(r.code, 7) << c.what;
        // One message, wrapped at 80 columns.
        EXPECT_EQ(r.err.rfind("DMP: ", 0), 0u) << c.what << ": " << r.err;
        // The search starts at 1 to step over the prefix at 0, so a hit would be a second message.
        EXPECT_EQ(r.err.find("DMP: ", 1), std::string::npos) << c.what << ": " << r.err;
    }
}

TEST_F(DmpProgram, AnUnknownOptionOrNoCommandGivesTheUsageAndStartsNothing)
{
    // An unknown letter, a rate that is not offered, a missing command, and no arguments at all.
    // The first two carry a command that would leave a file behind if it were run.
    for (const auto& line :
         std::vector<std::vector<std::string>>{words({"MUSIC.S3M", "-z", "-w touch started"}),
                                               words({"MUSIC.S3M", "-s48", "-w touch started"}),
                                               words({"MUSIC.S3M", "-c5", "-p220"}), words({})}) {
        const Result r = dmp(line);
        EXPECT_NE(r.code, 0);
        EXPECT_NE(r.err.find("usage: DMP"), std::string::npos) << r.err;
        EXPECT_FALSE(exists(box.path("started")));
    }
}

// The WAV follows register 04h as the game writes it: full, off, full again, and the quitting
// fade of sixteen steps 70 ms apart, each 4 dB below the one before, down to silence.
TEST_F(DmpProgram, TheWavOutputFollowsTheVoiceVolume)
{
    const std::vector<std::uint8_t> tone = steady_tone_module();
    write_file(box.path(module_name), std::string(tone.begin(), tone.end()));
    // The register's port has to match the -p220 on DMP's line.
    box.set_voice_register(0x220, 0xFF);
    write_file(box.path("voicewriter"), "a program of the tests' PC\n");
    const std::string writer = "voicewriter Rk97 -p220 255 w300 0 w300 255 w300 fade w300";
    const Result r = dmp(
        {"MUSIC.S3M", "-p220", "-s22", "-m", "-w " + writer},
        {{"RUCKON_WAV", box.path("out.wav")}, {"RUCKON_HOST", ""}, {"SDL_VIDEODRIVER", "dummy"}});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto wav = read_wav(box.path("out.wav"));
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->rate_hz, 22050);
    ASSERT_EQ(wav->channels, 2);
    // A window of whole tone periods measures the same level wherever in the wave it begins.
    const std::size_t window = 4 * tone_period_frames_at_22050;
    // Half the samples are frames, as the file is stereo.
    ASSERT_GT(wav->samples.size() / 2 / window, 150u) << "about two seconds at the real pace";
    double full = 0;
    const std::vector<int> steps = volume_steps(wav->samples, window, 0, full);
    constexpr int silent = silent_step;
    // FFh, 00h, FFh, then the fade: FFh (as before), EEh, DDh ... 11h, 00h.
    const std::vector<int> expected{0, silent, 0, 1,  2,  3,  4,  5,  6,
                                    7, 8,      9, 10, 11, 12, 13, 14, silent};
    // The numbers count 4 dB steps below full. The fade's first step, FFh, adds no entry because
    // the level is already full, so its sixteen steps show as fifteen: 1 to 14, then silence.
    EXPECT_EQ(steps, expected);
}
