/* scanimage through the backend with crop-deskew and "Auto Orientation" on
 * the emulated flatbed, whose page holds documents of rendered text turned
 * by 90, 180 and 270 degrees on the dark lid: one document with the plain
 * crop, three with the flatbed multiple crop. Every document comes out
 * cropped and upright. */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "EmulatedScanner.h"
#include "UprightCheck.h"

using namespace vexo_test;

namespace {

constexpr int kDpi = 200;

constexpr unsigned kSeed = 21;

/* A document: size (inches), angle, centre on the scanned area and the turn
 * of its content (quarter turns clockwise). */
struct Doc {
    double width, height, angle, x, y;
    int turn;
};

std::string Spec(const Doc& d) {
    char s[200];
    snprintf(s, sizeof s, "text=1,turn=%d,angle=%g,width=%g,height=%g,x=%g,y=%g,seed=%u,backing=dark", d.turn * 90,
             d.angle, d.width, d.height, d.x, d.y, kSeed);
    return s;
}

/* Document k of the page, upright: the generator gives the further
 * documents of a flatbed page the seeds that follow the first one's. */
scangen::PageSpec Upright(const Doc& d, size_t k) {
    scangen::PageSpec s;
    s.dpi = kDpi;
    s.docWidth = d.width, s.docHeight = d.height;
    s.text = true;
    s.turn = d.turn;
    s.seed = kSeed + uint32_t(k) * 7919u;
    return s;
}

/* Scans the documents and checks each page against the document of the
 * same size and the same orientation of its size. */
void ScanAndExpectUpright(const std::vector<Doc>& docs, const std::string& multiCrop) {
    std::string emulator = "--document " + Spec(docs[0]);
    for (size_t k = 1; k < docs.size(); ++k) emulator += " --also-document " + Spec(docs[k]);
    const std::string scan = "--source Flatbed --mode Gray --resolution " + std::to_string(kDpi) +
                             " --autocropdeskew=yes --flatbed-multi-crop=" + multiCrop +
                             " --rotate 'Auto Orientation' -x 215 -y 280 --batch=doc%d.pnm";
    EmulatedScanner scanner;
    std::string err;
    ASSERT_EQ(scanner.Scanimage(emulator, scan, &err), 0) << err;
    ASSERT_NE(err.find("Batch terminated, " + std::to_string(docs.size()) + " page"), std::string::npos) << err;
    std::vector<bool> seen(docs.size(), false);
    for (size_t n = 1; n <= docs.size(); ++n) {
        const PnmImage page = ReadPnm(scanner.env.Root() + "/doc" + std::to_string(n) + ".pnm");
        /* Upright, the document's content is its size turned with it. */
        int match = -1;
        for (size_t k = 0; k < docs.size(); ++k) {
            const bool across = docs[k].turn % 2 ? docs[k].height > docs[k].width : docs[k].width > docs[k].height;
            const double big = std::max(docs[k].width, docs[k].height) * kDpi;
            if (!seen[k] && std::abs(std::max(page.width, page.height) - big) < 0.1 * kDpi &&
                (page.width > page.height) == across)
                match = int(k);
        }
        const std::string what = "page " + std::to_string(n) + " (" + std::to_string(page.width) + " x " +
                                 std::to_string(page.height) + ")";
        if (match < 0) {
            ADD_FAILURE() << what << " is no document lying upright";
            continue;
        }
        seen[size_t(match)] = true;
        ExpectUpright(page, Upright(docs[size_t(match)], size_t(match)),
                      what + ", content turned " + std::to_string(docs[size_t(match)].turn * 90));
    }
}

TEST(FlatbedAutoOrientationScan, OneTurnedDocumentComesOutUpright) {
    ScanAndExpectUpright({{5.0, 7.0, 2.0, 4.2, 5.5, 3}}, "no");
}

TEST(FlatbedAutoOrientationScan, EveryDocumentOfAFlatbedPageComesOutUpright) {
    ScanAndExpectUpright({{3.0, 4.2, 2.0, 1.9, 2.6, 1}, {3.8, 4.8, -3.0, 6.2, 3.0, 2}, {5.4, 3.6, 1.0, 3.6, 8.0, 3}},
                         "yes");
}

}  // namespace
