/*
 * Turns UTF-8 text into the key texts of a PC keyboard: the bytes are decoded to code points, and
 * these are looked up in code page 437. Bytes that do not decode and characters without an entry
 * give no key, and the rest keep their order.
 */
#include "hosts/common/keys/PcCharacters.hpp"

#include <array>

namespace quorevan::host {

namespace {

// Code page 437 from 128 to 175: the accented letters and signs of the PC's keyboards.
constexpr std::array<char16_t, 48> upperPage = {u'Ç', u'ü', u'é', u'â', u'ä', u'à', u'å', u'ç', u'ê', u'ë', u'è', u'ï',
                                                u'î', u'ì', u'Ä', u'Å', u'É', u'æ', u'Æ', u'ô', u'ö', u'ò', u'û', u'ù',
                                                u'ÿ', u'Ö', u'Ü', u'¢', u'£', u'¥', u'₧', u'ƒ', u'á', u'í', u'ó', u'ú',
                                                u'ñ', u'Ñ', u'ª', u'º', u'¿', u'⌐', u'¬', u'½', u'¼', u'¡', u'«', u'»'};

// The few signs of the page's upper rows that keyboards type.
struct Sign {
    char16_t codePoint;
    unsigned char pc;
};
constexpr std::array<Sign, 7> signs = {
    {{u'ß', 225}, {u'µ', 230}, {u'±', 241}, {u'÷', 246}, {u'°', 248}, {u'·', 250}, {u'²', 253}}};

}  // namespace

// Printable ASCII has the same code in both sets. Control characters and 127 give nothing, so a
// line break in typed text is dropped. 'é' is entry 2 of the page, hence 130.
std::optional<unsigned char> pcCharacter(char32_t codePoint) {
    if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<unsigned char>(codePoint);
    for (std::size_t i = 0; i < upperPage.size(); ++i) {
        if (upperPage[i] == codePoint) return static_cast<unsigned char>(128 + i);
    }
    for (const Sign& s : signs) {
        if (s.codePoint == codePoint) return s.pc;
    }
    return std::nullopt;
}

std::vector<KeyText> typedTexts(std::string_view utf8) {
    std::vector<KeyText> keys;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte's top bits give the length; 0 marks a byte that cannot start a character,
        // such as a stray continuation byte.
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > utf8.size()) {
            ++i;  // not UTF-8: skip the byte
            continue;
        }
        // The mask drops the length bits of the lead byte. For 'é', C3 A9: C3 & 1F is 3, then 3 <<
        // 6 | 29 makes E9.
        char32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            valid = valid && (next & 0xC0) == 0x80;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // After a broken sequence only the lead byte is skipped, so C3 followed by "A" still types
        // the "A".
        i += valid ? static_cast<std::size_t>(length) : 1;
        if (!valid) continue;
        if (const auto pc = pcCharacter(codePoint)) keys.push_back(KeyText::character(static_cast<char>(*pc)));
    }
    return keys;
}

}  // namespace quorevan::host
