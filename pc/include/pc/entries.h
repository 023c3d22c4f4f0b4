// The programs of the game directory, each as its main(): the entries of the PC's program table.
#pragma once

namespace pc {

int run_main(int argc, char** argv);
int setup_main(int argc, char** argv);
int mixstow_main(int argc, char** argv);
int mixback_main(int argc, char** argv);
int intro_main(int argc, char** argv);
int dmp_main(int argc, char** argv);
int ruckon_main(int argc, char** argv);

}  // namespace pc
