/* scanimage through the backend with "form-line-removal", from the
 * emulated scanner feeding a form with ruling, text and a stamp, scanned in
 * black and white: without the option the rules print as long black rows,
 * with "Form" most are gone while the page's other ink stays. The form's
 * text lines run through some of the rules; such a rule is one object with
 * its words and is removed only over the blank stretches between them. */
#include <gtest/gtest.h>

#include <string>

#include "EmulatedScanner.h"

using namespace vexo_test;

namespace {

PnmImage Scan(const char* removal) {
    EmulatedScanner scanner;
    const std::string document = "--feeder 1 --document content=form,text=1,seed=5";
    const std::string scan = std::string("--source 'ADF Front' --mode Lineart --resolution 200 ") +
                             "--form-line-removal=" + removal + " --batch=page%d.pnm";
    std::string err;
    EXPECT_EQ(scanner.Scanimage(document, scan, &err), 0) << err;
    return ReadPnm(scanner.env.Root() + "/page1.pnm");
}

struct Ink {
    int ruledRows = 0; /* rows black over more than half the page's width */
    long black = 0;    /* black pixels outside those rows */
};

Ink Measure(const PnmImage& p, const std::vector<bool>* skip = nullptr, std::vector<bool>* ruled = nullptr) {
    Ink ink;
    const int bpl = (p.width + 7) / 8;
    for (int y = 0; y < p.height; ++y) {
        int row = 0;
        for (int x = 0; x < p.width; ++x) row += (p.data[size_t(y) * bpl + x / 8] >> (7 - x % 8)) & 1;
        const bool isRuled = row * 2 > p.width;
        ink.ruledRows += isRuled;
        if (ruled) ruled->push_back(isRuled);
        /* Rows next to a rule hold its anti-aliased edge: left out too. */
        const bool near = skip && ((*skip)[size_t(y)] || (y > 0 && (*skip)[size_t(y - 1)]) ||
                                   (y + 1 < p.height && (*skip)[size_t(y + 1)]));
        if (!isRuled && !near) ink.black += row;
    }
    return ink;
}

TEST(FormLineScan, TheOptionRemovesTheRuling) {
    const PnmImage kept = Scan("None"), removed = Scan("Form");
    ASSERT_EQ(kept.depth, 1);
    ASSERT_EQ(removed.depth, 1);
    ASSERT_EQ(kept.width, removed.width);
    ASSERT_EQ(kept.height, removed.height);
    std::vector<bool> ruled;
    const Ink before = Measure(kept, nullptr, &ruled);
    const Ink after = Measure(removed, &ruled);
    const Ink beforeOff = Measure(kept, &ruled);
    /* Rules every 0.3 inch over a letter-size form: about thirty of them. */
    EXPECT_GT(before.ruledRows, 40);
    EXPECT_LT(after.ruledRows * 2, before.ruledRows) << after.ruledRows << " of " << before.ruledRows;
    /* The text and the stamp between the rules are kept. */
    ASSERT_GT(beforeOff.black, 2000);
    EXPECT_GE(after.black * 100, beforeOff.black * 95) << after.black << " of " << beforeOff.black;
}

}  // namespace
