/* The bilinear scale stage against its first build (reference/), byte for
 * byte: gray and colour lines of odd widths down to one pixel, scaled down
 * and up across and down the page, by length and by rate, the page whole
 * and in strips of 1, 7 and 64 lines (the lines carried between strips).
 * The stage runs on one thread and keeps no padding between lines. The
 * page ends where an unreadable memory page begins, so that a read past its
 * last line faults. */
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "StageFunctions.h"
#include "StageRun.h"
#include "reference/BiLinearScaleReference.h"

using namespace ovrshared;
using namespace ovrshared_test;

namespace {

using StageFn = void (*)(CImageProcess_StageInformation&);

/* A copy of the bytes that ends where an unreadable memory page begins. */
class Guarded {
public:
    explicit Guarded(const Bytes& bytes) {
        const size_t unit = size_t(sysconf(_SC_PAGESIZE));
        const size_t readable = (bytes.size() + unit - 1) / unit * unit;
        size_ = readable + unit;
        void* m = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(m, MAP_FAILED);
        base_ = static_cast<uint8_t*>(m);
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

/* The page through one stage in strips of `lines` lines, outputs joined. */
Bytes Scaled(StageFn init, StageFn reset, StageFn run, const CImageProcess_Parameter_Scale& r, const Bytes& bytes,
             size_t lineBytes, size_t lines) {
    const Guarded guarded(bytes);
    const uint8_t* page = guarded.data();
    CImageProcess_StageInformation s;
    s.pParameter = reinterpret_cast<const uint8_t*>(&r);
    init(s);
    EXPECT_EQ(s.dwStatus, 0u);
    reset(s);
    Bytes all;
    for (size_t at = 0; at < bytes.size(); at += lineBytes * lines) {
        s.pInput = page + at;
        s.dwInputSize = uint32_t(std::min(lineBytes * lines, bytes.size() - at));
        run(s);
        EXPECT_EQ(s.dwStatus, 0u);
        all.insert(all.end(), s.pOutput, s.pOutput + s.dwOutputSize);
    }
    std::free(s.pOutputBuffer);
    return all;
}

}  // namespace

TEST(BiLinearScaleEquality, EveryWidthScaleAndStripAsTheFirstBuild) {
    struct Case {
        uint32_t sw, sh, dw, dh;
        bool colour, byRate;
    } const cases[] = {
        {1, 9, 1, 5, false, false},      {1, 9, 3, 14, true, false},     {7, 5, 5, 3, true, false},
        {13, 11, 29, 17, false, false},  {101, 37, 67, 25, true, false}, {257, 45, 171, 30, false, false},
        {1653, 24, 1102, 16, true, false}, {1653, 24, 2205, 33, true, false}, {331, 40, 331, 40, true, false},
        {250, 60, 500, 120, false, false}, {97, 50, 64, 0, true, true},   {640, 48, 427, 0, false, true},
    };
    for (const Case& c : cases) {
        CImageProcess_Parameter_Scale r = {};
        r.dwSrcWidth = c.sw, r.dwSrcLength = c.sh, r.dwDestWidth = c.dw, r.dwDestLength = c.dh;
        r.blColor = c.colour;
        if (c.byRate) {
            r.blYByRate = true;
            r.dwYRateFraction[0] = 2, r.dwYRateFraction[1] = 3;
        }
        const size_t lineBytes = size_t(c.sw) * (c.colour ? 3 : 1);
        const Bytes page = RandomBytes(lineBytes * c.sh, c.sw * 31 + c.sh);
        for (size_t lines : {size_t(c.sh), size_t(1), size_t(7), size_t(64)}) {
            const Bytes want = Scaled(InitBiLinearScaleReference, ResetBiLinearScaleReference,
                                      DoBiLinearScaleReference, r, page, lineBytes, lines);
            const Bytes got = Scaled(stages::InitBiLinearScale, stages::ResetBiLinearScale, stages::DoBiLinearScale,
                                     r, page, lineBytes, lines);
            /* by rate a strip of one line yields none */
            if (lines == c.sh) {
                ASSERT_FALSE(want.empty());
            }
            EXPECT_TRUE(got == want) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << " colour " << c.colour
                                     << " by rate " << c.byRate << ", strips of " << lines;
        }
    }
}
