#pragma once

namespace quorevan::desktop {

// What ends the program from outside ends the run as closing the window does, through SDL's
// quit event: the recording gets its last line and the window's size is kept. On POSIX every
// signal that asks a program to end is taken as SIGTERM, which SDL already hears, unless it is
// ignored (nohup); on Windows a console's Ctrl+C, Ctrl+Break and close, and the end of the player's
// session, each wait for the run to end. Ending.cpp is POSIX's, windows/Ending.cpp Windows'.
void endRunsAsTheWindowCloses();

// Said once the run has ended and what it writes is written, just before the program returns.
void runEnded();

}  // namespace quorevan::desktop
