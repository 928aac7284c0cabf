// Renders a tone log (`START FREQ DUR` and `stop AT` lines) through the desktop's speaker signal
// at VOLUME (0..100) through SPEAKER (clean|pc) and writes COUNT samples as signed 16-bit
// little-endian: what the web page must have rendered.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/sound/SpeakerSignal.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: quorevan-render-tones COUNT VOLUME SPEAKER < TONES > SAMPLES\n");
        return 2;
    }
    const long count = std::strtol(argv[1], nullptr, 10);
    const auto speaker = quorevan::host::speakerNamed(argv[3]);
    if (!speaker) {
        std::fprintf(stderr, "quorevan-render-tones: no speaker named %s\n", argv[3]);
        return 2;
    }
    quorevan::host::SpeakerSignal signal;
    signal.setVolume(static_cast<int>(std::strtol(argv[2], nullptr, 10)));
    signal.setSpeaker(*speaker);
    std::string line;
    int number = 0;
    while (std::getline(std::cin, line)) {
        ++number;
        std::istringstream in(line);
        std::string first;
        if (!(in >> first)) continue;
        if (first == "stop") {
            long long at = 0;
            if (!(in >> at)) {
                std::fprintf(stderr, "quorevan-render-tones: line %d: a stop needs its time\n", number);
                return 2;
            }
            signal.stop(at);
            continue;
        }
        int frequency = 0;
        int duration = 0;
        if (!(in >> frequency >> duration)) {
            std::fprintf(stderr, "quorevan-render-tones: line %d: not START FREQ DUR\n", number);
            return 2;
        }
        signal.tone(frequency, std::stoll(first), duration);
    }
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count > 0 ? count : 0));
    signal.render(samples);
    std::fwrite(samples.data(), sizeof(std::int16_t), samples.size(), stdout);
    return 0;
}
