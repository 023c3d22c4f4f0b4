# What the Windows build's window tests share, sourced after tests/window/xvfb.sh.

# The game's menu is up once the recording REC has a mouse reading after the game's start.
menu_up() { sed -n '/^[0-9]* [0-9]* exec ruckon$/,$p' "$1" 2>/dev/null | grep -q '^[0-9]* [0-9]* mouse '; }

# A launch started with its recording in REC (its standard error in ERR), taken to the game's
# menu: the intro polls the mouse as the menu does; its window is focused (its id in `window`),
# and Esc skips the intro, pressed again only when the game has not started within 2 s (one too
# many would reach the menu).   to_menu REC ERR
to_menu() {
    local rec=$1 err=$2
    wait_for 60 "the intro (the game said: $(cat "$err" 2>/dev/null))" has_mouse_reading "$rec"
    window=$(xdotool search --onlyvisible --name "^Ruckon '97" | head -n 1)
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    game_started() { grep -q '^[0-9]* [0-9]* exec ruckon$' "$rec"; }
    for _ in $(seq 10); do
        game_started && break
        press Escape
        for _ in $(seq 40); do game_started && break; sleep 0.05; done
    done
    wait_for 20 "the menu" menu_up "$rec"
}
