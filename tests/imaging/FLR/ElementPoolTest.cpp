/* Resetting a form-line object's element pool keeps its blocks and their
 * elements and empties the list. */
#include <gtest/gtest.h>

#include <cstring>

#include "FLR/FLRElementPool.h"

// The setup chains the embedded first block to a second one and leaves current on the second, so
// the reset has to move it back. The used counts 4 and 5 add up to the object's count of 9, and
// last is the fifth element of b.
TEST(FlrResetPool, EmptiesTheListAndEveryBlockWithoutReleasing) {
    using namespace imva;
    FLRElement a[4] = {}, b[8] = {};
    FLRElementObject other = {};
    FLRElementObject o;
    std::memset(&o, 0, sizeof o);
    FLRElementBlock second = {b, 8, 5, nullptr};
    o.firstBlock = {a, 4, 4, &second};
    o.current = &second;
    o.count = 9;
    o.following = &other;
    o.first = &a[0];
    o.last = &b[4];
    a[1].values[2] = 77;
    flrResetPool(&o);
    EXPECT_EQ(o.count, 0);
    EXPECT_EQ(o.following, nullptr);
    // An empty list points back at the object instead of holding null; the casts allow comparing
    // pointers of different types.
    EXPECT_EQ(static_cast<void*>(o.first), static_cast<void*>(&o)) << "the object heads its own list";
    EXPECT_EQ(o.last, o.first);
    EXPECT_EQ(o.current, &o.firstBlock);
    EXPECT_EQ(o.firstBlock.used, 0);
    EXPECT_EQ(second.used, 0);
    EXPECT_EQ(o.firstBlock.elements, a);
    EXPECT_EQ(o.firstBlock.next, &second);
    EXPECT_EQ(second.capacity, 8);
    EXPECT_EQ(a[1].values[2], 77) << "elements are not cleared";
}
