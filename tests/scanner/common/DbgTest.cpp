/*
 * Runs the debug log and the settings files behind it inside a temporary directory tree and checks
 * the result in the global settings, the log file, file modes and the standard error. The fixture
 * points VEXO_SYSROOT and HOME into that tree before the log is started. Settings are read only
 * when a stopped log starts, so a test writes its file first and then calls InitializeDbg or, for
 * a further round, Restart. A buffered log is read after TerminateDbg, while a log with
 * BufferedLog 0 can be read between calls. The clock test at the end uses no fixture.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "CDbgPrint.h"
#include "LogLines.h"
#include "TempDir.h"
#include "dbg.h"

using namespace ovrshared;
using ovrshared_test::LogLines;
using vexo_test::FileExists;
using vexo_test::ReadFile;
using vexo_test::TempDir;
using vexo_test::WriteFile;
namespace fs = std::filesystem;

namespace {

/* Messages of a log file: lines split at CR LF with the process and time prefix removed. */
std::vector<std::string> LogMessages(const std::string& path) {
    // Two hexadecimal numbers, then seconds with exactly three decimals: "1a2b-3c:12.345 : one 1"
    // leaves "one 1". Static, so the expression is built once.
    static const std::regex prefix("^[0-9a-f]+-[0-9a-f]+:[0-9]+\\.[0-9]{3} : ");
    std::vector<std::string> messages;
    for (const std::string& line : LogLines(ReadFile(path))) {
        std::smatch match;
        // A line without the prefix is kept and marked instead of dropped, so it makes a
        // comparison fail and shows its text there.
        messages.push_back(std::regex_search(line, match, prefix) ? match.suffix().str() : "<no prefix>" + line);
    }
    return messages;
}

// Compares whole messages, not parts of them; trailing blanks count, as in "OS name: Linux ".
bool Contains(const std::vector<std::string>& messages, const std::string& message) {
    for (const auto& m : messages)
        if (m == message) return true;
    return false;
}

// Linux keeps one entry per thread of the process in this folder; the iterator leaves out "." and
// "..".
size_t ThreadCount() {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

// lstat reads a symbolic link itself and not its target. A missing file gives 0, which matches
// neither of the expected modes 0700 and 0600.
mode_t ModeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The environment and the log's globals belong to the whole process, so two of these tests must
// not run at the same time in one process. SetUp has to finish before the first InitializeDbg,
// since the paths are derived from the variables set there.
class DbgTest : public ::testing::Test {
protected:
    TempDir root;

    void SetUp() override {
        setenv("VEXO_SYSROOT", root.path().c_str(), 1);
        setenv("HOME", (root.path() + "/home").c_str(), 1);
        // A value from the caller's environment, or one left by the fallback test below, would
        // otherwise be searched instead of HOME.
        unsetenv("XDG_CONFIG_HOME");
        MakeDrvLog();
    }
    void TearDown() override {
        // Also runs after tests that have already ended the log themselves, so a second call in a
        // row has to be harmless.
        TerminateDbg();
        unsetenv("VEXO_SYSROOT");
    }
    std::string DrvLog() const { return root.path() + "/tmp/DrvLog"; }
    /* The default log folder, as the user's own with mode 0700. */
    void MakeDrvLog() const {
        fs::create_directories(DrvLog());
        // Set explicitly because the mode given by create_directories depends on the umask.
        fs::permissions(DrvLog(), fs::perms::owner_all);
    }
    std::string DebugConf() const { return DrvLog() + "/Debug.conf"; }
    std::string LogFile() const { return DrvLog() + "/OvrDrv.txt"; }
    // Rebuilds the log folder with mode 0700 when the file belongs there, so it also works after a
    // test has removed that folder. The mode is set by chmod after writing: under a umask of 022 a
    // new file would never get 0666 by itself.
    void WriteConf(const std::string& path, const std::string& content, mode_t mode = 0644) {
        if (fs::path(path).parent_path() == DrvLog()) MakeDrvLog();
        fs::create_directories(fs::path(path).parent_path());
        WriteFile(path, content);
        chmod(path.c_str(), mode);
    }
    // The end must come first, because InitializeDbg on a started log reads nothing.
    void Restart() {
        TerminateDbg();
        InitializeDbg();
    }
};

}  // namespace

