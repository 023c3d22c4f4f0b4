#!/bin/sh
# Listen to the sound path: DMP plays MUSIC.S3M aloud while a stand-in for the game turns the
# voice volume full, lets it play, and fades it out in 16 steps as the game does on quitting;
# mixstow and mixback keep the user's volume around it, as `run` does.
#   outside/dmp/listen.sh [BUILD] [SECONDS]     defaults: build, 20 (at most 65)
# With RUCKON_WAV=file.wav set, the sound goes into that file instead of the speakers.
set -eu
build=$(cd "${1:-build}" && pwd)
seconds=${2:-20}
cd "$build/ruckon"
./mixstow Rk97 -p220
./DMP MUSIC.S3M -c5 -p220 -s44 -m -x "-w $build/tests/sound/voicewriter Rk97 -p220 255 w${seconds}000 fade w500"
./mixback Rk97 -p220
