#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flow/Program.hpp"
#include "hosts/replay/ReplayHost.hpp"

namespace quorevan::replay {

// What `--verify` makes of one file of a batch: its lines, each "FILE: " and what `--verify
// FILE` alone prints (a line a game that ended in it, or the one line that says why it cannot
// be read), and whether it was read whole.
struct Verdict {
    std::string lines;
    bool whole = false;
    std::uint64_t games = 0;       // that ended in it
    std::uint64_t blindReads = 0;  // reads of the screen that was not drawn: none, or a fault
};

// One world for many verifications: the host and the program's store are made once, and each
// file starts from a fresh program on them, as a process of its own would.
class Verifier {
public:
    // `lastFrame` as `--frames` (0: no limit) for every file.
    explicit Verifier(std::uint64_t lastFrame);
    Verifier(const Verifier&) = delete;
    Verifier& operator=(const Verifier&) = delete;

    Verdict verify(const std::string& path);

private:
    // A fresh program on the host, played against these lines.
    void play(script::LineSource& lines);

    ReplayHost host_;
    std::optional<Program> program_;
    std::string lines_;
    std::string prefix_;
    std::uint64_t ended_ = 0;
};

// Every file verified, over `jobs` threads (each with its world), the verdicts in the order
// of `paths`.
std::vector<Verdict> verifyAll(const std::vector<std::string>& paths, std::uint64_t lastFrame, unsigned jobs);

}  // namespace quorevan::replay
