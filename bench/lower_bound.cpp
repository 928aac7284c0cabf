// The lower bound of a busy frame: only the work such a frame is counted to do, done the
// cheapest way a 2-bit screen allows, and nothing else. The runner's frames are measured
// against it in the same run.
//
// A busy frame of a long session, on average (an instrumented runner, 30,000 play frames
// of 5 games of 190-290 sectors each): 7.24 sprite draws (40.7 rows, 670 pixels), 8.1
// random draws each used in a single-precision formula, 10.6 gauge pixels, 0.89 debris
// pixels, 0.44 glyphs, 3.1 tones queued, 1.0 key reads.
//
// The screen is packed 2 bits a pixel, 80 bytes a row, and every image is kept shifted into
// its four pixel phases, so a sprite row is one unaligned 64-bit exclusive-or (two for the
// 51-pixel beam). Fractional rates are spread evenly over frames by integer accumulators.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Mix.hpp"

using namespace quorevan::bench;

namespace {

constexpr int rowBytes = 80;  // 320 pixels of 2 bits
constexpr int rows = 200;
constexpr int maxImageRows = 32;
constexpr int toneEntries = 256;
constexpr int perMille = 1000;

struct Image {
    int width = 0;
    int height = 0;
    int words = 1;  // 64-bit words a shifted row takes
    // [phase][row][word]: the row shifted right by `phase` pixels, leftmost pixel high.
    std::array<std::array<std::array<std::uint64_t, 2>, maxImageRows>, 4> shifted{};
};

// Colour numbers from a small generator: what matters is the memory traffic.
Image makeImage(int width, int height, unsigned seed) {
    Image image;
    image.width = width;
    image.height = height;
    image.words = (2 * width + 6 + 63) / 64;
    std::array<std::uint8_t, 64 * maxImageRows> pixels{};
    for (int i = 0; i < width * height; ++i) {
        seed = seed * 1103515245u + 12345u;
        pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((seed >> 16) & 3);
    }
    for (int phase = 0; phase < 4; ++phase) {
        for (int j = 0; j < height; ++j) {
            std::array<std::uint8_t, 16> bytes{};
            for (int i = 0; i < width; ++i) {
                const int p = phase + i;
                const auto colour = pixels[static_cast<std::size_t>(j * width + i)];
                bytes[static_cast<std::size_t>(p / 4)] |= static_cast<std::uint8_t>(colour << (6 - 2 * (p % 4)));
            }
            std::memcpy(image.shifted[static_cast<std::size_t>(phase)][static_cast<std::size_t>(j)].data(),
                        bytes.data(), bytes.size());
        }
    }
    return image;
}

// How often a piece of work comes, in thousandths a frame, with what is carried over.
struct Rate {
    int milli = 0;
    int carried = 0;
    // Draws alternate: a draw at this frame's corner, then its erase there at the next one.
    int lastX = 0;
    int lastY = 0;
    bool drawn = false;

    int dueThisFrame() {
        carried += milli;
        const int n = carried / perMille;
        carried -= n * perMille;
        return n;
    }
};

// What the frames draw into and read from, on the heap: the packed screen (a whole image
// row can run 16 bytes past the last row's start), the glyphs, the images, the tone ring.
struct Field {
    alignas(64) std::array<std::uint8_t, rows * rowBytes + 64> screen{};
    std::array<std::array<std::uint16_t, 8>, 256> glyphs{};
    std::array<std::int64_t, toneEntries> toneEnds{};
    Image ship = makeImage(21, 5, 7);
    Image marker = makeImage(9, 5, 8);
    Image orb = makeImage(9, 9, 9);
    Image beam = makeImage(51, 2, 10);
    Image cruiser = makeImage(21, 7, 11);
    Image satellite = makeImage(17, 12, 12);
    Image bolt = makeImage(17, 3, 13);
    Image flame = makeImage(16, 3, 14);
    Image base = makeImage(17, 26, 15);

    Field() {
        for (int code = 0; code < 256; ++code) {
            for (int j = 0; j < 8; ++j) {
                const unsigned bits = (static_cast<unsigned>(code) * 37u + static_cast<unsigned>(j) * 11u) & 0xFFu;
                unsigned wide = 0;
                for (int i = 0; i < 8; ++i) {
                    if ((bits & (0x80u >> i)) != 0) wide |= 3u << (14 - 2 * i);
                }
                // Memory order: the left four pixels in the first byte.
                glyphs[static_cast<std::size_t>(code)][static_cast<std::size_t>(j)] =
                    static_cast<std::uint16_t>((wide >> 8) | (wide << 8));
            }
        }
    }

