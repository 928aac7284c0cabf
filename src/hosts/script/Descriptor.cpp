#include "hosts/script/Descriptor.hpp"

#include <unistd.h>

namespace quorevan::script {

std::ptrdiff_t readSome(int fd, char* into, std::size_t size) { return ::read(fd, into, size); }

std::ptrdiff_t writeSome(int fd, const char* from, std::size_t size) { return ::write(fd, from, size); }

}  // namespace quorevan::script
