/*
 * Turns the command line into a ContentBuildOptions and hands it to ContentBuilder, whose Run
 * result becomes the exit status. The time zone is fixed first, then the arguments are read left
 * to right, and the required ones are checked once the loop is done. A bad argument ends the
 * program through UsageError before a ContentBuilder exists.
 */
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>

#include "engine/core/Log.h"
#include "tools/content-build/ContentBuilder.h"

namespace {

const char* kUsage =
    "usage: content-build --content DIR --out DIR --version TEXT [options]\n"
    "\n"
    "Packages the source content DIR (resfile/<kind>/..., Resources/, scenes/) into\n"
    "  OUT/StreamingAssets/BundelRes/   {kind}_{bundle}_{flag}.ab, NameMapping.txt, VersionFile.txt\n"
    "  OUT/Resources/                   built-in resources, scenes/ and the font\n"
    "\n"
    "options:\n"
    "  --variant DIR        lay the files of DIR (same layout as the content folder) over the\n"
    "                       content: a changed copy of the content, e.g. for an update server\n"
    "  --drop PATH          leave out a content path (file or folder, e.g. resfile/image/evt);\n"
    "                       may be given more than once\n"
    "  --cache DIR          where rasterised pictures are kept (default OUT/.content-cache)\n"
    "  --font FILE          font copied into Resources (default the WenQuanYi Micro Hei file)\n"
    "  --rsvg-convert PROG  SVG rasteriser (default rsvg-convert on PATH)\n"
    "  --help               this text\n"
    "\n"
    "exit status: 0 written; 1 written, but some content files were in error and left out;\n"
    "2 bad options or an output could not be written.\n";

// The caller returns this result straight from main. The usage text goes to standard error here,
// while --help prints it to standard output.
int UsageError(const std::string& message) {
    engine::Log::Error(message);
    std::cerr << kUsage;
    return ContentBuilder::kFailed;
}

} // namespace

int main(int argc, char** argv) {
    // Zip entries carry local time: one fixed zone keeps bundles identical on every machine.
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the TZ value just set, before any local time is computed.
    tzset();

    ContentBuildOptions opt;
    // Tells a missing --version from an empty one: "--version=" is accepted, while an empty
    // --content or --out is refused like a missing one.
    bool haveVersion = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        std::string value;
        size_t eq = arg.find('=');
        // Only the first "=" splits, so "--version=a=b" gives the value "a=b". Without "=", eq is
        // npos and the key is the whole argument.
        std::string key = arg.substr(0, eq);
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
        } else if (key.rfind("--", 0) == 0 && i + 1 < argc) {
            value = argv[++i];
        } else {
            return UsageError("option " + arg + " needs a value");
        }
        // A repeated option overwrites its earlier value, except --drop, which collects.
        if (key == "--content")
            opt.contentDir = value;
        else if (key == "--out")
            opt.outDir = value;
        else if (key == "--variant")
            opt.variantDir = value;
        else if (key == "--drop")
            opt.dropPaths.push_back(value);
        else if (key == "--cache")
            opt.cacheDir = value;
        else if (key == "--font")
            opt.fontPath = value;
        else if (key == "--rsvg-convert")
            opt.rsvgConvert = value;
        else if (key == "--version") {
            opt.version = value;
            haveVersion = true;
        } else {
            return UsageError("unknown option " + key);
        }
    }
    if (opt.contentDir.empty() || opt.outDir.empty() || !haveVersion)
        return UsageError("--content, --out and --version are required");
    return ContentBuilder(std::move(opt)).Run();
}
