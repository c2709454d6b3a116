/* The no-wait read of the job's page pipe (owner-aware, as the job makes
 * it), in memory and in file mode: a read of n bytes takes them when at
 * least n are there, else it takes nothing and gives up at once, while a
 * read without the flag waits for the missing bytes. */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include "CExtPipe.h"
#include "TempDir.h"

using ovrshared::CExtPipe;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr int64_t kMiB = 1 << 20;

/* 1 GiB of free memory for the pipes' threshold. */
class PagePipe : public ::testing::TestWithParam<bool> {
protected:
    vexo_test::TempDir root;
    void SetUp() override {
        setenv("VEXO_SYSROOT", root.path().c_str(), 1);
        std::filesystem::create_directories(root.file("proc"));
        vexo_test::WriteFile(root.file("proc/meminfo"),
                             "MemTotal: 4000000 kB\nMemFree: 524288 kB\nBuffers: 262144 kB\nCached: 262144 kB\n");
    }
    void TearDown() override { unsetenv("VEXO_SYSROOT"); }
    /* File mode: a hard limit of the owner below the pipe's minimum. */
    CExtPipe Make() {
        const bool file = GetParam();
        return CExtPipe({2, file ? 16 * kMiB : int64_t(1) << 40}, file ? 20 * kMiB : 4 * kMiB, 30 * kMiB);
    }
};

Bytes Ramp(size_t n, uint8_t from = 0) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(from + i);
    return b;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Modes, PagePipe, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "File" : "Memory"; });

TEST_P(PagePipe, ANoWaitReadTakesEnoughOrNothing) {
    struct Case {
        uint32_t held, asked;
        bool taken;
    };
    for (const Case c : {Case{0, 1, false}, Case{99, 100, false}, Case{100, 100, true}, Case{101, 100, true},
                         Case{1, 1, true}, Case{250, 28, true}}) {
        SCOPED_TRACE(testing::Message() << c.held << " held, " << c.asked << " asked");
        CExtPipe pipe = Make();
        ASSERT_EQ(pipe.IsFileMode(), GetParam());
        const Bytes data = Ramp(c.held, 7);
        if (c.held) ASSERT_EQ(pipe.Write(c.held, data.data()), 1);
        Bytes got(c.asked, 0xEE);
        pipe.SetNoWaitRead(true);
        EXPECT_EQ(pipe.Read(c.asked, got.data()) != 0, c.taken);
        pipe.SetNoWaitRead(false);
        EXPECT_EQ(pipe.GetDataSize(), int64_t(c.taken ? c.held - c.asked : c.held));
        if (c.taken) {
            EXPECT_EQ(got, Bytes(data.begin(), data.begin() + c.asked));
        } else {
            EXPECT_EQ(got, Bytes(c.asked, 0xEE)) << "nothing copied";
        }
        /* What is left comes out whole and in order. */
        const uint32_t left = c.taken ? c.held - c.asked : c.held;
        Bytes rest(left);
        if (left) ASSERT_EQ(pipe.Read(left, rest.data()), 1);
        EXPECT_EQ(rest, Bytes(data.end() - left, data.end()));
    }
}

/* The no-wait read gives up although the missing byte comes after it (at
 * the latest two seconds later, should the read wait); without the flag
 * the same read waits for that byte. */
TEST_P(PagePipe, OnlyTheReadWithoutTheFlagWaits) {
    for (const bool noWait : {true, false}) {
        SCOPED_TRACE(noWait);
        CExtPipe pipe = Make();
        const Bytes data = Ramp(100);
        ASSERT_EQ(pipe.Write(99, data.data()), 1);
        std::promise<void> readReturned;
        std::thread late([&pipe, &data, noWait, done = readReturned.get_future()] {
            if (noWait) done.wait_for(std::chrono::seconds(2));
            pipe.Write(1, data.data() + 99);
        });
        Bytes got(100, 0xEE);
        pipe.SetNoWaitRead(noWait);
        const int r = pipe.Read(100, got.data());
        pipe.SetNoWaitRead(false);
        const int64_t heldAfterRead = pipe.GetDataSize();
        readReturned.set_value();
        late.join();
        if (noWait) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(heldAfterRead, 99) << "nothing was taken";
            EXPECT_EQ(pipe.GetDataSize(), 100);
        } else {
            EXPECT_EQ(r, 1);
            EXPECT_EQ(got, data);
            EXPECT_EQ(pipe.GetDataSize(), 0);
        }
    }
}
