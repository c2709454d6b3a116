/* Test-only driver of the multi-document engine, for comparing by hand:
 *   mcd_driver PAGE.pnm OPTION DPI OUTDIR
 * reads a gray (P5) or colour (P6) page, runs the option, writes every
 * output image as OUTDIR/out_<k>.pnm and OUTDIR/result.json with the
 * status, each document's size, skew angle in degrees and first corner
 * (the corners and sizes from the sizes-only option 20). */
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "MCD/MCD.h"

namespace {

// Rows run top to bottom without padding and colour samples are interleaved, so a 10 by 4 colour
// page holds 10 * 4 * 3 = 120 bytes.
struct Pnm {
    int w = 0, h = 0, channels = 0;
    std::vector<uint8_t> pixels;
};

// Returns false on a wrong magic, a malformed header, a size of zero or less, a maxval other than
// 255 or too few pixel bytes; `p` may then be partly filled, so callers must use it only after
// true.
bool ReadPnm(const std::string& path, Pnm& p) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic;
    if (magic != "P5" && magic != "P6") return false;
    p.channels = magic == "P5" ? 1 : 3;
    int maxval = 0;
    // Header numbers may be separated by whitespace and '#' comment lines in any mix, so both are
    // skipped before each number.
    const auto next = [&](int& v) {
        in >> std::ws;
        while (in.peek() == '#') in.ignore(1 << 20, '\n'), in >> std::ws;
        in >> v;
    };
    next(p.w), next(p.h), next(maxval);
    // Exactly one whitespace byte ends the header. Skipping with std::ws here would also swallow
    // leading pixels whose values happen to be whitespace codes, such as 10 or 32.
    in.get();
    if (!in || p.w <= 0 || p.h <= 0 || maxval != 255) return false;
    // Widening first keeps the product out of int: 50000 by 50000 is 2.5e9, past the 32-bit limit.
    p.pixels.resize(size_t(p.w) * p.h * p.channels);
    in.read(reinterpret_cast<char*>(p.pixels.data()), std::streamsize(p.pixels.size()));
    // A short read sets the stream's fail bit, which turns a truncated file into false.
    return bool(in);
}

void WritePnm(const std::string& path, const uint8_t* data, unsigned long w, unsigned long h, int channels) {
    std::ofstream out(path, std::ios::binary);
    out << (channels == 1 ? "P5" : "P6") << "\n" << w << " " << h << "\n255\n";
    out.write(reinterpret_cast<const char*>(data), std::streamsize(w * h * unsigned(channels)));
}

// Owns the arrays the engine hands back and releases them on scope exit. `count` must stay as the
// engine set it, since it is passed along when the image list is freed. Pass it by reference: a
// copy would free the same pointers again.
struct Run {
    long status = -1;
    uint8_t** images = nullptr;
    unsigned long *widths = nullptr, *heights = nullptr;
    float* angles = nullptr;
    long *xs = nullptr, *ys = nullptr;
    int count = 0;
    ~Run() {
        imva::MCDFreeBufferList(&images, count);
        imva::MCDFreeBuffer(&widths);
        imva::MCDFreeBuffer(&heights);
        imva::MCDFreeBuffer3(&angles);
        imva::MCDFreeBuffer2(&xs);
        imva::MCDFreeBuffer2(&ys);
    }
};

void Engine(const Pnm& p, int option, uint16_t dpi, Run& r) {
    NIDATA ni{};
    // The mode follows the channel count, 2 for gray and 4 for colour, and goes to the engine both
    // as an argument and in `ni`.
    const int mode = p.channels == 1 ? 2 : 4;
    ni.InImage.ScanMode = uint8_t(mode);
    ni.InImage.XRes = ni.InImage.YRes = dpi;
    ni.OutImage.AutoCrop = 128;
    int readIndex = 0;
    uint8_t** mi = nullptr;
    unsigned long *mw = nullptr, *mh = nullptr;
    r.status = imva::MultiCropDeskew(p.w, p.h, p.pixels.data(), mode, dpi, dpi, option, 255, 255, 255, 255, &mi, &mw,
                                     &mh, 128, 0, 2.0, 2.0, 2.0, 2.0, 12.7, 0, &r.images, &r.widths, &r.heights,
                                     &r.count, &readIndex, &r.angles, 0, 0, 0, 0, &ni, &r.xs, &r.ys, 0, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: mcd_driver PAGE.pnm OPTION DPI OUTDIR\n";
        return 2;
    }
    Pnm page;
    if (!ReadPnm(argv[1], page)) {
        std::cerr << "mcd_driver: cannot read " << argv[1] << " as an 8-bit P5 or P6 file\n";
        return 1;
    }
    const int option = std::atoi(argv[2]);
    const uint16_t dpi = uint16_t(std::atoi(argv[3]));
    const std::string dir = argv[4];
    Run images, sizes;
    Engine(page, option, dpi, images);
    // Each run needs its own Run, because its destructor frees just one set of results.
    Engine(page, 20, dpi, sizes);
    std::ostringstream json;
    json << "{\n  \"status\": " << images.status << ",\n  \"count\": " << images.count << ",\n  \"outputs\": [";
    // A failed run skips the loop, leaving an empty array and still valid JSON.
    for (int k = 0; images.status == 0 && k < images.count; ++k) {
        std::string name = dir + "/out_" + std::to_string(k) + ".pnm";
        if (images.images && images.images[k])
            WritePnm(name, images.images[k], images.widths[k], images.heights[k], page.channels);
        json << (k ? "," : "") << "\n    {\"file\": \"out_" << k << ".pnm\", \"width\": " << images.widths[k]
             << ", \"height\": " << images.heights[k] << "}";
    }
    json << "\n  ],\n  \"documents\": [";
    for (int k = 0; sizes.status == 0 && k < sizes.count; ++k) {
        json << (k ? "," : "") << "\n    {\"width\": " << sizes.widths[k] << ", \"height\": " << sizes.heights[k]
             << ", \"angle\": " << (sizes.angles ? sizes.angles[k] : 0.0f) << ", \"corner\": ["
             << (sizes.xs ? sizes.xs[k] : 0) << ", " << (sizes.ys ? sizes.ys[k] : 0) << "]}";
    }
    json << "\n  ]\n}\n";
    std::ofstream(dir + "/result.json") << json.str();
    std::cout << json.str();
    // The exit code reflects the first run alone; if the sizes run fails, "documents" is merely
    // empty.
    return images.status == 0 ? 0 : 1;
}
