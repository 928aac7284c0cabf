#include "hosts/script/Descriptor.hpp"

#include <io.h>

#include <algorithm>
#include <climits>

namespace quorevan::script {

// The C runtime's calls take an unsigned count; a larger request is cut, as a short read is.
std::ptrdiff_t readSome(int fd, char* into, std::size_t size) {
    return ::_read(fd, into, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}

std::ptrdiff_t writeSome(int fd, const char* from, std::size_t size) {
    return ::_write(fd, from, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}

}  // namespace quorevan::script
