#include "hosts/common/menu/Canvas.hpp"

#include <algorithm>

#include "platform/Font.hpp"

namespace quorevan::host {

namespace {

constexpr int cell = 8;

}  // namespace

void Canvas::dimmed(const Screen::Pixels& picture) {
    for (std::size_t i = 0; i < picture.size(); ++i)
        pixels_[i] = static_cast<std::uint8_t>(overlayDimmed + (picture[i] & 3));
}

void Canvas::box(int x0, int y0, int x1, int y1, int colour) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, screenWidth - 1);
    y1 = std::min(y1, screenHeight - 1);
    for (int y = y0; y <= y1; ++y) {
        std::uint8_t* row = &pixels_[static_cast<std::size_t>(y * screenWidth)];
        for (int x = x0; x <= x1; ++x) row[x] = static_cast<std::uint8_t>(colour);
    }
}

void Canvas::cells(int row, int column, int lastRow, int lastColumn, int colour) {
    box((column - 1) * cell, (row - 1) * cell, lastColumn * cell - 1, lastRow * cell - 1, colour);
}

void Canvas::panel(int row, int column, int lastRow, int lastColumn) {
    cells(row, column, lastRow, lastColumn, inkPaper);
    const int x0 = (column - 1) * cell + 2, y0 = (row - 1) * cell + 2;
    const int x1 = lastColumn * cell - 3, y1 = lastRow * cell - 3;
    box(x0, y0, x1, y0, inkAccent);
    box(x0, y1, x1, y1, inkAccent);
    box(x0, y0, x0, y1, inkAccent);
    box(x1, y0, x1, y1, inkAccent);
}

void Canvas::text(int row, int column, std::string_view text, int ink, int paper) {
    const int top = (row - 1) * cell;
    if (top < 0 || top + cell > screenHeight) return;
    for (const char c : text) {
        const int left = (column - 1) * cell;
        ++column;
        if (left < 0 || left + cell > screenWidth) continue;
        const Glyph& glyph = glyphFor(static_cast<unsigned char>(c));
        for (int j = 0; j < cell; ++j) {
            std::uint8_t* out = &pixels_[static_cast<std::size_t>((top + j) * screenWidth + left)];
            const unsigned bits = glyph[static_cast<std::size_t>(j)];
            for (int i = 0; i < cell; ++i)
                out[i] = static_cast<std::uint8_t>((bits & (0x80u >> static_cast<unsigned>(i))) != 0 ? ink : paper);
        }
    }
}

void Canvas::centred(int row, int column, int lastColumn, std::string_view text, int ink, int paper) {
    const int width = lastColumn - column + 1;
    const int length = static_cast<int>(text.size());
    this->text(row, column + std::max(0, (width - length) / 2), text, ink, paper);
}

void Canvas::gauge(int row, int column, int lastColumn, int filled, int of) {
    const int x0 = (column - 1) * cell, x1 = lastColumn * cell - 1;
    const int y0 = (row - 1) * cell + 1, y1 = (row - 1) * cell + 6;
    box(x0, y0, x1, y1, inkAccent);
    box(x0 + 1, y0 + 1, x1 - 1, y1 - 1, inkPaper);
    const int inside = x1 - x0 - 3;
    const int width = of > 0 ? inside * std::clamp(filled, 0, of) / of : 0;
    if (width > 0) box(x0 + 2, y0 + 2, x0 + 1 + width, y1 - 2, inkText);
}

}  // namespace quorevan::host
