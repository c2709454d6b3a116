/* The page-wide byte lookups against the plain loops they replace: one table
 * over every byte, three tables over the whole three-byte pixels (a last
 * partial pixel untouched), for sizes below and above the one from which the
 * OpenMP team shares the work, on each side of a piece boundary and not
 * multiples of three, at 1 and 8 threads. Each page ends where an unreadable
 * memory page begins, so a read or write past its last byte faults. */
#include <gtest/gtest.h>
#include <omp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <vector>

#include "TablePass.h"

namespace {

/* `bytes` bytes whose last one lies just before an unreadable page. */
class Guarded {
public:
    explicit Guarded(size_t bytes) {
        const size_t unit = size_t(sysconf(_SC_PAGESIZE));
        const size_t readable = (bytes + unit - 1) / unit * unit;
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

}  // namespace

TEST(TablePass, EverySizeAsThePlainLoops) {
    std::mt19937 rng(67);
    uint8_t tables[4][256];
    for (auto& t : tables)
        for (auto& v : t) v = uint8_t(rng());
    const size_t team = size_t(1) << 20, piece = size_t(1) << 16;
    const size_t sizes[] = {0,        1,        2,           3,           4,        1000,     team - 1, team,
                            team + 1, team + 2, team + piece, 3 * piece + 2, 3 * team, 3 * team + 1,
                            5 * team + 3 * piece + 1};
    for (size_t n : sizes) {
        SCOPED_TRACE(::testing::Message() << n << " bytes");
        std::vector<uint8_t> page(n);
        for (auto& v : page) v = uint8_t(rng());
        std::vector<uint8_t> one(page), three(page);
        for (size_t i = 0; i < n; ++i) one[i] = tables[0][one[i]];
        for (size_t i = 0; i + 2 < n; i += 3) {
            three[i] = tables[1][three[i]];
            three[i + 1] = tables[2][three[i + 1]];
            three[i + 2] = tables[3][three[i + 2]];
        }
        Guarded buf(n);
        for (int threads : {1, 8}) {
            omp_set_num_threads(threads);
            if (n) std::memcpy(buf.data(), page.data(), n);
            ovrsane::ApplyTable(buf.data(), n, tables[0]);
            ASSERT_EQ(std::memcmp(buf.data(), one.data(), n), 0) << "one table, threads " << threads;
            if (n) std::memcpy(buf.data(), page.data(), n);
            ovrsane::ApplyTables3(buf.data(), n, tables[1], tables[2], tables[3]);
            ASSERT_EQ(std::memcmp(buf.data(), three.data(), n), 0) << "three tables, threads " << threads;
        }
    }
}
