#pragma once

namespace quorevan::desktop {

// Standard error goes to /dev/null while this lives, and comes back after: for libraries that
// print to it on their own (the sound system's, when there is no device), so the player sees
// our one line and not theirs.
class StandardErrorHushed {
public:
    StandardErrorHushed();
    StandardErrorHushed(const StandardErrorHushed&) = delete;
    StandardErrorHushed& operator=(const StandardErrorHushed&) = delete;
    ~StandardErrorHushed();

private:
    int saved_ = -1;
};

}  // namespace quorevan::desktop
