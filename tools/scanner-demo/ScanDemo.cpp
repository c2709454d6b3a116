/* Demo of the low-level driver's scan interface: scans every sheet in the
 * feeder on both sides in colour at 150 dpi and writes each page as a PPM
 * image (page01-front.ppm, page01-rear.ppm, ...). Run under the scanner
 * emulator by scripts/demo. */
#include <cstdio>
#include <string>
#include <vector>

#include "OvrLLD.h"

namespace {

int Fail(const char* step) {
    int64_t status = 0;
    GetLastStatusCode(nullptr, &status);
    std::fprintf(stderr, "%s failed, status %lld\n", step, static_cast<long long>(status));
    TerminateDriver();
    return 1;
}

bool WritePpm(const std::string& path, const std::vector<uint8_t>& rgb, unsigned width) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const size_t lines = rgb.size() / (3 * size_t(width));
    std::fprintf(f, "P6\n%u %zu\n255\n", width, lines);
    const bool ok = std::fwrite(rgb.data(), 1, 3 * width * lines, f) == 3 * width * lines;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::printf("usage: ovrlld_scan_demo [FOLDER]\n"
                    "Scans every sheet in the feeder of the attached scanner on both sides in colour\n"
                    "at 150 dpi through the low-level driver and writes page01-front.ppm,\n"
                    "page01-rear.ppm, ... into FOLDER (the current folder).\n"
                    "  --help   print this text and exit\n");
        return 0;
    }
    const std::string folder = argc > 1 ? argv[1] : ".";
    if (!InitializeDriver()) return Fail("InitializeDriver");
    if (!InitializeScanner()) return Fail("InitializeScanner");
    SCANPARAMETER p = {};
    p.Width = 2550;   // 8.5 inches in 1/300 inch
    p.Length = 3300;  // 11 inches
    p.XRes = p.YRes = 150;
    p.PixelNum = uint16_t(p.Width * p.XRes / 300);
    p.LineNum = uint16_t(p.Length * p.YRes / 300);
    p.ScanMode = 4;
    p.BitsPerPixel = 24;
    p.ScanMethod = 4;  // both sides from the feeder
    p.EnableBatchScan = 1;
    /* The lamp may still warm up on the first try. */
    if (!SetScanParameter(&p) && !SetScanParameter(&p)) return Fail("SetScanParameter");
    StartScanJob();
    std::vector<uint8_t> buffer(1 << 20);
    unsigned page = 0;
    while (StartScan()) {
        std::vector<uint8_t> image;
        while (!GetEOPStatus()) {
            IO_STATUS io = {};
            io.pBuffer = buffer.data();
            io.dwRequestedBytes = uint32_t(buffer.size());
            const uint32_t ok = ReadScanEx(&io);
            image.insert(image.end(), buffer.begin(), buffer.begin() + io.dwEffectiveBytes);
            if (!ok) return Fail("ReadScanEx");
        }
        if (!StopScan()) return Fail("StopScan");
        char name[40];
        std::snprintf(name, sizeof name, "/page%02u-%s.ppm", page / 2 + 1, page % 2 ? "rear" : "front");
        if (!WritePpm(folder + name, image, p.PixelNum)) return Fail("writing a page");
        std::printf("page %u: %zu bytes, %s\n", page + 1, image.size(), name + 1);
        ++page;
    }
    /* The feeder is empty: the next page could not start. */
    int64_t status = 0;
    GetLastStatusCode(nullptr, &status);
    std::printf("scanned %u pages; the next one: status %lld\n", page, static_cast<long long>(status));
    EndScanJob();
    TerminateDriver();
    return page ? 0 : 1;
}
