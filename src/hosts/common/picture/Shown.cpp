#include "hosts/common/picture/Shown.hpp"

#include <algorithm>
#include <cstring>

namespace quorevan::host {

void ShownPicture::take(const Screen& screen) {
    pixels = screen.pixels();
    const std::array<Rgb, 4> own = displayColours(screen.mode(), screen.background(), screen.palette());
    std::copy(own.begin(), own.end(), colours.begin());
}

std::optional<std::pair<int, int>> changedRows(const ShownPicture& now, const ShownPicture& before) {
    if (now.colours != before.colours) return std::pair{0, screenHeight};
    const auto sameRow = [&](int y) {
        const auto at = static_cast<std::size_t>(y * screenWidth);
        return std::memcmp(&now.pixels[at], &before.pixels[at], screenWidth) == 0;
    };
    int top = 0;
    while (top < screenHeight && sameRow(top)) ++top;
    if (top == screenHeight) return std::nullopt;
    int bottom = screenHeight;
    while (sameRow(bottom - 1)) --bottom;
    return std::pair{top, bottom};
}

void changedRuns(const ShownPicture& now, const ShownPicture& before, int joinGap,
                 std::vector<std::pair<int, int>>& runs) {
    runs.clear();
    if (now.colours != before.colours) {
        runs.emplace_back(0, screenHeight);
        return;
    }
    for (int y = 0; y < screenHeight; ++y) {
        const auto at = static_cast<std::size_t>(y * screenWidth);
        if (std::memcmp(&now.pixels[at], &before.pixels[at], screenWidth) == 0) continue;
        if (!runs.empty() && y - runs.back().second < joinGap) {
            runs.back().second = y + 1;
        } else {
            runs.emplace_back(y, y + 1);
        }
    }
}

}  // namespace quorevan::host
