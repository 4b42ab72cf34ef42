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
#include <filesystem>
#include <string>

namespace {

// The bytes go to a neighbouring ".part" file that is renamed onto path once it is complete, so
// path itself is never opened for writing and a failed write leaves its previous content alone.
bool writeAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temporary = path + ".part";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close stands first in the condition so that it runs even after a short write. Its result
    // counts too, because buffered bytes may reach the disk only here.
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

// A steady clock is used because adjusting the wall clock during a long render would distort the
// difference.
double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// This is a printf format whose one %s takes the program name, so a literal percent sign added to
// the text must be doubled.
const char usageText[] =
    "usage: %s OUTDIR [--wav FILE] [--solo TRACK] [--raw|--dry] [--threads N]\n"
    "Renders the score and writes OUTDIR/soundtrack.mp3 and OUTDIR/soundtrack.bin.\n"
    "  --wav FILE     also write the rendered audio as a 32-bit float WAV file\n"
    "  --solo TRACK   render one track only (nothing is encoded then)\n"
    "  --raw          skip the master chain; --dry skips the send effects too\n"
    "  --threads N    render threads (default: every core)\n";

// Status 2 marks a wrong command line, while main returns 1 when the run itself fails.
int usage(const char* self) {
    std::fprintf(stderr, usageText, self);
    return 2;
}

bool isHelp(const char* a) { return !std::strcmp(a, "-h") || !std::strcmp(a, "--help"); }

// Makes the folder a file goes into; false with a message when it cannot.
bool makeFolderFor(const std::string& path, bool isFolder) {
    std::filesystem::path folder = isFolder ? std::filesystem::path(path)
                                            : std::filesystem::path(path).parent_path();
    // A bare file name such as "mix.wav" has an empty parent path: it goes into the current folder
    // and there is nothing to create.
    if (folder.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The error code is tested and not the return value, which is also false when the folder
    // already exists.
    if (ec) {
        std::fprintf(stderr, "cannot create %s: %s\n", folder.string().c_str(),
                     ec.message().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (isHelp(argv[i])) {
            std::printf(usageText, argv[0]);
            return 0;
        }
    if (argc < 2 || argv[1][0] == '-') return usage(argv[0]);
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
    // A solo or an unmastered render is not encoded: without --wav it would
    // be thrown away.
    if ((!solo.empty() || options.stage != RenderStage::Master) && wavPath.empty()) {
        std::fprintf(stderr, "%s: --solo, --raw and --dry write only the --wav FILE; give one\n",
                     argv[0]);
        return usage(argv[0]);
    }

    auto start = std::chrono::steady_clock::now();
    Song song = composeSong();
    if (!solo.empty()) {
        for (size_t t = 0; t < song.tracks.size(); ++t)
            if (song.tracks[t].name == solo) options.soloTrack = int(t);
        if (options.soloTrack < 0) {
            std::string names;
            for (const auto& track : song.tracks) names += (names.empty() ? "" : ", ") + track.name;
            std::fprintf(stderr, "no track named '%s' (the tracks: %s)\n", solo.c_str(),
                         names.c_str());
            return 1;
        }
    }
    // The folders exist before the long render, not after it.
    if (!makeFolderFor(dir, true) || (!wavPath.empty() && !makeFolderFor(wavPath, false)))
        return 1;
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
