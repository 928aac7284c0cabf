#include "platform/Screen.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/Font.hpp"

namespace quorevan {

namespace {

int clampX(int x) { return std::clamp(x, 0, screenWidth - 1); }
int clampY(int y) { return std::clamp(y, 0, screenHeight - 1); }

// A box given by any two opposite corners, on the screen, left-top corner first.
void clampBox(int& x1, int& y1, int& x2, int& y2) {
    x1 = clampX(x1);
    y1 = clampY(y1);
    x2 = clampX(x2);
    y2 = clampY(y2);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
}

// Vertical radius of a circle point: the display's pixels are taller than wide.
int aspectScaled(int v) { return (v * 213 * 2 + 256) / 512; }

// The eight pixels of every glyph row pattern: ink in colour 3, paper in 0.
constexpr auto glyphRowPixels = [] {
    std::array<std::array<std::uint8_t, 8>, 256> rows{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        for (unsigned i = 0; i < 8; ++i) rows[bits][i] = (bits & (0x80u >> i)) != 0 ? 3 : 0;
    }
    return rows;
}();

}  // namespace

Screen::Screen() = default;

void Screen::setMode(bool grey) {
    const DisplayMode wanted = grey ? DisplayMode::grey : DisplayMode::colour;
    if (mode_ != wanted) {
        mode_ = wanted;
        clear();
    }
}

void Screen::setPalette(int background, int palette) {
    background_ = background;
    palette_ = palette;
}

void Screen::clear() {
    pixels_.fill(0);
    cursorRow_ = 1;
    cursorColumn_ = 1;
}

void Screen::setWidth80() {
    mode_ = DisplayMode::text80;
    clear();
}

void Screen::useColour(int colour) {
    if (colour >= 0 && colour <= 3) {
        drawingColour_ = colour;
    }
}

void Screen::drawLine(int x1, int y1, int x2, int y2) {
    if (blind_) return;
    const int dx = std::abs(x2 - x1);
    const int dy = std::abs(y2 - y1);
    const int sx = x2 >= x1 ? 1 : -1;
    const int sy = y2 >= y1 ? 1 : -1;
    const bool majorX = dx > dy;  // a tie walks along y
    const int major = majorX ? dx : dy;
    const int minor = majorX ? dy : dx;
    int err = major / 2;
    int x = x1;
    int y = y1;
    for (int n = 0; n <= major; ++n) {
        plot(x, y);
        err += minor;
        if (err >= major) {
            err -= major;
            if (majorX) {
                y += sy;
            } else {
                x += sx;
            }
        }
        if (majorX) {
            x += sx;
        } else {
            y += sy;
        }
    }
}

void Screen::lineSlow(int x1, int y1, int x2, int y2, int colour) {
    useColour(colour);
    x1 = clampX(x1);
    y1 = clampY(y1);
    x2 = clampX(x2);
    y2 = clampY(y2);
    if (x1 == x2) {
        // The gauges wear down by upright columns: no stepping to work out.
        const auto ink = static_cast<std::uint8_t>(drawingColour_);
        for (int y = std::min(y1, y2); !blind_ && y <= std::max(y1, y2); ++y) {
            pixels_[static_cast<std::size_t>(y * screenWidth + x1)] = ink;
        }
    } else {
        drawLine(x1, y1, x2, y2);
    }
    lastX_ = x2;
    lastY_ = y2;
}

void Screen::lineTo(int x, int y, int colour) { line(lastX_, lastY_, x, y, colour); }

void Screen::fillBox(int x1, int y1, int x2, int y2, int colour) {
    useColour(colour);
    clampBox(x1, y1, x2, y2);
    for (int y = y1; !blind_ && y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            plot(x, y);
        }
    }
    lastX_ = x2;
    lastY_ = y2;
}

void Screen::setPixel(int x, int y, int colour) {
    useColour(colour);
    plot(x, y);
}

void Screen::circle(int cx, int cy, int radius, int colour) {
    useColour(colour);
    if (blind_) return;
    int i = 0;
    int j = 2 * radius;
    int e = 0;
    for (;;) {
        if (i % 2 == 0) {
            const int a = i / 2;
            const int b = (j + 1) / 2;
            const int sa = aspectScaled(a);
            const int sb = aspectScaled(b);
            plot(cx + a, cy + sb);
            plot(cx - a, cy + sb);
            plot(cx + a, cy - sb);
            plot(cx - a, cy - sb);
            plot(cx + b, cy + sa);
            plot(cx - b, cy + sa);
            plot(cx + b, cy - sa);
            plot(cx - b, cy - sa);
            if (i >= j) break;
        }
        i += 1;
        e += 2 * i - 1;
        if (e >= 0) {
            e -= 2 * j - 1;
            j -= 1;
        }
    }
}

