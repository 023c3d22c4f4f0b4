#!/usr/bin/env bash
# ruckon97.exe's options under Wine against the Linux command's (the native build's): --help,
# --version, --settings without a settings file, with one and with a bad one, and the options
# it does not take each give the same standard output, standard error and exit code, apart from
# the paths (the player's folders) and the word for where SETUP asks.
#   windows/options_test.sh GAME_DIR NATIVE_COMMAND EMULATOR...
set -euo pipefail
game_dir=$1 native=$2
shift 2
wine=("$@")
work=$(mktemp -d)
# The Windows settings file lives in the build's Wine prefix, %APPDATA%\ruckon97.
prefix=${wine[${#wine[@]}-1]}
user=$(id -un)
win_folder=$prefix/drive_c/users/$user/AppData/Roaming/ruckon97
win_file="C:\\users\\$user\\AppData\\Roaming\\ruckon97\\settings"
linux_file=$work/config/ruckon97/settings
trap 'rm -rf "$work"; rm -f "$win_folder/settings"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -p "$work/config/ruckon97" "$work/home" "$win_folder"
rm -f "$win_folder/settings"

# One run of each: SIDE.out, SIDE.err and SIDE.code in $work, with the settings file's path
# written FILE.
both() {
    local code
    code=0
    env -i "PATH=$PATH" "HOME=$work/home" "XDG_CONFIG_HOME=$work/config" \
        "XDG_DATA_HOME=$work/data" RUCKON_HEAP=77 "$native" "$@" \
        </dev/null >"$work/linux.out" 2>"$work/linux.err" || code=$?
    echo "$code" >"$work/linux.code"
    code=0
    RUCKON_HEAP=77 "${wine[@]}" "$game_dir/ruckon97.exe" "$@" \
        </dev/null >"$work/windows.out" 2>"$work/windows.err" || code=$?
    echo "$code" >"$work/windows.code"
    for f in linux.out linux.err windows.out windows.err; do
        local text
        text=$(cat "$work/$f"; echo .)
        text=${text//"$linux_file"/FILE}
        text=${text//"$win_file"/FILE}
        printf '%s' "${text%.}" >"$work/$f"
    done
}
same() {
    local what=$1 s
    for s in out err code; do
        cmp -s "$work/linux.$s" "$work/windows.$s" ||
            fail "$what: the $s differs: $(diff "$work/linux.$s" "$work/windows.$s" | head -n 20)"
    done
}

both --version
same --version
grep -q "^ruckon97 (Ruckon '97) " "$work/linux.out" || fail "--version says: $(cat "$work/linux.out")"

# The options' lines are the same; the paragraph after them names each platform's folders.
both --help
[ "$(cat "$work/windows.code")" = 0 ] || fail "--help ended with $(cat "$work/windows.code")"
[ ! -s "$work/windows.err" ] || fail "--help said on standard error: $(cat "$work/windows.err")"
options() { sed -n '1,/^  --version/p' "$1" | sed 's/, in the console$/, in the terminal/'; }
diff <(options "$work/linux.out") <(options "$work/windows.out") >"$work/diff" ||
    fail "--help's options differ: $(cat "$work/diff")"
grep -q -- '--join HOST\[:PORT\]' "$work/windows.out" || fail "--help lists no --join"
grep -qF '%APPDATA%\ruckon97\settings' "$work/windows.out" ||
    fail "--help names no settings file: $(cat "$work/windows.out")"

# No settings file: the last line says where it would be.
both --settings
same "--settings without a file"
[ "$(tail -n 1 "$work/windows.out")" = "No settings file: it would be FILE." ] ||
    fail "--settings without a file ends: $(tail -n 1 "$work/windows.out")"
grep -q '^RUCKON_HEAP = 77 *(the environment)$' "$work/windows.out" ||
    fail "--settings shows no RUCKON_HEAP from the environment"

settings=$'# mine\nRUCKON_KEYS = w=up, s=down\nRUCKON_PAD = x=space\nRUCKON_HEAP = 9\n'
printf '%s' "$settings" >"$linux_file"
printf '%s' "$settings" >"$win_folder/settings"
both --settings
same "--settings with a file"
grep -q '^RUCKON_PAD = x=space *(FILE:3)$' "$work/windows.out" ||
    fail "--settings does not show the file's line: $(cat "$work/windows.out")"

printf 'RUCKON_KEYS = w=up\nRUCKON_PAD = q=space\n' >"$linux_file"
printf 'RUCKON_KEYS = w=up\nRUCKON_PAD = q=space\n' >"$win_folder/settings"
both --settings
same "--settings with a bad file"
[ "$(cat "$work/windows.code")" = 2 ] || fail "a bad settings file: exit $(cat "$work/windows.code")"
grep -q '^FILE:2: RUCKON_PAD ' "$work/windows.err" || fail "a bad settings file: $(cat "$work/windows.err")"
rm -f "$linux_file" "$win_folder/settings"

# Each a line on standard error and exit code 2.
for args in --bogus play "--setup 52513 x" "--help x" "--version -h" "--host 0" "--host 65536" \
    "--host 9797 x" --join "--join a b"; do
    # shellcheck disable=SC2086
    both $args
    same "ruckon97 $args"
    [ "$(cat "$work/windows.code")" = 2 ] || fail "ruckon97 $args: exit $(cat "$work/windows.code")"
    [ "$(wc -l <"$work/windows.err")" = 1 ] || fail "ruckon97 $args said: $(cat "$work/windows.err")"
done
echo "the options of ruckon97.exe give what the Linux command's give"
