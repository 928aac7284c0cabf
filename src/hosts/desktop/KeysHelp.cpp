#include "hosts/desktop/KeysHelp.hpp"

namespace quorevan::desktop {

std::string keysHelpText() {
    return "Keys:\n"
           "  colour question  Y colour, N grey\n"
           "  instructions     any key starts the game\n"
           "  play             6 or right faster, 4 or left slower, 8 or up climb, 2 or down sink,\n"
           "                   space fire, A pause (until the next key, which is lost), * end the game\n"
           "  game over        Return play again, X leave\n"
           "  watching         right (held) x8, left 10 s back, space hold, Return take over\n"
           "  at any time      F11 or Alt+Enter fullscreen, F12 or Print Screen a screenshot\n";
}

}  // namespace quorevan::desktop
