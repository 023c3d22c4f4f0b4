#!/usr/bin/env bash
# The text screen in the window, where standard output is not a terminal: drawn exactly as the
# headless host pictures it (720x400 in the 4:3 frame), on both ways of showing the picture, with
# keys typed into the window reaching the program; the text screen, mode 19 and the text screen
# again in one window; the plain lines still on standard output. RUCKON_TEXT=terminal keeps the
# text out of the window.
set -euo pipefail
program=$1
. "$(dirname "$0")/xvfb.sh"
start_display 24

(cd "$work" && printf '1000 shot text1\n1100 key 57 down\n1150 key 57 up\n2000 shot picture\n2100 key 57 down\n2150 key 57 up\n3000 shot text2\n3100 key 57 down\n' >script &&
 RUCKON_HOST=headless RUCKON_SCRIPT=script RUCKON_SHOTS=. "$program" >headless.out)
for shot in text1 picture text2; do [ -f "$work/$shot.png" ] || fail "no headless shot $shot"; done
identify -format '%wx%h' "$work/text1.png" | grep -qx 720x400 || fail "the text shot is not 720x400"

# The window (960x720, the frame at scale 3) sampled back to the picture's size.
expect_picture() {
    local window=$1 headless=$2 what=$3 w h
    if [ "$headless" = picture ]; then w=320 h=200; else w=720 h=400; fi
    import -window "$window" "$work/window.png" || fail "$what: no screenshot of the window"
    convert "$work/window.png" -crop 960x720+0+0 +repage -filter point -resize "${w}x${h}!" \
        -depth 8 rgb:"$work/window.rgb"
    convert "$work/$headless.png" -depth 8 rgb:"$work/headless.rgb"
    local differing
    differing=$(compare -metric AE -size "${w}x${h}" -depth 8 rgb:"$work/window.rgb" \
                rgb:"$work/headless.rgb" null: 2>&1) || true
    [ "$differing" = "0" ] || {
        cp "$work/window.png" "/tmp/text_window_$headless.png" 2>/dev/null || true
        fail "$what: the window differs from the headless shot in $differing pixels"
    }
}

# Waits until the window shows what the headless shot does, for up to 5 s.
await_picture() {
    local window=$1 headless=$2 what=$3
    for _ in $(seq 50); do
        ( expect_picture "$window" "$headless" "$what" ) 2>/dev/null && return 0
        sleep 0.1
    done
    expect_picture "$window" "$headless" "$what"
}

for render in software gpu; do
    (exec env RUCKON_RENDER=$render "$program") >"$work/window.out" 2>"$work/window.err" </dev/null &
    program_pid=$!
    window=$(timeout 10 xdotool search --sync --classname '^textpaint$' | head -n 1) ||
        fail "$render: no window for the text screen"
    await_picture "$window" text1 "$render, the first text page"
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    sleep 0.3
    xdotool key space
    await_picture "$window" picture "$render, mode 19"
    [ "$(xdotool search --classname '^textpaint$' | head -n 1)" = "$window" ] ||
        fail "$render: mode 19 came in another window"
    xdotool key space
    await_picture "$window" text2 "$render, the second text page"
    [ "$(xdotool search --classname '^textpaint$' | head -n 1)" = "$window" ] ||
        fail "$render: the text came back in another window"
    xdotool key space
    for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
    wait "$program_pid" && code=0 || code=$?
    program_pid=""
    [ "$code" -eq 0 ] || fail "$render: ended with $code: $(cat "$work/window.err")"
    cmp -s "$work/window.out" "$work/headless.out" ||
        fail "$render: standard output differs from the headless run's plain lines"
    grep -q "Press a key" "$work/window.out" || fail "$render: no plain lines on standard output"
done

# Told to keep the text in the terminal, no window opens for it.
(exec env RUCKON_TEXT=terminal "$program") >"$work/terminal.out" 2>&1 </dev/null &
program_pid=$!
sleep 1.5
xdotool search --classname '^textpaint$' >/dev/null 2>&1 && fail "RUCKON_TEXT=terminal opened a window"
kill "$program_pid"; wait "$program_pid" 2>/dev/null || true
program_pid=""

echo "text window: both paths show the text screen as the headless host pictures it, keys reach the program, one window throughout"
