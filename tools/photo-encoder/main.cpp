/* vexo-photo-encoder: writes the 1,024-byte photo message of the synthetic
 * portrait, for the emulated ID cards (--card photo=FILE), plain or scrambled. */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PhotoEncoder.h"

namespace {

constexpr const char* kUsage =
    "usage: vexo-photo-encoder OUT [--grey] [--levels L] [--length D] [--no-shape] [--scramble]\n"
    "Writes the masked 1,024-byte photo message of a synthetic portrait to OUT.\n"
    "\n"
    "  --grey        code a grey picture (colour type 1) in place of colour\n"
    "  --levels L    wavelet decomposition levels (3)\n"
    "  --length D    the coefficient data length D (default: the largest that fits)\n"
    "  --no-shape    no shape mask: the whole rectangle is picture\n"
    "  --scramble    write the ID-card reader library's scrambled form of the record\n"
    "  --help        print this text and exit\n";

}  // namespace

int main(int argc, char** argv) {
    // Help is looked for among all arguments first, so it wins over a bad option elsewhere and no
    // file is written.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    welkor_enc::PhotoOptions options;
    bool shape = true, scramble = false;
    // The output name must come first: argv[1] is taken as it stands, and options are read from
    // argv[2] on.
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--grey") {
            options.grey = true;
        } else if (a == "--no-shape") {
            shape = false;
        } else if (a == "--scramble") {
            scramble = true;
        } else if ((a == "--levels" || a == "--length") && i + 1 < argc) {
            (a == "--levels" ? options.levels : options.data_length) = std::atoi(argv[++i]);
        } else {
            // A --levels or --length without a value as the last argument also ends here.
            std::fprintf(stderr, "vexo-photo-encoder: unknown argument %s\n%s", argv[i], kUsage);
            return 2;
        }
    }
    // Without --length the options keep kAutoLength, and PortraitMessage picks the largest length
    // that fits.
    auto message = welkor_enc::PortraitMessage(options, shape);
    // Scrambling works on the finished, masked record, so it has to be the last step before
    // writing.
    if (scramble) message = welkor_enc::ScrambleRecord(message);
    FILE* f = std::fopen(argv[1], "wb");
    // The tests run in this order: a failed open stops before the write, and closing counts too,
    // because buffered bytes may reach the disk only then.
    if (!f || std::fwrite(message.data(), 1, message.size(), f) != message.size() || std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
