#pragma once

#include <fstream>
#include <string>

#include "CheckedHost.hpp"

namespace quorevan::stress {

// Writes every key a run typed as a script that the runner replays up to the frame where
// the run's check failed, and returns the file's path.
inline std::string writeReproduction(const CheckedHost& host, const std::string& directory, const std::string& name,
                                     const std::string& about) {
    const std::string path = directory + "/" + name + ".script";
    const std::string frame = std::to_string(host.faultFrame());
    const std::string heading = about + "\n" + host.fault() + "\nreplay: quorevan-replay --frames " + frame +
                                " --snap " + frame + ":" + name + ".pgm --state - " + path;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << host.keyLog().script(heading);
    return path;
}

}  // namespace quorevan::stress