TEST_F(DbgTest, WithoutDebugConfNothingIsWritten) {
    InitializeDbg();
    EXPECT_TRUE(blDebugInitialized);
    EXPECT_EQ(gdwDebugLevel, 0u);
    // The paths are filled in even though no log is written.
    EXPECT_EQ(std::string(szSavePath), DrvLog() + "/");
    EXPECT_EQ(std::string(szLogFile), LogFile());
    // Level 0 means silence for messages of level 0 too, so comparing the message's level with the
    // debug level is not enough to decide on writing.
    EXPECT_EQ(DbgPrintf(0, "level zero"), 0u);
    EXPECT_EQ(DbgPrintf(1, "level one"), 0u);
    TerminateDbg();
    EXPECT_FALSE(blDebugInitialized);
    EXPECT_EQ(pDbg, nullptr);
    EXPECT_FALSE(FileExists(LogFile()));
}

TEST_F(DbgTest, SavePathValues) {
    // 251 characters, below the 255 that SettingLineLimits accepts for a word. The line is
    // therefore read, and only the 11 characters of "/OvrDrv.txt" bring it to 262 and make the
    // default folder stay.
    const std::string tooLong = "/" + std::string(250, 'a');
    struct Case {
        std::string value;
        std::string logFile;
    };
    const std::vector<Case> cases = {
        {"/var/log/scan", "/var/log/scan/OvrDrv.txt"},
        {"/var/log/scan/", "/var/log/scan/OvrDrv.txt"},
        {"relative/folder", "relative/folder/OvrDrv.txt"},
        {tooLong, LogFile()},            // no room left for the file name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        WriteConf(DebugConf(), "SavePath " + c.value + "\n");
        Restart();
        EXPECT_EQ(std::string(szLogFile), c.logFile);
        // The separator is there whether or not the setting ended in one. The index relies on the
        // path not being empty.
        EXPECT_EQ(szSavePath[strlen(szSavePath) - 1], '/');
    }
}

