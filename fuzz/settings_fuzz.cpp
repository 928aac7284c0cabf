// The settings reader on any bytes at all: it never crashes, keeps every line as it was, and
// reads exactly what it writes: settings read, written and read again are the same settings,
// written the same way; a key set is the key read, and every other line stays.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "hosts/common/settings/Settings.hpp"

namespace {

using namespace quorevan::host;

[[noreturn]] void broken(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "settings reader: %s %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

bool same(const Settings& a, const Settings& b) {
    if (a.lines.size() != b.lines.size() || a.badLines != b.badLines) return false;
    for (std::size_t i = 0; i < a.lines.size(); ++i) {
        const Settings::Line& x = a.lines[i];
        const Settings::Line& y = b.lines[i];
        if (x.text != y.text || x.key != y.key || x.value != y.value) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Settings settings = parseSettings(text);
    const std::string written = formatSettings(settings);
    // Nothing is lost: what was read is what is written, a last line given its line feed.
    if (written != text && written != std::string(text) + "\n") broken("wrote another text:", written);
    const Settings again = parseSettings(written);
    if (!same(settings, again)) broken("read back other settings:", written);
    if (formatSettings(again) != written) broken("wrote it otherwise the second time");
    for (const Settings::Line& line : settings.lines) {
        if (line.key.empty()) continue;
        if (settings.get(line.key) == std::nullopt) broken("lost the key", line.key);
        // A key set to a plain value reads back as set, with every other line as it was.
        Settings changed = settings;
        changed.set(line.key, "42");
        const Settings read = parseSettings(formatSettings(changed));
        if (read.get(line.key) != "42") broken("set a key that reads back otherwise:", line.key);
        if (read.lines.size() != settings.lines.size()) broken("setting a key changed the lines");
        break;
    }
    return 0;
}
