/*
 * Renders each sound in the synth's table and saves it as a WAV file in the folder named on the
 * command line. Options are parsed in full before the folder is created, so a bad option ends the
 * run with nothing written.
 */
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "engine/core/Log.h"
#include "tools/sound-synth/SoundSynth.h"
#include "tools/sound-synth/WavFile.h"

namespace {

const char* kUsage = "usage: sound-synth --out DIR\n"
                     "\n"
                     "Writes the game's sound effects into DIR as 16-bit mono 44.1 kHz WAV files:\n"
                     "  explosion.wav  fail.wav  win.wav  click.wav\n"
                     "The same program always writes the same bytes. DIR is created if missing.\n"
                     "\n"
                     "exit status: 0 written; 1 a file could not be written; 2 bad options.\n";

} // namespace

int main(int argc, char** argv) {
    std::string outDir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        // A trailing --out without a value fails this test and is reported as an unknown option.
        // If --out is repeated, the last one wins.
        if (arg == "--out" && i + 1 < argc) {
            outDir = argv[++i];
        } else if (arg.rfind("--out=", 0) == 0) {
            outDir = arg.substr(6);
        } else {
            engine::Log::Error("unknown option " + arg);
            std::cerr << kUsage;
            return 2;
        }
    }
    // Also catches "--out=" with nothing after it.
    if (outDir.empty()) {
        engine::Log::Error("--out DIR is required");
        std::cerr << kUsage;
        return 2;
    }
    std::error_code ec;
    // An existing folder is not an error here, so repeated runs work.
    std::filesystem::create_directories(outDir, ec);
    if (ec || !std::filesystem::is_directory(outDir)) {
        engine::Log::Error("cannot create folder " + outDir + (ec ? ": " + ec.message() : ""));
        return 1;
    }
    int status = 0;
    for (const SoundSynth::Sound& sound : SoundSynth::All()) {
        const std::string path = (std::filesystem::path(outDir) / (sound.name + ".wav")).string();
        // A failed file sets the exit status but doesn't stop the loop, so the remaining sounds
        // are still attempted.
        if (!WavFile::Write(path, sound.make(), SoundSynth::kSampleRate)) status = 1;
    }
    return status;
}
