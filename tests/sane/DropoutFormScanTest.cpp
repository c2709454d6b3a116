/* scanimage through the backend and the driver of each scanner on a form
 * ruled in the colour that the scanner's own colour filter drops, on the
 * light backing, with the crop on: one channel alone leaves the paper and
 * the backing nearly alike, and the page must still be cut at the
 * document's edges, with the ruling gone. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "EmulatedScanner.h"

using namespace vexo_test;

namespace {

constexpr int kDpi = 150;
constexpr double kDocWidth = 8.27; /* the emulator's A4 document */

/* Share of the form's rules (every 0.3 inch from 0.8 inch below the top) that
 * are no darker than 240 in the right margin of a page cut at the
 * document's edges; a few rows either side allow for the cut's error. */
double RulingGone(const PnmImage& p) {
    int n = 0, gone = 0;
    for (double v = 0.8; v < double(p.height) / kDpi - 0.7; v += 0.3) {
        const int row = int((v + 0.0075) * kDpi);
        for (int x = p.width - int(0.58 * kDpi); x < p.width - int(0.52 * kDpi); ++x) {
            int darkest = 255;
            for (int y = std::max(0, row - 6); y <= std::min(p.height - 1, row + 6); ++y)
                darkest = std::min<int>(darkest, p.data[size_t(y) * p.width + x]);
            ++n;
            gone += darkest >= 240;
        }
    }
    return n ? double(gone) / n : 0;
}

TEST(DropoutFormScan, TheScannersFilterWithTheCropCutsAtTheDocumentsEdges) {
    struct Case {
        const char* mode;
        std::string colour;
    };
    const Case cases[] = {{"Gray", "Red"}, {"Gray", "Green"}, {"Gray", "Blue"}, {"Lineart", "Blue"}};
    for (const Link link : {Link::Usb, Link::Network})
        for (const Case& c : cases) {
            std::string lower = c.colour;
            std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
            const std::string what =
                std::string(link == Link::Usb ? "USB, " : "network, ") + c.mode + ", " + c.colour;
            EmulatedScanner scanner(link);
            std::string err;
            ASSERT_EQ(scanner.Scanimage("--feeder 1 --document content=form,ruling=" + lower,
                                        std::string("--source 'ADF Front' --resolution 150 --batch=page%d.pnm --mode ") +
                                            c.mode + " --color-dropout " + c.colour,
                                        &err),
                      0)
                << what << " " << err;
            const PnmImage page = ReadPnm(scanner.env.Root() + "/page1.pnm");
            ASSERT_EQ(page.channels, 1) << what;
            /* Cut within 0.1 inch of the document's width (the whole scan is 0.23
             * inch wider on USB, 0.73 inch on the network scanner). */
            EXPECT_NEAR(double(page.width) / kDpi, kDocWidth, 0.1) << what;
            if (page.depth == 8) EXPECT_GE(RulingGone(page), 0.95) << what;
        }
}

}  // namespace
