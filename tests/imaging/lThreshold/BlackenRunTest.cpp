/* The cell rule's fill of one run against a byte-by-byte fill: runs of
 * every length up to past two 16-byte steps at several offsets, thresholds
 * on each side of the byte range and grays on each side of them; the run
 * ends just before an unreadable memory page, and the bytes around it must
 * keep their values. */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lThreshold/LTBlacken.h"

namespace {

/* Two buffers of `bytes` bytes, each ending just before an unreadable page. */
class GuardedPair {
public:
    explicit GuardedPair(size_t bytes) {
        unit_ = size_t(sysconf(_SC_PAGESIZE));
        readable_ = (bytes + unit_ - 1) / unit_ * unit_;
        for (int b = 0; b < 2; ++b) {
            base_[b] = static_cast<uint8_t*>(
                mmap(nullptr, readable_ + unit_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
            EXPECT_NE(static_cast<void*>(base_[b]), MAP_FAILED);
            EXPECT_EQ(mprotect(base_[b] + readable_, unit_, PROT_NONE), 0);
            data_[b] = base_[b] + readable_ - bytes;
        }
    }
    ~GuardedPair() {
        for (uint8_t* b : base_) munmap(b, readable_ + unit_);
    }
    GuardedPair(const GuardedPair&) = delete;
    GuardedPair& operator=(const GuardedPair&) = delete;
    uint8_t* gray() { return data_[0]; }
    uint8_t* out() { return data_[1]; }

private:
    size_t unit_ = 0, readable_ = 0;
    uint8_t* base_[2] = {};
    uint8_t* data_[2] = {};
};

}  // namespace

TEST(BlackenRun, MatchesTheByteFillAndTouchesOnlyTheRun) {
    std::mt19937 rng(167);
    const int32_t thresholds[] = {-300, -1, 0, 1, 100, 127, 254, 255, 256, 1000};
    for (int32_t T : thresholds)
        for (int64_t len = 0; len <= 40; ++len)
            for (int64_t offset : {0, 1, 5, 13}) {
                /* The run ends at the buffer's last byte, `offset` bytes after it start. */
                const int64_t size = offset + len;
                GuardedPair buf(size_t(size) + 1);
                uint8_t* G = buf.gray() + 1;
                uint8_t* O = buf.out() + 1;
                buf.gray()[0] = 0, buf.out()[0] = 0x5A;
                for (int64_t i = 0; i < size; ++i) {
                    const int32_t near = std::clamp(T + int32_t(rng() % 3) - 1, 0, 255);
                    G[i] = uint8_t(rng() % 2 ? near : rng());
                    O[i] = uint8_t(rng() | 1);
                }
                std::vector<uint8_t> want(O, O + size);
                for (int64_t i = offset; i < size; ++i)
                    if (G[i] <= T) want[size_t(i)] = 0;
                imva::lt::BlackenAtMost(O, G, offset, size, T);
                const std::string where = "T " + std::to_string(T) + " len " + std::to_string(len) + " offset " +
                                          std::to_string(offset);
                ASSERT_EQ(std::vector<uint8_t>(O, O + size), want) << where;
                ASSERT_EQ(buf.out()[0], 0x5A) << where;
            }
}
