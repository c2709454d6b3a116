/* scanimage through the backend with "book-scan-correction" on a flatbed
 * page: the backend hands the page to the image library's book-scan
 * correction, which rewrites its paper levels (an unbound export would leave
 * the page as it was), and the paper keeps its brightness and evenness. */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EmulatedScanner.h"

using namespace vexo_test;

namespace {

PnmImage Scan(bool correction) {
    EmulatedScanner scanner;
    const std::string document = "--document seed=5";
    const std::string scan = std::string("--source Flatbed --mode Gray --resolution 150 --autocropdeskew=no ") +
                             "--book-scan-correction=" + (correction ? "yes" : "no") + " --batch=page%d.pnm";
    std::string err;
    EXPECT_EQ(scanner.Scanimage(document, scan, &err), 0) << err;
    return ReadPnm(scanner.env.Root() + "/page1.pnm");
}

/* Mean and standard deviation of the bright (paper) pixels. */
void Paper(const PnmImage& p, double* mean, double* spread) {
    double sum = 0, sq = 0, n = 0;
    for (uint8_t v : p.data)
        if (v > 170) sum += v, sq += double(v) * v, ++n;
    *mean = sum / n;
    *spread = std::sqrt(sq / n - *mean * *mean);
}

TEST(BookScanScan, TheOptionReachesTheCorrection) {
    const PnmImage kept = Scan(false), corrected = Scan(true);
    ASSERT_EQ(kept.channels, 1);
    ASSERT_EQ(kept.width, corrected.width);
    ASSERT_EQ(kept.height, corrected.height);
    size_t changed = 0;
    for (size_t i = 0; i < kept.data.size(); ++i) changed += kept.data[i] != corrected.data[i];
    EXPECT_GT(changed, kept.data.size() / 100);
    double keptMean, keptSpread, mean, spread;
    Paper(kept, &keptMean, &keptSpread);
    Paper(corrected, &mean, &spread);
    EXPECT_NEAR(mean, keptMean, 2.0);
    EXPECT_LT(spread, keptSpread + 0.5);
}

}  // namespace
