/* Writes the 1,024-byte photo message of the synthetic portrait. */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PhotoEncoder.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT [--grey] [--levels L] [--length D] [--no-shape]\n", argv[0]);
        return 2;
    }
    welkor_enc::PhotoOptions options;
    bool shape = true;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--grey") {
            options.grey = true;
        } else if (a == "--no-shape") {
            shape = false;
        } else if ((a == "--levels" || a == "--length") && i + 1 < argc) {
            (a == "--levels" ? options.levels : options.data_length) = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    const auto message = welkor_enc::PortraitMessage(options, shape);
    FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(message.data(), 1, message.size(), f) != message.size() || std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
