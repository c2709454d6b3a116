/* scanimage through the backend and the driver of each scanner (the USB one
 * and the network one) on a sheet with three forms side by side, ruled in
 * red, green and blue: the scanner's colour filter (--color-dropout alone)
 * and the image library's dropout of that colour (--adv-color-dropout=yes)
 * make the ruling of the dropped colour vanish, while the black print and
 * the ruling of the other two colours stay. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <tuple>

#include "EmulatedScanner.h"

using namespace vexo_test;

namespace {

constexpr int kDpi = 150;
constexpr double kFormWidth = 2.5, kFormHeight = 3.2;
const char* const kColours[3] = {"red", "green", "blue"};
/* The forms' centres on the scanned area (inches). */
constexpr double kCentreX[3] = {1.4, 4.1, 6.8}, kCentreY = 1.8;

std::string Forms() {
    std::string args = "--feeder 1";
    for (int k = 0; k < 3; ++k)
        args += std::string(k ? " --also-document" : " --document") + " content=form,width=2.5,height=3.2,ruling=" +
                kColours[k] + ",x=" + std::to_string(kCentreX[k]) + ",y=" + std::to_string(kCentreY);
    return args;
}

int Level(const PnmImage& p, int x, int y) {
    x = std::clamp(x, 0, p.width - 1), y = std::clamp(y, 0, p.height - 1);
    return p.data[size_t(y) * p.width + x];
}

/* Form k's ruling where nothing else is printed (the margin right of its
 * text; the stamp reaches into the left one): for each column the darkest
 * level within 3 rows of each rule. The share of those columns at `level`
 * or lighter. */
double RulingAtLeast(const PnmImage& p, int k, int level) {
    const double left = kCentreX[k] - kFormWidth / 2, top = kCentreY - kFormHeight / 2;
    int n = 0, light = 0;
    for (double v = 0.8; v < kFormHeight - 0.61; v += 0.3) {
        const int row = int((top + v + 0.0075) * kDpi);
        for (int x = int((left + kFormWidth - 0.58) * kDpi); x < int((left + kFormWidth - 0.52) * kDpi); ++x) {
            int darkest = 255;
            for (int y = row - 3; y <= row + 3; ++y) darkest = std::min(darkest, Level(p, x, y));
            ++n;
            light += darkest >= level;
        }
    }
    return double(light) / n;
}

/* The darkest of the centres of form k's four corner squares (its black print). */
int PrintLevel(const PnmImage& p, int k) {
    const double left = kCentreX[k] - kFormWidth / 2, top = kCentreY - kFormHeight / 2;
    int level = 0;
    for (double u : {0.45, kFormWidth - 0.45})
        for (double v : {0.45, kFormHeight - 0.45})
            level = std::max(level, Level(p, int((left + u) * kDpi), int((top + v) * kDpi)));
    return level;
}

/* A dropout and the form whose ruling it takes away. */
struct Dropout {
    const char* name;
    const char* options;
    int dropped;
};
const Dropout kDropouts[] = {
    {"ScannerRed", "--color-dropout Red", 0},
    {"ScannerGreen", "--color-dropout Green", 1},
    {"ScannerBlue", "--color-dropout Blue", 2},
    {"LibraryRed", "--adv-color-dropout=yes --color-dropout Red", 0},
    {"LibraryGreen", "--adv-color-dropout=yes --color-dropout Green", 1},
    {"LibraryBlue", "--adv-color-dropout=yes --color-dropout Blue", 2},
};
void PrintTo(const Dropout& d, std::ostream* os) { *os << d.options; }

class SaneColourDropout : public ::testing::TestWithParam<std::tuple<Link, Dropout>> {};

TEST_P(SaneColourDropout, TheDroppedColoursRulingVanishesAndThePrintAndTheOtherRulingStay) {
    const auto& [link, c] = GetParam();
    EmulatedScanner scanner(link);
    std::string err;
    ASSERT_EQ(scanner.Scanimage(Forms(), std::string("--source 'ADF Front' --mode Gray --resolution 150 "
                                                     "--autocropdeskew=no -x 208 -y 92 --batch=page%d.pnm ") +
                                             c.options,
                                &err),
              0)
        << err;
    const PnmImage page = ReadPnm(scanner.env.Root() + "/page1.pnm");
    ASSERT_EQ(page.channels, 1);
    ASSERT_EQ(page.depth, 8);
    for (int k = 0; k < 3; ++k) {
        const double vanished = RulingAtLeast(page, k, 240), kept = 1 - RulingAtLeast(page, k, 216);
        printf("%-46s %-5s ruling: %5.1f %% vanished, %5.1f %% kept; print level %d\n", c.options, kColours[k],
               100 * vanished, 100 * kept, PrintLevel(page, k));
        if (k == c.dropped) EXPECT_GE(vanished, 0.95) << kColours[k] << " ruling";
        else EXPECT_GE(kept, 0.95) << kColours[k] << " ruling";
        EXPECT_LT(PrintLevel(page, k), 128) << "the print of the " << kColours[k] << " form";
    }
}

INSTANTIATE_TEST_SUITE_P(Links, SaneColourDropout,
                         ::testing::Combine(::testing::Values(Link::Usb, Link::Network), ::testing::ValuesIn(kDropouts)),
                         [](const ::testing::TestParamInfo<std::tuple<Link, Dropout>>& info) {
                             return std::string(std::get<0>(info.param) == Link::Usb ? "Usb" : "Network") +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
