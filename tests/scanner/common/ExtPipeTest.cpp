/*
 * Checks a pipe that joins one writing and one reading thread through a ring of 2 MiB blocks, held
 * in memory or in a temporary file. The fixture supplies a made-up /proc/meminfo and the global
 * limits, from which a pipe takes its mode when it is built or reset. Stream sends a known byte
 * pattern and compares what comes out, so blocks in the wrong order show. Background runs a call
 * that is expected to block while the test thread does what should release it. The last tests move
 * a long stream through both modes with two threads.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "CExtPipe.h"
#include "TempDir.h"

using namespace ovrshared;
using vexo_test::TempDir;
using vexo_test::WriteFile;

namespace {

// 64 bits wide, so that products such as 2048 * MiB do not overflow an int.
constexpr int64_t MiB = 1024 * 1024;

/* Bytes of a stream: byte p is kPattern[p % kPeriod]; the period is no
 * multiple of the block size, so a misplaced block shows. */
constexpr size_t kPeriod = 8 * MiB + 13;
// The pattern holds this many bytes beyond one period. A chunk of up to this size can start
// anywhere in the period; a larger one only where it ends within the buffer, such as 9 MiB from
// position 0.
constexpr size_t kMaxChunk = 4 * MiB;

// Built at the first call. The language guards the setup of a static local, so the writing and the
// reading thread may both call this. The fixed seed gives the same bytes in every run.
const uint8_t* Pattern() {
    static std::vector<uint8_t> pattern = [] {
        std::vector<uint8_t> p(kPeriod + kMaxChunk);
        std::mt19937_64 random(42);
        for (size_t i = 0; i < kPeriod; i += 8) {
            uint64_t word = random();
            // The period is no multiple of 8, so the last step copies just the 5 bytes that are
            // left.
            memcpy(&p[i], &word, std::min<size_t>(8, kPeriod - i));
        }
        // Repeats the beginning after the end, so a chunk that runs over the period can be passed
        // or compared in one piece.
        memcpy(&p[kPeriod], &p[0], kMaxChunk);
        return p;
    }();
    return pattern.data();
}

/* Writes and reads the pattern stream, remembering the positions. */
struct Stream {
    // Held by reference: the pipe must outlive the stream.
    CExtPipe& pipe;
    // Positions in the endless stream, not in the ring. They are plain fields, so one thread at
    // most may write and one may read; each side touches only its own counter.
    uint64_t written = 0;
    uint64_t read = 0;
    int Write(int64_t n) {
        int result = pipe.Write(static_cast<uint32_t>(n), Pattern() + written % kPeriod);
        // Moves on only after success, so a refused write leaves the stream where it was.
        if (result) written += static_cast<uint64_t>(n);
        return result;
    }
    /* Reads n bytes and tells whether they are the next bytes of the stream. */
    bool ReadAndCheck(int64_t n) {
        std::vector<uint8_t> buffer(static_cast<size_t>(n));
        // False stands for a refused read as well as for wrong bytes. Only a refused read leaves
        // the position unchanged.
        if (!pipe.Read(static_cast<uint32_t>(n), buffer.data())) return false;
        bool same = memcmp(buffer.data(), Pattern() + read % kPeriod, buffer.size()) == 0;
        read += static_cast<uint64_t>(n);
        return same;
    }
};

/* Runs a call on another thread and tells whether it has finished. */
class Background {
public:
    // Copies the callable into the thread, but what the callable captured by reference must
    // outlive this object. The flag is set after the call has returned.
    template <class F>
    explicit Background(F f) : thread_([this, f] {
          f();
          done_ = true;
      }) {}
    // Waits without a limit, so a call that is never released hangs the test here. Declared after
    // the pipe and the stream it uses, the object is destroyed, and the thread joined, before they
    // go.
    ~Background() {
        if (thread_.joinable()) thread_.join();
    }
    bool Done() const { return done_; }
    /* True when it is still running after a while. */
    bool StillWaiting() const {
        // Time for the call to reach its wait. The later steps of a test rely on this pause, not
        // only on the answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        return !done_;
    }
    void Join() { thread_.join(); }

private:
    // Has to stay above thread_: members are initialized in order of declaration, and the new
    // thread writes this flag.
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// The divider and the hard limit are globals that tests change, so SetUp restores them each time,
// and a test sets its own values before it builds a pipe.
class ExtPipeTest : public ::testing::Test {
protected:
    TempDir root;
    void SetUp() override {
        setenv("VEXO_SYSROOT", root.path().c_str(), 1);
        /* 1 GiB of usable memory: with divider 2 the threshold is 512 MiB. */
        SetMemInfo("MemTotal: 4000000 kB\nMemFree: 524288 kB\nMemAvailable: 3000000 kB\n"
                   "Buffers: 262144 kB\nCached: 262144 kB\n");
        dwPipeMemoryUsageDivider = 2;
        // 1 TiB, far above the 512 MiB from the memory figures, so that it decides nothing unless
        // a test lowers it.
        i64PipeDiskModeHardLimit = int64_t(1) << 40;
    }
    void TearDown() override { unsetenv("VEXO_SYSROOT"); }
    void SetMemInfo(const std::string& content) {
        std::filesystem::create_directories(root.path() + "/proc");
        WriteFile(root.path() + "/proc/meminfo", content);
    }
};

}  // namespace

