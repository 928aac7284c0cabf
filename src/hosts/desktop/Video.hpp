#pragma once

#include <SDL_video.h>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hosts/common/picture/Geometry.hpp"
#include "hosts/common/picture/Palette.hpp"
#include "hosts/common/picture/Shown.hpp"
#include "platform/Screen.hpp"

namespace quorevan::desktop {

struct DisplayMissing : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct WindowSetup {
    host::Scaling scaling = host::Scaling::sharp;
    int scale = 0;                   // 0: none asked for
    std::optional<host::Size> size;  // a remembered window size, used without a scale
    bool fullscreen = false;
};

// The game's screen in a resizable window, scaled by our own pass into the window's surface:
// without a GPU that is far cheaper than SDL's renderers.
class Video {
public:
    // Throws DisplayMissing when no window can be opened.
    explicit Video(const WindowSetup& setup);
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;
    ~Video();

    void setIcon(const std::vector<std::uint32_t>& argbPixels, int size);
    // Shows the picture if it differs from what the window shows, or the window lost it.
    void present(const host::ShownPicture& picture);
    // The window was resized, exposed or changed fullscreen: draw it all again.
    void invalidate() { whole_ = true; }
    void toggleFullscreen();
    void setFullscreen(bool fullscreen);
    // The picture drawn anew in another scaling (the window keeps its size, if it still fits).
    void setScaling(host::Scaling scaling);
    bool fullscreen() const;
    // The window is fullscreen, or has the fullscreen size it had as it left (the size then
    // comes from the window manager or the display, not from the player).
    bool fullscreenSized(host::Size size) const;
    // The window's size in the desktop's units (not its pixels on a HiDPI desktop).
    host::Size windowSize() const;
    // A line for the player when the asked scale had to shrink to fit the desktop.
    const std::optional<std::string>& note() const { return note_; }
    // The title says whether the run is suspended.
    // The title says "(suspended)" while the run stands still for the window's being away.
    void setSuspended(bool suspended);
    void setTitle(const std::string& title);

private:
    void showTitle();
    std::optional<host::Size> windowed_;        // the size before fullscreen
    std::optional<host::Size> fullscreenSize_;  // the size while it was
    std::string title_ = "QUOREVAN";
    bool suspended_ = false;

    // Changed rows fewer than this many unchanged rows apart go to the window as one rectangle:
    // each rectangle is a request of its own to the X server.
    static constexpr int joinGap = 3;

    bool prepare(SDL_Surface* surface);
    // Draws source rows firstRow..lastRow; gives the band of output rows drawn.
    std::pair<int, int> drawNearest(SDL_Surface* surface, int firstRow, int lastRow, const Screen::Pixels& pixels);
    std::pair<int, int> drawSharp(SDL_Surface* surface, int firstRow, int lastRow, const Screen::Pixels& pixels);
    void blendRow(int sourceRow, const Screen::Pixels& pixels, std::vector<std::uint32_t>& into) const;

    SDL_Window* window_ = nullptr;
    host::Scaling scaling_;
    std::optional<std::string> note_;
    bool whole_ = true;
    host::ShownPicture shown_;
    host::Size surfaceSize_{};
    host::Rect picture_{};
    // Nearest neighbour: the source column of each output column, the first output row of each
    // source row and one past the last.
    std::vector<int> columns_;
    std::vector<int> rowStarts_;
    // Sharp: the blends of each output column and row.
    std::vector<host::Blend> columnBlends_;
    std::vector<host::Blend> rowBlends_;
    std::vector<std::uint32_t> upper_, lower_, line_;  // rows of the picture in the blend format
    SDL_PixelFormat* blendFormat_ = nullptr;           // the surface's, or ARGB8888 to convert
    // The runs of source rows that changed, and the window's rectangles they drew: kept for
    // their room.
    std::vector<std::pair<int, int>> runs_;
    std::vector<SDL_Rect> rects_;
    std::array<std::uint32_t, host::shownColours> mapped_{};
};

}  // namespace quorevan::desktop