TEST_F(DbgTest, DebugLevelNumbersAndOverrides) {
    struct Case {
        const char* content;
        uint32_t level;
    };
    // The last of several lines wins, digits count up to the first other character, and keys are
    // case-sensitive. A number too large is held at the maximum: cutting 99999999999 to 32 bits
    // would give 1215752191 instead of 0xFFFFFFFF.
    const std::vector<Case> cases = {
        {"DebugLevel 3\nDebugLevel 1\n", 1},
        {"DebugLevel abc\n", 0},
        {"DebugLevel 12abc\n", 12},
        {"DebugLevel 99999999999\n", 0xFFFFFFFFu},
        {"  DebugLevel\t\t2  \r\n", 2},
        {"DebugLevel\n", 0},
        {"Kt230CISCutSection 5\nDebugLevel 2 extra words\n", 2},
        {"debuglevel 4\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        WriteConf(DebugConf(), c.content);
        Restart();
        EXPECT_EQ(gdwDebugLevel, c.level);
    }
}

TEST_F(DbgTest, LevelOneWritesBannerAndLevelOneLinesOnly) {
    // Both ways of writing have to give the same file, so the whole check runs once with the
    // writer thread and once without.
    for (const char* buffered : {"1", "0"}) {
        SCOPED_TRACE(buffered);
        // Without this, lines of the first round could answer for the second.
        std::remove(LogFile().c_str());
        WriteConf(DebugConf(), std::string("DebugLevel 1\nBufferedLog ") + buffered + "\n");
        Restart();
        EXPECT_GT(DbgPrintf(1, "one %d", 1), 0u);
        EXPECT_EQ(DbgPrintf(2, "two %d", 2), 0u);
        // A buffered line need not be in the file until the log has ended, so the file is read
        // only after this call.
        TerminateDbg();
        auto messages = LogMessages(LogFile());
        // Fatal on failure, because the fixed indexes and back() below need these entries.
        ASSERT_GE(messages.size(), 4u);
        EXPECT_EQ(messages[0], "============Debug Start==========");
        EXPECT_TRUE(std::regex_match(messages[1], std::regex("Date: \\d{4}/\\d{1,2}/\\d{1,2} \\d\\d:\\d\\d:\\d\\d")))
            << messages[1];
        char pid[32];
        // Hexadecimal without leading zeros.
        snprintf(pid, sizeof pid, "Process ID: %x", static_cast<unsigned>(getpid()));
        EXPECT_EQ(messages[2], pid);
        EXPECT_TRUE(Contains(messages, "OS name: Linux "));
        bool dll = false;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix; the rest of the message varies.
        for (const auto& m : messages) dll |= m.rfind("Driver dll (", 0) == 0;
        EXPECT_TRUE(dll);
        // The last entry also shows that ending the log adds no closing line.
        EXPECT_EQ(messages.back(), "one 1");
        EXPECT_FALSE(Contains(messages, "two 2"));
    }
}

TEST_F(DbgTest, BufferedLogChoosesTheWriterThread) {
    std::thread([] {}).join();  // a sanitizer's own helper thread starts with the first thread
    size_t before = ThreadCount();
    WriteConf(DebugConf(), "DebugLevel 1\n");
    InitializeDbg();
    // Without a BufferedLog line buffering is on, and it costs exactly one thread.
    EXPECT_EQ(ThreadCount(), before + 1);

    WriteConf(DebugConf(), "DebugLevel 1\nBufferedLog 0\n");
    Restart();
    // Back at the first count: the restart has ended the old writer thread and started no new one.
    EXPECT_EQ(ThreadCount(), before);
    DbgPrintf(1, "at once");
    /* Direct writing: the line is in the file before the log ends. */
    EXPECT_EQ(LogMessages(LogFile()).back(), "at once");
}

TEST_F(DbgTest, SettingsStayUntilTheNextStart) {
    WriteConf(DebugConf(), "DebugLevel 2\n");
    InitializeDbg();
    WriteConf(DebugConf(), "DebugLevel 1\n");
    InitializeDbg();  // already started: nothing is read
    EXPECT_EQ(gdwDebugLevel, 2u);
    // With the file gone, the next start has to fall back to 0 and not keep the 2 from the start
    // before.
    std::remove(DebugConf().c_str());
    Restart();
    EXPECT_EQ(gdwDebugLevel, 0u);
}

TEST_F(DbgTest, SettingLineLimits) {
    // 255 characters is the longest key or value accepted; one more drops the whole line.
    const std::string word255(255, 'k'), word256(256, 'k');
    // 12 + 1100 + 1 = 1113 characters. The line must vanish as a whole: neither its valid
    // beginning nor a leftover tail may come back as a setting.
    const std::string longLine = "DebugLevel 7" + std::string(1100, ' ') + "x";
    // "Key" has no value and is skipped, while "Last 3" counts although no line end follows it.
    std::string content = word256 + " 1\n" + word255 + " " + word255 + "\n" + longLine + "\nAfter 2\nKey\nLast 3";
    // The stream reads straight from the string's memory, so the string must stay unchanged until
    // fclose. The size leaves out the terminating zero.
    FILE* file = fmemopen(&content[0], content.size(), "r");
    ASSERT_NE(file, nullptr);
    std::vector<std::pair<std::string, std::string>> lines;
    std::string key, value;
    while (ReadSettingLine(file, &key, &value)) lines.emplace_back(key, value);
    fclose(file);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {word255, word255}, {"After", "2"}, {"Last", "3"}};
    // A skipped line must not end the loop: the very first line is one, and three pairs still
    // follow.
    EXPECT_EQ(lines, expected);
}