TEST_F(ExtPipeTest, DiskModeThresholdFromMemInfoFields) {
    // MemFree, Buffers and Cached add up to 1500 kB; halved, that is 768000 bytes, or 512 * 1500.
    // MemAvailable and SwapCached are there to show that they are not counted.
    const std::string debian =
        "MemTotal: 16000000 kB\nMemFree: 1000 kB\nMemAvailable: 9000000 kB\nBuffers: 200 kB\n"
        "Cached: 300 kB\nSwapCached: 5 kB\n";
    struct Case {
        const char* name;
        std::string meminfo;  // empty: no file
        uint32_t divider;
        int64_t hardLimit;
        int64_t threshold;
    };
    // The last two cases fall back to the hard limit. With a single line the 10 kB are not used,
    // or the threshold would be 5120 and not 12345.
    const std::vector<Case> cases = {
        {"fields by name", debian, 2, int64_t(1) << 40, 512 * 1500},
        {"divider 4", debian, 4, int64_t(1) << 40, 256 * 1500},
        {"hard limit below", debian, 2, 4096, 4096},
        {"missing fields count 0", "MemTotal: 1 kB\nMemFree: 10 kB\n", 2, int64_t(1) << 40, 512 * 10},
        {"a single line", "MemFree: 10 kB\n", 2, 12345, 12345},
        {"no file", "", 2, 777, 777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a file that is not there is no error.
        std::filesystem::remove(root.path() + "/proc/meminfo");
        if (!c.meminfo.empty()) SetMemInfo(c.meminfo);
        dwPipeMemoryUsageDivider = c.divider;
        i64PipeDiskModeHardLimit = c.hardLimit;
        CExtPipe pipe(0, 0);
        EXPECT_EQ(pipe.GetDiskModeThreshold(), c.threshold);
    }
}

TEST_F(ExtPipeTest, ResetRoundsSizesAndChoosesTheMode) {
    struct Case {
        int64_t minimum, maximum, hardLimit;
        int64_t wantMin, wantMax, wantTotal;
        bool fileMode;
    };
    const int64_t big = int64_t(1) << 40;
    // A size goes to the next multiple of 2 MiB above it, even if it is one already: 2 becomes 4,
    // 5 becomes 6. A memory ring starts with at least two blocks. With the limit at 16 MiB, 15
    // rounds to 16 and stays in memory, while 16 rounds to 18 and goes to the file. In file mode
    // the full maximum is taken at once, so 20 and 30 give 32 for all three sizes.
    const std::vector<Case> cases = {
        {0, 0, big, 2 * MiB, 2 * MiB, 4 * MiB, false},
        {1, 1, big, 2 * MiB, 2 * MiB, 4 * MiB, false},
        {2 * MiB, 2 * MiB, big, 4 * MiB, 4 * MiB, 4 * MiB, false},
        {3 * MiB, 1 * MiB, big, 4 * MiB, 4 * MiB, 4 * MiB, false},      // maximum raised
        {5 * MiB, 20 * MiB, big, 6 * MiB, 22 * MiB, 6 * MiB, false},
        {1 * MiB, 2048 * MiB, big, 2 * MiB, 512 * MiB, 4 * MiB, false},  // maximum capped by the threshold
        {-5 * MiB, -1, big, 2 * MiB, 2 * MiB, 4 * MiB, false},
        {20 * MiB, 30 * MiB, 16 * MiB, 32 * MiB, 32 * MiB, 32 * MiB, true},
        {15 * MiB, 3 * MiB, 16 * MiB, 16 * MiB, 16 * MiB, 16 * MiB, false},
        {16 * MiB, 3 * MiB, 16 * MiB, 18 * MiB, 18 * MiB, 18 * MiB, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minimum) + "~" + std::to_string(c.maximum));
        i64PipeDiskModeHardLimit = c.hardLimit;
        CExtPipe pipe(c.minimum, c.maximum);
        EXPECT_EQ(pipe.GetMinimizeAllocateSize(), c.wantMin);
        EXPECT_EQ(pipe.GetMaximumAllocateSize(), c.wantMax);
        EXPECT_EQ(pipe.GetTotalBufferSize(), c.wantTotal);
        EXPECT_EQ(pipe.GetFreeSize(), c.wantTotal);
        EXPECT_EQ(pipe.GetDataSize(), 0);
        EXPECT_EQ(pipe.IsFileMode(), c.fileMode);
    }
}

