#include "hosts/web/WebKeys.hpp"

#include <array>

#include "hosts/common/PcKeys.hpp"

namespace quorevan::web {

namespace {

struct Named {
    std::string_view name;
    host::PcKey key;
};

using host::PcKey;
constexpr std::array<Named, 24> namedKeys = {
    {{"Enter", PcKey::enter},   {"Escape", PcKey::escape},  {"Backspace", PcKey::backspace},
     {"Tab", PcKey::tab},       {"Home", PcKey::home},      {"ArrowUp", PcKey::up},
     {"PageUp", PcKey::pageUp}, {"ArrowLeft", PcKey::left}, {"ArrowRight", PcKey::right},
     {"End", PcKey::end},       {"ArrowDown", PcKey::down}, {"PageDown", PcKey::pageDown},
     {"Insert", PcKey::insert}, {"Delete", PcKey::del},     {"F1", PcKey::f1},
     {"F2", PcKey::f2},         {"F3", PcKey::f3},          {"F4", PcKey::f4},
     {"F5", PcKey::f5},         {"F6", PcKey::f6},          {"F7", PcKey::f7},
     {"F8", PcKey::f8},         {"F9", PcKey::f9},          {"F10", PcKey::f10}}};

bool isAnswer(KeyText key) { return key.is('Y') || key.is('y') || key.is('N') || key.is('n'); }

}  // namespace

std::optional<KeyText> namedKeyText(std::string_view keyName) {
    for (const Named& named : namedKeys) {
        if (named.name == keyName) return host::pcKeyText(named.key);
    }
    return std::nullopt;
}

void PadTracker::read(std::size_t waiting) {
    while (unread_.size() > waiting) {
        apply(unread_.front());
        unread_.pop_front();
    }
}

void PadTracker::apply(KeyText key) {
    switch (pad_) {
        case Pad::question:
            if (isAnswer(key)) pad_ = Pad::anyKey;
            break;
        case Pad::anyKey: pad_ = Pad::none; break;  // the launch, until the first frame
        case Pad::gameOver:
            if (key.is('\r')) pad_ = Pad::question;
            if (key.is('X') || key.is('x')) pad_ = Pad::none;
            break;
        default: break;
    }
}

}  // namespace quorevan::web
