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
bool reopenClosedStandardStreams(ClosedStreams& closed);

}  // namespace quorevan::host