TEST_F(ExtPipeTest, ResetEmptiesAndRedecidesTheMode) {
    i64PipeDiskModeHardLimit = 16 * MiB;
    CExtPipe pipe(0, 8 * MiB);
    Stream s{pipe};
    // Leaves data and a page behind, so that the reset has something to clear.
    ASSERT_EQ(s.Write(3 * MiB), 1);
    pipe.IncreasePageCount();
    EXPECT_EQ(pipe.Reset(20 * MiB, 20 * MiB), 1);
    EXPECT_TRUE(pipe.IsFileMode());
    EXPECT_EQ(pipe.GetDataSize(), 0);
    EXPECT_EQ(pipe.GetPageCount(), 0u);
    // The way back matters too: a pipe that has used the file returns to memory when the sizes
    // allow it.
    EXPECT_EQ(pipe.Reset(0, 8 * MiB), 1);
    EXPECT_FALSE(pipe.IsFileMode());
    EXPECT_EQ(pipe.GetTotalBufferSize(), 4 * MiB);
}

TEST_F(ExtPipeTest, ZeroSizesGiveAFixedRingOfTwoBlocks) {
    CExtPipe pipe(0, 0);
    Stream s{pipe};
    for (int i = 0; i < 4; ++i) ASSERT_EQ(s.Write(1 * MiB), 1);
    EXPECT_EQ(pipe.GetTotalBufferSize(), 4 * MiB);
    EXPECT_TRUE(pipe.IsBufferFull(1));
    // The question is whether fewer than the given bytes are free, so asking for 0 is never full,
    // not even here.
    EXPECT_FALSE(pipe.IsBufferFull(0));
    Background writer([&] { s.Write(1 * MiB); });
    EXPECT_TRUE(writer.StillWaiting());
    // Makes exactly the room the waiting writer needs.
    EXPECT_TRUE(s.ReadAndCheck(1 * MiB));
    writer.Join();
    EXPECT_EQ(pipe.GetTotalBufferSize(), 4 * MiB);
    EXPECT_TRUE(s.ReadAndCheck(4 * MiB));
}

TEST_F(ExtPipeTest, GrowthOnlyWhenRoomRunsOutOrTheReadBlockFollows) {
    CExtPipe pipe(0, 16 * MiB);  // a ring of two blocks, growing up to 18 MiB
    Stream s{pipe};
    for (int i = 0; i < 3; ++i) ASSERT_EQ(s.Write(1 * MiB), 1);
    EXPECT_EQ(pipe.GetTotalBufferSize(), 4 * MiB);  // fits within the free room
    ASSERT_EQ(s.Write(MiB / 2), 1);
    EXPECT_EQ(pipe.GetTotalBufferSize(), 4 * MiB);  // ends before the end of the write block
    ASSERT_EQ(s.Write(MiB / 2), 1);
    // The ring had the room, yet a block was added: this write would have closed the gap between
    // the write block and the read block, and then nothing could be inserted between them.
    EXPECT_EQ(pipe.GetTotalBufferSize(), 6 * MiB);  // would reach the end of the block before the read block
    ASSERT_EQ(s.Write(5 * MiB), 1);
    EXPECT_EQ(pipe.GetTotalBufferSize(), 10 * MiB);
    EXPECT_EQ(pipe.GetDataSize(), 9 * MiB);
    // Reads across the inserted blocks; the pattern shows that they were linked in at the right
    // place.
    EXPECT_TRUE(s.ReadAndCheck(9 * MiB));
    EXPECT_EQ(pipe.GetFreeSize(), 10 * MiB);
}

