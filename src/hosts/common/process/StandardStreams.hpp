#pragma once

namespace quorevan::host {

// Which of standard input, output and error the program was started without.
struct ClosedStreams {
    bool input = false;
    bool output = false;
    bool error = false;
};

// Puts /dev/null on each of descriptors 0-2 the program was started without, so that nothing
// it opens later (a file it writes, the X connection) takes their numbers and receives what
// was meant for the terminal. Says which were closed; false when one could not be filled.
// On Windows the three are also put in binary mode: what is written to them is what the program
// wrote, with no carriage return added.
bool reopenClosedStandardStreams(ClosedStreams& closed);

// A write to a pipe whose reader has gone fails (EPIPE) as any other write does, rather than
// ending the program (POSIX's SIGPIPE; Windows has none).
void writesToAClosedPipeFail();

}  // namespace quorevan::host
