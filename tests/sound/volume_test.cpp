// The volume keepers: mixstow saves register 04h in voice.vol, mixback writes it back; the
// launch token, the port from parameter 2, and the run-time errors of the file operations.
#include <dirent.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>

#include <csignal>

#include "support.h"

using namespace sound_test;

namespace {

// Runs the two keepers as separate programs and judges them from outside: by exit code, printed
// text, voice.vol and the card's register files. Each test has a sandbox of its own, puts the
// register or voice.vol into a known state, runs a keeper and then checks what had to change as
// well as what had to stay. The starting values differ from the results expected of a wrong run,
// so that a missing or misplaced write shows.
const std::string mixstow = GAME_DIR "/mixstow";
const std::string mixback = GAME_DIR "/mixback";
const std::string refusal = "This can only be run through Ruckon '97\n";
const std::map<std::string, std::string> headless{{"RUCKON_HOST", "headless"}};
// The ports the tests know a card at; the tests go through them to see that only the named card
// was touched.
constexpr unsigned cards[] = {0x220, 0x240, 0x260, 0x280};

Result keeper(const Sandbox& box, const std::string& program, const std::vector<std::string>& args)
{
    return box.run(program, args, headless);
}

struct PortCase {
    const char* param;
    unsigned base;
};

// Only characters 3 to 5 of parameter 2 count.
const PortCase port_cases[] = {
    {"-p220", 0x220}, {"-p240", 0x240}, {"xx260", 0x260}, {"-p2800", 0x280}};

}  // namespace

TEST(VolumeKeepers, RefuseToRunWithoutTheExactToken)
{
    for (const std::string& program : {mixstow, mixback}) {
        // No token at all, then near misses: a small first letter, all capitals, one character
        // short, and a trailing space. A check that ignored case, compared only a prefix or
        // trimmed blanks would let one of them through.
        for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
                 {}, {"rk97", "-p220"}, {"RK97", "-p220"}, {"Rk9", "-p220"}, {"Rk97 ", "-p220"}}) {
            Sandbox box;
            // Gives a keeper that runs regardless something to spoil: mixstow would replace the
            // 42h, and mixback would write it to the card.
            write_file(box.path("voice.vol"), "\x42");
            const Result r = keeper(box, program, args);
            // A refusal is not an error to the caller: the message is printed, but the exit code
            // is 0.
            EXPECT_EQ(r.code, 0) << program;
            EXPECT_EQ(r.out, refusal) << program << " " << (args.empty() ? "" : args[0]);
            EXPECT_EQ(read_file(box.path("voice.vol")), "\x42");
            EXPECT_FALSE(box.voice_register(0x220).has_value()) << "the card was touched";
        }
    }
}

TEST(VolumeKeepers, MixstowSavesTheRegisterOfTheNamedCardAsOneByte)
{
    for (const PortCase& c : port_cases) {
        Sandbox box;
        box.set_voice_register(c.base, 0x5A);
        const Result r = keeper(box, mixstow, {"Rk97", c.param});
        EXPECT_EQ(r.code, 0) << c.param << r.out;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_file(box.path("voice.vol")), "\x5A") << c.param;
        EXPECT_EQ(box.voice_register(c.base), 0x5A) << "reading changed the register";
        for (unsigned other : cards) {
            // Only the named card was powered up beforehand, so a register file at another port
            // could only come from mixstow.
            if (other == c.base) continue;
            EXPECT_FALSE(box.voice_register(other).has_value()) << c.param;
        }
    }
}

TEST(VolumeKeepers, MixstowReplacesAnOlderVoiceVol)
{
    Sandbox box;
    // Longer than the one byte to be saved, so writing over it without cutting it off would leave
    // the old tail behind.
    write_file(box.path("voice.vol"), "older contents");
    // A card nobody has written reads 0CCh.
    ASSERT_EQ(keeper(box, mixstow, {"Rk97", "-p220"}).code, 0);
    EXPECT_EQ(read_file(box.path("voice.vol")), "\xCC");
}

TEST(VolumeKeepers, MixbackWritesTheSavedByteToTheNamedCard)
{
    for (const PortCase& c : port_cases) {
        Sandbox box;
        // With 11h on all four cards, a byte that goes to the wrong one shows up as 37h there and
        // as 11h on the named one.
        for (unsigned card : cards) box.set_voice_register(card, 0x11);
        write_file(box.path("voice.vol"), "\x37");
        const Result r = keeper(box, mixback, {"Rk97", c.param});
        EXPECT_EQ(r.code, 0) << c.param << r.out;
        EXPECT_EQ(r.out, "");
        for (unsigned card : cards)
            EXPECT_EQ(box.voice_register(card), card == c.base ? 0x37 : 0x11) << c.param;
        EXPECT_EQ(read_file(box.path("voice.vol")), "\x37");
    }
}

