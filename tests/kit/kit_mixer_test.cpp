// The mixer routines against the host's card register files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "host/mixer.h"
#include "host/ports.h"
#include "host/timing.h"
#include "tarvo.h"

namespace {

TEST(MixerTest, VoiceVolumeGoesToTheChosenCardsRegisterFour)
{
    // The pointers are volatile so that each check below reads the register again after the calls
    // that change it.
    volatile std::uint8_t* card240 = host::mixer_registers(0x240);
    volatile std::uint8_t* card220 = host::mixer_registers(0x220);
    ASSERT_NE(card240, nullptr);
    ASSERT_NE(card220, nullptr);
    EXPECT_EQ(card220[4], host::mixer_voice_reset_value);
    Set_SBPort(0x240);
    Set_Vol(255);
    integer v = 0;
    Get_Vol(v);
    EXPECT_EQ(v, 255);
    Set_Vol(0);
    EXPECT_EQ(card240[4], 0);
    EXPECT_EQ(card220[4], host::mixer_voice_reset_value) << "the other card is untouched";
    // 256 + 0x12 is 0x112, and its low byte is 0x12.
    Set_Vol(256 + 0x12);
    EXPECT_EQ(card240[4], 0x12) << "only the low byte counts";
    // The select port picks the register the data port reaches.
    host::outb(0x244, 0x22);
    // Ports 0x244 and 0x245 are the card's base 0x240 plus 4 and plus 5. Register 4 must still
    // hold 0x12 after this write.
    host::outb(0x245, 0x99);
    EXPECT_EQ(card240[0x22], 0x99);
    EXPECT_EQ(card240[4], 0x12);
}

TEST(MixerTest, FadeVolEndsSilentAfterSixteenPauses)
{
    Set_SBPort(0x260);
    Set_Vol(0x35);
    const std::int64_t t0 = host::now_ns();
    Fade_Vol(70);
    // Sixteen pauses of 70 ms make exactly 1.12 s, so a pause left out or added fails here.
    EXPECT_EQ(host::now_ns() - t0, 16 * 70'000'000LL);
    EXPECT_EQ(host::mixer_registers(0x260)[4], 0);
}

TEST(MixerTest, NoCardTouchesNothing)
{
    Set_SBPort(0);
    // 1234 does not fit in a byte, so no register value could be mistaken for an untouched v.
    integer v = 1234;
    Get_Vol(v);
    EXPECT_EQ(v, 1234);
    Set_Vol(77);
    EXPECT_EQ(host::mixer_registers(0), nullptr);
    struct stat st {};
    EXPECT_NE(stat((host::mixer_directory() + "/mixer-000").c_str(), &st), 0);
    EXPECT_EQ(host::inb(0x005), 0xFF);
}

}  // namespace
