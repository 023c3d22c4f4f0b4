// Keyboard, mouse and the small utilities, driven through the host's devices as the keyboard
// interrupt and the mouse would.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "host/frontend.h"
#include "host/input_tap.h"
#include "host/keyboard.h"
#include "host/mouse.h"
#include "host/timing.h"
#include "support.h"
#include "tarvo.h"

namespace {

using testing_support::TempDir;
using testing_support::write_file;

TEST(KeyboardTest, ThePortShowsTheLastKeyEvent)
{
    host::press_key(25);
    EXPECT_EQ(Get_ScanCode(), 25);
    EXPECT_EQ(Get_ScanCode(), 25) << "reading the port takes nothing away";
    host::key_up(25);
    EXPECT_EQ(Get_ScanCode(), 153);
    EXPECT_EQ(Get_ScanCode(), 153);
    Clr_KbBuf();
}

// The port holds each code until it is read once; what comes meanwhile waits in the keyboard's
// buffer, a repeat of a waiting make code is not queued twice, and a full buffer drops the rest.
TEST(KeyboardTest, ThePortHoldsEachCodeUntilItIsRead)
{
    struct Case {
        const char* what;
        std::vector<int> events;  // a make code pressed, or minus the code let go
        std::vector<int> reads;
    };
    const Case cases[] = {
        {"a tap between two reads", {28, -28}, {28, 156, 156}},
        {"two taps", {28, -28, 57, -57}, {28, 156, 57, 185, 185}},
        {"a repeat while unread", {72, 72, 72}, {72, 72}},
        {"a repeat after a read shows again", {72, -72, 72}, {72, 200, 72, 72}},
        {"a held key under another", {42, 30, -30, -42}, {42, 30, 158, 170}},
    };
    for (const Case& c : cases) {
        host::keyboard() = host::Keyboard{};
        for (int e : c.events) {
            if (e > 0)
                host::key_down(static_cast<std::uint8_t>(e));
            else
                host::key_up(static_cast<std::uint8_t>(-e));
        }
        std::vector<int> got;
        for (std::size_t i = 0; i < c.reads.size(); ++i) got.push_back(Get_ScanCode());
        EXPECT_EQ(got, c.reads) << c.what;
    }
    host::keyboard() = host::Keyboard{};
    for (int i = 0; i < 40; ++i) {
        host::key_down(static_cast<std::uint8_t>(2 + i % 10));
        host::key_up(static_cast<std::uint8_t>(2 + i % 10));
    }
    int codes = 0;
    byte last = 0;
    for (int i = 0; i < 40; ++i) {
        const byte now = Get_ScanCode();
        if (now != last) ++codes;
        last = now;
    }
    EXPECT_EQ(codes, 1 + static_cast<int>(host::scan_buffer_depth)) << "the port and a full buffer";
    host::keyboard() = host::Keyboard{};
}

// On the virtual clock each program counts from its own start: codes that a program never read
// from the port (SETUP takes its keys from the BIOS queue) have shown for their time when the next
// program starts, so the game finds the last of them, not a stale press of Enter.
TEST(KeyboardTest, CodesLeftUnderAnEarlierProgramsClockHaveShownForTheirTime)
{
    host::keyboard() = host::Keyboard{};
    host::wait_until_ns(host::now_ns() + 1'300'000'000);
    for (int i = 0; i < 2; ++i) {
        host::press_key(28);
        host::key_up(28);
    }
    host::frontend().program_started();
    EXPECT_EQ(Get_ScanCode(), 156);
    host::press_key(57);
    EXPECT_EQ(Get_ScanCode(), 57) << "a new code goes into the port at once";
    host::frontend().program_ended();
    host::keyboard() = host::Keyboard{};
    Clr_KbBuf();
}

TEST(KeyboardTest, TheQueueGivesCharactersAndZeroForCursorKeys)
{
    Clr_KbBuf();
    EXPECT_FALSE(Key_Pressed());
    byte k = 99;
    Read_Key(k);
    EXPECT_EQ(k, 0) << "an empty queue gives 0 at once";
    host::press_key(72);  // cursor up: no character
    host::press_key(30);  // a
    host::press_key(28);  // Enter
    host::press_key(42);  // Shift queues nothing
    EXPECT_TRUE(Key_Pressed());
    Read_Key(k);
    EXPECT_EQ(k, 0);
    Read_Key(k);
    EXPECT_EQ(k, 'a');
    Read_Key(k);
    EXPECT_EQ(k, 13);
    EXPECT_FALSE(Key_Pressed());
    for (int i = 0; i < 3; ++i) host::press_key(57);
    Clr_KbBuf();
    EXPECT_FALSE(Key_Pressed());
}

TEST(KeyboardTest, LosingTheKeyboardReleasesEveryHeldKey)
{
    host::press_key(72);
    host::press_key(25);
    host::key_up(25);
    host::press_key(80);
    host::release_all_keys();
    EXPECT_FALSE(host::keyboard().held[72]);
    EXPECT_FALSE(host::keyboard().held[80]);
    byte last = 0;
    for (int i = 0; i < 8; ++i) last = Get_ScanCode();
    EXPECT_GE(last, 128) << "the port ends on a break code, not a held key";
    Clr_KbBuf();
}

TEST(KeyboardTest, CapitalsIncludeThreeLettersOfCodePage437)
{
    const std::pair<int, int> cases[] = {{'a', 'A'}, {'z', 'Z'}, {134, 143}, {132, 142},
                                         {148, 153}, {129, 129}, {'1', '1'}, {'A', 'A'},
                                         {130, 130}, {145, 145}};
    for (auto [in, out] : cases) EXPECT_EQ(Up_Chr(static_cast<byte>(in)), out) << in;
    EXPECT_EQ(Up_Str(""), "");
    EXPECT_EQ(Up_Str("hall.qbm"), "HALL.QBM");
    const std::string long_text(255, 'q');
    EXPECT_EQ(Up_Str(long_text), std::string(255, 'Q'));
}

// A press shows in the next read of the buttons even when the button is up again by then, and
// only in that one; a held button shows in every read.
TEST(MouseTest, APressShowsInTheNextReadEvenWhenLetGoBeforeIt)
{
    Init_Mouse();
    integer x = 0, y = 0;
    bool lb = false, rb = false;
    host::mouse_button(0, true);
    host::mouse_button(0, false);
    host::mouse_button(1, true);
    host::mouse_button(1, false);
    Get_Mouse(x, y, lb, rb);
    EXPECT_TRUE(lb);
    EXPECT_TRUE(rb);
    Get_Mouse(x, y, lb, rb);
    EXPECT_FALSE(lb);
    EXPECT_FALSE(rb);
    host::mouse_button(0, true);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Left_Button()) << "held, read " << i;
    host::mouse_button(0, false);
    EXPECT_FALSE(Left_Button());
}

TEST(MouseTest, RangesHoldThePointerAndSetMouseIsHonoured)
{
    ASSERT_TRUE(Init_Mouse());
    Set_MouseRange(0, 0, 639, 199);
    integer x = 0, y = 0;
    bool lb = true, rb = true;
    Get_Mouse(x, y, lb, rb);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 100);
    EXPECT_FALSE(lb || rb);
    host::mouse_motion(-1000, -1000);
    Get_Mouse(x, y, lb, rb);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    host::mouse_motion(5000, 5000);
    Get_Mouse(x, y, lb, rb);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 199);
    // Motion goes on from where the program put the pointer: one pixel is two units across.
    Set_Mouse(100, 50);
    host::mouse_motion(3, -2);
    Get_Mouse(x, y, lb, rb);
    EXPECT_EQ(x, 106);
    EXPECT_EQ(y, 48);
    host::mouse_button(0, true);
    EXPECT_TRUE(Left_Button());
    Get_Mouse(x, y, lb, rb);
    EXPECT_TRUE(lb);
    EXPECT_FALSE(rb);
    host::mouse_button(0, false);
    EXPECT_FALSE(Left_Button());
    // The pointer is drawn only while the visibility counter is 0; a show never raises it past.
    EXPECT_FALSE(host::pointer_shown());
    Mouse_On();
    Mouse_On();
    EXPECT_TRUE(host::pointer_shown());
    Mouse_Off();
    EXPECT_FALSE(host::pointer_shown());
}

TEST(FileExistTest, OnlyFilesThatOpenForReadingAndWritingExist)
{
    TempDir dir;
    write_file(dir / "rw.qbm", "x");
    write_file(dir / "ro.qbm", "x");
    chmod((dir / "ro.qbm").c_str(), 0444);
    mkdir((dir / "folder.qbm").c_str(), 0755);
    write_file(dir / "Mixed.QBM", "x");
    EXPECT_TRUE(File_Exist(dir / "rw.qbm"));
    EXPECT_FALSE(File_Exist(dir / "ro.qbm")) << "read-only counts as missing, even for root";
    EXPECT_FALSE(File_Exist(dir / "folder.qbm"));
    EXPECT_FALSE(File_Exist(dir / "none.qbm"));
    EXPECT_TRUE(File_Exist(dir / "mixed.qbm")) << "names match regardless of case";
    // The file is closed again: no descriptor is left behind.
    const int probe = open("/dev/null", O_RDONLY);
    for (int i = 0; i < 50; ++i) File_Exist(dir / "rw.qbm");
    const int after = open("/dev/null", O_RDONLY);
    EXPECT_EQ(after, probe + 1);
    close(probe);
    close(after);
}

}  // namespace
