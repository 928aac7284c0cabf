#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <string_view>

#include "platform/WorkCount.hpp"

namespace quorevan {

inline constexpr int screenWidth = 320;
inline constexpr int screenHeight = 200;
inline constexpr int textRows = 25;
inline constexpr int textColumns = 40;

// Largest capture the game makes is 51x26; a fixed store keeps captures off the heap.
inline constexpr int spriteCapacityPixels = 64 * 32;
// Sprite rows are kept whole 16-byte blocks apart, zero past the width, so a draw
// exclusive-ors a row a block at a time.
inline constexpr int spriteBlockBytes = 16;

// A captured rectangle of colour numbers, drawn back by exclusive-or.
struct Sprite {
    // Exclusive-ors every row of one shape, screen rows apart, onto the screen.
    using Draw = void (*)(std::uint8_t* to, const std::uint8_t* from);

    int width = 0;
    int height = 0;
    int rowBytes = 0;  // width rounded up to whole blocks
    // Picked at capture: the shape's own unrolled draw, for any corner with x below
    // drawColumns and y * screenWidth + x below drawCorners (the whole sprite on the screen,
    // its last block inside the store). Zero limits leave every draw to the general path.
    // A sprite taller than one unrolled draw is drawn by two: drawBelow takes the rows
    // from drawnRows down.
    Draw draw = nullptr;
    Draw drawBelow = nullptr;
    int drawnRows = 0;
    unsigned drawColumns = 0;
    unsigned drawCorners = 0;
    std::array<std::uint8_t, spriteCapacityPixels> pixels{};

    std::uint8_t at(int i, int j) const { return pixels[static_cast<std::size_t>(j * rowBytes + i)]; }
};

enum class DisplayMode : std::uint8_t { text, colour, grey, text80 };

// The game's one display: 320x200 colour numbers 0-3 with 40x25 text cells on top.
class Screen {
public:
    using Pixels = std::array<std::uint8_t, screenWidth * screenHeight>;

    Screen();

    // A blind screen keeps everything but its pixels: a run that shows no picture and reads
    // none (nothing in the game does once the images are built) skips drawing them. Clearing
    // still clears, so a screen made blind and sighted again shows the truth from its next
    // clear on. A read of the pixels while blind is counted (and stops a debug build).
    void setBlind(bool blind) { blind_ = blind; }
    bool blind() const { return blind_; }
    std::uint64_t readsWhileBlind() const { return readsWhileBlind_; }

    void setMode(bool grey);
    void setPalette(int background, int palette);
    void clear();
    void setWidth80();

    // Inline for an upright line that lies on the screen, drawn top down in a valid colour:
    // the gauges wear down by such columns every frame.
    void line(int x1, int y1, int x2, int y2, int colour) {
        if (x1 == x2 && static_cast<unsigned>(x1) < screenWidth &&
            static_cast<unsigned>(y1) <= static_cast<unsigned>(y2) && static_cast<unsigned>(y2) < screenHeight &&
            static_cast<unsigned>(colour) <= 3) {
            drawingColour_ = colour;
#if QUOREVAN_COUNT_WORK
            work_.linePixels += static_cast<std::uint64_t>(y2 - y1 + 1);
#endif
            if (!blind_) {
                for (int y = y1; y <= y2; ++y) {
                    pixels_[static_cast<std::size_t>(y * screenWidth + x1)] = static_cast<std::uint8_t>(colour);
                }
            }
            lastX_ = x2;
            lastY_ = y2;
        } else {
            lineSlow(x1, y1, x2, y2, colour);
        }
    }
    void lineTo(int x, int y, int colour);
    void fillBox(int x1, int y1, int x2, int y2, int colour);
    void setPixel(int x, int y, int colour);
    void circle(int cx, int cy, int radius, int colour);
    void paint(int x, int y, int paintColour, int borderColour);

    Sprite getSprite(int x1, int y1, int x2, int y2) const;
    // Inline at every place that draws (forced: a frame's phases are inlined into one large
    // function, where the compiler would stop), so each place keeps its own call of the
    // shape's draw and the call's target is foretold by the place, not guessed among shapes.
    [[gnu::always_inline]] void putSprite(int x, int y, const Sprite& sprite) {
#if QUOREVAN_COUNT_WORK
        work_.sprite(sprite.width, sprite.height);
#endif
        if (blind_) return;
        const int corner = y * screenWidth + x;
        if (static_cast<unsigned>(x) < sprite.drawColumns && static_cast<unsigned>(corner) < sprite.drawCorners) {
            std::uint8_t* to = &pixels_[static_cast<std::size_t>(corner)];
            sprite.draw(to, sprite.pixels.data());
            if (sprite.drawBelow != nullptr) {
                sprite.drawBelow(to + sprite.drawnRows * screenWidth,
                                 &sprite.pixels[static_cast<std::size_t>(sprite.drawnRows * sprite.rowBytes)]);
            }
        } else {
            putSpriteSlow(x, y, sprite);
        }
    }

    void locate(int row, int column);
    void printText(std::string_view text, bool endOfLine = false);
    void printNumber(int n);

    // A restart hands the drawing colour back to its start value.
    void resetDrawingColour() { drawingColour_ = 3; }

    std::uint8_t pixel(int x, int y) const {
        noteRead();
        return pixels_[static_cast<std::size_t>(y * screenWidth + x)];
    }
    const Pixels& pixels() const {
        noteRead();
        return pixels_;
    }
    DisplayMode mode() const { return mode_; }
    int background() const { return background_; }
    int palette() const { return palette_; }
    int drawingColour() const { return drawingColour_; }
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }
#if QUOREVAN_COUNT_WORK
    const ScreenWork& work() const { return work_; }
#endif

private:
    void noteRead() const {
        if (blind_) {
            ++readsWhileBlind_;
            assert(false && "the screen is read while it is not drawn");
        }
    }
    void useColour(int colour);
    void plot(int x, int y) {
        if (!blind_ && x >= 0 && x < screenWidth && y >= 0 && y < screenHeight) {
            pixels_[static_cast<std::size_t>(y * screenWidth + x)] = static_cast<std::uint8_t>(drawingColour_);
        }
    }
    void drawLine(int x1, int y1, int x2, int y2);
    void lineSlow(int x1, int y1, int x2, int y2, int colour);
    void putCharacter(unsigned char code);
    void putSpriteSlow(int x, int y, const Sprite& sprite);
    void putSpriteClipped(int x, int y, int columns, int rows, const Sprite& sprite);
    void newLine();

    Pixels pixels_{};
    DisplayMode mode_ = DisplayMode::text;
    int background_ = 0;
    int palette_ = 1;
    int drawingColour_ = 3;
    int lastX_ = 0;
    int lastY_ = 0;
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    bool blind_ = false;
    mutable std::uint64_t readsWhileBlind_ = 0;
#if QUOREVAN_COUNT_WORK
    ScreenWork work_;
#endif
};

}  // namespace quorevan