// With no card's port the programs touch no card and keep nothing: voice.vol stays as it is,
// and a launch that never saved one ends quietly.
TEST(VolumeKeepers, WithoutACardPortNothingIsTouched)
{
    // No parameter 2, a port that is none of the cards', one digit too few, and an empty
    // parameter.
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"Rk97"}, {"Rk97", "-p230"}, {"Rk97", "-p22"}, {"Rk97", ""}}) {
        Sandbox box;
        write_file(box.path("voice.vol"), "\x42");
        for (const std::string& program : {mixstow, mixback}) {
            const Result r = keeper(box, program, args);
            EXPECT_EQ(r.code, 0) << program << r.out;
            EXPECT_EQ(r.out, "");
        }
        EXPECT_EQ(read_file(box.path("voice.vol")), "\x42");
        for (unsigned card : cards) EXPECT_FALSE(box.voice_register(card).has_value());
    }
    // Again without a voice.vol: mixback must not end with the error 2 that a missing file gives
    // once a card is named, and mixstow must not create one.
    Sandbox box;
    for (const std::string& program : {mixstow, mixback}) {
        const Result r = keeper(box, program, {"Rk97"});
        EXPECT_EQ(r.code, 0) << program;
        EXPECT_EQ(r.out, "") << program;
    }
    EXPECT_FALSE(exists(box.path("voice.vol")));
}

TEST(VolumeKeepers, FailedFileOperationsEndWithTheirRuntimeErrorAndLeaveTheMixer)
{
    struct Case {
        const char* what;
        const std::string& program;
        // Puts voice.vol into the state that `what` names. The lambdas below capture nothing, so
        // they convert to a plain function pointer.
        void (*prepare)(const Sandbox&);
        int error;
    };
    // The numbers are Pascal's run-time errors: 2 file not found, 5 access denied, 100 read past
    // the end of the file.
    const Case cases[] = {
        {"missing", mixback, [](const Sandbox&) {}, 2},
        {"empty", mixback, [](const Sandbox& b) { write_file(b.path("voice.vol"), ""); }, 100},
        {"read-only", mixback,
         [](const Sandbox& b) {
             // Even mixback, which needs only to read the byte, is refused here: Pascal's Reset
             // opens a file for reading and writing by default.
             write_file(b.path("voice.vol"), "\x42");
             chmod(b.path("voice.vol").c_str(), 0444);
         },
         5},
        {"read-only", mixstow,
         [](const Sandbox& b) {
             write_file(b.path("voice.vol"), "\x42");
             chmod(b.path("voice.vol").c_str(), 0444);
         },
         5},
        {"a folder", mixstow, [](const Sandbox& b) { mkdir(b.path("voice.vol").c_str(), 0755); },
         5},
    };
    for (const Case& c : cases) {
        Sandbox box;
        // Unlike the 42h in the prepared files, so a mixback that wrote to the card in spite of
        // the error would be seen.
        box.set_voice_register(0x220, 0x99);
        c.prepare(box);
        // Read after `prepare`, so the last check compares with the state the case set up.
        const std::string before = read_file(box.path("voice.vol"));
        const Result r = keeper(box, c.program, {"Rk97", "-p220"});
        EXPECT_EQ(r.code, c.error) << c.program << " with voice.vol " << c.what;
        EXPECT_EQ(r.out, "Runtime error " + std::to_string(c.error) + "\n") << c.what;
        EXPECT_EQ(box.voice_register(0x220), 0x99) << c.what;
        EXPECT_EQ(read_file(box.path("voice.vol")), before) << c.what;
    }
}

// A full disk: no file may grow past 0 bytes. mixstow's byte cannot be written, and the voice.vol
// it found stays whole, with no temporary file left beside it.
TEST(VolumeKeepers, MixstowOnAFullDiskKeepsTheOldVoiceVol)
{
    Sandbox box;
    box.set_voice_register(0x220, 0x99);
    write_file(box.path("voice.vol"), "\x42");
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    // Forked by hand because the limit and the ignored signal must apply to mixstow alone, set
    // between fork and exec; in the test's own process they would spoil its later writes.
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        if (chdir(box.dir().c_str()) != 0) _exit(126);
        setenv("XDG_RUNTIME_DIR", box.runtime_dir().c_str(), 1);
        setenv("RUCKON_HOST", "headless", 1);
        // Going past the limit raises SIGXFSZ, which ends a program by default. Ignored, and it
        // stays so across exec, it lets the write fail with an error that mixstow can report.
        signal(SIGXFSZ, SIG_IGN);
        // The limit covers files but not pipes, so the error message still gets out.
        const rlimit none{0, 0};
        setrlimit(RLIMIT_FSIZE, &none);
        execl(mixstow.c_str(), mixstow.c_str(), "Rk97", "-p220", static_cast<char*>(nullptr));
        // Reached only if exec fails; 127, like the 126 above, cannot be mistaken for the 101
        // expected of mixstow.
        _exit(127);
    }
    // The parent's copy of the writing end must go, or the read loop below would never see the end
    // of the output and would hang.
    close(out[1]);
    std::string printed;
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) printed.append(buf, n);
    close(out[0]);
    int status = 0;
    // Waits only after the pipe is drained, so the child cannot be stuck on a full pipe while the
    // parent waits for it.
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // Pascal's error 101 is a failed disk write.
    EXPECT_EQ(WEXITSTATUS(status), 101);
    EXPECT_EQ(printed, "Runtime error 101\n");
    EXPECT_EQ(read_file(box.path("voice.vol")), "\x42");
    EXPECT_EQ(box.voice_register(0x220), 0x99);
    DIR* dir = opendir(box.dir().c_str());
    ASSERT_NE(dir, nullptr);
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.emplace_back(e->d_name);
    closedir(dir);
    EXPECT_EQ(names, std::vector<std::string>{"voice.vol"});
}

