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
              const std::array<std::uint32_t, host::shownColours>& mapped) {
    for (const int column : columns) {
        storePixel<bytes>(out, mapped[source[column] & (host::shownColours - 1)]);
        out += bytes;
    }
}

// Two 8-bit channels at once in each half: a pixel of any 32-bit layout with 8-bit channels.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, int weight) {
    const auto w = static_cast<std::uint32_t>(weight);
    const std::uint32_t keep = host::blendUnit - w;
    const std::uint32_t even = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    const std::uint32_t odd = ((((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    return even | (odd << 8);
}

}  // namespace

Video::Video(const WindowSetup& setup) : scaling_(setup.scaling) {
    SDL_Rect usable{0, 0, 1 << 14, 1 << 14};
    SDL_GetDisplayUsableBounds(0, &usable);
    const host::WindowChoice choice = host::chooseWindow(setup.scale, setup.size, {usable.w, usable.h}, scaling_);
    if (setup.scale > 0 && choice.scale < setup.scale) {
        note_ = "a window of scale " + std::to_string(setup.scale) + " does not fit the desktop; using scale " +
                std::to_string(choice.scale);
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (setup.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("QUOREVAN", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, choice.size.width,
                               choice.size.height, flags);
    if (window_ == nullptr) throw DisplayMissing(SDL_GetError());
    if (SDL_GetWindowSurface(window_) == nullptr) {
        // A video driver with no plain framebuffer of its own: let SDL back it with a texture.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1", SDL_HINT_OVERRIDE);
        if (SDL_GetWindowSurface(window_) == nullptr) throw DisplayMissing(SDL_GetError());
    }
    // Every one of the 320x200 pixels keeps an output pixel of its own.
    const host::Size smallest = host::smallestPicture(scaling_);
    SDL_SetWindowMinimumSize(window_, smallest.width, smallest.height);
    if (setup.fullscreen) SDL_ShowCursor(SDL_DISABLE);
}

Video::~Video() {
    if (blendFormat_ != nullptr) SDL_FreeFormat(blendFormat_);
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
    const bool full = fullscreen();
    if (full) {
        fullscreenSize_ = windowSize();
    } else {
        windowed_ = windowSize();
    }
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Without a window manager nothing gives the window its size back: it is asked for here.
    if (full && windowed_) SDL_SetWindowSize(window_, windowed_->width, windowed_->height);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    surfaceSize_ = {};
    whole_ = true;
}

bool Video::fullscreenSized(host::Size size) const {
    return fullscreen() || (fullscreenSize_ && size == *fullscreenSize_ && windowed_ && size != *windowed_);
}

void Video::setFullscreen(bool fullscreen) {
    if (fullscreen != this->fullscreen()) toggleFullscreen();
}

void Video::setScaling(host::Scaling scaling) {
    if (scaling == scaling_) return;
    scaling_ = scaling;
    const host::Size smallest = host::smallestPicture(scaling_);
    SDL_SetWindowMinimumSize(window_, smallest.width, smallest.height);
    // The maps are made again for the new scaling at the next picture.
    columns_.clear();
    columnBlends_.clear();
    surfaceSize_ = {};
    whole_ = true;
}

bool Video::fullscreen() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

host::Size Video::windowSize() const {
    host::Size size;
    SDL_GetWindowSize(window_, &size.width, &size.height);
    return size;
}

void Video::setSuspended(bool suspended) {
    suspended_ = suspended;
    showTitle();
}

// Picture place and pixel maps for the surface's size, in its own pixels (HiDPI included).
bool Video::prepare(SDL_Surface* surface) {
    const host::Size size{surface->w, surface->h};
    if (size == surfaceSize_ && (!columns_.empty() || !columnBlends_.empty())) return false;
    surfaceSize_ = size;
    picture_ = host::pictureRect(size, scaling_);
    columns_.clear();
    columnBlends_.clear();
    if (scaling_ == host::Scaling::sharp) {
        columnBlends_ = host::sharpMap(picture_.width, screenWidth);
        rowBlends_ = host::sharpMap(picture_.height, screenHeight);
        for (auto* line : {&upper_, &lower_, &line_}) line->assign(static_cast<std::size_t>(picture_.width), 0);
        const Uint32 format =
            surface->format->BytesPerPixel == 4 ? surface->format->format : Uint32{SDL_PIXELFORMAT_ARGB8888};
        if (blendFormat_ == nullptr || blendFormat_->format != format) {
            if (blendFormat_ != nullptr) SDL_FreeFormat(blendFormat_);
            blendFormat_ = SDL_AllocFormat(format);
        }
        return true;
    }
    columns_ = host::nearestMap(picture_.width, screenWidth);
    const std::vector<int> rows = host::nearestMap(picture_.height, screenHeight);
    rowStarts_.assign(screenHeight + 1, picture_.height);
    for (int y = picture_.height - 1; y >= 0; --y)
        rowStarts_[static_cast<std::size_t>(rows[static_cast<std::size_t>(y)])] = y;
    for (int r = screenHeight - 1; r >= 0; --r) {
        // A source row no output row shows (a window below the smallest) takes its successor's place.
        rowStarts_[static_cast<std::size_t>(r)] =
            std::min(rowStarts_[static_cast<std::size_t>(r)], rowStarts_[static_cast<std::size_t>(r + 1)]);
    }
    return true;
}

std::pair<int, int> Video::drawNearest(SDL_Surface* surface, int firstRow, int lastRow, const Screen::Pixels& pixels) {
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
    return {rowStarts_[static_cast<std::size_t>(firstRow)], rowStarts_[static_cast<std::size_t>(lastRow + 1)]};
}

void Video::blendRow(int sourceRow, const Screen::Pixels& pixels, std::vector<std::uint32_t>& into) const {
    const std::uint8_t* source = pixels.data() + sourceRow * screenWidth;
    std::uint32_t* out = into.data();
    for (const host::Blend& c : columnBlends_) {
        const std::uint32_t a = mapped_[source[c.source] & (host::shownColours - 1)];
        // Mostly the same colour either side (the sky is black): nothing to blend.
        const std::uint32_t b = c.weight == 0 ? a : mapped_[source[c.source + 1] & (host::shownColours - 1)];
        *out++ = a == b ? a : blend(a, b, c.weight);
    }
}

std::pair<int, int> Video::drawSharp(SDL_Surface* surface, int firstRow, int lastRow, const Screen::Pixels& pixels) {
    const int bytes = surface->format->BytesPerPixel;
    auto* base = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(picture_.x) * bytes;
    const auto rowBytes = static_cast<std::size_t>(picture_.width * bytes);
    int upperRow = -1;  // the source rows upper_ and lower_ hold
    int lowerRow = -1;
    int top = -1;
    int bottom = -1;
    host::Blend previous{-1, 0};
    for (int y = 0; y < picture_.height; ++y) {
        const host::Blend r = rowBlends_[static_cast<std::size_t>(y)];
        const int last = r.weight > 0 ? r.source + 1 : r.source;
        if (last < firstRow || r.source > lastRow) continue;
        std::uint8_t* out = base + static_cast<std::ptrdiff_t>(picture_.y + y) * surface->pitch;
        if (top < 0) top = y;
        bottom = y + 1;
        if (r == previous && r.weight == 0) {
            // Inside a block of one source row: the row above again.
            std::memcpy(out, out - surface->pitch, rowBytes);
            continue;
        }
        previous = r;
        if (upperRow != r.source) {
            if (lowerRow == r.source) {
                std::swap(upper_, lower_);
                std::swap(upperRow, lowerRow);
            } else {
                blendRow(r.source, pixels, upper_);
                upperRow = r.source;
            }
        }
        const std::vector<std::uint32_t>* line = &upper_;
        if (r.weight > 0) {
            if (lowerRow != r.source + 1) {
                blendRow(r.source + 1, pixels, lower_);
                lowerRow = r.source + 1;
            }
            // One weight for the whole row: a plain loop the compiler turns into vector code.
            const std::uint32_t* a = upper_.data();
            const std::uint32_t* b = lower_.data();
            std::uint32_t* into = line_.data();
            for (std::size_t x = 0; x < line_.size(); ++x) into[x] = blend(a[x], b[x], r.weight);
            line = &line_;
        }
        if (bytes == 4) {
            std::memcpy(out, line->data(), rowBytes);
        } else {
            SDL_ConvertPixels(picture_.width, 1, SDL_PIXELFORMAT_ARGB8888, line->data(), picture_.width * 4,
                              surface->format->format, out, surface->pitch);
        }
    }
    if (top < 0) return {0, 0};
    return {top, bottom};
}

void Video::present(const host::ShownPicture& picture) {
    if (!whole_ && picture == shown_) return;

    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || surface->w <= 0 || surface->h <= 0) return;
    const bool whole = prepare(surface) || whole_ || picture.colours != shown_.colours;
    // Only the rows that changed are drawn and go to the window: in play a few short runs far
    // apart, a tenth of the rows or so, where the band from the first to the last is half.
    if (whole) {
        runs_.assign(1, {0, screenHeight});
    } else {
        host::changedRuns(picture, shown_, joinGap, runs_);
    }
    if (runs_.empty()) return;
    const Screen::Pixels& pixels = picture.pixels;
    const auto& colours = picture.colours;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    const bool sharp = scaling_ == host::Scaling::sharp;
    const SDL_PixelFormat* format = sharp ? blendFormat_ : surface->format;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        mapped_[i] = SDL_MapRGB(format, colours[i].r, colours[i].g, colours[i].b);
    }
    if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    rects_.clear();
    for (const auto& [first, end] : runs_) {
        const auto [top, bottom] =
            sharp ? drawSharp(surface, first, end - 1, pixels) : drawNearest(surface, first, end - 1, pixels);
        if (bottom > top) rects_.push_back({picture_.x, picture_.y + top, picture_.width, bottom - top});
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);

    if (whole) {
        SDL_UpdateWindowSurface(window_);
    } else if (!rects_.empty()) {
        SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
    }
    shown_ = picture;
    whole_ = false;
}

void Video::setTitle(const std::string& title) {
    title_ = title;
    showTitle();
}

void Video::showTitle() {
    const std::string shown = suspended_ ? title_ + " (suspended)" : title_;
    SDL_SetWindowTitle(window_, shown.c_str());
}

}  // namespace quorevan::desktop
