#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ImvaDebug.h"
#include "core/ImvaKeptBlocks.h"
#include "core/ImvaMemory.h"
#include "TempDir.h"

namespace {

bool AllZero(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

class Accounting : public ::testing::Test {
protected:
    void SetUp() override { imva::DebugVarInitilize(imva::kDebugMemory, ""); }
    void TearDown() override { imva::MemoryUsage_Reset(); }
};

}  // namespace

TEST_F(Accounting, ZeroFilledBlockAddsSizePlusEntry) {
    void* p = imva::AllocateMemory(nullptr, 100, imva::kAllocZero);
    ASSERT_TRUE(p);
    EXPECT_TRUE(AllZero(p, 100));
    EXPECT_EQ(imva::MemoryUsage_Current(), 124u);
    imva::FreeMemoryBlock(p);
    EXPECT_EQ(imva::MemoryUsage_Current(), 0u);
    EXPECT_EQ(imva::MemoryUsage_Max(), 124u);
}

TEST_F(Accounting, ReallocationWithinUsableSizeKeepsBlockAndTotals) {
    uint8_t* p = static_cast<uint8_t*>(imva::AllocateMemory(nullptr, 100, 0));
    ASSERT_TRUE(p);
    memset(p, 0xAB, 100);
    const uint32_t before = imva::MemoryUsage_Current();
    void* q = imva::AllocateMemory(p, 50, 0);
    EXPECT_EQ(q, p);
    EXPECT_EQ(imva::MemoryUsage_Current(), before);
    EXPECT_EQ(p[10], 0xAB);
    /* Growing past the usable size moves the block and keeps the contents. */
    const size_t usable = malloc_usable_size(p);
    uint8_t* r = static_cast<uint8_t*>(imva::AllocateMemory(p, static_cast<uint32_t>(usable + 4096), 0));
    ASSERT_TRUE(r);
    EXPECT_EQ(r[10], 0xAB);
    EXPECT_EQ(imva::MemoryUsage_Current(), usable + 4096 + 24);
    imva::FreeMemoryBlock(r);
    EXPECT_EQ(imva::MemoryUsage_Current(), 0u);
}

TEST_F(Accounting, ReallocatingMiddleBlockKeepsAllEntries) {
    void* a = imva::AllocateMemory(nullptr, 10, 0);
    void* b = imva::AllocateMemory(nullptr, 20, 0);
    void* c = imva::AllocateMemory(nullptr, 30, 0);
    EXPECT_EQ(imva::MemoryUsage_Current(), 34u + 44u + 54u);
    void* b2 = imva::AllocateMemory(b, 100000, 0);
    ASSERT_TRUE(b2);
    EXPECT_EQ(imva::MemoryUsage_Current(), 34u + 100024u + 54u);
    imva::FreeMemoryBlock(a);
    imva::FreeMemoryBlock(c);
    EXPECT_EQ(imva::MemoryUsage_Current(), 100024u);
    imva::FreeMemoryBlock(b2);
    EXPECT_EQ(imva::MemoryUsage_Current(), 0u);
    EXPECT_EQ(imva::MemoryUsage_Max(), 34u + 100024u + 54u);
}

TEST_F(Accounting, BlocksFromParallelLoopsAreAllCounted) {
    constexpr int kBlocks = 2000;
    std::vector<void*> blocks(kBlocks);
#pragma omp parallel for num_threads(8)
    for (int i = 0; i < kBlocks; ++i) blocks[i] = imva::AllocateMemory(nullptr, 64, 0);
    EXPECT_EQ(imva::MemoryUsage_Current(), kBlocks * 88u);
#pragma omp parallel for num_threads(8)
    for (int i = 0; i < kBlocks; ++i) imva::FreeMemoryBlock(blocks[i]);
    EXPECT_EQ(imva::MemoryUsage_Current(), 0u);
}

TEST(Allocator, BlocksAllocatedWhileAccountingWasOffAreNotCounted) {
    imva::DebugVarInitilize(0, "");
    void* p = imva::AllocateMemory(nullptr, 100, 0);
    imva::DebugVarInitilize(imva::kDebugMemory, "");
    imva::FreeMemoryBlock(p);
    EXPECT_EQ(imva::MemoryUsage_Current(), 0u);
    EXPECT_EQ(imva::FreeMemoryBlock(nullptr), 0);
}

namespace host {
int allocs = 0, frees = 0, reallocs = 0;
void* Alloc(size_t n) { ++allocs; return malloc(n); }
void Free(void* p) { ++frees; free(p); }
void* Realloc(void* p, size_t n) { ++reallocs; return realloc(p, n); }
size_t Usable(void* p) { return malloc_usable_size(p); }
}  // namespace host

TEST(Allocator, HostFunctionsAreUsedOnlyWhenAllFourAreSet) {
    EXPECT_EQ(imva::SetAllocFunctions(host::Alloc, host::Free, nullptr, host::Usable), 0);
    EXPECT_EQ(imva::AllocateMemory(nullptr, 16, 0), nullptr);
    int stray = 0;
    imva::FreeMemoryBlock(&stray);  /* a partial host allocator frees nothing */

    EXPECT_EQ(imva::SetAllocFunctions(host::Alloc, host::Free, host::Realloc, host::Usable), 1);
    uint8_t* p = static_cast<uint8_t*>(imva::AllocateMemory(nullptr, 32, imva::kAllocZero));
    ASSERT_TRUE(p);
    EXPECT_TRUE(AllZero(p, 32));
    uint8_t* q = static_cast<uint8_t*>(imva::AllocateMemory(p, 1 << 20, 0));
    ASSERT_TRUE(q);
    imva::FreeMemoryBlock(q);
    EXPECT_EQ(host::allocs, 1);
    EXPECT_EQ(host::reallocs, 1);
    EXPECT_EQ(host::frees, 1);
    /* Internal blocks never go to the host. */
    imva::FreeMemoryInternal(imva::AllocateMemoryInternal(nullptr, 8, 0));
    EXPECT_EQ(host::frees, 1);
}

/* The flags of the mapping holding address a, from /proc/self/smaps
 * ("hg": marked for huge pages); empty when not found. */
std::string MappingFlags(uintptr_t a) {
    std::ifstream in("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        unsigned long lo = 0, hi = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &lo, &hi) == 2 && line.find(':') > line.find(' ')) {
            inside = a >= lo && a < hi;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return "";
}

/* Takes from the C heap, and holds, every block of `size` bytes it could
 * serve from memory it already has (which earlier blocks may have marked
 * for huge pages), so that the next request of that size is a fresh
 * mapping: one above the heap's end (the heap's memory lies below it, and
 * mappings lie above it). Returns the held blocks. */
std::vector<void*> SoakUpHeapBlocks(size_t size) {
    std::vector<void*> held;
    for (int i = 0; i < 256; ++i) {
        void* p = malloc(size);
        if (!p) break;
        if (p >= sbrk(0)) {
            free(p);
            break;
        }
        held.push_back(p);
    }
    return held;
}

/* Fresh blocks of the library's own allocator from 4 MiB on are marked for huge pages over the 2 MiB
 * ranges wholly inside them, and nothing outside; smaller ones are not
 * marked. Zero-filled ones stay zero, any size. */
TEST(Allocator, LargeFreshBlocksAskForHugePagesInsideThemOnly) {
    if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled")) GTEST_SKIP() << "no huge page support";
    static const int local = 0;
    if (MappingFlags(uintptr_t(&local)).empty()) GTEST_SKIP() << "no mapping flags in /proc/self/smaps";
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    {
        /* An emulator (qemu's user mode) may take the request and show no mark. */
        void* probe = mmap(nullptr, 4 * kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(probe, MAP_FAILED);
        const uintptr_t at = (uintptr_t(probe) + kHuge - 1) & ~(kHuge - 1);
        const bool shown = madvise(reinterpret_cast<void*>(at), kHuge, MADV_HUGEPAGE) == 0 &&
                           MappingFlags(at).find(" hg") != std::string::npos;
        munmap(probe, 4 * kHuge);
        if (!shown) GTEST_SKIP() << "no huge page marks on request here";
    }
    struct Case {
        uint32_t size;
        bool marked;
    } cases[] = {{(4u << 20) - 1, false}, {4u << 20, true}, {(4u << 20) + 4097, true}, {(9u << 20) + 333, true}};
    /* Blocks of these sizes are fresh mappings of their own: the C heap
     * would otherwise carve them out of memory it has, which earlier blocks
     * may have marked. */
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    for (const Case& c : cases)
        for (const uint16_t flags : {uint16_t(0), imva::kAllocZero}) {
            /* a fresh block, not one kept from an earlier free */
            imva::ReleaseKeptBlocks();
            const std::vector<void*> held = SoakUpHeapBlocks(c.size);
            uint8_t* p = static_cast<uint8_t*>(imva::AllocateMemoryInternal(nullptr, c.size, flags));
            ASSERT_TRUE(p);
            const uintptr_t start = (uintptr_t(p) + kHuge - 1) & ~(kHuge - 1);
            const uintptr_t end = (uintptr_t(p) + c.size) & ~(kHuge - 1);
            const std::string what = std::to_string(c.size) + (flags ? " zeroed" : "");
            ASSERT_LT(start, end) << what;
            EXPECT_EQ(MappingFlags(start).find(" hg") != std::string::npos, c.marked) << what;
            EXPECT_EQ(MappingFlags(end - 1).find(" hg") != std::string::npos, c.marked) << what;
            /* the block's own first and last bytes lie outside the marked ranges */
            if (uintptr_t(p) < start) {
                EXPECT_EQ(MappingFlags(start - 1).find(" hg"), std::string::npos) << what;
            }
            if (uintptr_t(p) + c.size > end) {
                EXPECT_EQ(MappingFlags(end).find(" hg"), std::string::npos) << what;
            }
            if (flags) {
                EXPECT_TRUE(AllZero(p, c.size)) << what;
            }
            std::memset(p, 7, c.size);
            imva::FreeMemoryInternal(p);
            for (void* h : held) free(h);
        }
}

TEST(MemoryTest, ProbesOnlyAboveLevelFive) {
    vexo_test::TempDir dir;
    std::vector<uint8_t> buffer(1000, 7);
    long status = 99;
    imva::DebugVarInitilize(5, dir.path().c_str());
    EXPECT_EQ(imva::MemoryAllocationTest(buffer.data(), 1, 1000, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(vexo_test::FileExists(dir.file("DebugLog.Log")));

    imva::DebugVarInitilize(9, dir.path().c_str());
    status = 99;
    EXPECT_EQ(imva::MemoryAllocationTest(buffer.data(), 1, 1000, &status), 0);
    EXPECT_EQ(status, 0);
    const std::string log = vexo_test::ReadFile(dir.file("DebugLog.Log"));
    EXPECT_NE(log.find("Testing to read from pBuffer"), std::string::npos);
    EXPECT_NE(log.find("at position=999"), std::string::npos);
    EXPECT_NE(log.find("Testing to write to pBuffer"), std::string::npos);
    EXPECT_NE(log.find("Memory Test - Msg=0, Status=0"), std::string::npos);
    EXPECT_EQ(buffer[999], 7);
}
