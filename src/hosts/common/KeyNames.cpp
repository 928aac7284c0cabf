#include "hosts/common/KeyNames.hpp"

namespace quorevan::host {

KeyText keyNamed(std::string_view name) {
    if (name.size() == 1) {
        const auto c = static_cast<unsigned char>(name[0]);
        if (c > 32 && c < 127) return KeyText::character(name[0]);
        return KeyText::none();
    }
    if (name == "space") return KeyText::character(' ');
    if (name == "return") return KeyText::character('\r');
    if (name == "up") return KeyText::extended('H');
    if (name == "down") return KeyText::extended('P');
    if (name == "left") return KeyText::extended('K');
    if (name == "right") return KeyText::extended('M');
    return KeyText::none();
}

std::string nameOfKey(KeyText key) {
    if (key.is(' ')) return "space";
    if (key.is('\r')) return "return";
    if (key == KeyText::extended('H')) return "up";
    if (key == KeyText::extended('P')) return "down";
    if (key == KeyText::extended('K')) return "left";
    if (key == KeyText::extended('M')) return "right";
    if (key.length == 1 && key.chars[0] > 32 && key.chars[0] < 127) return std::string(1, key.chars[0]);
    return {};
}

}  // namespace quorevan::host
