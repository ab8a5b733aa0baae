// tonegen: writes a sine tone as an Ogg Vorbis file.
//   tonegen OUT.ogg [channels] [rate] [frames] [frequency] [amplitude]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/tonegen/ToneEncoder.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tonegen OUT.ogg [channels] [rate] [frames] [frequency] [amplitude]\n");
        return 2;
    }
    KCToneSettings tone;
    if (argc > 2) tone.channels = std::atoi(argv[2]);
    if (argc > 3) tone.rate = std::atoi(argv[3]);
    if (argc > 4) tone.frames = std::atol(argv[4]);
    if (argc > 5) tone.frequency = std::atof(argv[5]);
    if (argc > 6) tone.amplitude = static_cast<float>(std::atof(argv[6]));
    if (tone.channels < 1 || tone.channels > 8 || tone.rate < 8000 || tone.rate > 192000 ||
        tone.frames < 0 || tone.amplitude < 0.0f || tone.amplitude > 1.0f) {
        std::fprintf(stderr, "tonegen: values out of range\n");
        return 2;
    }
    const std::vector<unsigned char> image = EncodeTone(tone);
    if (image.empty()) {
        std::fprintf(stderr, "tonegen: the encoder refused these values\n");
        return 1;
    }
    // Write beside the target and rename over it, so a failed run leaves no half file.
    const std::string target = argv[1];
    const std::string temp = target + ".tmp";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) {
        std::perror(temp.c_str());
        return 1;
    }
    const bool ok = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    if (std::fclose(file) != 0 || !ok || std::rename(temp.c_str(), target.c_str()) != 0) {
        std::perror(target.c_str());
        std::remove(temp.c_str());
        return 1;
    }
    return 0;
}
