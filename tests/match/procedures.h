// A fresh match with its blocks and images, on the fixture pictures, for the procedure tests.
#pragma once

#include <gtest/gtest.h>

#include "match_state.h"

class Procedures : public testing::Test {
protected:
    void SetUp() override
    {
        m.take_blocks();
        m.setupspr();
        m.setupnums();
        m.setupstrs();
        Clr_Scr();
        Load_PalFile("ruckon.qbm");
        Save_Pal();
        m.level = 1;
        m.p1y = 20;
        m.p1yy = 20;
        m.p2y = 180;
        m.p2yy = 180;
    }
    void TearDown() override { m.give_blocks(); }

    static byte pixel(int x, int y) { return Scr_Mem()[y * 320 + x]; }
    static void fill_screen(byte colour)
    {
        for (int i = 0; i < 64000; ++i) Scr_Mem()[i] = colour;
    }

    Match m;
};
