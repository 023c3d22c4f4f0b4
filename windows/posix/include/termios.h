// The console's input modes as a terminal's: ICANON is its line input, ECHO its echo, ISIG its
// processed input (Ctrl+C a signal); raw mode turns on its virtual terminal input, so that keys
// arrive as the bytes a terminal sends.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif
typedef unsigned tcflag_t;
typedef unsigned char cc_t;
#define NCCS 32
struct termios {
    tcflag_t c_iflag, c_oflag, c_cflag, c_lflag;
    cc_t c_cc[NCCS];
    unsigned long console_mode;  // the console's own mode, as read
};
#define ICRNL 0x0001
#define IXON 0x0002
#define INLCR 0x0004
#define IGNCR 0x0008
#define ISIG 0x0001
#define ICANON 0x0002
#define ECHO 0x0004
#define IEXTEN 0x0008
#define VTIME 5
#define VMIN 6
#define TCSANOW 0
#define TCSADRAIN 1
#define TCSAFLUSH 2
#define TCIFLUSH 0
int tcgetattr(int fd, struct termios* t);
int tcsetattr(int fd, int when, const struct termios* t);
int tcflush(int fd, int queue);
#ifdef __cplusplus
}
#endif
