#include "hosts/replay/Outputs.hpp"

#include <cstdio>

namespace quorevan::replay {

namespace {

class JsonWriter {
public:
    void field(const char* name) {
        out_ += first_ ? "{" : ",";
        first_ = false;
        out_ += "\n  \"";
        out_ += name;
        out_ += "\": ";
    }
    void number(long long v) { out_ += std::to_string(v); }
    void text(std::string_view s) {
        out_ += '"';
        for (const char c : s) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out_ += '\\';
                out_ += c;
            } else if (u < 32 || u >= 127) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
                out_ += escaped;
            } else {
                out_ += c;
            }
        }
        out_ += '"';
    }
    template <std::size_t N>
    void list(const std::array<std::int16_t, N>& values, int last) {
        out_ += '[';
        for (int i = 1; i <= last; ++i) {
            if (i > 1) out_ += ", ";
            number(values[static_cast<std::size_t>(i)]);
        }
        out_ += ']';
    }
    std::string finish() {
        out_ += "\n}\n";
        return std::move(out_);
    }

private:
    std::string out_;
    bool first_ = true;
};

}  // namespace

std::string stateJson(const GameState& g, std::uint64_t frames, std::uint32_t rngState) {
    JsonWriter w;
    const auto num = [&](const char* name, long long v) {
        w.field(name);
        w.number(v);
    };
    const auto slots = [&](const char* name, const Slots& v) {
        w.field(name);
        w.list(v, 10);
    };
    const auto debris = [&](const char* name, const Debris& v) {
        w.field(name);
        w.list(v, debrisPieces);
    };
    num("shipX", g.shipX);
    num("shipY", g.shipY);
    num("speed", g.speed);
    num("climb", g.climb);
    num("moved", g.moved);
    num("flameShown", g.flameShown);
    num("flameY", g.flameY);
    w.field("key");
    w.text(g.key.view());
    w.field("lastChar");
    w.text(g.lastChar.view());
    num("fuel", g.fuel);
    num("laser", g.laser);
    num("shotActive", g.shotActive);
    num("shotX", g.shotX);
    num("shotY", g.shotY);
    num("shotStep", g.shotStep);
    num("score", g.score);
    num("sectors", g.sectors);
    num("distance", g.distance);
    num("spawned", g.spawned);
    num("markerCount", g.markerCount);
    slots("markerX", g.markerX);
    slots("markerY", g.markerY);
    num("orbCount", g.orbCount);
    slots("orbX", g.orbX);
    slots("orbY", g.orbY);
    num("cruiserCount", g.cruiserCount);
    slots("cruiserX", g.cruiserX);
    slots("cruiserY", g.cruiserY);
    slots("boltActive", g.boltActive);
    slots("boltX", g.boltX);
    slots("boltY", g.boltY);
    slots("boltStep", g.boltStep);
    num("satelliteCount", g.satelliteCount);
    slots("satelliteX", g.satelliteX);
    slots("satelliteY", g.satelliteY);
    num("baseX", g.baseX);
    num("baseY", g.baseY);
    num("baseFresh", g.baseFresh);
    num("docked", g.docked);
    debris("debrisX", g.debrisX);
    debris("debrisY", g.debrisY);
    debris("debrisDX", g.debrisDX);
    debris("debrisDY", g.debrisDY);
    w.field("rating");
    w.text(g.rating);
    num("frames", static_cast<long long>(frames));
    num("rng", rngState);
    return w.finish();
}

std::string screenPgm(const Screen::Pixels& pixels) {
    std::string out(pgmHeader);
    out.append(reinterpret_cast<const char*>(pixels.data()), pixels.size());
    return out;
}

}  // namespace quorevan::replay
