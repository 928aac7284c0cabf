#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/KeyText.hpp"

namespace quorevan::stress {

// Every key a host typed and when, kept so that a run can be replayed by the runner. Each
// typing is one line: a line typed at a key step belongs to that frame; one typed at a wait
// or during a tone is held for the next frame's key step, which a wait that finds the
// keyboard empty takes at once, just as it read those keys in the run.
class KeyLog {
public:
    void beginLine(std::uint64_t atFrame);
    void add(const KeyText& key);

    // The whole log in the runner's script format.
    std::string script(std::string_view heading) const;

private:
    struct Line {
        std::uint64_t atFrame;
        std::size_t firstKey;
    };
    std::vector<Line> lines_;
    std::vector<KeyText> keys_;
};

}  // namespace quorevan::stress