void Screen::paint(int x, int y, int paintColour, int borderColour) {
    useColour(paintColour);
    if (x < 0 || x >= screenWidth || y < 0 || y >= screenHeight) return;
    // The fill stops at the border it finds on the screen: a read.
    noteRead();
    if (blind_) return;
    const auto border = static_cast<std::uint8_t>(borderColour);
    std::vector<bool> seen(pixels_.size(), false);
    std::vector<int> pending;
    pending.push_back(y * screenWidth + x);
    while (!pending.empty()) {
        const int at = pending.back();
        pending.pop_back();
        const auto index = static_cast<std::size_t>(at);
        if (seen[index] || pixels_[index] == border) continue;
        seen[index] = true;
        pixels_[index] = static_cast<std::uint8_t>(drawingColour_);
        const int px = at % screenWidth;
        const int py = at / screenWidth;
        if (px > 0) pending.push_back(at - 1);
        if (px < screenWidth - 1) pending.push_back(at + 1);
        if (py > 0) pending.push_back(at - screenWidth);
        if (py < screenHeight - 1) pending.push_back(at + screenWidth);
    }
}

namespace {

// One block of a sprite row over the screen. The screen is a byte array, so the block is
// moved through memcpy, which compiles to plain unaligned loads and stores.
inline void xorBlock(std::uint8_t* to, const std::uint8_t* from) {
    std::uint64_t a[2];
    std::uint64_t b[2];
    std::memcpy(a, to, sizeof a);
    std::memcpy(b, from, sizeof b);
    a[0] ^= b[0];
    a[1] ^= b[1];
    std::memcpy(to, a, sizeof a);
}

// Every row of a sprite, unrolled: sprites of many heights share a block count, and a
// loop's end would be mispredicted at nearly every draw.
template <int Blocks, int Rows>
void xorUnrolled(std::uint8_t* to, const std::uint8_t* from) {
    for (int j = 0; j < Rows; ++j, to += screenWidth, from += Blocks * spriteBlockBytes) {
        for (int b = 0; b < Blocks; ++b) xorBlock(to + b * spriteBlockBytes, from + b * spriteBlockBytes);
    }
}

constexpr int unrolledBlocks = 4;
constexpr int unrolledRows = 16;
using RowsDraw = Sprite::Draw;

template <int Blocks, int... Rows>
constexpr std::array<RowsDraw, sizeof...(Rows)> draws(std::integer_sequence<int, Rows...>) {
    return {&xorUnrolled<Blocks, Rows + 1>...};
}

// [blocks - 1][rows - 1]
constexpr std::array<std::array<RowsDraw, unrolledRows>, unrolledBlocks> unrolledDraws = {
    draws<1>(std::make_integer_sequence<int, unrolledRows>{}),
    draws<2>(std::make_integer_sequence<int, unrolledRows>{}),
    draws<3>(std::make_integer_sequence<int, unrolledRows>{}),
    draws<4>(std::make_integer_sequence<int, unrolledRows>{}),
};

void xorRows(std::uint8_t* to, const std::uint8_t* from, int rows, int blocks) {
    for (int j = 0; j < rows; ++j, to += screenWidth, from += blocks * spriteBlockBytes) {
        for (int b = 0; b < blocks; ++b) xorBlock(to + b * spriteBlockBytes, from + b * spriteBlockBytes);
    }
}

// The unrolled draws for a sprite's shape (one, or two for up to twice the rows), and the
// corners they may be drawn at: x + width up to the screen's width, the last row on the
// screen and the last row's last block inside the store (the blocks run past the sprite's
// right edge onto screen pixels, exclusive-or'd with the row's zero padding).
void pickDraw(Sprite& sprite) {
    const int blocks = sprite.rowBytes / spriteBlockBytes;
    if (blocks < 1 || blocks > unrolledBlocks || sprite.height < 1 || sprite.height > 2 * unrolledRows) return;
    const int lastCorner = screenWidth * screenHeight - ((sprite.height - 1) * screenWidth + sprite.rowBytes);
    if (lastCorner < 0 || sprite.width > screenWidth) return;
    const auto& byRows = unrolledDraws[static_cast<std::size_t>(blocks - 1)];
    sprite.drawnRows = std::min(sprite.height, unrolledRows);
    sprite.draw = byRows[static_cast<std::size_t>(sprite.drawnRows - 1)];
    if (sprite.height > unrolledRows)
        sprite.drawBelow = byRows[static_cast<std::size_t>(sprite.height - unrolledRows - 1)];
    sprite.drawColumns = static_cast<unsigned>(screenWidth - sprite.width + 1);
    sprite.drawCorners = static_cast<unsigned>(lastCorner + 1);
}

}  // namespace