    void putImage(int x, int y, const Image& image) {
        x = x < 0 ? 0 : x;
        y = y < 0 ? 0 : y;
        std::uint8_t* to = &screen[static_cast<std::size_t>(y * rowBytes + (x >> 2))];
        const auto& shifted = image.shifted[static_cast<std::size_t>(x & 3)];
        if (image.words == 1) {
            for (int j = 0; j < image.height; ++j, to += rowBytes) {
                std::uint64_t v;
                std::memcpy(&v, to, sizeof v);
                v ^= shifted[static_cast<std::size_t>(j)][0];
                std::memcpy(to, &v, sizeof v);
            }
            return;
        }
        for (int j = 0; j < image.height; ++j, to += rowBytes) {
            std::uint64_t v[2];
            std::memcpy(v, to, sizeof v);
            v[0] ^= shifted[static_cast<std::size_t>(j)][0];
            v[1] ^= shifted[static_cast<std::size_t>(j)][1];
            std::memcpy(to, v, sizeof v);
        }
    }

    void setPixel(int x, int y, int colour) {
        std::uint8_t& byte = screen[static_cast<std::size_t>(y * rowBytes + (x >> 2))];
        const int shift = 6 - 2 * (x & 3);
        byte = static_cast<std::uint8_t>((byte & ~(3 << shift)) | (colour << shift));
    }

    void putGlyph(int row, int column, int code) {
        std::uint8_t* to = &screen[static_cast<std::size_t>((row - 1) * 8 * rowBytes + (column - 1) * 2)];
        for (int j = 0; j < 8; ++j, to += rowBytes) {
            std::memcpy(to, &glyphs[static_cast<std::size_t>(code)][static_cast<std::size_t>(j)], 2);
        }
    }
};

// One frame of the lower bound per iteration. The counters live in locals, as a frame's
// own bookkeeping would, so screen stores do not make the compiler reload them.
void BM_LowerBound(benchmark::State& state) {
    auto field = std::make_unique<Field>();
    Rate ship{2769}, marker{2000}, orb{682}, beam{578}, cruiser{443}, satellite{373}, bolt{240}, flame{121}, base{35};
    Rate draws{8100}, gaugePixels{10597}, debris{889}, glyphs{441}, tones{3113}, keys{1009};
    std::uint32_t rngState = 5;
    int toneHead = 0;
    int toneCount = 0;
    std::int64_t lastEnd = 0;
    int x = 300;
    int sum = 0;
    int keysSeen = 0;
    std::uint64_t frame = 0;

    const auto rnd = [&] {
        rngState = (rngState * 214013u + 1744579u) & 0xFFFFFFu;
        return static_cast<float>(rngState) / 16777216.0f;
    };
    const auto put = [&](Rate& rate, const Image& image, int px, int py) {
        for (int n = rate.dueThisFrame(); n > 0; --n) {
            if (rate.drawn) {
                px = rate.lastX;
                py = rate.lastY;
            } else {
                rate.lastX = px;
                rate.lastY = py;
            }
            rate.drawn = !rate.drawn;
            field->putImage(px, py, image);
        }
    };
    // The background queue: an end time pushed, the oldest dropped when it is full.
    const auto queueTone = [&](int ticks) {
        if (toneCount == toneEntries) {
            toneHead = (toneHead + 1) % toneEntries;
            --toneCount;
        }
        lastEnd += ticks;
        field->toneEnds[static_cast<std::size_t>((toneHead + toneCount) % toneEntries)] = lastEnd;
        ++toneCount;
    };

    for (auto _ : state) {
        x -= 6;
        if (x < 20) x = 290;
        for (int n = keys.dueThisFrame(); n > 0; --n) keysSeen += (frame & 63) == 0;
        // The values here are never negative: a half added and truncated is the nearest.
        for (int n = draws.dueThisFrame(); n > 0; --n) sum += static_cast<int>(150.0f * rnd() + 20.0f + 0.5f);
        const int y = 20 + (sum & 127);
        put(ship, field->ship, 40, y);
        put(marker, field->marker, x, 175);
        put(orb, field->orb, x - 3, y);
        put(beam, field->beam, 300 - x, y);
        put(cruiser, field->cruiser, x, y + 1);
        put(satellite, field->satellite, x, y);
        put(bolt, field->bolt, x - 5, y);
        put(flame, field->flame, 22, y);
        put(base, field->base, x, 154);
        for (int n = gaugePixels.dueThisFrame(); n > 0; --n) field->setPixel(x, 184 + (n & 3), 0);
        for (int n = debris.dueThisFrame(); n > 0; --n) field->setPixel(x + n, y, n & 3);
        for (int n = glyphs.dueThisFrame(); n > 0; --n) field->putGlyph(1, 12 + (n & 3), '0' + (sum & 7));
        for (int n = tones.dueThisFrame(); n > 0; --n) queueTone(7);
        ++frame;
    }
    // Something of everything the frames wrote, so none of it can be left out.
    benchmark::DoNotOptimize(sum + keysSeen + field->screen[100 * rowBytes + 10] + field->toneEnds[3]);
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frame), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LowerBound);

