/* scanimage through the backend with "Auto Orientation", from the emulated
 * scanner feeding documents of rendered text turned by 90, 180 and 270
 * degrees: with and without crop-deskew, every page comes out upright. The
 * page's ink is compared with the document's text as the scan generator
 * rendered it, upright. */
#include <gtest/gtest.h>

#include <string>

#include "EmulatedScanner.h"
#include "UprightCheck.h"

using namespace vexo_test;

namespace {

constexpr int kDpi = 300;
constexpr double kWidth = 6.0, kHeight = 8.0;
constexpr unsigned kSeed = 5;

struct Case {
    int turn; /* of the document's content, quarter turns clockwise */
    bool crop;
};

class AutoOrientationScan : public ::testing::TestWithParam<Case> {};

TEST_P(AutoOrientationScan, PagesComeOutUpright) {
    const Case c = GetParam();
    EmulatedScanner scanner;
    /* Skewed only where the crop straightens the page: the comparison grid
     * is not turned. The crop runs with the white background setting, which
     * asks for no dark-border erosion (the scan stays quicker). */
    const std::string document = "--feeder 2 --document text=1,turn=" + std::to_string(c.turn * 90) +
                                 ",width=6,height=8,backing=dark,angle=" + (c.crop ? "2" : "0") +
                                 ",seed=" + std::to_string(kSeed);
    const std::string scan = std::string("--source 'ADF Front' --mode Gray --resolution 300 --rotate 'Auto Orientation' ") +
                             "--autocropdeskew=" + (c.crop ? "yes --bg-setting 'White Background'" : "no") +
                             " -x 200 -y 270 --batch=page%d.pnm";
    std::string err;
    ASSERT_EQ(scanner.Scanimage(document, scan, &err), 0) << err;
    EXPECT_NE(err.find("Batch terminated, 2 pages scanned"), std::string::npos) << err;
    for (unsigned k = 0; k < 2; ++k) {
        scangen::PageSpec doc;
        doc.dpi = kDpi;
        doc.docWidth = kWidth;
        doc.docHeight = kHeight;
        doc.text = true;
        doc.turn = c.turn;
        doc.seed = kSeed + k;
        ExpectUpright(ReadPnm(scanner.env.Root() + "/page" + std::to_string(k + 1) + ".pnm"), doc,
                      "page " + std::to_string(k + 1) + ", content turned " + std::to_string(c.turn * 90) +
                          (c.crop ? ", cropped" : ""));
    }
}

INSTANTIATE_TEST_SUITE_P(Turns, AutoOrientationScan,
                         ::testing::Values(Case{1, false}, Case{2, false}, Case{3, false}, Case{1, true},
                                           Case{2, true}, Case{3, true}, Case{0, true}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             return "turned" + std::to_string(i.param.turn * 90) + (i.param.crop ? "Cropped" : "Whole");
                         });

}  // namespace
