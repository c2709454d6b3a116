/* The core's in-place byte reversal. */
#include <gtest/gtest.h>

#include <vector>

#include "core/ImvaBytes.h"

namespace {

using namespace imva;

// A length of 0 or 1 changes nothing, and an odd length leaves its middle byte in place: for n = 5
// the 3 stays third. The bytes after n show that the reversal stops there.
TEST(ReverseBytes, ReversesOnlyTheFirstNBytes) {
    struct Case {
        uint16_t n;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {0, {1, 2, 3, 4, 5, 6}},
        {1, {1, 2, 3, 4, 5, 6}},
        {2, {2, 1, 3, 4, 5, 6}},
        {4, {4, 3, 2, 1, 5, 6}},
        {5, {5, 4, 3, 2, 1, 6}},
        {6, {6, 5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = {1, 2, 3, 4, 5, 6};
        ImvaReverseBytes(b.data(), c.n);
        EXPECT_EQ(b, c.expected) << "n " << c.n;
    }
}

}  // namespace
