// The hall of fame's index reader on any bytes at all: it never crashes, names a bad line
// within the text with one printable line, and reads exactly what its writer writes: an
// index read, written and read again is the same index, written the same way. What --scores
// shows of it reaches no terminal raw.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "hosts/common/fame/Fame.hpp"

namespace {

using namespace quorevan::fame;

[[noreturn]] void broken(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "index reader: %s %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

bool same(const Entry& a, const Entry& b) {
    return a.score == b.score && a.sectors == b.sectors && a.rating == b.rating && a.colour == b.colour &&
           a.when == b.when && a.game == b.game && a.recording == b.recording;
}

bool printable(std::string_view text) {
    for (const char c : text) {
        if (c < 0x20 || c > 0x7e) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = parseIndex(text);
    if (const auto* damage = std::get_if<Damage>(&parsed)) {
        std::size_t lines = 0;
        for (std::size_t at = 0; at < text.size(); ++lines) {
            const std::size_t end = text.find('\n', at);
            at = end == std::string_view::npos ? text.size() : end + 1;
        }
        if (damage->line < 1 || damage->line > lines) broken("named a line the text does not have");
        if (damage->message.empty() || !printable(damage->message)) broken("said", damage->message);
        return 0;
    }
    const Index& index = std::get<Index>(parsed);
    const std::string written = formatIndex(index);
    const auto again = parseIndex(written);
    const auto* back = std::get_if<Index>(&again);
    if (back == nullptr) broken("could not read what it wrote:", written);
    if (back->entries.size() != index.entries.size()) broken("read back another number of games");
    for (std::size_t i = 0; i < index.entries.size(); ++i) {
        if (!same(back->entries[i], index.entries[i])) broken("read back another game:", written);
    }
    if (formatIndex(*back) != written) broken("wrote it otherwise the second time");
    for (std::size_t i = 0; i < index.entries.size(); ++i) {
        const std::string line = scoresLine(i + 1, index.entries[i], index.entries[i].recording);
        if (!printable(line)) broken("--scores shows", line);
    }
    return 0;
}
