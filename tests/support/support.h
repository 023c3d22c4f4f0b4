// The test-support library: everything a test of any area shares.
//   environment.h  the scrubbed environment and the one programs run by a test get
//   temp_dir.h     private temporary folders
//   file_io.h      whole files in and out, lines
//   run.h          programs on pipes and on a pseudo-terminal
//   game_folder.h  a game folder of its own, with staged programs and data copied in
//   script.h       input scripts for the headless host
//   readers.h      PNG, WAV and trace readers
//   in_process.h   a fresh PC before every test of a program that runs the host in-process
#pragma once

#include "environment.h"
#include "file_io.h"
#include "game_folder.h"
#include "readers.h"
#include "run.h"
#include "script.h"
#include "temp_dir.h"
