/*
 * Checks the debug facility: which messages and images a debug word lets through, where they are
 * written, and which folders and files are refused. DebugVarInitilize sets the word and the folder
 * for the whole process, so each test sets them before it logs and then inspects a temporary
 * folder of its own. Tests that depend on the first message of a process run in a fresh one.
 * Refusals are checked through the captured standard error as well as through the files.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FreshProcess.h"
#include "core/ImvaDebug.h"
#include "TempDir.h"

using vexo_test::FileExists;
using vexo_test::ReadFile;
using vexo_test::TempDir;

namespace {

// An empty log name in MDBG leads to this default file.
std::string LogOf(const TempDir& dir) { return ReadFile(dir.file("DebugLog.Log")); }

}  // namespace

TEST(DebugLog, LevelDecidesWhatIsWritten) {
    TempDir dir;
    // Without its top bit, a level is written when it does not exceed the word's: 3 passes at word
    // 3 and 4 does not. A level with the top bit also passes when the word has that bit, so
    // 0x80000005 is written at word 0x80000001 although plain 5 is not.
    struct Case {
        uint32_t word;
        uint32_t level;
        bool written;
    } cases[] = {
        {3, 1, true},           {3, 3, true},           {3, 4, false},
        {3, 0x80000002, true},  {0x80000001, 0x80000005, true},
        {0x80000001, 5, false}, {0, 1, false},
    };
    for (const Case& c : cases) {
        // The first and last cases use the same level and so the same marker; a log left over from
        // the first would make the last one appear written.
        unlink(dir.file("DebugLog.Log").c_str());
        imva::DebugVarInitilize(c.word, dir.path().c_str());
        imva::MDBG(c.level, "", "", "marker %u\n", c.level);
        const bool written = LogOf(dir).find("marker " + std::to_string(c.level)) != std::string::npos;
        EXPECT_EQ(written, c.written) << "word " << std::hex << c.word << " level " << c.level;
    }
}

TEST(DebugLog, TimePrefixAndSessionHeader) {
    if (vexo_test::RunInAFreshProcess()) return;  // the process's first message to the log
    TempDir dir;
    imva::DebugVarInitilize(3, dir.path().c_str());
    IMVA_LOG(0x80000002, "Public.c", "first\n");
    IMVA_LOG(1, "Public.c", "second\n");
    const std::string log = LogOf(dir);
    // The pattern is the layout of ctime, where a one-digit day is padded with a space.
    EXPECT_TRUE(std::regex_search(log, std::regex("\nStart time:\t\\w{3} \\w{3} [ \\d]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n")))
        << log;
    // The top bit in the first message's level asks for the time prefix; the second message has
    // none and begins at the bracket. TestBody is the name of the method that the TEST macro
    // generates.
    EXPECT_TRUE(std::regex_search(log, std::regex(" {0,10}\\d+ => \\[Public\\.c:\\d+\\] TestBody first\n"))) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("\n\\[Public\\.c:\\d+\\] TestBody second\n"))) << log;
    size_t headers = 0;
    // Counts the headers: two messages in one process must share a single one.
    for (size_t p = log.find("Start time:"); p != std::string::npos; p = log.find("Start time:", p + 1)) ++headers;
    EXPECT_EQ(headers, 1u);
}

TEST(DebugLog, OversizedLogIsEmptiedAtFirstMessage) {
    if (vexo_test::RunInAFreshProcess()) return;  // the process's first message to the log
    TempDir dir;
    const std::string path = dir.file("DebugLog.Log");
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    // Extends the file to 40 MiB without writing data, which keeps the test quick.
    ASSERT_EQ(ftruncate(fileno(f), 40L << 20), 0);
    fclose(f);
    imva::DebugVarInitilize(3, dir.path().c_str());
    imva::MDBG(1, "", "", "after\n");
    const std::string log = ReadFile(path);
    // An rfind limited to position 0 tests whether the log begins with this text, so nothing of
    // the old content may come before it.
    EXPECT_EQ(log.rfind("Delete the previous log data.\n\nStart time:", 0), 0u);
    EXPECT_LT(log.size(), 200u);
}

TEST(DebugLog, NamedLogsAndLongNames) {
    TempDir dir;
    imva::DebugVarInitilize(3, dir.path().c_str());
    imva::MDBG(1, "Other.log", "PFX ", "named\n");
    // At 51 characters the name is refused. The message is dropped, not diverted to the default
    // log, as the last check shows.
    imva::MDBG(1, std::string(51, 'a').c_str(), "", "too long\n");
    EXPECT_NE(ReadFile(dir.file("Other.log")).find("PFX named\n"), std::string::npos);
    EXPECT_FALSE(FileExists(dir.file(std::string(51, 'a'))));
    EXPECT_FALSE(FileExists(dir.file("DebugLog.Log")));
}

TEST(DebugLog, DebugFileIsOwnerOnlyAndNoSymlinkIsFollowed) {
    TempDir dir;
    TempDir elsewhere;
    const std::string target = elsewhere.file("victim");
    vexo_test::WriteFile(target, "keep");
    // The link stands where the default log would be created, so a plain open would write into the
    // file it points to.
    ASSERT_EQ(symlink(target.c_str(), dir.file("DebugLog.Log").c_str()), 0);
    imva::DebugVarInitilize(3, dir.path().c_str());
    imva::MDBG(1, "", "", "through the link\n");
    EXPECT_EQ(ReadFile(target), "keep");

    imva::MDBG(1, "Own.log", "", "x\n");
    struct stat st;
    ASSERT_EQ(stat(dir.file("Own.log").c_str(), &st), 0);
    // The mask 0077 covers the rights of group and others, none of which may be set.
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST(DebugFolder, CreatedOwnerOnlyWhenLoggingIsOn) {
    TempDir dir;
    const std::string off = dir.file("off");
    // With the word at 0 the folder is only recorded at most; it must not appear on disk.
    imva::DebugVarInitilize(0, off.c_str());
    EXPECT_FALSE(FileExists(off));
    const std::string on = dir.file("on");
    imva::DebugVarInitilize(3, on.c_str());
    struct stat st;
    ASSERT_EQ(stat(on.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

/* A folder that is not private is named on the standard error when it is
 * set, and every open looks again: a folder that stops being private gets
 * nothing more until it is private again. */