Sprite Screen::getSprite(int x1, int y1, int x2, int y2) const {
    clampBox(x1, y1, x2, y2);
    noteRead();
    Sprite sprite;
    sprite.width = x2 - x1 + 1;
    sprite.height = y2 - y1 + 1;
    sprite.rowBytes = (sprite.width + spriteBlockBytes - 1) / spriteBlockBytes * spriteBlockBytes;
    if (sprite.rowBytes * sprite.height > spriteCapacityPixels) {
        // Larger than any image the game captures: keep the rows that fit the store.
        sprite.height = spriteCapacityPixels / sprite.rowBytes;
    }
    for (int j = 0; j < sprite.height; ++j) {
        for (int i = 0; i < sprite.width; ++i) {
            sprite.pixels[static_cast<std::size_t>(j * sprite.rowBytes + i)] = pixel(x1 + i, y1 + j);
        }
    }
    pickDraw(sprite);
    return sprite;
}

void Screen::putSpriteSlow(int x, int y, const Sprite& sprite) {
    // A negative corner lands on the edge, so a second draw at the same corner still erases.
    x = std::max(x, 0);
    y = std::max(y, 0);
    const int columns = std::min(sprite.width, screenWidth - x);
    const int rows = std::min(sprite.height, screenHeight - y);
    if (columns <= 0 || rows <= 0) return;
    // Whole blocks run past the sprite's right edge onto screen pixels, exclusive-or'd with
    // the row's zero padding; only a clipped sprite or one whose last block would leave the
    // store goes pixel by pixel.
    const std::size_t end = static_cast<std::size_t>((y + rows - 1) * screenWidth + x + sprite.rowBytes);
    if (columns < sprite.width || end > pixels_.size()) {
        putSpriteClipped(x, y, columns, rows, sprite);
        return;
    }
    std::uint8_t* to = &pixels_[static_cast<std::size_t>(y * screenWidth + x)];
    const std::uint8_t* from = sprite.pixels.data();
    const int blocks = sprite.rowBytes / spriteBlockBytes;
    if (blocks <= unrolledBlocks && rows <= unrolledRows) {
        unrolledDraws[static_cast<std::size_t>(blocks - 1)][static_cast<std::size_t>(rows - 1)](to, from);
    } else {
        xorRows(to, from, rows, blocks);
    }
}

void Screen::putSpriteClipped(int x, int y, int columns, int rows, const Sprite& sprite) {
    for (int j = 0; j < rows; ++j) {
        std::uint8_t* row = &pixels_[static_cast<std::size_t>((y + j) * screenWidth + x)];
        const std::uint8_t* source = &sprite.pixels[static_cast<std::size_t>(j * sprite.rowBytes)];
        for (int i = 0; i < columns; ++i) {
            row[i] ^= source[i];
        }
    }
}

void Screen::locate(int row, int column) {
    cursorRow_ = std::clamp(row, 1, textRows);
    cursorColumn_ = std::clamp(column, 1, textColumns);
}

void Screen::newLine() {
    cursorColumn_ = 1;
    if (cursorRow_ < textRows) {
        ++cursorRow_;
        return;
    }
    // A line end on the last row moves the whole screen up one text row.
    if (blind_) return;
    std::copy(pixels_.begin() + 8 * screenWidth, pixels_.end(), pixels_.begin());
    std::fill(pixels_.end() - 8 * screenWidth, pixels_.end(), std::uint8_t{0});
}

void Screen::putCharacter(unsigned char code) {
    if (cursorColumn_ > textColumns) newLine();
    if (blind_) {
        ++cursorColumn_;
        return;
    }
    const Glyph& glyph = glyphFor(code);
    const int left = (cursorColumn_ - 1) * 8;
    const int top = (cursorRow_ - 1) * 8;
    for (int j = 0; j < 8; ++j) {
        std::uint8_t* row = &pixels_[static_cast<std::size_t>((top + j) * screenWidth + left)];
        std::memcpy(row, glyphRowPixels[glyph[static_cast<std::size_t>(j)]].data(), 8);
    }
    ++cursorColumn_;
}

void Screen::printText(std::string_view text, bool endOfLine) {
    for (const char c : text) {
        putCharacter(static_cast<unsigned char>(c));
    }
    if (endOfLine) newLine();
}

void Screen::printNumber(int n) {
    char buffer[16];
    int length = 0;
    buffer[length++] = n < 0 ? '-' : ' ';
    unsigned magnitude = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) buffer[length++] = digits[--count];
    buffer[length++] = ' ';
    printText(std::string_view(buffer, static_cast<std::size_t>(length)));
}

}  // namespace quorevan
