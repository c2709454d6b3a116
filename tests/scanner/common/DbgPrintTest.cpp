/*
 * Checks CDbgPrint through the files it leaves behind: line prefixes, levels, cutting, thread
 * columns, the buffered mode with its writer thread, and DebugSaveFileBin. A test that reads a log
 * keeps the printer in an inner block, because the destructor is what completes the file, and
 * compares the content only afterwards. The names of the log files are unique within a temporary
 * directory, so no case sees the lines of another.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "CDbgPrint.h"
#include "LogLines.h"
#include "OvraDrvThreadType.h"
#include "TempDir.h"
#include "dbg.h"

using namespace ovrshared;
using ovrshared_test::LogLines;
using vexo_test::FileExists;
using vexo_test::ReadFile;
using vexo_test::TempDir;
using vexo_test::WriteFile;

namespace {

// Keeps the low 32 bits only, in lower case and without leading zeros; the ids in the expected
// prefixes are compared in this form.
std::string Hex(uint64_t value) {
    char text[32];
    snprintf(text, sizeof text, "%x", static_cast<unsigned>(value));
    return text;
}

}  // namespace

// Bit 1 of the mode adds the time and bit 2 the process and thread ids, with the ids first. Bit 4
// leaves the text as it is, so 7 must look like 3, and 8 alone adds nothing.
TEST(DbgPrintLine, PrefixesOfEachMode) {
    TempDir dir;
    const std::string ids = Hex(getpid()) + "-" + Hex(GetCurrentOvraThreadId()) + ":";
    struct Case {
        uint32_t mode;
        std::string pattern;
    };
    const std::vector<Case> cases = {
        {0, "hello 42"},
        {1, "\\d+\\.\\d{3} : hello 42"},
        {2, ids + "hello 42"},
        {3, ids + "\\d+\\.\\d{3} : hello 42"},
        {7, ids + "\\d+\\.\\d{3} : hello 42"},
        {8, "hello 42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string log = dir.file("mode" + std::to_string(c.mode) + ".txt");
        uint32_t length;
        {
            CDbgPrint printer(log.c_str(), c.mode, 1);
            length = printer.Printf(1, "hello %d", 42);
        }
        std::string text = ReadFile(log);
        // The returned length includes the line end: in mode 0 "hello 42" is 8 characters and the
        // file has 10 bytes.
        EXPECT_EQ(length, text.size());
        auto lines = LogLines(text);
        ASSERT_EQ(lines.size(), 1u) << text;
        EXPECT_TRUE(std::regex_match(lines[0], std::regex(c.pattern))) << lines[0];
    }
}

// A message passes when its level is not above the printer's, and a dropped one returns 0. With
// level 0 even a message of level 0 is dropped, and the printer creates neither a file nor, in
// spite of mode 7, a writer thread.
TEST(DbgPrintLine, LevelsDropLines) {
    TempDir dir;
    const std::string log = dir.file("log.txt");
    {
        CDbgPrint printer(log.c_str(), 0, 2);
        EXPECT_GT(printer.Print(1, "one"), 0u);
        EXPECT_GT(printer.Print(2, "two"), 0u);
        EXPECT_EQ(printer.Print(3, "three"), 0u);
    }
    EXPECT_EQ(ReadFile(log), "one\r\ntwo\r\n");

    const std::string none = dir.file("none.txt");
    // Running one thread to its end first brings up any helper thread of a sanitizer, which would
    // otherwise spoil the count taken next.
    std::thread([] {}).join();
    size_t tasks = std::distance(std::filesystem::directory_iterator("/proc/self/task"), {});
    {
        CDbgPrint printer(none.c_str(), 7, 0);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}), tasks);
        EXPECT_EQ(printer.Print(0, "zero"), 0u);
        EXPECT_EQ(printer.NewThreadColumn(99), 0);
    }
    EXPECT_FALSE(FileExists(none));
}

// The cut takes the end of the message and keeps the line end, so the following message still
// starts on its own line. The same must hold when writing directly (3) and through the ring (7).
TEST(DbgPrintLine, LongMessagesAreCutToOneLine) {
    TempDir dir;
    const std::string message(1000, 'm');
    for (uint32_t mode : {3u, 7u}) {
        SCOPED_TRACE(mode);
        const std::string log = dir.file("long" + std::to_string(mode));
        {
            CDbgPrint printer(log.c_str(), mode, 1);
            EXPECT_EQ(printer.Printf(1, "%s", message.c_str()), CDbgPrint::kLineSize - 1);
            printer.Print(1, "next");
        }
        auto lines = LogLines(ReadFile(log));
        ASSERT_EQ(lines.size(), 2u);
        // Two less than the returned kLineSize - 1, because LogLines gives the line without its
        // "\r\n".
        EXPECT_EQ(lines[0].size(), CDbgPrint::kLineSize - 3);
        EXPECT_EQ(lines[0].back(), 'm');
        EXPECT_NE(lines[1].find("next"), std::string::npos);
    }
}

TEST(DbgPrintColumns, IndentAndTableOfEight) {
    TempDir dir;
    const std::string log = dir.file("columns.txt");
    {
        CDbgPrint printer(log.c_str(), 0, 1);
        // The creating thread already holds column 0, so these seven ids take columns 1 to 7 and
        // fill the table of eight.
        for (uint64_t id = 101; id <= 107; ++id) EXPECT_EQ(printer.NewThreadColumn(id), 1);
        EXPECT_EQ(printer.NewThreadColumn(108), 0);  // all eight taken
        printer.ThreadPrintf(103, 1, "third");
        printer.ThreadPrintf(999, 1, "unregistered");
        printer.Printf(1, "creator");
        EXPECT_EQ(printer.DeleteThreadColumn(103), 1);
        EXPECT_EQ(printer.DeleteThreadColumn(103), 0);
        EXPECT_EQ(printer.DeleteThreadColumn(999), 0);
        EXPECT_EQ(printer.NewThreadColumn(108), 1);  // the freed column is the first free one
        printer.ThreadPrintf(108, 1, "reused");
        /* The creating thread leaves column 0, and the next thread takes it. */
        EXPECT_EQ(printer.DeleteThreadColumn(GetCurrentOvraThreadId()), 1);
        EXPECT_EQ(printer.NewThreadColumn(200), 1);
        EXPECT_EQ(printer.NewThreadColumn(201), 0);
        printer.ThreadPrintf(200, 1, "first column");
    }
    // Each column indents by four spaces. Id 103 has column 3 and so gets 12, and 108 gets the
    // same after taking over that column. An unregistered id is printed without indent, just like
    // column 0.
    const std::vector<std::string> expected = {"            third", "unregistered", "creator", "            reused",
                                               "first column"};
    EXPECT_EQ(LogLines(ReadFile(log)), expected);
}

