#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Screen.hpp"

namespace quorevan::testing {

// Rows of a picture drawn as text: one character a pixel, '.' for colour 0, rows separated
// by line breaks; blanks are ignored.
inline std::vector<std::string> pictureRows(std::string_view art) {
    std::vector<std::string> rows;
    std::string row;
    for (const char c : art) {
        if (c == '\n') {
            if (!row.empty()) rows.push_back(row);
            row.clear();
        } else if (c != ' ') {
            row += c;
        }
    }
    if (!row.empty()) rows.push_back(row);
    return rows;
}

inline std::vector<std::string> spriteRows(const Sprite& s) {
    std::vector<std::string> rows;
    for (int j = 0; j < s.height; ++j) {
        std::string row;
        for (int i = 0; i < s.width; ++i) {
            const int c = s.at(i, j);
            row += c == 0 ? '.' : static_cast<char>('0' + c);
        }
        rows.push_back(row);
    }
    return rows;
}

inline std::vector<std::string> screenRows(const Screen& screen, int x1, int y1, int x2, int y2) {
    std::vector<std::string> rows;
    for (int y = y1; y <= y2; ++y) {
        std::string row;
        for (int x = x1; x <= x2; ++x) {
            const int c = screen.pixel(x, y);
            row += c == 0 ? '.' : static_cast<char>('0' + c);
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace quorevan::testing
