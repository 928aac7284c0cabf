#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorevan::bench {

// The work of an average frame, in thousandths a frame: what a lower bound does and the
// counting build counts of a stretch. Written `WxH:N ... rnd:N gauge:N pixel:N glyph:N
// tone:N key:N`, sprite draws first, one shape each.
struct Mix {
    struct Shape {
        int width = 0;
        int height = 0;
        int milli = 0;
    };
    std::vector<Shape> shapes;
    int draws = 0;  // random draws, each used in a single-precision formula
    int gaugePixels = 0;
    int debris = 0;  // single pixels
    int glyphs = 0;
    int tones = 0;
    int keys = 0;
};

// A busy frame of a long session as first counted (30,000 play frames of 5 games of 190-290
// sectors): 7.24 sprite draws of 670 pixels.
inline Mix fixedMix() {
    return {{{21, 5, 2769},
             {9, 5, 2000},
             {9, 9, 682},
             {51, 2, 578},
             {21, 7, 443},
             {17, 12, 373},
             {17, 3, 240},
             {16, 3, 121},
             {17, 26, 35}},
            8100,
            10597,
            889,
            441,
            3113,
            1009};
}

inline std::string format(const Mix& mix) {
    std::string out;
    for (const Mix::Shape& s : mix.shapes) {
        out += std::to_string(s.width) + "x" + std::to_string(s.height) + ":" + std::to_string(s.milli) + " ";
    }
    out += "rnd:" + std::to_string(mix.draws) + " gauge:" + std::to_string(mix.gaugePixels) +
           " pixel:" + std::to_string(mix.debris) + " glyph:" + std::to_string(mix.glyphs) +
           " tone:" + std::to_string(mix.tones) + " key:" + std::to_string(mix.keys);
    return out;
}

// Nothing when the text is not a mix the bound can do (a shape past 61 x 32 pixels).
inline std::optional<Mix> parseMix(std::string_view text) {
    Mix mix;
    bool named[6] = {};
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(' '), text.size());
        const std::string_view item = text.substr(0, end);
        text.remove_prefix(end == text.size() ? end : end + 1);
        if (item.empty()) continue;
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos || colon + 1 == item.size()) return std::nullopt;
        const std::string name(item.substr(0, colon));
        const std::string value(item.substr(colon + 1));
        if (value.find_first_not_of("0123456789") != std::string::npos || value.size() > 7) return std::nullopt;
        const int n = std::stoi(value);
        static constexpr const char* names[6] = {"rnd", "gauge", "pixel", "glyph", "tone", "key"};
        int* fields[6] = {&mix.draws, &mix.gaugePixels, &mix.debris, &mix.glyphs, &mix.tones, &mix.keys};
        bool known = false;
        for (int i = 0; i < 6; ++i) {
            if (name == names[i]) {
                *fields[i] = n;
                named[i] = known = true;
            }
        }
        if (known) continue;
        const std::size_t x = name.find('x');
        if (x == std::string::npos || x == 0 || x + 1 == name.size() ||
            name.find_first_not_of("0123456789x") != std::string::npos || name.size() > 5) {
            return std::nullopt;
        }
        const int width = std::stoi(name.substr(0, x));
        const int height = std::stoi(name.substr(x + 1));
        if (width < 1 || width > 61 || height < 1 || height > 32) return std::nullopt;
        mix.shapes.push_back({width, height, n});
    }
    for (bool b : named) {
        if (!b) return std::nullopt;
    }
    return mix;
}

// Adds BM_LowerBoundAt/NAME, the lower bound's frame at `mix`, to the benchmarks.
void registerLowerBoundAt(const std::string& name, const Mix& mix);

}  // namespace quorevan::bench
