// quorevan-random-session: random play from a seed, written down as a runner script, so that
// the same sessions can be replayed on every machine the game is built for.
//
//   quorevan-random-session SEED FRAMES > session.script
#include <charconv>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "RandomPlayer.hpp"

using namespace quorevan;

namespace {

bool parseWhole(std::string_view text, std::uint64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t seed = 0;
    std::uint64_t frames = 0;
    if (argc != 3 || !parseWhole(argv[1], seed) || !parseWhole(argv[2], frames) || frames == 0) {
        std::cerr << "usage: quorevan-random-session SEED FRAMES (whole numbers, FRAMES at least 1)\n";
        return 2;
    }
    stress::RandomPlayer player({seed, frames});
    auto program = std::make_unique<Program>(player);
    player.play(*program);
    // A failed check is the stress tests' to report; a session that cannot be played out is
    // no session to compare.
    if (!player.fault().empty()) {
        std::cerr << "quorevan-random-session: seed " << seed << ": " << player.fault() << "\n";
        return 1;
    }
    std::cout << player.keyLog().script("random play, seed " + std::to_string(seed) + ", " + std::to_string(frames) +
                                        " frames");
    if (!std::cout.flush()) {
        std::cerr << "quorevan-random-session: cannot write the script\n";
        return 1;
    }
    return 0;
}
