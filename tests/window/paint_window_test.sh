#!/usr/bin/env bash
# Both ways of showing the picture in a real X server: a picture painted in partial steps (rows,
# pixels, a palette entry, block moves, text, a moved pointer) shows in the window exactly as the
# headless host composes it, at the window's first size, after a resize, after Alt+Enter (with
# no window manager the window keeps its size) and after the focus went away and came back with
# the host pointer moving meanwhile. A display without a surface for the software path falls
# back to the GPU path. The second argument picks the software path, the GPU path or the 16-bit
# display, so that each runs in an X server of its own beside the others.
set -euo pipefail
paint=$1
part=$2
case $part in software | gpu | 16bit) ;; *) echo "no part $part: software, gpu or 16bit" >&2; exit 1 ;; esac
. "$(dirname "$0")/xvfb.sh"
if [ "$part" = 16bit ]; then start_display 16; else start_display 24; fi

(cd "$work" && printf '1500 shot headless\n1600 key 57 down\n' >script &&
 RUCKON_HOST=headless RUCKON_SCRIPT=script RUCKON_SHOTS=. "$paint")
[ -f "$work/headless.png" ] || fail "no headless shot"
convert "$work/headless.png" -depth 8 rgb:"$work/headless.rgb"

# The window's picture (at W x H, scaled to the largest multiple of 320x240 that fits, centred)
# matches the headless shot and the bars around it are black. The window may still be taking a
# change in (a resize, a toggle, the focus): it is looked at again for up to 5 s before a
# difference counts.
expect_picture() {
    for _ in $(seq 50); do
        if (picture_matches "$@") 2>"$work/mismatch"; then return 0; fi
        sleep 0.1
    done
    cat "$work/mismatch" >&2
    exit 1
}

picture_matches() {
    local window=$1 w=$2 h=$3 what=$4 fuzz=${5:-0}
    local shot="$work/window.png"
    import -window "$window" "$shot" || fail "$what: no screenshot of the window"
    local geometry
    geometry=$(identify -format '%wx%h' "$shot")
    [ "$geometry" = "${w}x${h}" ] || fail "$what: the window is $geometry, expected ${w}x${h}"
    local scale=$(( w / 320 < h / 240 ? w / 320 : h / 240 ))
    local pw=$(( 320 * scale )) ph=$(( 240 * scale ))
    # RUCKON_SCALE=fit with RUCKON_ASPECT=square: the largest 320x200 shape that fits.
    if [ "${square_fit:-0}" = 1 ]; then
        if [ $(( w * 200 )) -le $(( h * 320 )) ]; then pw=$w ph=$(( w * 200 / 320 )); else ph=$h pw=$(( h * 320 / 200 )); fi
    fi
    local px=$(( (w - pw) / 2 )) py=$(( (h - ph) / 2 ))
    convert "$shot" -crop "${pw}x${ph}+${px}+${py}" +repage -filter point -resize '320x200!' \
        -depth 8 rgb:"$work/window.rgb"
    local differing
    differing=$(compare -metric AE -fuzz "$fuzz%" -size 320x200 -depth 8 rgb:"$work/window.rgb" \
                rgb:"$work/headless.rgb" null: 2>&1) || true
    [ "$differing" = "0" ] ||
        fail "$what: the picture differs from the headless shot in $differing pixels"
    if [ "$px" -gt 0 ] || [ "$py" -gt 0 ]; then
        local bars
        bars=$(convert "$shot" -fill black -draw "rectangle $px,$py $((px + pw - 1)),$((py + ph - 1))" \
               -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)
        [ "$bars" = "0" ] || fail "$what: the bars around the picture are not black"
    fi
}

# Waits until the program has painted every step and shown it.
painted() { grep -q '^painted$' "$work/paint.out" 2>/dev/null; }
wait_painted() { wait_for 10 "$1: painted" painted; }

