#pragma once

#include <string>
#include <string_view>

namespace quorevan::files {

// All of `bytes`, through interruptions and short writes: false with errno set when it fails.
bool writeAll(int fd, std::string_view bytes);
// Everything `from` has left, into `to`: false with errno set when it fails.
bool copyAll(int from, int to);
// A file no one can see, in $TMPDIR (or /tmp), for bytes to be copied out later; -1 with the
// reason when there is none to be had.
int openSpool(std::string& why);

}  // namespace quorevan::files