// The same frame set by a mix given as data: BM_LowerBound's work at any counted mix, so a
// stretch is held to a bound that does what it did. Each shape keeps its own corner, and the
// shapes take turns between a column that sweeps and one that sweeps the other way.
void lowerBoundAt(benchmark::State& state, const Mix& mix) {
    auto field = std::make_unique<Field>();
    struct Drawn {
        Image image;
        Rate rate;
    };
    std::vector<Drawn> shapes;
    for (std::size_t i = 0; i < mix.shapes.size(); ++i) {
        const Mix::Shape& s = mix.shapes[i];
        shapes.push_back({makeImage(s.width, s.height, 7 + static_cast<unsigned>(i)), Rate{s.milli}});
    }
    Rate draws{mix.draws}, gaugePixels{mix.gaugePixels}, debris{mix.debris}, glyphs{mix.glyphs}, tones{mix.tones},
        keys{mix.keys};
    std::uint32_t rngState = 5;
    int toneHead = 0;
    int toneCount = 0;
    std::int64_t lastEnd = 0;
    int x = 300;
    int sum = 0;
    int keysSeen = 0;
    std::uint64_t frame = 0;

    const auto rnd = [&] {
        rngState = (rngState * 214013u + 1744579u) & 0xFFFFFFu;
        return static_cast<float>(rngState) / 16777216.0f;
    };
    const auto queueTone = [&](int ticks) {
        if (toneCount == toneEntries) {
            toneHead = (toneHead + 1) % toneEntries;
            --toneCount;
        }
        lastEnd += ticks;
        field->toneEnds[static_cast<std::size_t>((toneHead + toneCount) % toneEntries)] = lastEnd;
        ++toneCount;
    };

    for (auto _ : state) {
        x -= 6;
        if (x < 20) x = 290;
        for (int n = keys.dueThisFrame(); n > 0; --n) keysSeen += (frame & 63) == 0;
        for (int n = draws.dueThisFrame(); n > 0; --n) sum += static_cast<int>(150.0f * rnd() + 20.0f + 0.5f);
        const int y = 20 + (sum & 127);
        int turn = 0;
        for (Drawn& d : shapes) {
            Rate& rate = d.rate;
            const int px = (turn & 1) == 0 ? x - turn : 300 - x;
            const int py = y + turn;
            ++turn;
            for (int n = rate.dueThisFrame(); n > 0; --n) {
                if (!rate.drawn) {
                    rate.lastX = px;
                    rate.lastY = py;
                }
                rate.drawn = !rate.drawn;
                field->putImage(rate.lastX, rate.lastY, d.image);
            }
        }
        for (int n = gaugePixels.dueThisFrame(); n > 0; --n) field->setPixel(x, 184 + (n & 3), 0);
        for (int n = debris.dueThisFrame(); n > 0; --n) field->setPixel(x + n, y, n & 3);
        for (int n = glyphs.dueThisFrame(); n > 0; --n) field->putGlyph(1, 12 + (n & 3), '0' + (sum & 7));
        for (int n = tones.dueThisFrame(); n > 0; --n) queueTone(7);
        ++frame;
    }
    benchmark::DoNotOptimize(sum + keysSeen + field->screen[100 * rowBytes + 10] + field->toneEnds[3]);
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frame), benchmark::Counter::kIsRate);
}

}  // namespace

// BM_LowerBoundAt/NAME: the bound at `mix`.
void quorevan::bench::registerLowerBoundAt(const std::string& name, const Mix& mix) {
    benchmark::RegisterBenchmark(("BM_LowerBoundAt/" + name).c_str(),
                                 [mix](benchmark::State& state) { lowerBoundAt(state, mix); });
}
