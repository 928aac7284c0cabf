#include <gtest/gtest.h>

#include <string>

#include "hosts/common/keys/PcCharacters.hpp"

namespace quorevan::host {
namespace {

TEST(TypedText, CharactersAsThePcTypesThem) {
    struct Case {
        const char* utf8;
        std::string pc;
    };
    const Case cases[] = {
        {"y", "y"},
        {"Y", "Y"},
        {"*", "*"},
        {" ", " "},
        {"68", "68"},
        {"\xC3\xA9", "\x82"},              // é
        {"\xC3\xA4\xC3\x9F", "\x84\xE1"},  // ä ß
        {"\xC2\xA3", "\x9C"},              // £
        {"\xC3\x87", "\x80"},              // Ç, the first of the upper page
        {"\xC2\xBB", "\xAF"},              // », the last of it
        {"\xE2\x82\xAC", ""},              // € was never on the PC
        {"\xF0\x9F\x98\x80", ""},          // nor this
        {"a\xFF"
         "b",
         "ab"},        // a byte that is no UTF-8 is skipped
        {"\xC3", ""},  // and so is a cut-off character
    };
    for (const Case& c : cases) {
        std::string got;
        for (const KeyText& k : typedTexts(c.utf8)) {
            ASSERT_EQ(k.length, 1);
            got += k.chars[0];
        }
        EXPECT_EQ(got, c.pc) << c.utf8;
    }
}

}  // namespace
}  // namespace quorevan::host
