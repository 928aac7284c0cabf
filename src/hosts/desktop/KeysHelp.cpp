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
           "  at any time      Esc the port's menu (volume, mute, speaker, scaling, fullscreen, keys,\n"
           "                   help, hall of fame, quit), F1 help, Pause a visible pause, Ctrl+Q quit,\n"
           "                   F11 or Alt+Enter fullscreen, F12 or Print Screen a screenshot\n"
           "  your own keys    key.SCREEN.KEY = KEY lines in the settings, or the menu's keys page\n";
}

}  // namespace quorevan::desktop
