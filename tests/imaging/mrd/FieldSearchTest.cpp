/* The candidate search of a field with a check digit on hand-set readings:
 * the combinations whose weighted sum (7, 3, 1) matches the digit become
 * the field's candidate strings, first position outermost, and a search
 * whose memory runs out leaves the field as it was with -4001. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ImvaMemory.h"
#include "mrd/MRDRead.h"

using namespace imva;

namespace {

/* Two positions read as each of `first` and `second`, and the check digit. */
MRDFieldRead Field(const std::string& first, const std::string& second, char check) {
    MRDFieldRead f{};
    const std::string* cands[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        MRDCharResult& r = f.chars[i];
        r.candCount = uint32_t(cands[i]->size());
        for (uint32_t k = 0; k < r.candCount; ++k) r.candChars[k] = uint8_t((*cands[i])[k]), r.candClasses[k] = k + 1;
        r.character = r.candChars[0], r.cls = 1;
    }
    f.chars[2].character = uint8_t(check), f.chars[2].cls = 1, f.chars[2].single = 1;
    return f;
}

std::vector<std::string> Strings(const MRDFieldRead& f) {
    std::vector<std::string> out;
    for (int32_t k = 0; k < f.candidateCount; ++k)
        out.push_back(std::string{char(f.cells[2 * k].character), char(f.cells[2 * k + 1].character)});
    return out;
}

TEST(MRDFieldSearch, CombinationsMatchingTheCheckDigit) {
    /* 7 x 1 + 3 x 2 = 13, 7 x 7 + 3 x 2 = 55, 7 x 1 + 3 x 3 = 16, 7 x 7 + 3 x 3 = 58 */
    const struct {
        char check;
        std::vector<std::string> found;
    } cases[] = {{'3', {"12"}}, {'5', {"72"}}, {'8', {"73"}}, {'0', {}}};
    for (const auto& c : cases) {
        MRDFieldRead f = Field("17", "23", c.check);
        ASSERT_EQ(MRDSearchWithCheck(&f, 2), 0) << c.check;
        EXPECT_EQ(Strings(f), c.found) << c.check;
        EXPECT_EQ(+f.singleCandidate, c.found.size() == 1 ? 1 : 0) << c.check;
        FreeMemoryBlock(f.cells);
    }
    /* every digit at the first place matches one at the second: ten strings */
    MRDFieldRead all = Field("0123456789", "0123456789", '3');
    ASSERT_EQ(MRDSearchWithCheck(&all, 2), 0);
    const std::vector<std::string> ten = Strings(all);
    ASSERT_EQ(ten.size(), 10u);
    EXPECT_EQ(ten.front(), "01"); /* 3 x 1 = 3 */
    EXPECT_EQ(ten.back(), "90");  /* 63 + 0 = 63 */
    FreeMemoryBlock(all.cells);
}

TEST(MRDFieldSearch, AtMostAHundredThousandCombinationsAreSearched) {
    /* Five positions read as any digit and a sixth as one digit: 10^5
     * combinations are searched, and one in ten matches the check digit;
     * a sixth read as either of two digits makes 2 x 10^5, too many: the
     * field keeps no strings. */
    for (const auto& [sixth, strings] : {std::pair{1u, 10000}, std::pair{2u, 0}}) {
        MRDFieldRead f{};
        for (int i = 0; i < 6; ++i) {
            MRDCharResult& r = f.chars[i];
            r.candCount = i < 5 ? 10 : sixth;
            for (uint32_t k = 0; k < r.candCount; ++k) r.candChars[k] = uint8_t('0' + k), r.candClasses[k] = k + 1;
            r.character = '0', r.cls = 1;
        }
        f.chars[6].character = '0', f.chars[6].cls = 1, f.chars[6].single = 1;
        ASSERT_EQ(MRDSearchWithCheck(&f, 6), 0) << sixth;
        EXPECT_EQ(f.candidateCount, strings) << sixth;
        FreeMemoryBlock(f.cells);
    }
}

/* The search takes a scratch block for every combination, then one for the
 * strings found: either failing gives -4001 and no strings. */
TEST(MRDFieldSearch, AFailedBlockLeavesTheFieldWithoutStrings) {
    for (const uint64_t block : {1, 2}) {
        MRDFieldRead f = Field("0123456789", "0123456789", '3');
        SetAllocationFailure(block);
        const int32_t status = MRDSearchWithCheck(&f, 2);
        SetAllocationFailure(0);
        EXPECT_EQ(status, -4001) << block;
        EXPECT_EQ(f.cells, nullptr) << block;
        EXPECT_EQ(f.candidateCount, 0) << block;
        FreeMemoryBlock(f.cells);
    }
}

}  // namespace
