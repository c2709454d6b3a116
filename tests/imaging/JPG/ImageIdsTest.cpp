/* The image-id pool shared by strip-coder images and libjpeg coder slots. */
#include <cstdlib>

#include <gtest/gtest.h>

#include "core/ImvaMemory.h"
#include "JPG/JPG.h"
#include "JPG/JPGImageIds.h"

using namespace imva;

namespace {

// The id tables are globals shared by the whole process, so each test starts and ends with every
// id released; otherwise the exact ids expected below would depend on which test ran before.
class ImageIds : public ::testing::Test {
protected:
    void SetUp() override { Release(); }
    void TearDown() override { Release(); }
    static void Release() {
        // The id is passed by pointer because the reset also writes it back as 0, so -1 has to sit
        // in a variable.
        int all = -1;
        ImvaJPGResetJpeg(&all);
    }
};

// The record comes from the library's own allocator, which lets FreeMemoryInternal give it back.
JFIFINFO* NewRecord() {
    return static_cast<JFIFINFO*>(AllocateMemoryInternal(nullptr, sizeof(JFIFINFO), kAllocZero));
}

// Counts from 1, as id 0 stands for "no image".
int InUse() {
    int count = 0;
    for (int k = 1; k < kJpgImageIds; ++k) count += pnJpegId[k] != 0;
    return count;
}

}  // namespace

TEST_F(ImageIds, HandsOutTheLowestFreeIdUntilAllAreTaken) {
    for (int expected = 1; expected <= 64; ++expected) {
        int id = 0;
        ASSERT_EQ(jpgAssignImageId(&id), JPGMsg_Ok);
        ASSERT_EQ(id, expected);
        EXPECT_EQ(jpegId[id], nullptr);
    }
    int id = 0;
    EXPECT_EQ(jpgAssignImageId(&id), JPGMsg_Busy);
    EXPECT_EQ(id, 0);

    // A single gap in a full pool: 17 is the only free id, so the next assignment has to return
    // it.
    int released = 17;
    EXPECT_EQ(ImvaJPGResetJpeg(&released), JPGMsg_Ok);
    EXPECT_EQ(released, 0);
    EXPECT_EQ(jpgAssignImageId(&id), JPGMsg_Ok);
    EXPECT_EQ(id, 17);
    EXPECT_EQ(jpgAssignImageId(nullptr), JPGMsg_WrongArg);
}

TEST_F(ImageIds, AssignReleasesTheCallersIdFirst) {
    int a = 0, b = 0, c = 0;
    jpgAssignImageId(&a);
    jpgAssignImageId(&b);
    jpgAssignImageId(&c);
    jpegId[b] = NewRecord();
    EXPECT_EQ(jpgAssignImageId(&b), JPGMsg_Ok);
    // With 1 and 3 still taken, the released 2 is the lowest free id, so the same number comes
    // back.
    EXPECT_EQ(b, 2);
    EXPECT_EQ(jpegId[2], nullptr); /* its record went with it */
    EXPECT_EQ(InUse(), 3);

    /* -1 names no image the caller could hold: nobody else's image is released. */
    int stray = -1;
    EXPECT_EQ(jpgAssignImageId(&stray), JPGMsg_Ok);
    EXPECT_EQ(stray, 4);
    EXPECT_EQ(InUse(), 4);
}

TEST_F(ImageIds, StaleRecordOfAFreeIdIsFreedWhenHandedOut) {
    jpegId[1] = NewRecord(); /* not in use, yet holding a record */
    int id = 0;
    EXPECT_EQ(jpgAssignImageId(&id), JPGMsg_Ok);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(jpegId[1], nullptr);
}

TEST_F(ImageIds, ResetOfOneAllOrNone) {
    for (int k = 1; k <= 5; ++k) {
        int id = 0;
        jpgAssignImageId(&id);
        jpegId[id] = NewRecord();
    }
    // Values on either side of the range 1 to 64, apart from -1: the caller's id is cleared and
    // the five images stay.
    for (int outside : {0, 65, -2}) {
        int id = outside;
        EXPECT_EQ(ImvaJPGResetJpeg(&id), JPGMsg_Ok);
        EXPECT_EQ(id, 0);
        EXPECT_EQ(InUse(), 5);
    }
    int three = 3;
    ImvaJPGResetJpeg(&three);
    EXPECT_EQ(InUse(), 4);
    EXPECT_EQ(jpegId[3], nullptr);
    EXPECT_NE(jpegId[4], nullptr);

    int all = -1;
    EXPECT_EQ(ImvaJPGResetJpeg(&all), JPGMsg_Ok);
    EXPECT_EQ(all, 0);
    EXPECT_EQ(InUse(), 0);
    for (int k = 0; k < kJpgImageIds; ++k) EXPECT_EQ(jpegId[k], nullptr) << k;
    EXPECT_EQ(ImvaJPGResetJpeg(nullptr), JPGMsg_Ok);
}

TEST_F(ImageIds, FirstResetOfTheProcessOnlyClears) {
    JFIFINFO* record = NewRecord();
    jpegId[9] = record;
    pnJpegId[9] = 1;
    // With the flag at 0 the next reset counts as the first of the process: it clears the tables
    // without freeing what they point to. It also sets the flag to 1, so the one in TearDown is an
    // ordinary reset again.
    nLibraryHasReset = 0;
    int all = -1;
    ImvaJPGResetJpeg(&all);
    EXPECT_EQ(jpegId[9], nullptr);
    EXPECT_EQ(pnJpegId[9], 0);
    EXPECT_EQ(nLibraryHasReset, 1);
    FreeMemoryInternal(record); /* still ours: a double free would stop the test */
}
