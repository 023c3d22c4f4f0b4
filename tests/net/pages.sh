# What the window tests of two machines read of a window (`window`, sourced after
# tests/window/xvfb.sh, with `xdot` the dot reader): `dot X Y` of the window as it is; its
# picture sampled back to the 720x400 text screen (`take_picture`), read by `picture_dot X Y`;
# `blue_page`, the text page of the connect showing; `large_digits NUMBER PAGE`, that NUMBER is
# on it in large letters; and `free_port`, a loopback UDP port free a moment ago.
dot() { "$xdot" "$window" "$1" "$2" 2>/dev/null; }
take_picture() {
    import -window "$window" "$work/window.png" || fail "no screenshot of the window"
    convert "$work/window.png" -filter point -resize '720x400!' -depth 8 rgb:"$work/window.rgb"
}
picture_dot() { od -An -tx1 -j $(( ($2 * 720 + $1) * 3 )) -N 3 "$work/window.rgb" | tr -d ' \n'; }
free_port() { python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
blue_page() { [ "$(dot 4 4)" = 0000aa ]; }
# 9797 for one, in letters five cells wide from column (80 - 23) / 2: the top of the first
# letter's first column (its dots begin a column in) is blue, its second yellow, as is the top
# of the first dot row under the digit's top; the page is blue beside them.
large_digits() {
    local number=$1 page=$2
    take_picture
    local digits=${#number}
    local left=$(( (80 - (digits * 6 - 1)) / 2 )) yellow=0
    for column in $(seq "$left" $((left + digits * 6))); do
        [ "$(picture_dot $((column * 9 + 4)) $((6 * 16 + 3)))" = ffff55 ] && yellow=$((yellow + 1))
    done
    [ "$yellow" -ge "$digits" ] || fail "no large digits on the $page ($yellow yellow cells)"
    [ "$(picture_dot $(( (left - 1) * 9 + 4 )) $((6 * 16 + 3)))" = 0000aa ] ||
        fail "the $page is not blue beside the digits"
}
