/* Demo of the image library core: draws a synthetic colour page, converts it
 * to gray and black-and-white, turns it upright, and writes each result as a
 * TIFF file with the library's debug log beside them. */
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/ImvaConvert.h"
#include "core/ImvaDebug.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"

namespace {

constexpr int kWidth = 1654;   /* A4 at 200 dpi */
constexpr int kHeight = 2339;
constexpr int kDpi = 200;

/* A cream page with rows of dark "words" and a red stamp, turned a quarter
 * turn clockwise as a sheet fed sideways would arrive. */
std::vector<uint8_t> DrawPage() {
    std::vector<uint8_t> page(static_cast<size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &page[(static_cast<size_t>(y) * kWidth + x) * 3];
            p[0] = 250; p[1] = 246; p[2] = 232;
            const bool line = y > 150 && y < kHeight - 150 && (y / 40) % 2 == 0 && (y % 40) > 8;
            const bool word = x > 120 && x < kWidth - 120 && ((x / 90 + y / 80) % 5) != 0 && (x % 90) < 70;
            if (line && word) { p[0] = 30; p[1] = 30; p[2] = 40; }
            const int dx = x - 1300, dy = y - 300;
            if (dx * dx + dy * dy < 120 * 120 && dx * dx + dy * dy > 100 * 100) { p[0] = 200; p[1] = 20; p[2] = 30; }
        }
    }
    return page;
}

bool Save(const std::string& path, const uint8_t* image, int w, int h, int bpl, int kind) {
    const long rc = imva::SaveTiffImage2(image, w, h, bpl, kind, kDpi, path.c_str());
    struct stat st;
    if (rc != 0 || stat(path.c_str(), &st) != 0) {
        fprintf(stderr, "could not write %s\n", path.c_str());
        return false;
    }
    printf("  wrote %s (%dx%d, %ld bytes)\n", path.c_str(), w, h, static_cast<long>(st.st_size));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::printf("usage: imva_demo [OUT_DIR]\n"
                    "Draws a synthetic colour page, converts it to gray and black-and-white, turns it\n"
                    "upright and writes each result as a TIFF file into OUT_DIR (demo-out/imaging),\n"
                    "with the image library's debug log beside them (the library writes its files\n"
                    "only into a folder of the user's own with mode 0700, which OUT_DIR is made with).\n"
                    "  --help   print this text and exit\n");
        return 0;
    }
    const std::string out = argc > 1 ? argv[1] : "demo-out/imaging";
    mkdir(out.c_str(), 0700);
    imva::SetDebugMode(3, out.c_str());
    imva::InitializeLibEx2("demo", "vid_0000&pid_0000", 0, nullptr, nullptr);

    char version[16] = {};
    imva::GetImvaraVersion(sizeof version - 1, reinterpret_cast<uint8_t*>(version));
    printf("Image library %s\n", version);

    std::vector<uint8_t> page = DrawPage();
    bool ok = Save(out + "/page_colour.tif", page.data(), kWidth, kHeight, kWidth * 3, imva::kImgColor);

    uint8_t* upright = nullptr;
    int32_t bpl = 0, w = 0, h = 0;
    if (imva::RotateImage(page.data(), &upright, 24, kWidth, kHeight, kWidth * 3, &bpl, &w, &h, imva::kAngle90) != 0)
        return 1;
    ok &= Save(out + "/page_turned.tif", upright, w, h, bpl, imva::kImgColor);

    NIDATA ni = {};
    ni.InImage.BitsPerPixel = 24;
    ni.InImage.Pixel = kWidth;
    ni.InImage.Line = kHeight;
    std::vector<uint8_t> gray(static_cast<size_t>(kWidth) * kHeight);
    imva::Color2Gray(gray.data(), page.data(), &ni);
    ok &= Save(out + "/page_gray.tif", gray.data(), kWidth, kHeight, kWidth, imva::kImgGray);

    const int bwBytes = (kWidth + 7) / 8;
    std::vector<uint8_t> bw(static_cast<size_t>(bwBytes) * kHeight);
    imva::Gray2BW(bw.data(), gray.data(), kHeight, kWidth, bwBytes, 128, 255);
    ok &= Save(out + "/page_bw.tif", bw.data(), kWidth, kHeight, bwBytes, imva::kImgBW);

    imva::FreeMemoryBlock(upright);
    imva::TerminateLib();
    printf("  log  %s/DebugLog.Log\n", out.c_str());
    return ok ? 0 : 1;
}
