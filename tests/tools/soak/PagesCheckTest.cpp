/* vexo-soak-pages on pages drawn as the backend crops them out of the
 * emulator's document (the sheet's ink, 0.02 inch in from every edge): a run
 * in order, and runs with a page twice, a sheet missing, sheets out of
 * order, a page of no sheet and sheets fed but never delivered. */
#include <gtest/gtest.h>

#include <cmath>

#include "PageSource.h"
#include "ScanGenerator.h"
#include "SheetOptions.h"
#include "TempDir.h"

namespace {

constexpr int kDpi = 75;
constexpr const char* kDocument = "angle=2,width=4,height=5,backing=dark,seed=40";

/* Side `side` of sheet `sheet` as a PGM page, or a blank page of its size. */
std::string Page(unsigned sheet, vexo_emu::Side side, bool blank = false) {
    vexo_emu::PageGeometry g;
    g.xres = g.yres = kDpi;
    g.bytesPerLine = uint32_t(8.5 * kDpi);
    g.lines = uint32_t(11 * kDpi);
    const scangen::PageSpec spec =
        vexo_emu::DocumentOnSide(vexo_emu::ParseDocument(kDocument, nullptr), g, sheet, side);
    const double inset = 0.02;
    const int w = int(std::lround((spec.docWidth - 2 * inset) * kDpi)), h = int(std::lround((spec.docHeight - 2 * inset) * kDpi));
    std::string pgm = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pgm += char(!blank && scangen::InkOf(spec, (x + 0.5) / kDpi + inset, (y + 0.5) / kDpi + inset) > 0 ? 20 : 235);
    return pgm;
}

TEST(SoakPages, AccountsForTheRunPageByPage) {
    vexo_test::TempDir dir;
    /* Keys: 2 x sheet + side; -1 a blank page. */
    auto write = [&](int key) {
        const std::string path = dir.file("k" + std::to_string(key) + ".pgm");
        vexo_test::WriteFile(path, key < 0 ? Page(0, vexo_emu::Side::Front, true)
                                           : Page(unsigned(key / 2), key % 2 ? vexo_emu::Side::Rear : vexo_emu::Side::Front));
        return path;
    };
    struct Case {
        const char* what;
        std::vector<int> pages;
        int fed;
        const char* line;
    };
    const Case cases[] = {
        {"in order", {0, 1, 2, 3, 4, 5}, 3, "batch pages=6 first=0 last=5 gaps=0 lost=0 repeats=0 disorder=0 corrupt=0"},
        {"a sheet twice", {0, 1, 2, 3, 2, 3, 4, 5}, 3, "batch pages=8 first=0 last=5 gaps=0 lost=0 repeats=2 disorder=0 corrupt=0"},
        {"a sheet missing", {0, 1, 4, 5}, 3, "batch pages=4 first=0 last=5 gaps=2 lost=0 repeats=0 disorder=0 corrupt=0"},
        {"a sheet late", {0, 1, 4, 5, 2, 3}, 3, "batch pages=6 first=0 last=5 gaps=2 lost=0 repeats=0 disorder=2 corrupt=0"},
        {"a page of no sheet", {0, 1, -1, 3}, 2, "batch pages=4 first=0 last=3 gaps=1 lost=0 repeats=0 disorder=0 corrupt=1"},
        {"the last sheet not delivered", {0, 1}, 2, "batch pages=2 first=0 last=1 gaps=0 lost=2 repeats=0 disorder=0 corrupt=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string command = std::string(SOAK_PAGES) + " --document " + kDocument + " --dpi " + std::to_string(kDpi) +
                              " --duplex --fed " + std::to_string(c.fed);
        for (int key : c.pages) command += " " + write(key);
        int status = -1;
        const std::string out = vexo_test::RunCommand(command, &status);
        EXPECT_EQ(status, 0);
        EXPECT_NE(out.find(std::string(c.line) + "\n"), std::string::npos) << out;
    }
}

}  // namespace