TEST(VolumeKeepers, VoiceVolNameIsMatchedRegardlessOfCase)
{
    Sandbox box;
    box.set_voice_register(0x260, 0x10);
    // Only the name in capitals exists, as DOS might have left it; an exact match on voice.vol
    // would find no file.
    write_file(box.path("VOICE.VOL"), "\x77");
    ASSERT_EQ(keeper(box, mixback, {"Rk97", "-p260"}).code, 0);
    EXPECT_EQ(box.voice_register(0x260), 0x77);
}

TEST(VolumeKeepers, MixbackTwiceWritesTheSameValueAndKeepsVoiceVol)
{
    Sandbox box;
    write_file(box.path("voice.vol"), "\xA5");
    for (int run = 0; run < 2; ++run) {
        // The second run starts from 00h and not from the A5h the first one left, so it has to
        // write the value itself to pass.
        box.set_voice_register(0x240, static_cast<std::uint8_t>(run == 0 ? 0xFF : 0x00));
        ASSERT_EQ(keeper(box, mixback, {"Rk97", "-p240"}).code, 0);
        EXPECT_EQ(box.voice_register(0x240), 0xA5) << "run " << run;
    }
    EXPECT_EQ(read_file(box.path("voice.vol")), "\xA5");
}

// The sound path's bracket: the user's volume is saved, the game turns it up, switches the
// music off and on and fades it out, and the user's volume comes back.
TEST(VolumeKeepers, BracketAroundAGameLikeWriterRestoresTheRegister)
{
    Sandbox box;
    // Neither 255 nor 0, the values the writer sets, so only mixback can bring it back.
    box.set_voice_register(0x220, 0x9B);
    ASSERT_EQ(keeper(box, mixstow, {"Rk97", "-p220"}).code, 0);
    std::filesystem::copy_file(TEST_PC, box.path("voicewriter"));
    const Result game =
        box.run(box.path("voicewriter"),
                {"Rk97", "-p220", "255", "w100", "0", "w100", "255", "fade"}, headless);
    ASSERT_EQ(game.code, 0) << game.err;
    // Shows that the writer did change the register; without this the restored 9Bh would prove
    // nothing.
    EXPECT_EQ(box.voice_register(0x220), 0x00) << "the fade ends silent";
    ASSERT_EQ(keeper(box, mixback, {"Rk97", "-p220"}).code, 0);
    EXPECT_EQ(box.voice_register(0x220), 0x9B);
    EXPECT_EQ(read_file(box.path("voice.vol")), "\x9B");
}

// Without a desktop session (no runtime folder, no display) the keepers run on the window host
// and say nothing: they never start video.
TEST(VolumeKeepers, WithoutASessionOrADisplayPrintNothing)
{
    Sandbox box;
    mkdir(box.path("cache").c_str(), 0700);
    // Empty values remove the variables. XDG_RUNTIME_DIR must be listed too, as Sandbox::run would
    // otherwise add the sandbox's own folder.
    const std::map<std::string, std::string> no_session{{"XDG_RUNTIME_DIR", ""},
                                                        {"DISPLAY", ""},
                                                        {"WAYLAND_DISPLAY", ""},
                                                        {"RUCKON_HOST", ""},
                                                        {"XDG_CACHE_HOME", box.path("cache")}};
    // The order matters: mixstow creates the voice.vol that mixback then reads.
    for (const std::string& program : {mixstow, mixback}) {
        const Result r = box.run(program, {"Rk97", "-p220"}, no_session);
        EXPECT_EQ(r.code, 0) << program;
        EXPECT_EQ(r.out, "") << program;
        EXPECT_EQ(r.err, "") << program;
    }
    // CCh is what a card reads before anything has been written to it, so mixstow saved a byte
    // even without a session.
    EXPECT_EQ(read_file(box.path("voice.vol")), "\xCC");
}