// New blocks go in behind the write block. Here unread bytes lie further on in that same block, so
// a new block would cut the stream in two; the writer waits although the maximum would allow
// growth.
TEST_F(ExtPipeTest, WriteTrailingTheReaderInOneBlockWaitsInsteadOfGrowing) {
    CExtPipe pipe(0, 16 * MiB);
    Stream s{pipe};
    ASSERT_EQ(s.Write(3 * MiB), 1);
    ASSERT_TRUE(s.ReadAndCheck(3 * MiB));
    ASSERT_EQ(s.Write(3 * MiB), 1);  // write offset 0 and read offset 1 MiB in the second block
    ASSERT_EQ(pipe.GetFreeSize(), 1 * MiB);
    Background writer([&] { s.Write(3 * MiB / 2); });
    EXPECT_TRUE(writer.StillWaiting());
    EXPECT_EQ(pipe.GetTotalBufferSize(), 4 * MiB);
    // Takes the reader to the end of the block and raises the free room to 2 MiB, enough for the
    // 1.5 MiB without growing.
    EXPECT_TRUE(s.ReadAndCheck(1 * MiB));
    writer.Join();
    EXPECT_EQ(pipe.GetTotalBufferSize(), 4 * MiB);
    EXPECT_TRUE(s.ReadAndCheck(2 * MiB + 3 * MiB / 2));
}

TEST_F(ExtPipeTest, AFullRingIsNotGrownInsideUnreadData) {
    CExtPipe pipe(0, 16 * MiB);
    Stream s{pipe};
    ASSERT_EQ(s.Write(1 * MiB), 1);
    ASSERT_TRUE(s.ReadAndCheck(1 * MiB));
    ASSERT_EQ(s.Write(4 * MiB), 1);  // full: both positions at 1 MiB of the first block
    ASSERT_EQ(pipe.GetFreeSize(), 0);
    // Two writes in a row: the first has to wait for room, the second runs while the test thread
    // is reading.
    Background writer([&] {
        s.Write(1 * MiB);
        s.Write(3 * MiB);
    });
    EXPECT_TRUE(writer.StillWaiting());
    EXPECT_EQ(pipe.GetTotalBufferSize(), 4 * MiB);
    // 4 MiB held plus 4 MiB from the writer. Small reads let both threads alternate, and a read
    // that finds too little waits for the writer.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(s.ReadAndCheck(1 * MiB)) << i;
}

TEST_F(ExtPipeTest, NullBuffersAndZeroSizes) {
    CExtPipe pipe(0, 0);
    uint8_t byte = 0;
    EXPECT_EQ(pipe.Read(0, &byte), 1);  // empty pipe, no wait
    ASSERT_EQ(pipe.Write(3, reinterpret_cast<const uint8_t*>("abc")), 1);
    // A null target skips bytes: "ab" is dropped and 'c' comes next.
    EXPECT_EQ(pipe.Read(2, nullptr), 1);
    EXPECT_EQ(pipe.GetFreeSize(), 4 * MiB - 1);
    EXPECT_EQ(pipe.Read(1, &byte), 1);
    EXPECT_EQ(byte, 'c');
    // A null source takes up room without supplying data, so only the size is checked afterwards.
    ASSERT_EQ(pipe.Write(static_cast<uint32_t>(4 * MiB), nullptr), 1);
    EXPECT_EQ(pipe.GetDataSize(), 4 * MiB);
    EXPECT_EQ(pipe.Write(0, reinterpret_cast<const uint8_t*>("x")), 1);  // full pipe, no wait
}

TEST_F(ExtPipeTest, TransfersLargerThanThePipeAreRefused) {
    CExtPipe memory(0, 0);
    std::vector<uint8_t> buffer(4 * MiB + 1);
    // One byte more than the ring can ever hold is refused at once, since waiting for that much
    // room would never end.
    EXPECT_EQ(memory.Write(static_cast<uint32_t>(buffer.size()), buffer.data()), 0);
    EXPECT_EQ(memory.Read(static_cast<uint32_t>(buffer.size()), buffer.data()), 0);
    EXPECT_EQ(memory.GetDataSize(), 0);

    CExtPipe growing(0, 8 * MiB);
    buffer.resize(8 * MiB);
    EXPECT_EQ(growing.Write(static_cast<uint32_t>(buffer.size()), buffer.data()), 1);
    // The ring grows only as far as the transfer needs, though the maximum was rounded up to 10
    // MiB.
    EXPECT_EQ(growing.GetTotalBufferSize(), 8 * MiB);
    EXPECT_EQ(growing.Read(static_cast<uint32_t>(buffer.size()), buffer.data()), 1);

    i64PipeDiskModeHardLimit = 2 * MiB;
    CExtPipe file(4 * MiB, 4 * MiB);
    ASSERT_TRUE(file.IsFileMode());
    // The file holds 6 MiB after rounding, so this is again one byte too many.
    buffer.resize(6 * MiB + 1);
    EXPECT_EQ(file.Write(static_cast<uint32_t>(buffer.size()), buffer.data()), 0);
}