TEST_F(DbgTest, UntrustedDebugConfIsIgnoredWithAReason) {
    struct Case {
        const char* name;
        // Changes one property of a settings file that would otherwise be read. An ASSERT inside
        // such a function leaves only that function, and the case then goes on. Giving a file to
        // user 4242 needs the right to change owners, as root has.
        void (*plant)(const std::string& conf, const std::string& folder);
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"group-writable", [](const std::string& c, const std::string&) { chmod(c.c_str(), 0664); },
         "writable by group or others"},
        {"other-writable", [](const std::string& c, const std::string&) { chmod(c.c_str(), 0646); },
         "writable by group or others"},
        {"foreign owner", [](const std::string& c, const std::string&) { ASSERT_EQ(chown(c.c_str(), 4242, 4242), 0); },
         "owned by user 4242"},
        {"symbolic link",
         [](const std::string& c, const std::string& folder) {
             // The target keeps its content, owner and mode, so the link alone is the reason for
             // the refusal.
             std::rename(c.c_str(), (folder + "/real.conf").c_str());
             ASSERT_EQ(symlink((folder + "/real.conf").c_str(), c.c_str()), 0);
         },
         "symbolic link"},
        {"fifo",
         [](const std::string& c, const std::string&) {
             // Opening a FIFO for reading normally blocks until a writer comes, so a start that
             // simply opened the file would hang here.
             std::remove(c.c_str());
             ASSERT_EQ(mkfifo(c.c_str(), 0600), 0);
         },
         "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, such as real.conf; WriteConf creates the folder
        // anew.
        fs::remove_all(DrvLog());
        WriteConf(DebugConf(), "DebugLevel 1\n");
        c.plant(DebugConf(), DrvLog());
        // Begins after the planting and covers only the restart. GetCapturedStderr has to end the
        // capture before the next case begins another.
        testing::internal::CaptureStderr();
        Restart();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(gdwDebugLevel, 0u);
        EXPECT_NE(err.find("debug settings ignored"), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    }
    // Counter-check: a plain file of mode 0600 is read and nothing is printed, so the messages
    // above come from the planted changes.
    fs::remove_all(DrvLog());
    WriteConf(DebugConf(), "DebugLevel 1\n", 0600);
    testing::internal::CaptureStderr();
    Restart();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(gdwDebugLevel, 1u);
}

// Each candidate file carries a different level, so the level tells which one was read.
TEST_F(DbgTest, UserConfigurationFolderIsTheFallback) {
    const std::string home = root.path() + "/home/.config/OvrLLD/Debug.conf";
    const std::string xdg = root.path() + "/xdg/OvrLLD/Debug.conf";
    WriteConf(home, "DebugLevel 4\n");
    InitializeDbg();
    EXPECT_EQ(gdwDebugLevel, 4u);  // no Debug.conf in the fixed folder

    WriteConf(DebugConf(), "DebugLevel 1\n", 0666);
    testing::internal::CaptureStderr();
    Restart();
    // The text is not checked here, but the capture has to be ended before a later one can begin.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(gdwDebugLevel, 4u);  // untrusted fixed file, user's file read

    WriteConf(DebugConf(), "DebugLevel 1\n", 0644);
    Restart();
    EXPECT_EQ(gdwDebugLevel, 1u);  // a trusted fixed file comes first

    std::remove(DebugConf().c_str());
    // The file under HOME still exists with level 4, so a 5 shows that XDG_CONFIG_HOME takes its
    // place.
    WriteConf(xdg, "DebugLevel 5\n");
    setenv("XDG_CONFIG_HOME", (root.path() + "/xdg").c_str(), 1);
    Restart();
    EXPECT_EQ(gdwDebugLevel, 5u);

    chmod(xdg.c_str(), 0620);
    testing::internal::CaptureStderr();
    Restart();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("writable by group or others"), std::string::npos);
    // 0 and not 4: after a refusal in the XDG folder the file under HOME is not tried.
    EXPECT_EQ(gdwDebugLevel, 0u);
}

