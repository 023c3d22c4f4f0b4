// A stand-in for the game's use of the voice volume, a program of the tests' PC:
// `voicewriter TOKEN -pPORT STEP...`, where
// a step is a value to write ("255"), a pause ("w300", in ms) or the quitting fade ("fade").
#include <cstdlib>
#include <string>

#include "protocol.h"
#include "tarvo.h"

int voicewriter_main(int argc, char** argv);

int voicewriter_main(int argc, char** argv)
{
    Kit_Boot("voicewriter");
    if (!protocol::is_launch_token(argc, argv)) Halt(1);
    Set_SBPort(protocol::port_option(argc, argv));
    for (int i = 3; i < argc; ++i) {
        const std::string step = argv[i];
        if (step == "fade")
            Fade_Vol(70);
        else if (step[0] == 'w')
            Delay(static_cast<word>(std::atoi(step.c_str() + 1)));
        else
            Set_Vol(static_cast<integer>(std::atoi(step.c_str())));
    }
    Halt(0);
}
