/* The cell and margin passes of one resolution class against their first
 * version (tests/imaging/lThreshold/reference), byte for byte: every block
 * size, cell rows on each side of the sixteen-cell steps, pages with
 * leftover columns and lines, global levels on each side of the cells'
 * grays, every edge class, on one thread and on eight. The reduced page
 * and the edge map each end just before an unreadable memory page. */
#include <gtest/gtest.h>
#include <omp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lThreshold/LTInternal.h"
#include "reference/ThresholdReference.h"

namespace {

/* `bytes` bytes at the end of their own mapping, an unreadable page after. */
class Guarded {
public:
    explicit Guarded(const std::vector<uint8_t>& bytes) {
        const size_t unit = size_t(sysconf(_SC_PAGESIZE));
        const size_t readable = (bytes.size() + unit - 1) / unit * unit + unit;
        size_ = readable + unit;
        base_ = static_cast<uint8_t*>(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        EXPECT_NE(static_cast<void*>(base_), MAP_FAILED);
        EXPECT_EQ(mprotect(base_ + readable, unit, PROT_NONE), 0);
        data_ = base_ + readable - bytes.size();
        std::memcpy(data_, bytes.data(), bytes.size());
    }
    ~Guarded() { munmap(base_, size_); }
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;
    const uint8_t* data() const { return data_; }

private:
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace

TEST(CellPassEquality, CellsAndMarginsMatchTheFirstVersion) {
    std::mt19937 rng(267);
    const int64_t widths[] = {3, 7, 15, 16, 17, 31, 33, 50};
    const uint8_t marks[] = {0x80, 0xA0, 0xC0, 0xE0, 0x08, 0x0E, 0x8A};
    const int threads = omp_get_max_threads();
    int cases = 0;
    for (int32_t k : {2, 3, 4, 8})
        for (int64_t Wr : widths)
            for (int64_t Hr : {7, 12})
                for (int64_t rest : {int64_t(0), int64_t(k - 1)}) {
                    const int64_t P = Wr * k + rest, L = Hr * k + rest / 2;
                    std::vector<uint8_t> G(size_t(P * L)), R(size_t(Wr * Hr)), E(size_t(Wr * Hr), 0);
                    for (auto& g : G) g = uint8_t(rng() % 3 ? 150 + rng() % 106 : rng() % 150);
                    for (auto& r : R) r = uint8_t(rng() % 8 == 0 ? 0 : rng() % 4 ? 130 + rng() % 126 : rng() % 130);
                    for (auto& e : E) e = rng() % 5 == 0 ? marks[rng() % 7] : 0;
                    const Guarded r(R), e(E);
                    for (int32_t M : {0, 1, 100, 128, 200})
                        for (int32_t mode : {1, 30, 40}) {
                            NIDATA ni{};
                            ni.OutImage.BW.DyThreshold = 20;
                            std::vector<uint8_t> want(G.size(), 255);
                            imva_reference::first::BinarizeCells(
                                imva::lt::CellImages{G.data(), want.data(), R.data(), E.data(), P, L, Wr, Hr}, &ni, M,
                                mode, k);
                            for (int t : {1, 8}) {
                                omp_set_num_threads(t);
                                std::vector<uint8_t> got(G.size(), 255);
                                imva::lt::BinarizeCells(
                                    imva::lt::CellImages{G.data(), got.data(), r.data(), e.data(), P, L, Wr, Hr}, &ni,
                                    M, mode, k);
                                ASSERT_EQ(got, want) << "k " << k << " cells " << Wr << "x" << Hr << " P " << P
                                                     << " M " << M << " mode " << mode << " threads " << t;
                            }
                            cases += std::count(want.begin(), want.end(), 0) > 0;
                        }
                }
    omp_set_num_threads(threads);
    EXPECT_GT(cases, 500) << "most cases blacken pixels";
}