TEST(DebugFolder, EachOpenRefusesAFolderThatIsNotPrivate) {
    TempDir dir;
    const std::string open = dir.file("open");
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    // A separate chmod is needed because mkdir's mode is reduced by the umask, while chmod sets
    // exactly 0755.
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);
    testing::internal::CaptureStderr();
    imva::DebugVarInitilize(3, open.c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("debug folder " + open + " refused (its mode is 0755, not 0700)"), std::string::npos) << err;
    imva::MDBG(1, "", "", "refused\n");
    EXPECT_FALSE(FileExists(open + "/DebugLog.Log"));

    ASSERT_EQ(chmod(open.c_str(), 0700), 0);
    imva::MDBG(1, "", "", "first\n");
    ASSERT_EQ(chmod(open.c_str(), 0770), 0);
    imva::MDBG(1, "", "", "second\n");
    ASSERT_EQ(chmod(open.c_str(), 0700), 0);
    imva::MDBG(1, "", "", "third\n");
    const std::string log = ReadFile(open + "/DebugLog.Log");
    EXPECT_NE(log.find("first\n"), std::string::npos) << log;
    // The second message is lost for good: it is not kept back and written once the folder is
    // private again.
    EXPECT_EQ(log.find("second\n"), std::string::npos) << log;
    EXPECT_NE(log.find("third\n"), std::string::npos) << log;
    imva::DebugVarInitilize(0, "");
}

/* A file planted in a private folder is refused (-1) and named on the
 * standard error with the reason, once a path however it is spelt, under
 * the writer's name. */
