#pragma once

#include <cstddef>

// Reading and writing a descriptor, the one system call the script room makes (a script read
// from a pipe, and the copy kept of it): POSIX's in Descriptor.cpp, Windows' in windows/.
// A failure sets errno.
namespace quorevan::script {

// Up to `size` bytes: how many, 0 at the end, or -1.
std::ptrdiff_t readSome(int fd, char* into, std::size_t size);
std::ptrdiff_t writeSome(int fd, const char* from, std::size_t size);

}  // namespace quorevan::script
