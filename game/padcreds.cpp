// The credits page: the makers' lines rendered through the font and dotted onto the picture.
#include "padcreds.h"

#include <array>

namespace padcreds {

namespace {

// Lines 1 and 2 end in a space; on lines 3 to 6 the role stands at the left and the credit ends
// in the last column.
const std::array<std::string, line_count> lines = {
    "(C) COPYRIGHT 1997 ", "  RUCKON '97 TEAM  ", "CODE       THE TEAM",
    "ADD CODE   THE TEAM", "GFX        THE TEAM", "MUSIC      THE TEAM",
};

void draw_line(const byte* sprite, integer left, integer top)
{
    for (int x = 0; x < cre_columns; ++x) {
        for (int y = 0; y < cre_rows; ++y) {
            const byte pc = sprite[x * cre_rows + y];
            if (pc != 0)
                Put_Pixel(static_cast<integer>(left + 2 * x), static_cast<integer>(top + 2 * y),
                          pc);
        }
    }
}

}  // namespace

const std::string& line_text(int n)
{
    return lines[static_cast<std::size_t>(n - 1)];
}

void setupcre(byte* cre)
{
    for (int n = 1; n <= line_count; ++n) {
        Write_Txt(line_text(n), 1, 1, 250);
        byte* sprite = cre + (n - 1) * line_bytes;
        for (int x = 0; x < cre_columns; ++x)
            for (int y = 0; y < cre_rows; ++y)
                sprite[x * cre_rows + y] =
                    Get_Pixel(static_cast<integer>(x), static_cast<integer>(y));
    }
}

}  // namespace padcreds

void show_creds()
{
    using namespace padcreds;
    byte* cre = Get_Mem(crepnt_bytes);
    Clr_Scr();
    Load_PalFile("credits.qbm");
    RGB(250, 63, 63, 63);
    Save_Pal();
    RGB_All(0, 0, 0);
    setupcre(cre);
    Load_QBM("credits.qbm", 0);
    for (int n = 1; n <= 2; ++n)
        draw_line(cre + (n - 1) * line_bytes, 18, static_cast<integer>(4 + 20 * (n - 1)));
    for (int n = 3; n <= line_count; ++n)
        draw_line(cre + (n - 1) * line_bytes, 10, static_cast<integer>(84 + 20 * (n - 1)));
    Fade_Back(cfads);
    Clr_KbBuf();
    while (!Key_Pressed() && !Left_Button()) {}
    Clr_KbBuf();
    Fade_Down(cfads);
    Free_Mem(cre, crepnt_bytes);
}
