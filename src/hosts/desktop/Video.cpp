#include "hosts/desktop/Video.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace quorevan::desktop {

namespace {

template <int bytes>
void storePixel(std::uint8_t* at, std::uint32_t value) {
    if constexpr (bytes == 4) {
        std::memcpy(at, &value, 4);
    } else if constexpr (bytes == 2) {
        const auto v = static_cast<std::uint16_t>(value);
        std::memcpy(at, &v, 2);
    } else {
        at[0] = static_cast<std::uint8_t>(value);
        at[1] = static_cast<std::uint8_t>(value >> 8);
        at[2] = static_cast<std::uint8_t>(value >> 16);
    }
}

template <int bytes>
void scaleRow(std::uint8_t* out, const std::uint8_t* source, const std::vector<int>& columns,
              const std::array<std::uint32_t, 4>& mapped) {
    for (const int column : columns) {
        storePixel<bytes>(out, mapped[source[column] & 3]);
        out += bytes;
    }
}

}  // namespace

Video::Video(int scale, bool fullscreen) {
    host::Size size = host::windowSizeForScale(scale > 0 ? scale : 1);
    if (scale == 0) {
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0) size = host::defaultWindowSize({usable.w, usable.h});
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ =
        SDL_CreateWindow("QUOREVAN", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height, flags);
    if (window_ == nullptr) throw DisplayMissing(SDL_GetError());
    if (SDL_GetWindowSurface(window_) == nullptr) {
        // A video driver with no plain framebuffer of its own: let SDL back it with a texture.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1", SDL_HINT_OVERRIDE);
        if (SDL_GetWindowSurface(window_) == nullptr) throw DisplayMissing(SDL_GetError());
    }
    const host::Size smallest = host::windowSizeForScale(1);
    SDL_SetWindowMinimumSize(window_, smallest.width, smallest.height);
    if (fullscreen) SDL_ShowCursor(SDL_DISABLE);
}

Video::~Video() {
    if (window_ != nullptr) SDL_DestroyWindow(window_);
}

void Video::setIcon(const std::vector<std::uint32_t>& argbPixels, int size) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(argbPixels.data()), size, size,
                                                           32, size * 4, SDL_PIXELFORMAT_ARGB8888);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
}

void Video::toggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    whole_ = true;
}

void Video::setSuspended(bool suspended) {
    SDL_SetWindowTitle(window_, suspended ? "QUOREVAN (suspended)" : "QUOREVAN");
}

// Picture place and pixel maps for the surface's size, in its own pixels (HiDPI included).
bool Video::prepare(SDL_Surface* surface) {
    const host::Size size{surface->w, surface->h};
    if (size == surfaceSize_ && !columns_.empty()) return false;
    surfaceSize_ = size;
    picture_ = host::pictureRect(size);
    columns_ = host::nearestMap(picture_.width, screenWidth);
    const std::vector<int> rows = host::nearestMap(picture_.height, screenHeight);
    rowStarts_.assign(screenHeight + 1, picture_.height);
    for (int y = picture_.height - 1; y >= 0; --y)
        rowStarts_[static_cast<std::size_t>(rows[static_cast<std::size_t>(y)])] = y;
    for (int r = screenHeight - 1; r >= 0; --r) {
        // A source row no output row shows (a picture under 200 rows) takes its successor's place.
        rowStarts_[static_cast<std::size_t>(r)] =
            std::min(rowStarts_[static_cast<std::size_t>(r)], rowStarts_[static_cast<std::size_t>(r + 1)]);
    }
    return true;
}

void Video::drawRows(SDL_Surface* surface, int firstRow, int lastRow, const Screen::Pixels& pixels) {
    const int bytes = surface->format->BytesPerPixel;
    auto* base = static_cast<std::uint8_t*>(surface->pixels);
    for (int row = firstRow; row <= lastRow; ++row) {
        const int top = rowStarts_[static_cast<std::size_t>(row)];
        const int bottom = rowStarts_[static_cast<std::size_t>(row + 1)];
        if (top >= bottom) continue;
        std::uint8_t* first = base + static_cast<std::ptrdiff_t>(picture_.y + top) * surface->pitch +
                              static_cast<std::ptrdiff_t>(picture_.x) * bytes;
        const std::uint8_t* source = pixels.data() + row * screenWidth;
        switch (bytes) {
            case 4: scaleRow<4>(first, source, columns_, mapped_); break;
            case 3: scaleRow<3>(first, source, columns_, mapped_); break;
            default: scaleRow<2>(first, source, columns_, mapped_); break;
        }
        const auto rowBytes = static_cast<std::size_t>(picture_.width * bytes);
        for (int y = top + 1; y < bottom; ++y) {
            std::memcpy(first + static_cast<std::ptrdiff_t>(y - top) * surface->pitch, first, rowBytes);
        }
    }
}

void Video::present(const Screen& screen) {
    const std::array<host::Rgb, 4> colours = host::displayColours(screen.mode(), screen.background(), screen.palette());
    const Screen::Pixels& pixels = screen.pixels();
    if (!whole_ && colours == shown_.colours && pixels == shown_.pixels) return;

    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || surface->w <= 0 || surface->h <= 0) return;
    bool whole = prepare(surface) || whole_ || colours != shown_.colours;
    // Only the band of rows that changed goes to the window.
    int firstRow = 0;
    int lastRow = screenHeight - 1;
    if (!whole) {
        while (firstRow < screenHeight &&
               std::memcmp(&pixels[static_cast<std::size_t>(firstRow * screenWidth)],
                           &shown_.pixels[static_cast<std::size_t>(firstRow * screenWidth)], screenWidth) == 0) {
            ++firstRow;
        }
        while (lastRow > firstRow &&
               std::memcmp(&pixels[static_cast<std::size_t>(lastRow * screenWidth)],
                           &shown_.pixels[static_cast<std::size_t>(lastRow * screenWidth)], screenWidth) == 0) {
            --lastRow;
        }
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    for (std::size_t i = 0; i < 4; ++i)
        mapped_[i] = SDL_MapRGB(surface->format, colours[i].r, colours[i].g, colours[i].b);
    if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    drawRows(surface, firstRow, lastRow, pixels);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);

    if (whole) {
        SDL_UpdateWindowSurface(window_);
    } else {
        const int top = rowStarts_[static_cast<std::size_t>(firstRow)];
        const int bottom = rowStarts_[static_cast<std::size_t>(lastRow + 1)];
        const SDL_Rect band{picture_.x, picture_.y + top, picture_.width, bottom - top};
        if (band.h > 0) SDL_UpdateWindowSurfaceRects(window_, &band, 1);
    }
    shown_.pixels = pixels;
    shown_.colours = colours;
    whole_ = false;
}

void Video::setTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

}  // namespace quorevan::desktop
