// Tarvo: the display, input and mixer kit that the game and the volume keepers are built on.
//
// Every routine is a thin layer over one facility of the PC (video BIOS, VGA ports, the BIOS
// keyboard, the mouse driver, the Sound Blaster mixer), reached through the host. None of them
// checks its arguments or reports an error; the few failures that end the program are in the
// comments. Integers are 16-bit signed, words 16-bit unsigned, bytes 8-bit unsigned; strings
// are code page 437 bytes, at most 255 of them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "screen_memory.h"

using integer = std::int16_t;
using word = std::uint16_t;
using byte = std::uint8_t;
using longint = std::int32_t;

// --- Program start and end --------------------------------------------------------------------

// Starts the PC for this program; the first call of every program's main. `program` names the
// window and the program's lines in a test script.
void Kit_Boot(const char* program);
// The file each match appends its trace to, as the host's settings name it; empty for none.
const std::string& Kit_TraceFile();
// `handler` runs when the user asks to quit outside the program's own ways (the window's close
// button, Ctrl+C); it must end the program. Called at the program's next wait or input poll.
void Kit_OnQuit(void (*handler)());
// Ends the program with `code`, as DOS's terminate does: the window closes, the text screen
// stays in the terminal.
[[noreturn]] void Halt(int code);
// The run-time error report: "Runtime error N" on standard output, exit code N.
[[noreturn]] void Run_Error(int code);

// --- Heap -------------------------------------------------------------------------------------

// A heap block of `size` bytes, zero-filled. When the heap cannot supply it the program ends
// with run-time error 203 (heap overflow).
byte* Get_Mem(std::uint32_t size);
// Gives a block back; `size` is the size it was taken with.
void Free_Mem(byte* block, std::uint32_t size);

// --- Time of day ------------------------------------------------------------------------------

// DOS's time of day: hours, minutes, seconds and hundredths since midnight.
void Get_Time(word& hour, word& minute, word& second, word& sec100);

// --- Screen, pixels, lines, block moves and timing --------------------------------------------

void Screen(byte scrmod);
void Clr_Scr();
// The start of the 320x200 screen: pixel (x, y) is the byte at y*320 + x.
byte* Scr_Mem();
// Accesses outside the 320x200 screen are ignored and a read there gives 0; on the PC they
// reached other bytes of the video window. Inline, as a match draws some 600 pixels a pass.
inline void Put_Pixel(integer px, integer py, byte pc)
{
    if (px < 0 || px >= 320 || py < 0 || py >= 200) return;
    host::write_screen_pixel(px, py, pc);
}
// `count` pixels down column px from row py, pixels[0] at the top, as that many Put_Pixel calls
// would write them (those outside the screen are ignored), with the rows marked once for the run.
inline void Put_Column(integer px, integer py, const byte* pixels, integer count)
{
    if (px < 0 || px >= 320) return;
    const int first = py < 0 ? -py : 0;
    const int last = py + count > 200 ? 200 - py : count;
    if (first >= last) return;
    host::write_screen_column(px, py + first, pixels + first, last - first);
}
// `columns` such columns side by side from px, each `count` pixels from pixels + k * count, as a
// sprite stored column by column is drawn; the pixels lie outside the screen's memory.
inline void Put_Columns(integer px, integer py, const byte* pixels, integer columns, integer count)
{
    const int left = px < 0 ? -px : 0;
    const int right = px + columns > 320 ? 320 - px : columns;
    const int first = py < 0 ? -py : 0;
    const int last = py + count > 200 ? 200 - py : count;
    if (left >= right || first >= last) return;
    host::write_screen_columns(px + left, py + first, pixels + left * count + first, right - left,
                               last - first, count);
}
inline byte Get_Pixel(integer gx, integer gy)
{
    if (gx < 0 || gx >= 320 || gy < 0 || gy >= 200) return 0;
    return host::read_screen_pixel(gx, gy);
}
void X_Line(integer xl1, integer yl, integer xl2, integer cl);
void Y_Line(integer xl, integer yl1, integer yl2, integer cl);
// Copies `numToMove` bytes; overlapping ranges come out as through a temporary buffer. Inline,
// as a match moves some ninety short rows a pass.
inline void F_Move(const void* source, void* dest, word numToMove)
{
    if (numToMove == 0) return;
    std::memmove(dest, source, numToMove);
    host::mark_screen_bytes_changed(dest, numToMove);
}
// `rows` rows of `width` bytes, each 320 bytes past the one before in source and in dest, the top
// row first, each moved as F_Move moves it; the screen's rows are marked once for the block.
inline void F_MoveRows(const void* source, void* dest, word width, word rows)
{
    if (width == 0 || rows == 0) return;
    const auto* from = static_cast<const byte*>(source);
    auto* to = static_cast<byte*>(dest);
    for (int r = 0; r < rows; ++r) host::move_short_row(from + r * 320, to + r * 320, width);
    host::mark_screen_bytes_changed(dest, static_cast<std::size_t>(rows - 1) * 320 + width);
}
void VRetrace();
// The frame loop: pass(state) again and again until ended(state) says the loop ends after the
// pass. `state` (`size` bytes, plain data), the program's heap blocks and the kit's copy of the
// palette are what the passes change besides the devices: in a game on two machines the loop may
// go back to an earlier pass and run on from there with them as they were.
void Frame_Loop(void* state, std::uint32_t size, void (*pass)(void*), bool (*ended)(void*));
void Delay(word ms);
void Goto_XY(word x, word y);
void Cur_Off();
void Write_Chr(byte chr, byte chx, byte chy, byte chc);
void Write_Txt(const std::string& txp, byte txx, byte txy, byte txc);

