/* The gamma conversion (its gray page, block means and dark level) against
 * its first version (tests/imaging/lThreshold/reference), byte for byte, on
 * gray pages: odd widths around the 32-byte steps of the table lookup,
 * padded rows, every block size, the gamma table and the identity, on one
 * thread and on eight; and on pages whose every row ends just before an
 * unreadable memory page, so that a read past a row's last byte faults. */
#include <gtest/gtest.h>
#include <omp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <vector>

#include "lThreshold/LTInternal.h"
#include "reference/ThresholdReference.h"

namespace {

/* `rows` rows of `bytes` bytes each in its own mapping whose last byte lies
 * just before an unreadable page; rows are `stride` apart in a copy. */
class GuardedRow {
public:
    explicit GuardedRow(size_t bytes) {
        const size_t unit = size_t(sysconf(_SC_PAGESIZE));
        const size_t readable = (bytes + unit - 1) / unit * unit;
        size_ = readable + unit;
        base_ = static_cast<uint8_t*>(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        EXPECT_NE(static_cast<void*>(base_), MAP_FAILED);
        EXPECT_EQ(mprotect(base_ + readable, unit, PROT_NONE), 0);
        row_ = base_ + readable - bytes;
    }
    ~GuardedRow() { munmap(base_, size_); }
    GuardedRow(const GuardedRow&) = delete;
    GuardedRow& operator=(const GuardedRow&) = delete;
    uint8_t* row() { return row_; }

private:
    uint8_t* base_ = nullptr;
    uint8_t* row_ = nullptr;
    size_t size_ = 0;
};

NIDATA GrayPage(uint32_t P, uint32_t L, uint32_t bpl) {
    NIDATA ni;
    std::memset(&ni, 0, sizeof ni);
    ni.InImage.BitsPerPixel = 8;
    ni.InImage.SamplePerPixel = 1;
    ni.InImage.Pixel = P;
    ni.InImage.Line = L;
    ni.InImage.BytesPerLine = bpl;
    return ni;
}

struct Out {
    std::vector<uint8_t> G, R;
    uint8_t level = 0;
};

template <typename F>
Out Convert(F f, const uint8_t* input, const NIDATA& ni, int32_t k, uint8_t level, uint8_t light, int threads) {
    const uint32_t P = ni.InImage.Pixel, L = ni.InImage.Line;
    Out o;
    o.G.assign(size_t(P) * L + 64, 0x5A);
    o.R.assign(size_t(P / k + 1) * (L / k + 1) + 64, 0xA5);
    o.level = level;
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    f(o.G.data(), input, o.R.data(), &ni, &o.level, 100, k, light);
    omp_set_num_threads(before);
    return o;
}

void Compare(const uint8_t* input, const NIDATA& ni, int32_t k, uint8_t level, uint8_t light, const char* what) {
    const Out want = Convert(imva_reference::first::ConvertNdpiGamma, input, ni, k, level, light, 1);
    for (int threads : {1, 8}) {
        const Out got = Convert(imva::lt::ConvertNdpiGamma, input, ni, k, level, light, threads);
        ASSERT_EQ(got.G, want.G) << what << " P " << ni.InImage.Pixel << " L " << ni.InImage.Line << " bpl "
                                 << ni.InImage.BytesPerLine << " k " << k << " level " << int(level) << " threads "
                                 << threads;
        ASSERT_EQ(got.R, want.R) << what << " P " << ni.InImage.Pixel << " k " << k << " threads " << threads;
        ASSERT_EQ(got.level, want.level) << what << " P " << ni.InImage.Pixel << " k " << k;
    }
}

}  // namespace

TEST(GammaRowEquality, OddWidthsPaddedRowsEveryBlockSize) {
    std::mt19937 rng(67);
    const uint32_t widths[] = {1, 7, 31, 32, 33, 63, 64, 65, 95, 97, 129, 255, 1001, 2479};
    for (uint32_t P : widths) {
        for (uint32_t pad : {0u, 3u, 32u}) {
            const uint32_t L = 9 + P % 7, bpl = P + pad;
            std::vector<uint8_t> page(size_t(bpl) * L);
            for (auto& b : page) b = uint8_t(rng());
            const NIDATA ni = GrayPage(P, L, bpl);
            for (int32_t k : {1, 2, 3, 4, 8})
                for (uint8_t level : {uint8_t(60), uint8_t(165), uint8_t(200), uint8_t(255)})
                    for (uint8_t light : {uint8_t(0), uint8_t(1)}) Compare(page.data(), ni, k, level, light, "random");
        }
    }
}

TEST(GammaRowEquality, EveryByteValueInEveryLane) {
    /* Each of the 256 values at each place of a 32-byte step. */
    const uint32_t P = 256 + 31, L = 32;
    std::vector<uint8_t> page(size_t(P) * L);
    for (uint32_t y = 0; y < L; ++y)
        for (uint32_t x = 0; x < P; ++x) page[size_t(y) * P + x] = uint8_t(x + 7 * y);
    const NIDATA ni = GrayPage(P, L, P);
    for (uint8_t level : {uint8_t(40), uint8_t(120), uint8_t(165), uint8_t(230)})
        for (uint8_t light : {uint8_t(0), uint8_t(1)}) Compare(page.data(), ni, 2, level, light, "ramp");
}

TEST(GammaRowEquality, ReadsNothingPastARow) {
    std::mt19937 rng(6767);
    for (uint32_t P : {1u, 31u, 32u, 33u, 64u, 65u, 100u, 4097u}) {
        /* One row a page, so each row's last byte lies before the guard. */
        GuardedRow row(P);
        for (uint32_t x = 0; x < P; ++x) row.row()[x] = uint8_t(rng());
        const NIDATA ni = GrayPage(P, 1, P);
        Compare(row.row(), ni, 1, 100, 1, "guarded");
        /* A whole page, its last row ending at the guard. */
        const uint32_t L = 5;
        GuardedRow page(size_t(P) * L);
        for (size_t i = 0; i < size_t(P) * L; ++i) page.row()[i] = uint8_t(rng());
        Compare(page.row(), GrayPage(P, L, P), 1, 100, 1, "guarded page");
    }
}
