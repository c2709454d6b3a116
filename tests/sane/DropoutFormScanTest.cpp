/* scanimage through the backend and the driver of each scanner on a form
 * ruled in the colour that the scanner's own colour filter drops, on the
 * light backing, with the crop on: one channel alone leaves the paper and
 * the backing nearly alike, and the page must still be cut at the
 * document's edges, with the ruling gone. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "EmulatedScanner.h"
#include "SaneEnv.h"
#include "SaneFrontEnd.h"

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

/* What the scanner is asked for: with the crop on, a page with the
 * scanner's colour filter is scanned in colour without the filter (the
 * channel is taken after the crop); with the crop off, or without a filter,
 * or with the library's dropout, the scanner's own gray scan and filter
 * serve. The test driver's log of the scan parameters. */
TEST(DropoutFormScan, TheCropDecidesWhetherTheScannerFilters) {
    struct Case {
        const char* mode;
        const char* dropout;
        bool crop, library;
        unsigned bits, filter; /* of the scan asked for */
    };
    const Case cases[] = {
        {"Gray", "Red", true, false, 24, 0},
        {"Gray", "Green", true, false, 24, 0},
        {"Gray", "Blue", true, false, 24, 0},
        {"Lineart", "Blue", true, false, 24, 0},
        {"Gray", "'No color dropout'", true, false, 8, 0},
        {"Gray", "Red", true, true, 24, 0},
        {"Gray", "Red", false, false, 8, 1},
        {"Gray", "Blue", false, false, 8, 3},
        {"Lineart", "Green", false, false, 8, 2},
        {"Lineart", "Blue", false, false, 8, 3},
        {"Gray", "'No color dropout'", false, false, 8, 0},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.mode) + ", " + c.dropout + (c.crop ? ", crop" : "") +
                                 (c.library ? ", library dropout" : "");
        SaneEnv env;
        std::string out, err;
        ASSERT_EQ(env.Scanimage(std::string("-d vexo_adv:netscan:2E4B:2C73 --source 'ADF Front' --resolution 150 "
                                            "--mode ") +
                                    c.mode + " --color-dropout " + c.dropout +
                                    (c.crop ? " --autocropdeskew=yes" : " --autocropdeskew=no") +
                                    (c.library ? " --adv-color-dropout=yes" : "") + " --batch=page%d.pnm",
                                &out, &err),
                  0)
            << what << " " << err;
        const std::string log = env.DriverLog();
        const size_t at = log.find("OvrSetParameter ");
        ASSERT_NE(at, std::string::npos) << what << " " << log;
        unsigned bits = 0, filter = 0;
        const std::string line = log.substr(at, log.find('\n', at) - at);
        ASSERT_EQ(sscanf(line.c_str() + line.find("BitsPerPixel="), "BitsPerPixel=%u", &bits), 1) << line;
        ASSERT_EQ(sscanf(line.c_str() + line.find("ColorFilter="), "ColorFilter=%u", &filter), 1) << line;
        EXPECT_EQ(bits, c.bits) << what;
        EXPECT_EQ(filter, c.filter) << what;
    }
}

/* The filter of an earlier job on the handle is not sent again when the
 * next job's mode leaves gray out: a gray job with the blue filter, then a
 * line-art job without a dropout, then a colour job (which has no dropout
 * option), both scanned without the filter. */
TEST(DropoutFormScan, AnEarlierJobsFilterStaysWithThatJob) {
    SaneEnv env;
    env.Driver("sides", "6");
    env.Apply();
    SaneFrontEnd fe;
    ASSERT_EQ(fe.Open("vexo_adv:netscan:2E4B:2C73"), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.Set("source", "ADF Front"), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.SetWord("resolution", 150), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.SetWord("autocropdeskew", SANE_FALSE), SANE_STATUS_GOOD);
    const struct {
        const char* mode;
        const char* dropout;
        unsigned filter;
    } jobs[] = {{"Gray", "Blue", 3}, {"Lineart", "No color dropout", 0}, {"Color", nullptr, 0}};
    size_t from = 0;
    for (const auto& j : jobs) {
        SCOPED_TRACE(j.mode);
        ASSERT_EQ(fe.Set("mode", j.mode), SANE_STATUS_GOOD);
        if (j.dropout) ASSERT_EQ(fe.Set("color-dropout", j.dropout), SANE_STATUS_GOOD);
        Page page;
        ASSERT_EQ(fe.ScanOne(&page), SANE_STATUS_GOOD);
        sane_cancel(fe.handle());
        const std::string log = env.DriverLog();
        const size_t at = log.find("OvrSetParameter ", from);
        ASSERT_NE(at, std::string::npos) << log;
        from = at + 1;
        const std::string line = log.substr(at, log.find('\n', at) - at);
        EXPECT_NE(line.find(" ColorFilter=" + std::to_string(j.filter)), std::string::npos) << line;
    }
}

}  // namespace
