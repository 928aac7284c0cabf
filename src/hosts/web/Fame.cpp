// The page's hall of fame: the shared keeper over the browser's local storage, and what the
// page (fame.js) asks of it.
#include "hosts/web/Fame.hpp"

#include <emscripten.h>

#include <cstdlib>
#include <set>
#include <string>

#include "hosts/common/fame/Keeper.hpp"

// clang-format off
// Local storage under `quorevan.fame.NAME`. A read sets *status: 0 read, 1 missing, 2 failed.
EM_JS(char*, jsFameRead, (const char* name, int* status), {
    let text = null;
    try {
        text = localStorage.getItem('quorevan.fame.' + UTF8ToString(name));
        HEAP32[status >> 2] = text === null ? 1 : 0;
    } catch (e) {
        HEAP32[status >> 2] = 2;
    }
    if (text === null) return 0;
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
// 0 written, 1 no room (the hall's share of the storage, or the storage itself), 2 no storage.
EM_JS(int, jsFameWrite, (const char* name, const char* text), {
    return window.quorevanFame ? window.quorevanFame.store(UTF8ToString(name), UTF8ToString(text)) : 2;
});
EM_JS(void, jsFameRemove, (const char* name), {
    try {
        localStorage.removeItem('quorevan.fame.' + UTF8ToString(name));
    } catch (e) {
        // no storage: nothing to remove
    }
});
EM_JS(void, jsFameKept, (int rank, const char* warning), {
    if (window.quorevanFame) window.quorevanFame.kept(rank, UTF8ToString(warning));
});
// clang-format on

namespace quorevan::web {

namespace {

class PageStorage final : public fame::Storage {
public:
    Text read(const std::string& name) override {
        int status = 0;
        char* text = jsFameRead(name.c_str(), &status);
        Text read;
        if (text != nullptr) {
            read.text = text;
            std::free(text);
        }
        read.missing = status == 1;
        if (status == 2) read.error = "the page's local storage is off";
        return read;
    }
    Written write(const std::string& name, std::string_view text) override {
        const std::string whole(text);
        switch (jsFameWrite(name.c_str(), whole.c_str())) {
            case 0: return {};
            case 1: return {Outcome::full, "the page's local storage is full"};
            default: return {Outcome::failed, "the page's local storage is off"};
        }
    }
    void remove(const std::string& name) override { jsFameRemove(name.c_str()); }
    bool exists(const std::string& name) override {
        const Text read = this->read(name);
        return !read.missing;
    }
    std::string where(const std::string& name) const override { return "quorevan.fame." + name; }
};

// What the page asks after: the last game's recording, and the warnings already given.
struct PageFame {
    std::string lastGame;
    std::set<std::string> said;
    std::string answer;
};

PageFame& pageFame() {
    static PageFame state;
    return state;
}

}  // namespace

fame::Kept PageHall::keep(const fame::FinishedGame& game, std::string_view recording, std::int64_t now) {
    pageFame().lastGame = recording;
    PageStorage storage;
    return fame::keepGame(storage, game, recording, now, pageKeptGames);
}

fame::Reading PageHall::read() {
    PageStorage storage;
    return fame::readIndex(storage);
}

fame::Storage::Text PageHall::recording(const std::string& name) {
    if (!fame::validRecordingName(name)) return {{}, true, std::nullopt};
    PageStorage storage;
    return storage.read(name);
}

void tellPageKept(const fame::Kept& kept) {
    std::string warning = kept.warning.value_or("");
    if (!warning.empty() && !pageFame().said.insert(warning).second) warning.clear();
    jsFameKept(static_cast<int>(kept.rank), warning.c_str());
}

}  // namespace quorevan::web

extern "C" {

// The hall as the page lists it: a row a line, `RANK<tab>LINE<tab>DETAIL<tab>RECORDING`; an
// unreadable or damaged index gives one line `!<tab>WARNING`.
EMSCRIPTEN_KEEPALIVE const char* quorevan_fame_rows() {
    const quorevan::fame::Reading reading = quorevan::web::PageHall().read();
    std::string& out = quorevan::web::pageFame().answer;
    out.clear();
    if (reading.warning) out = "!\t" + *reading.warning + "\n";
    for (const quorevan::fame::Row& row : quorevan::fame::rows(reading.index)) {
        out += std::to_string(row.rank) + "\t" + row.line + "\t" + row.detail + "\t" + row.recording + "\n";
    }
    return out.c_str();
}

// A kept game's recording by its name ("" when there is none).
EMSCRIPTEN_KEEPALIVE const char* quorevan_fame_recording(const char* name) {
    std::string& out = quorevan::web::pageFame().answer;
    out.clear();
    out = quorevan::web::PageHall().recording(name).text;
    return out.c_str();
}

// The recording of the last game finished in this page, up to its end ("" before the first).
EMSCRIPTEN_KEEPALIVE const char* quorevan_fame_last_game() { return quorevan::web::pageFame().lastGame.c_str(); }

}  // extern "C"