TEST(DebugFile, ARefusedFileIsNamedOnceWithItsReason) {
    TempDir dir; /* mode 0700 */
    TempDir elsewhere;
    const std::string victim = elsewhere.file("victim");
    vexo_test::WriteFile(victim, "keep");
    // Opening a FIFO for writing without blocking fails by itself when nobody reads it. With a
    // reader such an open succeeds, so the refusal has to come from the file's type.
    int reader = -1; /* the reading end of a FIFO, held open during the call */
    struct Case {
        const char* name;
        bool needsRoot;
        std::string reason;
        std::function<void(const std::string& path)> plant;
    };
    const Case cases[] = {
        {"link.log", false, "it is a symbolic link",
         [&](const std::string& p) { ASSERT_EQ(symlink(victim.c_str(), p.c_str()), 0); }},
        {"second.log", false, "it has 2 names", [&](const std::string& p) { ASSERT_EQ(link(victim.c_str(), p.c_str()), 0); }},
        {"fifo.log", false, "it is not a regular file", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"read-fifo.log", false, "it is not a regular file",
         [&](const std::string& p) {
             ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
             // O_NONBLOCK lets the open return at once instead of waiting for a writer.
             ASSERT_GE(reader = open(p.c_str(), O_RDONLY | O_NONBLOCK), 0);
         }},
        {"folder.log", false, std::strerror(EISDIR), [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); }},
        {"theirs.log", true, "it is owned by user 4242",
         [](const std::string& p) {
             vexo_test::WriteFile(p, "theirs");
             ASSERT_EQ(chown(p.c_str(), 4242, 4242), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Giving a file to another user needs root, so this case is left out for ordinary users.
        if (c.needsRoot && geteuid() != 0) {
            std::printf("not root: another user's file cannot be planted: case %s skipped\n", c.name);
            continue;
        }
        c.plant(dir.file(c.name));
        // An ASSERT inside the lambda returns only from the lambda, so the test has to stop here
        // by itself.
        if (testing::Test::HasFatalFailure()) return;
        testing::internal::CaptureStderr();
        for (const bool append : {true, false}) {
            // The doubled slash spells the same path differently. The four opens, two spellings in
            // two modes, must yield one message, which shows the path with a single slash.
            EXPECT_EQ(imva::OpenPrivateFile((dir.path() + "//" + c.name).c_str(), append), -1);
            EXPECT_EQ(imva::OpenPrivateFile(dir.file(c.name).c_str(), append), -1);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Imvara: debug file " + dir.file(c.name) + " refused (" + c.reason + "): it is not written\n");
        // The reading end has to stay open until all four attempts are done, and is reset so that
        // the next case does not close it again.
        if (reader >= 0) close(reader);
        reader = -1;
    }
    // The victim was reached by a symbolic and a hard link, also with opens that would empty a
    // file, so its unchanged text shows that no refusal came too late.
    EXPECT_EQ(ReadFile(victim), "keep");

    /* A file of a folder that is not private: refused without a word (the
     * folder is named when it is set). */
    const std::string open = dir.file("open");
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(imva::OpenPrivateFile((open + "/in-open.log").c_str(), true), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(FileExists(open + "/in-open.log"));

    /* Another writer's name; an empty one or none leaves it. */
    imva::SetDebugFileWriter("Tester");
    imva::SetDebugFileWriter("");
    imva::SetDebugFileWriter(nullptr);
    // A new file name is needed, because a path already named on the standard error is not named
    // again.
    ASSERT_EQ(symlink(victim.c_str(), dir.file("by-tester.log").c_str()), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(imva::OpenPrivateFile(dir.file("by-tester.log").c_str(), true), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Tester: debug file " + dir.file("by-tester.log") + " refused (it is a symbolic link): it is not written\n");
    // The writer's name is shared by the process, so the one the earlier cases expect is put back.
    imva::SetDebugFileWriter("Imvara");
}

/* An open that does not append empties the file; one that appends keeps it. */
TEST(DebugFile, AnOpenEmptiesTheFileUnlessItAppends) {
    TempDir dir;
    for (const bool append : {false, true}) {
        const std::string path = dir.file(append ? "appended.log" : "emptied.log");
        vexo_test::WriteFile(path, "old");
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
        const int fd = imva::OpenPrivateFile(path.c_str(), append);
        ASSERT_GE(fd, 0) << path;
        // The open alone has to empty the file: nothing is written before it is closed.
        close(fd);
        EXPECT_EQ(ReadFile(path), append ? "old" : "") << path;
    }
}

TEST(DebugImages, WrittenOnlyWithImageBitAndLevel) {
    TempDir dir;
    uint8_t gray[4 * 3] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110};
    /* The folder already ends in '/': one slash for images, two for the log. */
    const std::string folder = dir.path() + "/";
    // The word combines the image bit with a level, here 2, so an image of level 3 is held back
    // until the level is raised.
    imva::DebugVarInitilize(imva::kDebugImages | 2, folder.c_str());
    imva::MDBG_IMG(3, gray, 4, 3, 4, imva::kImgGray, 300, 300, "level3.tif");
    EXPECT_FALSE(FileExists(dir.file("level3.tif")));
    imva::DebugVarInitilize(imva::kDebugImages | 3, folder.c_str());
    imva::MDBG_IMG(3, gray, 4, 3, 4, imva::kImgGray, 300, 300, "level3.tif");
    EXPECT_TRUE(FileExists(dir.file("level3.tif")));
    // Kind 3 is not a known image kind; the level and the image bit would let it through, so only
    // the kind can stop it.
    imva::MDBG_IMG(3, gray, 4, 3, 4, 3, 300, 300, "unknown_kind.tif");
    EXPECT_FALSE(FileExists(dir.file("unknown_kind.tif")));
    imva::DebugVarInitilize(3, folder.c_str());
    imva::MDBG_IMG(1, gray, 4, 3, 4, imva::kImgGray, 300, 300, "no_image_bit.tif");
    EXPECT_FALSE(FileExists(dir.file("no_image_bit.tif")));
}

TEST(DebugImages, LinesShorterThanTheWidthAreNotDumped) {
    TempDir dir;
    imva::DebugVarInitilize(imva::kDebugImages | 3, dir.path().c_str());
    /* Each image exactly as large as its lines say: a dump reading past
     * them fails under AddressSanitizer. */
    const struct {
        // The smallest valid line for 4 gray pixels is 4 bytes and for 4 colour pixels 12. For 9
        // one-bit pixels it is (9 + 7) / 8 = 2. Each kind is tried one byte short and exactly
        // right.
        int32_t kind, width, bytesPerLine;
        bool written;
    } cases[] = {{imva::kImgGray, 4, 3, false}, {imva::kImgGray, 4, 4, true}, {imva::kImgColor, 4, 11, false},
                 {imva::kImgColor, 4, 12, true}, {imva::kImgBW, 9, 1, false},   {imva::kImgBW, 9, 2, true}};
    int n = 0;
    for (const auto& c : cases) {
        std::vector<uint8_t> image(size_t(c.bytesPerLine) * 3, 0x5A);
        const std::string name = "lines" + std::to_string(n++) + ".tif";
        imva::MDBG_IMG(1, image.data(), c.width, 3, c.bytesPerLine, c.kind, 200, 200, name.c_str());
        EXPECT_EQ(FileExists(dir.file(name)), c.written) << name;
    }
}

TEST(DebugImages, LinePointerImageMatchesContiguousOne) {
    TempDir dir;
    imva::DebugVarInitilize(imva::kDebugImages | 3, dir.path().c_str());
    uint8_t rows[3][5] = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}};
    // The lines are listed out of memory order, so a dump that walked on from the first pointer
    // instead of following each one would differ.
    uint8_t* lines[3] = {rows[2], rows[0], rows[1]};
    uint8_t flat[15];
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) flat[y * 5 + x] = lines[y][x];
    imva::MDBG_IMG_2D(1, lines, 5, 3, 5, imva::kImgGray, 200, 200, "lines.tif");
    imva::MDBG_IMG(1, flat, 5, 3, 5, imva::kImgGray, 200, 200, "flat.tif");
    EXPECT_EQ(ReadFile(dir.file("lines.tif")), ReadFile(dir.file("flat.tif")));
    // Two empty results would compare equal, so this makes sure that an image was really written.
    EXPECT_FALSE(ReadFile(dir.file("flat.tif")).empty());
}

TEST(DebugImages, RawDumpNeedsImageBitAndLevel) {
    TempDir dir;
    const char data[] = "raw-bytes";
    imva::DebugVarInitilize(imva::kDebugImages | 2, dir.path().c_str());
    imva::MDBG_RAWLv(3, data, sizeof data, "high.raw");
    imva::MDBG_RAWLv(2, data, sizeof data, "ok.raw");
    EXPECT_FALSE(FileExists(dir.file("high.raw")));
    // sizeof counts the terminating zero, 10 bytes in all, so the length is given to std::string
    // explicitly to keep that byte in the comparison.
    EXPECT_EQ(ReadFile(dir.file("ok.raw")), std::string(data, sizeof data));
}

TEST(DebugClock, TickCountOnlyWhileDebugging) {
    uint64_t t = 12345;
    imva::DebugVarInitilize(0, "");
    imva::MGetTickCount(&t);
    // With debugging off the variable is left alone, so the preset value has to survive.
    EXPECT_EQ(t, 12345u);
    // An empty folder is enough here: the clock depends on the word and not on a place to write.
    imva::DebugVarInitilize(1, "");
    imva::MGetTickCount(&t);
    EXPECT_NE(t, 12345u);
}

TEST(Version, AtLeast) {
    struct Case {
        int a, b, c, d, expected;
    } cases[] = {
        {1, 2, 197, 0, 1}, {1, 2, 66, 0, 1}, {1, 3, 0, 0, 0}, {0, 9, 999, 9, 1}, {1, 2, 197, 1, 0}, {2, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(imva::ImvaVersionAtLeast(c.a, c.b, c.c, c.d), c.expected)
            << c.a << "." << c.b << "." << c.c << "." << c.d;
}

TEST(DebugLog, NothingIsWrittenWithoutADebugFolder) {
    TempDir work;
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    // A relative path built from the empty folder name would end up in the current directory, so
    // the test moves to an empty one where such files can be seen.
    ASSERT_EQ(chdir(work.path().c_str()), 0);
    // Levels and image bit are all switched on, so only the missing folder can hold the output
    // back.
    imva::DebugVarInitilize(imva::kDebugImages | imva::kDebugAlways | 9, "");
    imva::MDBG(1, "", "", "line\n");
    imva::MDBG(0x80000000, "Other.log", "", "time\n");
    const uint8_t pixels[16] = {};
    imva::MDBG_IMG(0, pixels, 4, 4, 4, imva::kImgGray, 300, 300, "dump.tif");
    imva::MDBG_RAWLv(1, pixels, sizeof pixels, "dump.raw");
    imva::SetDebugWord(0);
    for (const char* name : {"DebugLog.Log", "Other.log", "dump.tif", "dump.raw"})
        EXPECT_FALSE(FileExists(work.file(name))) << name;
    // The current directory belongs to the whole process, so it is restored for the tests that
    // follow.
    ASSERT_EQ(chdir(cwd), 0);
}