/* Several threads push about 3 MiB through the 512 KiB ring: every line
 * arrives whole and in each thread's order, the tail included. */
TEST(DbgPrintBuffered, RingWrapsKeepOrderAndNothingIsLostAtTheEnd) {
    TempDir dir;
    const std::string log = dir.file("ring.txt");
    // Six threads and the creator need seven of the eight columns, so every thread gets one of its
    // own.
    constexpr int kThreads = 6, kLines = 5000;
    const std::string pad(80, '.');
    {
        CDbgPrint printer(log.c_str(), 7, 1);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                uint64_t id = GetCurrentOvraThreadId();
                printer.NewThreadColumn(id);
                for (int i = 0; i < kLines; ++i) printer.ThreadPrintf(id, 1, "T%d L%d %s", t, i, pad.c_str());
            });
        }
        // Joined inside the block, so no thread can still print when the printer is destroyed.
        for (auto& thread : threads) thread.join();
    }
    // At least one group of four spaces is required, which shows that no worker was printed in
    // column 0 or as an unregistered thread.
    static const std::regex line("^[0-9a-f]+-[0-9a-f]+:\\d+\\.\\d{3} : ( {4})+T(\\d) L(\\d+) \\.{80}$");
    std::vector<int> next(kThreads, 0);
    size_t count = 0;
    for (const std::string& text : LogLines(ReadFile(log))) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, line)) << text;
        int t = std::stoi(m[2]);
        // The lines of one thread must come as 0, 1, 2 and so on, while those of different threads
        // may mix freely. A lost or doubled line breaks the sequence here; lines missing at the
        // very end show only in the total below.
        ASSERT_EQ(std::stoi(m[3]), next[t]) << "thread " << t;
        ++next[t];
        ++count;
    }
    EXPECT_EQ(count, static_cast<size_t>(kThreads * kLines));
}

// Mode 4 buffers without any prefix. Exactly one thread is added for the life of the printer, and
// the destructor must both write out what is left and end that thread.
TEST(DbgPrintBuffered, WriterThreadLivesWithTheObject) {
    TempDir dir;
    auto tasks = [] { return std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}); };
    std::thread([] {}).join();  // a sanitizer's own helper thread starts with the first thread
    auto before = tasks();
    {
        CDbgPrint printer(dir.file("t.txt").c_str(), 4, 1);
        EXPECT_EQ(tasks(), before + 1);
        printer.Print(1, "last words");
    }
    EXPECT_EQ(tasks(), before);
    EXPECT_EQ(ReadFile(dir.file("t.txt")), "last words\r\n");
}

// Flag 1 replaces the file and 2 appends to it; 0x100 added to either puts the name behind
// szSavePath. Replacing with no data removes the file.
TEST(DbgPrintFiles, SaveFileBinFlags) {
    TempDir dir;
    // The name is appended directly to this global, so it needs the closing slash. It keeps its
    // value after the test.
    snprintf(szSavePath, sizeof szSavePath, "%s/", dir.path().c_str());
    const std::string file = dir.file("bin");
    CDbgPrint::DebugSaveFileBin(file.c_str(), "abc", 3, 1);
    CDbgPrint::DebugSaveFileBin(file.c_str(), "de", 2, 2);
    EXPECT_EQ(ReadFile(file), "abcde");
    CDbgPrint::DebugSaveFileBin(file.c_str(), "xy", 2, 1);
    EXPECT_EQ(ReadFile(file), "xy");
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms::owner_read |
                                                                   std::filesystem::perms::owner_write);
    CDbgPrint::DebugSaveFileBin(file.c_str(), nullptr, 0, 1);
    EXPECT_FALSE(FileExists(file));

    CDbgPrint::DebugSaveFileBin("rel", "r", 1, 0x101);
    EXPECT_EQ(ReadFile(dir.file("rel")), "r");
    // With the save path moved into "sub", "../rel" names the file written just before, so a call
    // that was not refused would remove it and be noticed.
    std::filesystem::create_directory(dir.file("sub"));
    snprintf(szSavePath, sizeof szSavePath, "%s/sub/", dir.path().c_str());
    CDbgPrint::DebugSaveFileBin("../rel", "", 0, 0x101);  // refused: would delete outside
    EXPECT_TRUE(FileExists(dir.file("rel")));

    WriteFile(dir.file("target"), "keep");
    // Asserted because without the link the last check would pass without testing anything: the
    // point is that appending to "link" must not reach the file behind it.
    ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("sub/link").c_str()), 0);
    CDbgPrint::DebugSaveFileBin("link", "evil", 4, 0x102);
    EXPECT_EQ(ReadFile(dir.file("target")), "keep");
}
