#pragma once

#include <SDL_video.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "hosts/common/Geometry.hpp"
#include "hosts/common/Palette.hpp"
#include "platform/Screen.hpp"

namespace quorevan::desktop {

struct DisplayMissing : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The game's screen in a resizable window, scaled by our own nearest-neighbour pass into the
// window's surface: without a GPU that is far cheaper than SDL's renderers.
class Video {
public:
    // Throws DisplayMissing when no window can be opened. Scale 0: fit the desktop.
    Video(int scale, bool fullscreen);
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;
    ~Video();

    void setIcon(const std::vector<std::uint32_t>& argbPixels, int size);
    // Shows the screen if it differs from what the window shows, or the window lost it.
    void present(const Screen& screen);
    // The window was resized, exposed or changed fullscreen: draw it all again.
    void invalidate() { whole_ = true; }
    void toggleFullscreen();
    // The title says whether the run is suspended.
    void setSuspended(bool suspended);
    void setTitle(const std::string& title);

private:
    struct Shown {
        Screen::Pixels pixels{};
        std::array<host::Rgb, 4> colours{};
    };

    bool prepare(SDL_Surface* surface);
    void drawRows(SDL_Surface* surface, int firstRow, int lastRow, const Screen::Pixels& pixels);

    SDL_Window* window_ = nullptr;
    bool whole_ = true;
    Shown shown_;
    host::Size surfaceSize_{};
    host::Rect picture_{};
    std::vector<int> columns_;
    std::vector<int> rowStarts_;  // first output row of each source row, and one past the last
    std::array<std::uint32_t, 4> mapped_{};
};

}  // namespace quorevan::desktop
