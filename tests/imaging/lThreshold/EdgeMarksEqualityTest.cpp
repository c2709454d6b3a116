/* The edge marks of the reduced page against their first version
 * (tests/imaging/lThreshold/reference), byte for byte with the class they
 * give: widths on each side of the sixteen-pixel steps, differences on
 * each side of every limit the marks compare against, thresholds from 0 to
 * 255, on one thread and on eight; the page and the marks each end just
 * before an unreadable memory page, so that a read or a write past them
 * faults. */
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
    explicit Guarded(size_t bytes) {
        const size_t unit = size_t(sysconf(_SC_PAGESIZE));
        const size_t readable = (bytes + unit - 1) / unit * unit + unit;
        size_ = readable + unit;
        base_ = static_cast<uint8_t*>(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        EXPECT_NE(static_cast<void*>(base_), MAP_FAILED);
        EXPECT_EQ(mprotect(base_ + readable, unit, PROT_NONE), 0);
        data_ = base_ + readable - bytes;
    }
    ~Guarded() { munmap(base_, size_); }
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;
    uint8_t* data() { return data_; }

private:
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

enum class Kind { Steps, Small, Random };

/* A reduced page whose neighbours differ by amounts on each side of the
 * limits (T, DyT / 2, 2 DyT), around the 191 / 192 gray limit and at the
 * ends of the byte range; by steps of about T on dark grays, which mark
 * more moderate edges than strong ones; or random bytes. */
std::vector<uint8_t> Page(int64_t w, int64_t h, int32_t T, int32_t DyT, Kind kind, std::mt19937& rng) {
    std::vector<uint8_t> R(size_t(w * h));
    const int32_t steps[] = {0, T - 1, T, T + 1, DyT / 2 - 1, DyT / 2, 2 * DyT - 1, 2 * DyT, 2 * DyT + 1};
    const int32_t bases[] = {0, 60, 128, 171, 185, 191, 192, 200, 255};
    for (auto& v : R) {
        if (kind == Kind::Random) {
            v = uint8_t(rng());
        } else if (kind == Kind::Small) {
            v = uint8_t(std::clamp(100 + (rng() % 3 == 0 ? int32_t(T) : 0) * (rng() % 2 ? 1 : -1), 0, 255));
        } else {
            const int32_t d = steps[rng() % 9] * (rng() % 2 ? 1 : -1);
            v = uint8_t(std::clamp(bases[rng() % 9] + d, 0, 255));
        }
    }
    return R;
}

}  // namespace

TEST(EdgeMarksEquality, MarksAndClassMatchTheFirstVersion) {
    std::mt19937 rng(4067);
    const int64_t widths[] = {1, 2, 3, 15, 16, 17, 18, 19, 31, 33, 47, 100, 413};
    const int64_t heights[] = {1, 2, 3, 4, 7, 40};
    const std::pair<int32_t, int32_t> limits[] = {{20, 20}, {20, 30}, {0, 0},     {1, 1},  {255, 255},
                                                  {40, 7},  {128, 129}, {3, 200}, {20, 2}, {60, 40}};
    const int threads = omp_get_max_threads();
    int classes[3] = {};
    for (int64_t w : widths)
        for (int64_t h : heights)
            for (const auto& [T, DyT] : limits)
                for (Kind kind : {Kind::Steps, Kind::Small, Kind::Random}) {
                    const std::vector<uint8_t> R = Page(w, h, T, DyT, kind, rng);
                    std::vector<uint8_t> want(R.size(), 0);
                    const int32_t wantClass = imva_reference::first::MarkEdges(R.data(), want.data(), w, h, T, DyT);
                    classes[wantClass == 1 ? 0 : wantClass == 30 ? 1 : 2]++;
                    Guarded page(R.size()), marks(R.size());
                    std::memcpy(page.data(), R.data(), R.size());
                    for (int t : {1, 8}) {
                        omp_set_num_threads(t);
                        std::memset(marks.data(), 0, R.size());
                        const int32_t got = imva::lt::MarkEdges(page.data(), marks.data(), w, h, T, DyT);
                        const std::string where = std::to_string(w) + "x" + std::to_string(h) + " T " +
                                                  std::to_string(T) + " DyT " + std::to_string(DyT) +
                                                  " kind " + std::to_string(int(kind)) + " threads " + std::to_string(t);
                        ASSERT_EQ(got, wantClass) << where;
                        ASSERT_EQ(std::vector<uint8_t>(marks.data(), marks.data() + R.size()), want) << where;
                    }
                }
    omp_set_num_threads(threads);
    for (int c : classes) EXPECT_GT(c, 0) << "every class is met: " << classes[0] << " " << classes[1] << " " << classes[2];
}