TEST_F(ExtPipeTest, PageCountsAndHighUsage) {
    CExtPipe pipe(4 * MiB, 8 * MiB);
    Stream s{pipe};
    // At zero the count stays at zero instead of wrapping round to a huge number.
    pipe.DecreasePageCount();
    EXPECT_EQ(pipe.GetPageCount(), 0u);
    EXPECT_FALSE(pipe.IsHighUsage());
    pipe.IncreasePageCount();
    pipe.IncreasePageCount();
    EXPECT_FALSE(pipe.IsHighUsage());  // no page limit
    // Usage is high as soon as the count reaches the limit. A limit of 0 switches this check off,
    // which the second half relies on to test the room alone.
    pipe.SetMaximumPageCount(2);
    EXPECT_TRUE(pipe.IsHighUsage());
    pipe.DecreasePageCount();
    EXPECT_FALSE(pipe.IsHighUsage());
    pipe.SetMaximumPageCount(0);

    /* Minimum 6 MiB, maximum 10 MiB: free 1 MiB plus 4 MiB of growth is below the minimum. */
    ASSERT_EQ(s.Write(5 * MiB), 1);
    EXPECT_EQ(pipe.GetTotalBufferSize(), 6 * MiB);
    EXPECT_TRUE(pipe.IsHighUsage());
    // Free is now 2 MiB; with 4 MiB of possible growth that equals the minimum of 6, which no
    // longer counts as high.
    EXPECT_TRUE(s.ReadAndCheck(1 * MiB));
    EXPECT_FALSE(pipe.IsHighUsage());
}

TEST_F(ExtPipeTest, WaitToLowUsageWakesOnceTheLowSizeIsFree) {
    CExtPipe pipe(4 * MiB, 8 * MiB);
    Stream s{pipe};
    ASSERT_EQ(s.Write(8 * MiB), 1);
    ASSERT_TRUE(pipe.IsHighUsage());
    ASSERT_EQ(pipe.GetTotalBufferSize(), 8 * MiB);
    /* Minimum 6 MiB, maximum 10 MiB: the low size is min(8, max(6, 4)) = 6 MiB. */
    Background producer([&] { pipe.WaitToLowUsage(); });
    // 5 MiB free plus 2 MiB of growth would already pass IsHighUsage, but a producer that has
    // begun to wait needs the 6 MiB really free. The gap keeps it from stopping and starting for
    // every small read.
    EXPECT_TRUE(s.ReadAndCheck(5 * MiB));
    EXPECT_TRUE(producer.StillWaiting());
    EXPECT_TRUE(s.ReadAndCheck(1 * MiB));
    producer.Join();
    EXPECT_FALSE(pipe.IsHighUsage());
}

TEST_F(ExtPipeTest, WaitFreeAndPageCountNeedsBothRoomAndOnePage) {
    CExtPipe pipe(0, 0);
    Stream s{pipe};
    pipe.WaitFreeAndPageCount(1 * MiB, 1);  // room enough: no wait
    ASSERT_EQ(s.Write(4 * MiB), 1);
    pipe.IncreasePageCount();
    pipe.WaitFreeAndPageCount(1 * MiB, 1);  // one page held: no wait
    pipe.IncreasePageCount();

    // Entering and leaving the wait follow different rules. A full pipe with one page did not wait
    // above, but a call that is already waiting is not released by the page count alone, nor by
    // room alone.
    for (bool roomFirst : {true, false}) {
        SCOPED_TRACE(roomFirst);
        Background producer([&] { pipe.WaitFreeAndPageCount(1 * MiB, 1); });
        // The call must be waiting before anything changes: with a page removed first, it would
        // return at once.
        ASSERT_TRUE(producer.StillWaiting());
        if (roomFirst)
            EXPECT_TRUE(s.ReadAndCheck(2 * MiB));
        else
            pipe.DecreasePageCount();
        EXPECT_TRUE(producer.StillWaiting());
        if (roomFirst)
            pipe.DecreasePageCount();
        else
            EXPECT_TRUE(s.ReadAndCheck(2 * MiB));
        producer.Join();
        /* Back to a full pipe holding two pages. */
        ASSERT_EQ(s.Write(2 * MiB), 1);
        pipe.IncreasePageCount();
    }
}