if [ "$part" != 16bit ]; then
    render=$part
    (exec env RUCKON_RENDER=$render RUCKON_VERBOSE=1 "$paint") >"$work/paint.out" 2>"$work/paint.log" &
    program_pid=$!
    window=$(timeout 10 xdotool search --sync --classname '^paint$' | head -n 1) ||
        fail "$render: no window"
    wait_painted "$render"
    grep -q "on the $render path" "$work/paint.log" || fail "$render: $(cat "$work/paint.log")"
    expect_picture "$window" 960 720 "$render, first size"

    xdotool windowsize --sync "$window" 700 600
    expect_picture "$window" 700 600 "$render, resized"

    xdotool windowfocus --sync "$window" 2>/dev/null || true
    sleep 0.3
    xdotool key --clearmodifiers alt+Return
    sleep 0.7
    geometry=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
    expect_picture "$window" "${geometry%x*}" "${geometry#*x}" "$render, after Alt+Enter"
    xdotool key --clearmodifiers alt+Return
    sleep 0.5
    geometry=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
    expect_picture "$window" "${geometry%x*}" "${geometry#*x}" "$render, after Alt+Enter again"

    # Away from the window, the host pointer's motion is not the game's; back, nothing jumps.
    xdotool windowfocus --sync "$(xdotool search --maxdepth 0 --name '' | head -n 1)" 2>/dev/null ||
        xdotool windowfocus --sync "$(xwininfo -root | awk '/Window id:/ {print $4}')" 2>/dev/null || true
    sleep 0.2
    xdotool mousemove 5 5 sleep 0.1 mousemove 1200 1000 sleep 0.1 mousemove 20 900
    sleep 0.3
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    sleep 0.5
    expect_picture "$window" "${geometry%x*}" "${geometry#*x}" "$render, after the focus came back"

    xdotool key --clearmodifiers space
    for _ in $(seq 60); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$program_pid" 2>/dev/null && fail "$render: a key did not end the program"
    wait "$program_pid" && code=0 || code=$?
    program_pid=""
    [ "$code" -eq 0 ] || fail "$render: ended with $code: $(cat "$work/paint.log")"

    # The player's look, as large as fits with square pixels: the same picture, sharp.
    (exec env RUCKON_RENDER=$render RUCKON_SCALE=fit RUCKON_ASPECT=square "$paint") \
        >"$work/paint.out" 2>"$work/paint.log" &
    program_pid=$!
    window=$(timeout 10 xdotool search --sync --classname '^paint$' | head -n 1) ||
        fail "$render, fit: no window"
    wait_painted "$render, fit"
    xdotool windowsize --sync "$window" 700 600
    square_fit=1 expect_picture "$window" 700 600 "$render, fit with square pixels"
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    sleep 0.3
    xdotool key --clearmodifiers space
    wait "$program_pid" && code=0 || code=$?
    program_pid=""
    [ "$code" -eq 0 ] || fail "$render, fit: ended with $code: $(cat "$work/paint.log")"
    echo "paint window, $render: the headless shot at every size, after Alt+Enter and a focus change"
    exit 0
fi
# A 16-bit display has no surface for the software path: one line says so, and the GPU path
# shows the picture (in that display's fewer colours).
(exec "$paint") >"$work/paint.out" 2>"$work/paint.log" &
program_pid=$!
window=$(timeout 10 xdotool search --sync --classname '^paint$' | head -n 1) || fail "16 bits: no window"
wait_painted "16 bits"
expect_picture "$window" 960 720 "16 bits" 4
xdotool key --clearmodifiers space
wait "$program_pid" && code=0 || code=$?
program_pid=""
[ "$code" -eq 0 ] || fail "16 bits: ended with $code"
[ "$(wc -l <"$work/paint.log")" -eq 1 ] && grep -q "software path.*using the gpu path" "$work/paint.log" ||
    fail "16 bits: expected one line on the fallback, got: $(cat "$work/paint.log")"

echo "paint window: a 16-bit display falls back to the GPU path"
