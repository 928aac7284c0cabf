#pragma once

#include <string>
#include <string_view>

namespace quorevan::files {

// All of `bytes`, through interruptions and short writes: false with errno set when it fails.
bool writeAll(int fd, std::string_view bytes);
// Everything `from` has left, into `to`: false with errno set when it fails.
bool copyAll(int from, int to);
// Gives the unnamed file `fd` (O_TMPFILE) the name `name`, never over another file: false with
// errno set when it cannot be (EEXIST: the name is taken).
bool linkUnnamed(int fd, const std::string& name);
// A file no one can see, in $TMPDIR (or /tmp), for bytes to be copied out later; -1 with the
// reason when there is none to be had.
int openSpool(std::string& why);

}  // namespace quorevan::files
