#pragma once

// The live host's devices for tests, and the port session's: a platform whose clock moves only by
// its sleeps, a sound device on the run's time, a hall of fame in memory, and devices that note
// what the session asked of them.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/fame/Keeper.hpp"
#include "hosts/common/live/LiveHost.hpp"
#include "hosts/common/session/PortSession.hpp"

namespace quorevan::testing {

inline constexpr std::int64_t ms = 1'000'000;

// Events at set times of its clock; a sleep ends early at the next one, and hands it over.
class FakePlatform final : public host::LivePlatform {
public:
    std::int64_t now = 1'000 * ms;
    std::multimap<std::int64_t, std::function<void()>> events;
    std::vector<host::ShownPicture> shown;
    std::vector<bool> suspensions;
    // Keep a picture only when it differs from the one before.
    bool changesOnly = false;

    void at(std::int64_t fromNow, std::function<void()> event) { events.emplace(now + fromNow, std::move(event)); }

    std::int64_t steadyNanoseconds() override { return now; }
    void sleep(int sleepMs) override {
        const std::int64_t until = now + sleepMs * ms;
        now = !events.empty() && events.begin()->first <= until ? std::max(now, events.begin()->first) : until;
        poll();
    }
    void poll() override {
        while (!events.empty() && events.begin()->first <= now) {
            const auto event = events.begin()->second;
            events.erase(events.begin());
            event();
        }
    }
    void present(const host::ShownPicture& picture) override {
        if (!changesOnly || shown.empty() || !(shown.back() == picture)) shown.push_back(picture);
    }
    void suspended(bool s) override { suspensions.push_back(s); }
    int longestSleepMs() const override { return 100; }
};

// A device whose clock is the run's time, and which says how long it was suspended.
class FakeSound final : public host::LiveSound {
public:
    explicit FakeSound(std::int64_t start) : start_(start) {}
    std::int64_t clockSamples(std::int64_t now) override {
        return stalledAt ? *stalledAt : host::samplesIn(now - start_);
    }
    Queued tone(int, std::int64_t, int, std::int64_t) override { return {}; }
    void stop(std::int64_t) override {}
    std::optional<std::int64_t> tend(std::int64_t, std::int64_t) override { return std::nullopt; }
    void suspend() override { ++suspends; }
    void resume(std::int64_t suspendedNanoseconds) override { resumedAfter.push_back(suspendedNanoseconds); }

    int suspends = 0;
    std::vector<std::int64_t> resumedAfter;
    // A device that stalls, or starts over, reports fewer samples than it once did.
    std::optional<std::int64_t> stalledAt;

private:
    std::int64_t start_;
};

// The hall of fame's storage as a map of texts.
class MemoryStorage final : public fame::Storage {
public:
    std::map<std::string, std::string> texts;
    Text read(const std::string& name) override {
        const auto it = texts.find(name);
        if (it == texts.end()) return {{}, true, std::nullopt};
        return {it->second, false, std::nullopt};
    }
    Written write(const std::string& name, std::string_view text) override {
        texts[name] = std::string(text);
        return {};
    }
    void remove(const std::string& name) override { texts.erase(name); }
    bool exists(const std::string& name) override { return texts.count(name) != 0; }
    std::string where(const std::string& name) const override { return "memory:" + name; }
};

class MemoryHall final : public fame::Hall {
public:
    MemoryStorage storage;
    fame::Kept keep(const fame::FinishedGame& game, std::string_view recording, std::int64_t now) override {
        return fame::keepGame(storage, game, recording, now, 20);
    }
    fame::Reading read() override { return fame::readIndex(storage); }
    fame::Storage::Text recording(const std::string& name) override { return storage.read(name); }
};

// What the session asked of the devices, a line each.
class NotedDevices final : public host::PortDevices {
public:
    std::vector<std::string> noted;
    std::vector<std::string> warnings;
    void setSound(int volumePercent, bool mute, host::Speaker speaker, bool preview) override {
        noted.push_back("sound " + std::to_string(volumePercent) + (mute ? " muted" : "") +
                        (speaker == host::Speaker::pc ? " pc" : " clean") + (preview ? " preview" : ""));
    }
    void setPicture(host::Scaling scaling, bool fullscreen) override {
        noted.push_back(std::string("picture ") + std::string(host::scalingName(scaling)) +
                        (fullscreen ? " fullscreen" : ""));
    }
    void choiceMade(std::string_view key, std::string_view value) override {
        noted.push_back("choice " + std::string(key) + " = " + std::string(value));
    }
    void warn(const std::string& line) override { warnings.push_back(line); }
};

// Settings kept in a string, as the page keeps them.
class TextSettings final : public host::SettingsSink {
public:
    std::string text;
    int writes = 0;
    std::optional<std::string> update(const std::function<void(host::Settings&)>& change,
                                      host::Settings& kept) override {
        kept = host::parseSettings(text);
        change(kept);
        text = host::formatSettings(kept);
        ++writes;
        return std::nullopt;
    }
};

}  // namespace quorevan::testing
