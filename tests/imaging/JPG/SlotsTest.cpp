/* Coder slots: release of one or all, the first release of the process, and
 * the drawing of fresh ids from the shared pool. */
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "core/ImvaMemory.h"
#include "JPG/JPG.h"
#include "JPG/JPGImageIds.h"
#include "LibJpegTestSupport.h"

using namespace imva;

namespace {

using Slots = ljtest::LibJpegFixture;

/* Opens compressors until `count` coders are open; returns their ids. */
std::vector<uint8_t> OpenCompressors(int count) {
    std::vector<uint8_t> ids;
    for (int i = 0; i < count; ++i) {
        uint8_t id = 0;
        long status = 0;
        EXPECT_EQ(jpgLibJPEGEncoderInitialize(&id, 0x0F, 1, 24, 16, 16, 300, 300, &status), 0);
        ids.push_back(id);
    }
    return ids;
}

/* A strip-coder image record at the id, as the strip coder would leave it. */
void PlaceRecord(int id) {
    jpegId[id] = static_cast<JFIFINFO*>(AllocateMemoryInternal(nullptr, sizeof(JFIFINFO), kAllocZero));
    pnJpegId[id] = 1;
}

}  // namespace

TEST_F(Slots, NullIdWithoutFlagReleasesNothing) {
    const std::vector<uint8_t> ids = OpenCompressors(2);
    jpgReset(nullptr, 0);
    EXPECT_EQ(nljCoderType[1], kJpgCoderCompress);
    EXPECT_EQ(nljCoderType[2], kJpgCoderCompress);
    EXPECT_EQ(pnJpegId[1], 1);
}

TEST_F(Slots, OneIdReleasesItsSlotAndItsImageOnly) {
    const std::vector<uint8_t> ids = OpenCompressors(6);
    ASSERT_EQ(ids.back(), 6);
    PlaceRecord(7);
    uint8_t id = 5;
    jpgReset(&id, 0);
    EXPECT_EQ(id, 0);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(nljCoderType[k], k == 5 ? kJpgCoderFree : kJpgCoderCompress) << k;
    EXPECT_EQ(pnJpegId[5], 0);
    EXPECT_EQ(pbyljBuffer[5], nullptr);
    EXPECT_EQ(ljJCS[5].err, nullptr);
    EXPECT_EQ(pnJpegId[6], 1);
    EXPECT_NE(jpegId[7], nullptr);

    id = 7; /* a strip-coder image of the same id goes too */
    jpgReset(&id, 0);
    EXPECT_EQ(jpegId[7], nullptr);
    EXPECT_EQ(pnJpegId[7], 0);

    for (uint8_t outside : {uint8_t{0}, uint8_t{200}}) {
        id = outside;
        jpgReset(&id, 0);
        EXPECT_EQ(id, 0);
        for (int k = 1; k <= 6; ++k) EXPECT_EQ(nljCoderType[k], k == 5 ? kJpgCoderFree : kJpgCoderCompress) << k;
    }
}

TEST_F(Slots, FlagReleasesEverythingWhateverTheId) {
    OpenCompressors(3);
    PlaceRecord(40);
    uint8_t id = 2;
    jpgReset(&id, 1);
    EXPECT_EQ(id, 0);
    for (int k = 1; k < kJpgCoderSlots; ++k) {
        EXPECT_EQ(nljCoderType[k], kJpgCoderFree) << k;
        EXPECT_EQ(pnJpegId[k], 0) << k;
        EXPECT_EQ(jpegId[k], nullptr) << k;
    }
    EXPECT_NE(Log().find("LIBJPEG_VERSION=62"), std::string::npos);
}

TEST_F(Slots, FirstReleaseOfTheProcessOnlyClears) {
    /* Before the first release the slot memory is what the loader left: a
     * pointer found there is cleared, never freed. */
    uint8_t* block = static_cast<uint8_t*>(malloc(64));
    nljLibraryHasReset = 0;
    pbyljBuffer[3] = block;
    pbyljAllocatedBuffer[3] = block;
    nljCoderType[3] = kJpgCoderCompress;
    jpgReset(nullptr, 1);
    EXPECT_EQ(pbyljBuffer[3], nullptr);
    EXPECT_EQ(nljCoderType[3], kJpgCoderFree);
    EXPECT_EQ(nljLibraryHasReset, 1);
    free(block); /* still ours: a double free would stop the test */
}

TEST_F(Slots, AssignReleasesTheCallersCoderAndDrawsTheLowestFreeId) {
    const std::vector<uint8_t> ids = OpenCompressors(2);
    uint8_t id = ids[0];
    long status = 1;
    EXPECT_EQ(jpgAssign(&id, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(nljCoderType[1], kJpgCoderFree); /* assigned, not yet set up */
    EXPECT_EQ(pbyljBuffer[1], nullptr);
    EXPECT_EQ(pnJpegId[1], 1);
    EXPECT_EQ(nljCoderType[2], kJpgCoderCompress);

    uint8_t next = 0;
    EXPECT_EQ(jpgAssign(&next, nullptr), 0);
    EXPECT_EQ(next, 3);
}

TEST_F(Slots, AssignFailures) {
    long status = 0;
    EXPECT_EQ(jpgAssign(nullptr, &status), -4003);
    EXPECT_EQ(status, -1007);

    for (int k = 1; k < kJpgImageIds; ++k) pnJpegId[k] = 1;
    uint8_t id = 200;
    EXPECT_EQ(jpgAssign(&id, &status), -4000);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(id, 0);
}
