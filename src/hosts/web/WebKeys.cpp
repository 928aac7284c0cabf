#include "hosts/web/WebKeys.hpp"

#include <array>

#include "hosts/common/keys/PcKeys.hpp"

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

}  // namespace

std::optional<KeyText> namedKeyText(std::string_view keyName) {
    for (const Named& named : namedKeys) {
        if (named.name == keyName) return host::pcKeyText(named.key);
    }
    return std::nullopt;
}

}  // namespace quorevan::web
