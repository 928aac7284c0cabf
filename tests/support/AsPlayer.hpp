#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace quorevan::test {

// The player a test stands for when the tests run as root, who may write through any mode.
inline constexpr uid_t playerId = 65534;

// Runs `body` in a child process as a player (dropping root's privileges when the tests have
// them) and gives its exit status: 0 when it held, what it returned otherwise, 100 + the signal
// when one ended it.
inline int asPlayer(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(playerId) != 0 || ::setuid(playerId) != 0)) {
            ::_exit(99);
        }
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return 98;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// Makes a test's file or folder the player's, as a player's own files are; false if it cannot.
inline bool givePlayer(const std::filesystem::path& path) {
    return ::geteuid() != 0 || ::chown(path.c_str(), playerId, playerId) == 0;
}

}  // namespace quorevan::test