TEST_F(DbgTest, DriverSettingsFileAndItsFallback) {
    const std::string etc = root.path() + "/etc/sane.d/OvrLLD.conf";
    const std::string local = root.path() + "/usr/local/etc/sane.d/OvrLLD.conf";
    // The two files differ in both values, which shows where each value came from.
    WriteConf(etc, "ResetUSB 1\nResetUSBTimeout 500\n");
    WriteConf(local, "ResetUSB 2\nResetUSBTimeout 9\n");
    InitializeDbg();
    EXPECT_EQ(dwResetUSB, 1u);
    EXPECT_EQ(dwResetUSBTimeout, 500u);

    std::remove(etc.c_str());
    Restart();
    EXPECT_EQ(dwResetUSB, 2u);
    EXPECT_EQ(dwResetUSBTimeout, 9u);

    std::remove(local.c_str());
    // With neither file present both values return to 0 instead of keeping those of the last
    // start.
    Restart();
    EXPECT_EQ(dwResetUSB, 0u);
    EXPECT_EQ(dwResetUSBTimeout, 0u);
}

TEST_F(DbgTest, LogFolderAndFilesArePrivate) {
    // None of the three levels exists yet, so the log has to create them all and each one's mode
    // can be checked.
    const std::string folder = root.path() + "/logs/a/b";
    WriteConf(DebugConf(), "DebugLevel 3\nSavePath " + folder + "\n");
    InitializeDbg();
    AppendDebugRawFile("front.raw", reinterpret_cast<const uint8_t*>("ab"), 2);
    // Ends the buffered log first, so that OvrDrv.txt is complete when its mode is read.
    TerminateDbg();
    EXPECT_EQ(ModeOf(root.path() + "/logs"), 0700u);
    EXPECT_EQ(ModeOf(root.path() + "/logs/a"), 0700u);
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(ModeOf(folder + "/OvrDrv.txt"), 0600u);
    EXPECT_EQ(ModeOf(folder + "/front.raw"), 0600u);
}

TEST_F(DbgTest, PlantedLogFilesAreNotWritten) {
    const std::string victim = root.path() + "/victim";
    struct Case {
        const char* name;
        void (*plant)(const std::string& log, const std::string& victim);
    };
    // The hard link is the subtle case: it is a regular file of the user's own, and only its link
    // count of 2 sets it apart. Writing to it would change the victim.
    const std::vector<Case> cases = {
        {"symbolic link", [](const std::string& l, const std::string& v) { ASSERT_EQ(symlink(v.c_str(), l.c_str()), 0); }},
        {"hard link", [](const std::string& l, const std::string& v) { ASSERT_EQ(link(v.c_str(), l.c_str()), 0); }},
        {"foreign file",
         [](const std::string& l, const std::string&) {
             WriteFile(l, "theirs");
             ASSERT_EQ(chown(l.c_str(), 4242, 4242), 0);
         }},
    };
    for (const char* buffered : {"0", "1"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " buffered " + buffered);
            WriteFile(victim, "victim");
            // Removes the name only; a link's target stays as it is.
            std::remove(LogFile().c_str());
            // Must come before the restart, as the log writes its banner there.
            c.plant(LogFile(), victim);
            WriteConf(DebugConf(), std::string("DebugLevel 1\nBufferedLog ") + buffered + "\n");
            Restart();
            DbgPrintf(1, "secret");
            TerminateDbg();
            EXPECT_EQ(ReadFile(victim), "victim");
            if (std::string(c.name) == "foreign file") {
                EXPECT_EQ(ReadFile(LogFile()), "theirs");
            }
        }
    }
}

/* A refused log file is named once on the standard error, under the
 * driver's name, however many lines are logged. */
TEST_F(DbgTest, ARefusedLogFileIsNamedUnderTheDriversName) {
    WriteFile(root.path() + "/victim", "victim");
    ASSERT_EQ(symlink((root.path() + "/victim").c_str(), LogFile().c_str()), 0);
    WriteConf(DebugConf(), "DebugLevel 1\nBufferedLog 0\n");
    // Starts before InitializeDbg, because the banner is already a write to the refused file.
    testing::internal::CaptureStderr();
    InitializeDbg();
    DbgPrintf(1, "first");
    DbgPrintf(1, "second");
    TerminateDbg();
    // Compares the complete output, so a second notice for "second" would fail the test.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "OvrLLD: debug file " + LogFile() + " refused (it is a symbolic link): it is not written\n");
    EXPECT_EQ(ReadFile(root.path() + "/victim"), "victim");
}