TEST_F(ExtPipeTest, EnlargeBufferBeyondTheMaximum) {
    CExtPipe pipe(0, 0);
    Stream s{pipe};
    ASSERT_EQ(s.Write(1 * MiB), 1);
    // Adds a block even for a request of 0 and with 3 MiB free, beyond the maximum that holds
    // ordinary writes to 4 MiB.
    EXPECT_EQ(pipe.EnlargeBuffer(0), 1);
    EXPECT_EQ(pipe.GetTotalBufferSize(), 6 * MiB);
    EXPECT_EQ(pipe.GetFreeSize(), 5 * MiB);
    ASSERT_EQ(s.Write(5 * MiB), 1);
    EXPECT_TRUE(s.ReadAndCheck(6 * MiB));
}

TEST_F(ExtPipeTest, EnlargeBufferWaitsWhileTheWriterTrailsTheReaderInOneBlock) {
    CExtPipe pipe(0, 0);
    Stream s{pipe};
    ASSERT_EQ(s.Write(3 * MiB), 1);
    ASSERT_TRUE(s.ReadAndCheck(3 * MiB));
    ASSERT_EQ(s.Write(3 * MiB), 1);  // write offset 0, read offset 1 MiB, same block
    // 1 MiB is free and 2 are asked for, so the call has a reason to enlarge.
    ASSERT_TRUE(pipe.IsBufferFull(2 * MiB));
    // -1 marks a call that has not returned.
    std::atomic<int> result{-1};
    Background duplex([&] { result = pipe.EnlargeBuffer(2 * MiB); });
    EXPECT_TRUE(duplex.StillWaiting());
    EXPECT_EQ(pipe.GetTotalBufferSize(), 4 * MiB);
    EXPECT_TRUE(s.ReadAndCheck(1 * MiB));  // the reader leaves the block
    duplex.Join();
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(pipe.GetTotalBufferSize(), 6 * MiB);
    // Fills the enlarged ring: 2 MiB unread plus 4 new make 6, and reading them all checks the
    // order across the new block.
    ASSERT_EQ(s.Write(4 * MiB), 1);
    EXPECT_TRUE(s.ReadAndCheck(6 * MiB));
}

TEST_F(ExtPipeTest, EnlargeBufferInFileModeWaitsForRoom) {
    i64PipeDiskModeHardLimit = 2 * MiB;
    CExtPipe pipe(4 * MiB, 4 * MiB);
    ASSERT_TRUE(pipe.IsFileMode());
    Stream s{pipe};
    ASSERT_EQ(s.Write(5 * MiB), 1);
    EXPECT_EQ(pipe.EnlargeBuffer(1 * MiB), 1);  // room enough already
    EXPECT_EQ(pipe.GetTotalBufferSize(), 6 * MiB);
    // The file keeps its size, so the request can be met only by reading: 1 MiB is free and
    // another has to be released.
    Background duplex([&] { pipe.EnlargeBuffer(2 * MiB); });
    EXPECT_TRUE(duplex.StillWaiting());
    EXPECT_TRUE(s.ReadAndCheck(1 * MiB));
    duplex.Join();
    EXPECT_EQ(pipe.GetTotalBufferSize(), 6 * MiB);
    EXPECT_TRUE(s.ReadAndCheck(4 * MiB));
}

/* A failed pipe returns a writer waiting for room and a reader waiting for
 * data at once, with nothing moved, and refuses every later transfer: the
 * job's end fails its pipes so that every thread can be joined. */
TEST_F(ExtPipeTest, FailReturnsTheThreadsWaitingOnEitherSide) {
    CExtPipe full(0, 0), empty(0, 0);
    Stream s{full};
    for (int i = 0; i < 4; ++i) ASSERT_EQ(s.Write(1 * MiB), 1);
    std::atomic<int> wrote{-1}, read{-1};
    Background writer([&] { wrote = s.Write(1 * MiB); });
    Background reader([&] {
        std::vector<uint8_t> buffer(1 * MiB);
        read = empty.Read(static_cast<uint32_t>(buffer.size()), buffer.data());
    });
    EXPECT_TRUE(writer.StillWaiting());
    EXPECT_TRUE(reader.StillWaiting());
    full.Fail();
    empty.Fail();
    writer.Join();
    reader.Join();
    EXPECT_EQ(wrote.load(), 0);
    EXPECT_EQ(read.load(), 0);
    // The refused write left the amount held as it was.
    EXPECT_EQ(full.GetDataSize(), 4 * MiB);
    // After a failure even bytes already in the pipe are withheld, unlike after EndWriting in the
    // next test.
    EXPECT_FALSE(s.ReadAndCheck(1 * MiB));
    EXPECT_EQ(s.Write(1), 0);
}

