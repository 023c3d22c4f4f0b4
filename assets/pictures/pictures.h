// The four picture files of the game, made from nothing but code: the field (also the menu's
// backdrop), the sprite sheet, the credits page and the hall of fame.
#pragma once

#include "canvas.h"

namespace pictures {

// Palette roles that the game gives the pictures' entries.
inline constexpr int horizontal_wall = 240;
inline constexpr int vertical_wall = 241;
inline constexpr int digit_colour = 244;
inline constexpr int first_menu_line = 245;
inline constexpr int last_menu_line = 254;
inline constexpr int banner_colour = 255;
inline constexpr int text_colour = 250;
inline constexpr int cursor_colour = 251;

Picture make_field();                        // ruckon.qbm
Picture make_sprites(const Picture& field);  // sprites.qbm, in the field's palette
Picture make_credits();                      // credits.qbm
Picture make_hall();                         // hall.qbm

}  // namespace pictures
