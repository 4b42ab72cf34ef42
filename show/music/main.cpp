// soundtrack-build OUTDIR [--wav FILE] [--solo TRACK] [--raw|--dry] [--threads N]
// Renders the score, encodes it and writes OUTDIR/soundtrack.bin (the MP3
// followed by its length, for embedding) and OUTDIR/soundtrack.mp3. --wav
// also writes the rendered audio as a 32-bit float WAV file; --solo renders
// one track (by name); --raw skips the master chain and --dry the send
// effects too. These are for inspection only: nothing is encoded then.
#include "music/mp3_encoder.h"
#include "music/render.h"
#include "music/score.h"
#include "music/wav_file.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool writeAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temporary = path + ".part";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

int usage(const char* self) {
    std::fprintf(stderr, "usage: %s OUTDIR [--wav FILE] [--solo TRACK] [--raw|--dry] [--threads N]\n", self);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage(argv[0]);
    const std::string dir = argv[1];
    std::string wavPath, solo;
    RenderOptions options;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--raw") || !std::strcmp(argv[i], "--dry")) {
            options.stage = argv[i][2] == 'r' ? RenderStage::Sends : RenderStage::Voices;
            continue;
        }
        if (i + 1 >= argc) return usage(argv[0]);
        if (!std::strcmp(argv[i], "--wav")) {
            wavPath = argv[++i];
        } else if (!std::strcmp(argv[i], "--solo")) {
            solo = argv[++i];
        } else if (!std::strcmp(argv[i], "--threads")) {
            options.threads = std::atoi(argv[++i]);
        } else {
            return usage(argv[0]);
        }
    }

    auto start = std::chrono::steady_clock::now();
    Song song = composeSong();
    if (!solo.empty()) {
        for (size_t t = 0; t < song.tracks.size(); ++t)
            if (song.tracks[t].name == solo) options.soloTrack = int(t);
        if (options.soloTrack < 0) {
            std::fprintf(stderr, "no track named '%s'\n", solo.c_str());
            return 1;
        }
    }
    StereoBuffer audio = renderSong(song, options);
    double renderSeconds = secondsSince(start);

    if (!wavPath.empty() && !writeFloatWav(wavPath, audio, 44100)) {
        std::fprintf(stderr, "cannot write %s\n", wavPath.c_str());
        return 1;
    }
    if (!solo.empty() || options.stage != RenderStage::Master) return 0;  // only the full mix is embedded

    auto encodeStart = std::chrono::steady_clock::now();
    std::string error;
    std::vector<uint8_t> mp3 = encodeMp3(audio.left.data(), audio.right.data(), audio.frames(),
                                         soundtrackMp3Settings(), &error);
    if (mp3.empty()) {
        std::fprintf(stderr, "encoding failed: %s\n", error.c_str());
        return 1;
    }
    if (!writeAtomically(dir + "/soundtrack.mp3", mp3) ||
        !writeAtomically(dir + "/soundtrack.bin", withTrailingLength(mp3))) {
        std::fprintf(stderr, "cannot write the soundtrack into %s\n", dir.c_str());
        return 1;
    }
    std::printf("soundtrack: %.2f s of audio, rendered in %.2f s, encoded in %.2f s, %zu bytes\n",
                double(audio.frames()) / 44100.0, renderSeconds, secondsSince(encodeStart),
                mp3.size());
    return 0;
}