TEST_F(DbgTest, DumpLinesOfSixteenBytes) {
    WriteConf(DebugConf(), "DebugLevel 1\nBufferedLog 0\n");
    InitializeDbg();
    uint8_t data[20];
    // Gives 00, 11, 22 up to ff for the first 16 bytes. From i = 16 the product passes 255 and is
    // cut to a byte: 272 becomes 10 and 323 becomes 43.
    for (int i = 0; i < 20; ++i) data[i] = static_cast<uint8_t>(i * 17);
    struct Case {
        uint32_t level;
        uint32_t length;
        std::vector<std::string> lines;
    };
    // A line starts with the offset in four hexadecimal digits and has a blank after each byte,
    // the last included. Length 0 writes no line, and neither does level 2 while the debug level
    // is 1.
    const std::vector<Case> cases = {
        {1, 0, {}},
        {1, 16, {"0000 : 00 11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff "}},
        {1, 20, {"0000 : 00 11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff ", "0010 : 10 21 32 43 "}},
        {1, 1, {"0000 : 00 "}},
        {2, 16, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // Skips the banner and the lines of earlier cases, leaving just what this dump adds.
        // Reading in between works because BufferedLog is 0.
        size_t before = LogMessages(LogFile()).size();
        DbgDump(c.level, data, c.length);
        auto messages = LogMessages(LogFile());
        EXPECT_EQ(std::vector<std::string>(messages.begin() + static_cast<long>(before), messages.end()), c.lines);
    }
}

TEST_F(DbgTest, RawDebugFiles) {
    WriteConf(DebugConf(), "DebugLevel 3\n");
    InitializeDbg();
    const std::string raw = DrvLog() + "/page-APRawFront001.raw";
    AppendDebugRawFile("page-APRawFront001.raw", reinterpret_cast<const uint8_t*>("abc"), 3);
    AppendDebugRawFile("page-APRawFront001.raw", reinterpret_cast<const uint8_t*>("de"), 2);
    // The log is still running: raw files are complete after each call, even with buffering on.
    EXPECT_EQ(ReadFile(raw), "abcde");
    DeleteDebugRawFile("page-APRawFront001.raw");
    EXPECT_FALSE(FileExists(raw));

    // Lies one level above the log folder, where "../keep" would lead. Appending would add an "x"
    // to it and deleting would remove it, so its unchanged content rules out both.
    WriteFile(root.path() + "/tmp/keep", "keep");
    for (const char* name : {"../keep", "..", "sub/file", "/tmp/abs", "", "a..b"}) {
        SCOPED_TRACE(name);
        AppendDebugRawFile(name, reinterpret_cast<const uint8_t*>("x"), 1);
        DeleteDebugRawFile(name);
    }
    EXPECT_EQ(ReadFile(root.path() + "/tmp/keep"), "keep");
    EXPECT_FALSE(FileExists("/tmp/abs"));
    EXPECT_FALSE(FileExists(DrvLog() + "/a..b"));
}

TEST(DbgClock, TickCountIsProcessorTimeInMilliseconds) {
    clock_t start = clock();
    // Read shortly after the start value, so the span measured can be a little under the 50 ms of
    // the loop; the lower bound of 45 allows for that.
    double ticks = MyGetTickCount();
    volatile uint64_t spin = 0;
    while (clock() - start < CLOCKS_PER_SEC / 20) ++spin;
    double elapsed = MyGetTickCount() - ticks;
    EXPECT_GE(elapsed, 45.0);
    // Catches a wrong unit: microseconds would give about 50000.
    EXPECT_LT(elapsed, 1000.0);
    /* Sleeping uses no processor time. */
    ticks = MyGetTickCount();
    // A wall clock would advance by about 100 here and miss the bound of 50.
    usleep(100000);
    EXPECT_LT(MyGetTickCount() - ticks, 50.0);
}
