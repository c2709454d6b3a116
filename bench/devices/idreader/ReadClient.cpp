/* idreader_read_client KIND READS OUT: opens the USB reader the library
 * finds ("usb"; for kind 3, which that search skips, the first device of
 * the kind), then reads the card READS times (Authenticate, ReadCard with
 * text, photo records and BMP) and writes the mean and the fastest read in
 * microseconds to OUT; status 0 when every read gave the text and photo.
 * The benchmark runs it under umockdev-wrapper against the emulated bus. */
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "FqxRarod.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const int kind = std::atoi(argv[1]), reads = std::atoi(argv[2]);
    if (reads <= 0 || (kind == 3 ? OpenUsbType3(0) != 0 : InitComm("usb") != 1)) return 1;
    std::vector<char> text(512);
    std::vector<unsigned char> photo(2048), bmp(38862);
    double total = 0, fastest = 0;
    for (int i = 0; i < reads; ++i) {
        const auto start = std::chrono::steady_clock::now();
        Authenticate();
        if (ReadCard(text.data(), photo.data(), bmp.data()) != 1 || bmp[0] != 'B') return 1;
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        total += us;
        if (i == 0 || us < fastest) fastest = us;
    }
    CloseComm();
    FILE* out = std::fopen(argv[3], "w");
    if (!out) return 1;
    std::fprintf(out, "%f %f\n", total / reads, fastest);
    return std::fclose(out) == 0 ? 0 : 1;
}
