#!/usr/bin/env bash
# One golden run: plays a recorded case headless and compares everything it leaves behind, byte
# for byte, with the files checked in under expected/CASE/.
#
#   golden.sh check  CASE GAME_DIR MATCH_PROGRAM   compare (what the suite runs)
#   golden.sh update CASE GAME_DIR MATCH_PROGRAM   write expected/CASE/ anew (what refresh runs)
#
# CASE is "demo" (ruckon-match's ten-level demo, as the README gives it) or the name of a script
# in cases/ that drives the real ruckon through its menu. Every run starts from the same
# environment, whatever the shell exported: only PATH and the sanitizers' options come through.
set -euo pipefail

mode=$1 case_name=$2
game_dir=$(cd "$3" && pwd)
match_program=$(cd "$(dirname "$4")" && pwd)/$(basename "$4")
here=$(cd "$(dirname "$0")" && pwd)
expected=$here/expected/$case_name
case $mode in check | update) ;; *) echo "golden.sh: unknown mode $mode" >&2; exit 2 ;; esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run=$work/run
out=$work/out
mkdir -p "$run" "$out" "$work/runtime"
chmod 700 "$work/runtime"
cp "$game_dir"/*.qbm "$run"/

clean_env=(env -i "PATH=$PATH" "XDG_RUNTIME_DIR=$work/runtime" RUCKON_HOST=headless
           RUCKON_CLOCK=12:00:00 "RUCKON_TRACE=$run/trace")
for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
    [ -n "${!name:-}" ] && clean_env+=("$name=${!name}")
done
# A build for another system runs its programs through GOLDEN_RUNNER, the build's emulator
# command, which carries its own settings.
runner=()
[ -n "${GOLDEN_RUNNER:-}" ] && read -r -a runner <<<"$GOLDEN_RUNNER"
# The game's program file, ruckon.exe on Windows.
ruckon=$game_dir/ruckon
[ -f "$ruckon.exe" ] && ruckon=$ruckon.exe

code=0
if [ "$case_name" = demo ]; then
    (cd "$run" && exec "${clean_env[@]}" "${runner[@]}" "$match_program" 2 1 12 7 120) >"$out/stdout.txt" \
        2>"$work/stderr" || code=$?
    # The whole trace is 30 MB: its hash, and its first and last lines in the clear.
    sha256sum <"$run/trace" | cut -d' ' -f1 >"$out/trace.sha256"
    head -n 1 "$run/trace" >"$out/trace.first"
    tail -n 2 "$run/trace" >"$out/trace.last"
else
    script=$here/cases/$case_name.script
    [ -f "$script" ] || { echo "golden.sh: no case $case_name ($script)" >&2; exit 2; }
    cp "$script" "$run/script"
    mkdir "$run/shots"
    # A case may start from a hall of fame of its own.
    [ -f "$here/cases/$case_name.hiscores.dat" ] && cp "$here/cases/$case_name.hiscores.dat" "$run/hiscores.dat"
    (cd "$run" && exec "${clean_env[@]}" RUCKON_SCRIPT=script RUCKON_SHOTS=shots \
        "${runner[@]}" "$ruckon" Rk97) >"$out/stdout.txt" 2>"$work/stderr" < /dev/null || code=$?
    cp "$run/trace" "$out/trace"
    [ -f "$run/hiscores.dat" ] && cp "$run/hiscores.dat" "$out/hiscores.dat"
    [ -d "$run/shots" ] && cp "$run"/shots/*.png "$out"/ 2>/dev/null || true
fi
echo "$code" >"$out/exit-code"
cp "$work/stderr" "$out/stderr.txt"

if [ "$mode" = update ]; then
    rm -rf "$expected"
    mkdir -p "$expected"
    for f in "$out"/*; do
        if [ "$(basename "$f")" = trace ]; then
            gzip -9n <"$f" >"$expected/trace.gz"
        else
            cp "$f" "$expected"/
        fi
    done
    echo "golden $case_name: expected/$case_name/ written (exit code $code)"
    exit 0
fi

[ -d "$expected" ] || { echo "golden $case_name: no expected/$case_name/ checked in" >&2; exit 1; }
[ -f "$expected/trace.gz" ] && gunzip -c "$expected/trace.gz" >"$work/expected-trace"

failed=0
differs() {
    echo "golden $case_name: $1 differs from the checked-in expected/$case_name/" >&2
    failed=1
}
for f in "$expected"/*; do
    name=$(basename "$f")
    case $name in
    trace.gz)
        if ! cmp -s "$work/expected-trace" "$out/trace"; then
            differs "the trace"
            line=$(cmp "$work/expected-trace" "$out/trace" 2>&1 | sed -n 's/.* line \([0-9]*\).*/\1/p')
            if [ -n "$line" ]; then
                echo "  first difference at line $line; expected, then got:" >&2
                sed -n "${line}p" "$work/expected-trace" | cut -c1-400 >&2
                sed -n "${line}p" "$out/trace" | cut -c1-400 >&2
            else
                echo "  one trace ends early: $(wc -l <"$work/expected-trace") lines expected, $(wc -l <"$out/trace") got" >&2
            fi
        fi
        ;;
    *)
        if [ ! -f "$out/$name" ]; then
            differs "$name (not written by this run)"
        elif ! cmp -s "$f" "$out/$name"; then
            differs "$name"
            case $name in *.png) ;; *) diff "$f" "$out/$name" | head -n 8 | cut -c1-300 >&2 || true ;; esac
        fi
        ;;
    esac
done
for f in "$out"/*; do
    name=$(basename "$f")
    [ "$name" = trace ] && name=trace.gz
    [ -e "$expected/$name" ] || differs "$name (written by this run, not expected)"
done

if [ "$failed" -ne 0 ]; then
    cat >&2 <<EOF

A golden run records how the game played; a change to its arithmetic, timing or input handling
changes the run. If the change is a fault, fix it. If it is intended, refresh the golden files on
purpose and commit them with the change that caused it:

    tests/golden/refresh build        # then review: git diff --stat tests/golden/expected

(tests/golden/README.md explains what each run holds.)
EOF
    exit 1
fi
echo "golden $case_name: identical"