/* Once its writer ends, a pipe of bare bytes releases a reader waiting for
 * more than it holds, answers such reads at once, and still hands out the
 * bytes it holds; writes and a reset work as before. */
TEST_F(ExtPipeTest, AReadPastTheEndOfTheWritersBytesIsAnsweredAtOnce) {
    CExtPipe pipe(0, 0);
    Stream s{pipe};
    // 3 MiB against a read of 4: the pipe could hold that much, so the reader waits instead of
    // being refused for size.
    ASSERT_EQ(s.Write(3 * MiB), 1);
    std::atomic<int> read{-1};
    Background reader([&] {
        std::vector<uint8_t> buffer(4 * MiB);
        read = pipe.Read(static_cast<uint32_t>(buffer.size()), buffer.data());
    });
    EXPECT_TRUE(reader.StillWaiting());
    pipe.EndWriting();
    reader.Join();
    EXPECT_EQ(read.load(), 0);
    EXPECT_EQ(pipe.GetDataSize(), 3 * MiB);
    EXPECT_TRUE(s.ReadAndCheck(2 * MiB));
    // Asks for one byte more than is left. The refusal takes nothing, so the next read still finds
    // its 1 MiB.
    EXPECT_FALSE(s.ReadAndCheck(1 * MiB + 1));
    EXPECT_TRUE(s.ReadAndCheck(1 * MiB));
    pipe.WaitData(1);  // returns: nothing more will come
    // Also clears the end mark: the read below waits for new data again instead of failing at
    // once.
    ASSERT_EQ(pipe.Reset(), 1);
    std::atomic<int> again{-1};
    Background waiting([&] {
        uint8_t byte = 0;
        again = pipe.Read(1, &byte);
    });
    EXPECT_TRUE(waiting.StillWaiting());
    EXPECT_EQ(pipe.Write(1, Pattern()), 1);
    waiting.Join();
    EXPECT_EQ(again.load(), 1);
}

TEST_F(ExtPipeTest, TemporaryFileFailuresFailTheTransfers) {
    // Writing past the file size limit raises this signal, which ends the process by default.
    // Ignored, it leaves the write to fail with an error the pipe can report.
    signal(SIGXFSZ, SIG_IGN);
    i64PipeDiskModeHardLimit = 2 * MiB;
    CExtPipe pipe(8 * MiB, 8 * MiB);
    ASSERT_TRUE(pipe.IsFileMode());
    struct rlimit limit = {static_cast<rlim_t>(1 * MiB), static_cast<rlim_t>(1 * MiB)};
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit is lowered; a lowered hard limit could not be raised again without
    // privileges.
    limit.rlim_max = old.rlim_max;
    // Set after the pipe is built, because creating its file under this limit would already fail,
    // as the end of the test shows.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);

    Stream s{pipe};
    ASSERT_EQ(s.Write(MiB / 2), 1);
    std::atomic<int> readResult{-1};
    Background reader([&] {
        std::vector<uint8_t> buffer(4 * MiB);
        readResult = pipe.Read(static_cast<uint32_t>(buffer.size()), buffer.data());
    });
    EXPECT_TRUE(reader.StillWaiting());
    // Half a MiB is stored, so this would end at 1.5 MiB, past the limit of 1.
    EXPECT_EQ(s.Write(1 * MiB), 0);  // runs past the file size limit
    reader.Join();
    EXPECT_EQ(readResult.load(), 0);  // woken and failed, no undefined data
    EXPECT_FALSE(s.ReadAndCheck(MiB / 2));
    EXPECT_EQ(s.Write(1), 0);

    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(pipe.Reset(), 1);  // a reset starts afresh
    ASSERT_EQ(s.Write(MiB / 2), 1);
    // The reset dropped the first half MiB, which was never read, so the reading position has to
    // skip it to match the bytes written since.
    s.read = s.written - MiB / 2;
    EXPECT_TRUE(s.ReadAndCheck(MiB / 2));

    /* A file that cannot take the pipe's size fails the construction with
     * an out-of-memory error that tells a full disk. */
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // Stays empty if nothing is thrown, and the comparison at the end then fails.
    std::string failure;
    try {
        CExtPipe big(16 * MiB, 16 * MiB);
    } catch (const std::bad_alloc& e) {
        failure = e.what();
    }
    // Restored before the check, so that later tests run under the old limit whatever the outcome.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(failure.compare(0, 9, "DISK_FULL"), 0) << failure;
}

