/*
 * Checks the block copy, the block fill and the zeroing allocator against plain memcpy, memset and
 * a byte scan. The suite runs with one OpenMP thread and with eight, so sizes around kBlockTeamMin
 * are tried both with and without a team to share them. Guarded supplies misaligned targets
 * between guard bytes, and Pattern supplies the source bytes. The fixture sets the thread count
 * before each test and puts the old one back afterwards.
 */
#include <omp.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/ImvaHot.h"
#include "core/ImvaMemory.h"

namespace {

constexpr size_t kGuard = 64;

/* A buffer of n bytes at the given misalignment, with guard bytes on both sides. */
struct Guarded {
    std::vector<uint8_t> bytes;
    size_t at;
    // The trailing guard stays kGuard bytes at each offset: n + 128 + offset bytes, less the 64 +
    // offset in front and the n in use, leaves 64.
    Guarded(size_t n, size_t offset, uint8_t fill) : bytes(n + 2 * kGuard + offset, fill), at(kGuard + offset) {}
    uint8_t* data() { return bytes.data() + at; }
};

std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    uint32_t x = 12345;
    // Bits 23 to 30 make the byte, because the low bits of such a generator repeat after short
    // periods.
    for (auto& b : v) b = uint8_t((x = x * 1103515245u + 12345u) >> 23);
    return v;
}

struct Case {
    size_t size, offset;
};
/* Each side of the size from which the team takes over, a piece's end, and a
 * size that leaves a short last piece, at several misalignments. */
const Case kCases[] = {{0, 0},
                       {1, 3},
                       {imva::kBlockTeamMin - 1, 0},
                       {imva::kBlockTeamMin, 0},
                       {imva::kBlockTeamMin, 5},
                       {imva::kBlockTeamMin + imva::kBlockPiece, 1},
                       {imva::kBlockTeamMin + imva::kBlockPiece + 3, 7},
                       {3 * imva::kBlockTeamMin + 17, 2}};

class Blocks : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        saved_ = omp_get_max_threads();
        omp_set_num_threads(GetParam());
    }
    void TearDown() override { omp_set_num_threads(saved_); }
    int saved_ = 1;
};

TEST_P(Blocks, CopyAndFillTouchExactlyTheirBytes) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " offset " << c.offset);
        // One byte more than the block, so that the copy can read from src + 1 and the source is
        // misaligned too.
        const std::vector<uint8_t> src = Pattern(c.size + 1);
        Guarded copied(c.size, c.offset, 0xA5), expected(c.size, c.offset, 0xA5);
        imva::CopyBlock(copied.data(), src.data() + 1, c.size);
        if (c.size) std::memcpy(expected.data(), src.data() + 1, c.size);
        // Comparing whole vectors includes the guards, so a write before or past the block fails
        // just as a wrong byte inside it does.
        EXPECT_EQ(copied.bytes, expected.bytes);

        Guarded filled(c.size, c.offset, 0xA5), cleared(c.size, c.offset, 0xA5);
        imva::FillBlock(filled.data(), 0x3C, c.size);
        if (c.size) std::memset(cleared.data(), 0x3C, c.size);
        EXPECT_EQ(filled.bytes, cleared.bytes);
    }
}

TEST_P(Blocks, InsideATeamTheCallerDoesItAlone) {
    // Large enough to call for a team, yet each call below already runs inside one.
    const size_t n = 2 * imva::kBlockTeamMin + 9;
    const std::vector<uint8_t> src = Pattern(n);
    std::vector<std::vector<uint8_t>> out(4, std::vector<uint8_t>(n, 0));
#pragma omp parallel for num_threads(4)
    for (int i = 0; i < 4; ++i) imva::CopyBlock(out[size_t(i)].data(), src.data(), n);
    for (const auto& o : out) EXPECT_EQ(o, src);
}

/* A zeroed page-sized block is zero whether the allocator hands back fresh or
 * reused memory, and whether it is new, kept in place or moved. */
TEST_P(Blocks, ZeroedPageSizedAllocationsAreZero) {
    const uint32_t big = uint32_t(4 * imva::kBlockTeamMin + 11);
    auto allZero = [](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i)
            if (b[i]) return false;
        return true;
    };
    void* dirty = imva::AllocateMemoryInternal(nullptr, big, 0);
    ASSERT_TRUE(dirty);
    // Leaves 0xFF in memory that the allocator may hand out again, so a missing clear would show.
    std::memset(dirty, 0xFF, big);
    imva::FreeMemoryInternal(dirty);
    void* fresh = imva::AllocateMemoryInternal(nullptr, big, imva::kAllocZero);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(allZero(fresh, big));

    std::memset(fresh, 0xFF, big);
    void* kept = imva::AllocateMemoryInternal(fresh, big - 100, imva::kAllocZero);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(allZero(kept, big - 100));

    std::memset(kept, 0xFF, big - 100);
    void* moved = imva::AllocateMemoryInternal(kept, 2 * big, imva::kAllocZero);
    ASSERT_TRUE(moved);
    EXPECT_TRUE(allZero(moved, 2 * size_t(big)));
    imva::FreeMemoryInternal(moved);
}

INSTANTIATE_TEST_SUITE_P(Threads, Blocks, ::testing::Values(1, 8));

}  // namespace