// --- Palette control and fades ----------------------------------------------------------------

void RGB(integer attr, integer red, integer green, integer blue);
void RGB_All(integer ared, integer agreen, integer ablue);
void Get_RGB(byte aattr, byte& red, byte& green, byte& blue);
void Save_Pal();
void Fade_Down(integer s);
void Fade_Back(integer s);
// A missing file ends the program: text screen, "NAME not found", exit code 0.
void Load_PalFile(const std::string& palname);

// --- Picture file loader ----------------------------------------------------------------------

// A missing file ends the program as Load_PalFile does.
void Load_QBM(const std::string& qbmlname, integer pall);
// The same from the file's bytes in memory: the palette (pall 1) from the first 768, the pixels
// from the 64 000 after them; a short file leaves the rest as it was.
void Show_QBM(const byte* data, std::size_t size, integer pall);

// --- Mouse, keyboard and small utilities ------------------------------------------------------

bool Init_Mouse();
void Mouse_On();
void Mouse_Off();
void Set_MouseRange(integer x1, integer y1, integer x2, integer y2);
void Get_Mouse(integer& x, integer& y, bool& lb, bool& rb);
void Set_Mouse(integer x, integer y);
bool Left_Button();
byte ReadKeyChar();
bool Key_Pressed();
void Read_Key(byte& keychr);
void Clr_KbBuf();
byte Get_ScanCode();
// The match about to start has player 1 on the keys (tan 1) or the mouse (tan 2), player 2 on
// the other; 0 when the match is over. A game on two machines takes player 2's device from
// the joining machine. `computer`: player 2 is the computer.
void Set_Player_Two(integer tan, bool computer = false);
byte Up_Chr(byte c);
std::string Up_Str(const std::string& st);
// Names are matched regardless of case, as on DOS.
bool File_Exist(const std::string& fil);

// --- Sound-card mixer volume ------------------------------------------------------------------

void Set_SBPort(integer sbp);
void Set_Vol(integer sevol);
void Get_Vol(integer& ovol);
void Fade_Vol(integer dela);