namespace {

/* Moves `total` bytes from a writer thread to the reading test thread in
 * chunks of changing sizes, with pages of 64 MiB, page limit 2 and the
 * producer throttle, and checks every byte. */
void MoveIntact(CExtPipe& pipe, uint64_t total) {
    // Mostly sizes that do not divide the block size, so that transfers start and end at changing
    // places in the blocks. The divisors 7 and 6 used with k must match the lengths of the two
    // arrays.
    const uint32_t writeSizes[] = {1, 4095, 65536 + 7, 1048576 + 3, 300000, 2 * 1048576 - 1, 17};
    const uint32_t readSizes[] = {65536, 3, 1048576 - 5, 500001, 1572864, 8191};
    constexpr uint64_t kPage = 64 * 1024 * 1024;
    pipe.SetMaximumPageCount(2);
    std::thread writer([&] {
        uint64_t offset = 0;
        size_t k = 0;
        while (offset < total) {
            // The next multiple of 64 MiB, or the end of the stream: from offset 0 it is 64 MiB,
            // from 64 MiB it is 128. Chunks are cut there, so none belongs to two pages.
            uint64_t pageEnd = std::min(total, (offset / kPage + 1) * kPage);
            while (pipe.IsHighUsage()) pipe.WaitToLowUsage();
            while (offset < pageEnd) {
                uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(writeSizes[k++ % 7], pageEnd - offset));
                /* Counted before its last bytes, so the reader never uncounts it first. */
                if (offset + n == pageEnd) pipe.IncreasePageCount();
                ASSERT_EQ(pipe.Write(n, Pattern() + offset % kPeriod), 1);
                offset += n;
            }
        }
    });
    std::vector<uint8_t> buffer(kMaxChunk);
    uint64_t offset = 0;
    size_t k = 0;
    // Counted and checked once at the end, so that damaged data does not print a failure for each
    // of thousands of chunks.
    uint64_t mismatches = 0;
    while (offset < total) {
        uint64_t pageEnd = std::min(total, (offset / kPage + 1) * kPage);
        while (offset < pageEnd) {
            uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(readSizes[k++ % 6], pageEnd - offset));
            ASSERT_EQ(pipe.Read(n, buffer.data()), 1);
            if (memcmp(buffer.data(), Pattern() + offset % kPeriod, n) != 0) ++mismatches;
            offset += n;
        }
        // Only after the page's last byte has been read; this can release a writer held back by
        // the page limit.
        pipe.DecreasePageCount();
    }
    // Comes before the final checks, and before the locals captured by reference go out of scope.
    writer.join();
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(pipe.GetDataSize(), 0);
    EXPECT_EQ(pipe.GetPageCount(), 0u);
}

// The variable gives the size in MiB and replaces the default of 1024, for shorter or longer runs.
uint64_t StreamSize() {
    const char* size = std::getenv("OVRLLD_PIPE_TEST_MIB");
    return (size ? std::strtoull(size, nullptr, 10) : 1024) * static_cast<uint64_t>(MiB);
}

}  // namespace

TEST_F(ExtPipeTest, OneGibibyteThroughMemoryIntact) {
    CExtPipe pipe(4 * MiB, 32 * MiB);
    // The minimum, rounded to 6 MiB, lies far below the 512 MiB threshold, so this run covers the
    // memory ring.
    ASSERT_FALSE(pipe.IsFileMode());
    MoveIntact(pipe, StreamSize());
    EXPECT_GT(pipe.GetTotalBufferSize(), 4 * MiB);
    EXPECT_LE(pipe.GetTotalBufferSize(), pipe.GetMaximumAllocateSize());
}

TEST_F(ExtPipeTest, OneGibibyteThroughTheTemporaryFileIntact) {
    i64PipeDiskModeHardLimit = 2 * MiB;
    CExtPipe pipe(4 * MiB, 16 * MiB);
    ASSERT_TRUE(pipe.IsFileMode());
    MoveIntact(pipe, StreamSize());
    // The file has its full size, 16 MiB rounded up to 18, from the start and neither grows nor
    // shrinks during the run.
    EXPECT_EQ(pipe.GetTotalBufferSize(), 18 * MiB);
}
