/* The large-page hint of the merge's big blocks: it marks only the block's
 * whole large pages, never memory around it, and a merged sheet handed out
 * from a host allocator's memory is left as the host gave it, with the same
 * bytes as from the library's own allocator. Read back from the process's
 * memory map; skipped where the system offers no large pages on request. */
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CDCS/CDCSCarrierSheet.h"
#include "CDCS/CDCSMergeTwoSides.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaMemory.h"
#include "ScanGenerator.h"

namespace {

constexpr uintptr_t kLarge = uintptr_t(2) << 20;

/* Whether the mapping holding p is marked for large pages. */
bool Hinted(const void* p) {
    std::ifstream maps("/proc/self/smaps");
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        unsigned long lo = 0, hi = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &lo, &hi) == 2) inside = at >= lo && at < hi;
        else if (inside && line.compare(0, 8, "VmFlags:") == 0) return (line + " ").find(" hg ") != std::string::npos;
    }
    return false;
}

/* A fresh mapping of 16 large pages with a large-page-aligned point in it. */
struct Region {
    uint8_t* base = nullptr;
    uint8_t* aligned = nullptr;
    static constexpr size_t kSize = 16 * kLarge;
    Region() {
        void* p = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(p, MAP_FAILED);
        base = static_cast<uint8_t*>(p);
        aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(base) + 4 * kLarge) & ~(kLarge - 1));
    }
    ~Region() { munmap(base, kSize); }
};

TEST(LargePages, TheHintCoversOnlyTheBlocksWholeLargePages) {
    {
        Region r;
        imva::cdcsPreferLargePages(r.aligned, 2 * kLarge);
        if (!Hinted(r.aligned)) GTEST_SKIP() << "no large pages on request here";
    }
    /* block offset and size from an aligned point; the large pages marked */
    struct Case {
        uintptr_t offset, size;
        int from, to;
    } cases[] = {
        {0, 2 * kLarge, 0, 2},          {0, 2 * kLarge - 1, 0, 1},       {1, 3 * kLarge, 1, 3},
        {kLarge - 1, kLarge + 2, 1, 2}, {4096, 2 * kLarge - 8192, 0, 0}, {4096, kLarge, 0, 0},
    };
    for (const Case& c : cases) {
        Region r;
        imva::cdcsPreferLargePages(r.aligned + c.offset, c.size);
        for (int k = -2; k < 5; ++k)
            for (uintptr_t in : {uintptr_t(0), kLarge - 1}) {
                const bool want = k >= c.from && k < c.to;
                EXPECT_EQ(Hinted(r.aligned + k * intptr_t(kLarge) + in), want)
                    << "offset " << c.offset << " size " << c.size << " large page " << k << " + " << in;
            }
    }
}

/* Host functions that map every block on its own. */
void* HostAlloc(size_t n) {
    void* p = mmap(nullptr, n + 64, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    std::memcpy(p, &n, sizeof n);
    return static_cast<uint8_t*>(p) + 64;
}
size_t HostUsable(void* p) {
    size_t n = 0;
    std::memcpy(&n, static_cast<uint8_t*>(p) - 64, sizeof n);
    return n;
}
void HostFree(void* p) {
    if (p) munmap(static_cast<uint8_t*>(p) - 64, HostUsable(p) + 64);
}
void* HostRealloc(void* p, size_t n) {
    void* q = HostAlloc(n);
    if (q && p) std::memcpy(q, p, std::min(n, HostUsable(p)));
    HostFree(p);
    return q;
}

struct Merged {
    std::vector<uint8_t> bytes;
    bool hinted = false;
};

Merged MergeSheet(const scangen::Page& front, const scangen::Page& rear) {
    imva::M2sMergeParams m{};
    m.nAdaptiveMode = 1, m.nIsFirstScan = 1, m.nIsPageMode = 1;
    m.nDoCrop = m.nDoDeskew = 1;
    m.nDoCropReferFront = m.nDoDeskewReferFront = 1;
    m.nDoSetPaddedColor = 1;
    m.nRearRotateAngle = 180;
    m.lBitsPerPixel = 24, m.lSrcChannelSeq = m.lDstChannelSeq = 1;
    m.lWidth = front.width, m.lHeight = front.height, m.lBytesPerLine = front.stride;
    m.lXResolution = m.lYResolution = 200;
    m.lResolutionUnit = 300;
    m.byFillR = m.byFillG = m.byFillB = 255;
    long w = 0, h = 0, pitch = 0, status = 0;
    imva::M2sMergeOutputs o{nullptr, nullptr, &w, &h, &pitch, nullptr, &status};
    uint8_t* out = nullptr;
    imva::m2sResetM2S();
    EXPECT_EQ(imva::m2sMergeTwoSides(m, front.pixels.data(), rear.pixels.data(), &out, nullptr, nullptr, nullptr, &o),
              0);
    Merged r;
    if (!out) return r;
    const size_t n = size_t(pitch) * size_t(h);
    r.bytes.assign(out, out + n);
    r.hinted = n > 4 * kLarge && Hinted(out + n / 2);
    imva::FreeMemoryBlock(out);
    return r;
}

TEST(LargePages, AHostAllocatorsSheetIsLeftAsTheHostGaveIt) {
    {
        Region r;
        imva::cdcsPreferLargePages(r.aligned, 2 * kLarge);
        if (!Hinted(r.aligned)) GTEST_SKIP() << "no large pages on request here";
    }
    /* the library's settings as a start and a stop leave them */
    imva::InitializeLibEx2("test", nullptr, 0, nullptr, nullptr);
    imva::TerminateLib();
    imva::m2sSetCarrierSheetType(1, 0);
    scangen::PageSpec s;
    s.dpi = 200, s.channels = 3, s.angle = 1.7;
    s.backing = scangen::Backing::Dark;
    s.scanWidth = 9.2, s.scanHeight = 12.8, s.centreX = 4.6, s.centreY = 6.4;
    const scangen::Page front = scangen::Render(s), rear = scangen::Render(scangen::RearOf(s));
    const Merged own = MergeSheet(front, rear);
    ASSERT_EQ(imva::SetAllocFunctions(HostAlloc, HostFree, HostRealloc, HostUsable), 1);
    const Merged host = MergeSheet(front, rear);
    imva::SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);
    ASSERT_FALSE(own.bytes.empty());
    EXPECT_TRUE(own.hinted);
    EXPECT_FALSE(host.hinted);
    EXPECT_TRUE(host.bytes == own.bytes);
}

}  // namespace
