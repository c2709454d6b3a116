/*
 * Pins down how settings are found and converted: INI sections and keys, scanner-specific lookup,
 * the folder a file comes from, and the small readers beneath. Most tests write a file into a
 * temporary folder, point the library at it with SetIniFolder and compare result code, value and
 * sometimes size. The INI folder, the working directory and VEXO_SYSROOT belong to the whole
 * process, so a test sets the folder it needs before reading, and the tests that change the other
 * two undo that at the end. In the INI lookups -1009 means no usable value was found, -4005 that
 * the file is missing, and -4003 or -4007 a bad argument.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/ImvaSettings.h"
#include "TempDir.h"

using vexo_test::TempDir;
using vexo_test::WriteFile;

namespace {

// Follows the link to the running program and cuts the path after its last '/'. Keeping that slash
// lets a file name be appended directly and matches the form GetCurrentPath returns. An
// unresolvable link gives an empty string.
std::string ExecutableFolder() {
    char resolved[PATH_MAX];
    if (!realpath("/proc/self/exe", resolved)) return "";
    std::string path = resolved;
    return path.substr(0, path.rfind('/') + 1);
}

/* An INI folder holding "Imvara.ini" with the given content. */
struct IniFixture {
    // The folder has to last as long as the fixture, since files are read from it later. Nothing
    // resets the INI folder when the fixture ends, so the setting stays until the next
    // SetIniFolder.
    TempDir dir;
    explicit IniFixture(const std::string& content) {
        WriteFile(dir.file(imva::kIniFileName), content);
        imva::SetIniFolder(dir.path().c_str());
    }
};

// The size goes in as the capacity, 4 bytes for type 'i'. What the call leaves in it is dropped,
// so tests of the size call ReadIniFile themselves.
int32_t ReadInt(const char* section, const char* key, int32_t* value, char type = 'i') {
    uint32_t size = sizeof *value;
    return imva::ReadIniFile(imva::kIniFileName, section, key, value, &size, type);
}

}  // namespace

TEST(IniSyntax, KeyLinesSectionsAndComments) {
    struct Case {
        const char* name;
        const char* content;
        const char* section;
        const char* key;
        int32_t result;
        int32_t value;
    };
    // A line is trimmed as a whole, but blanks next to '=' or inside the brackets belong to the
    // name, so "Speed " is not "Speed". The last '=' ends the key: "a=b=4" holds 4 under "a=b".
    // For a number, leading text is skipped and signs are not multiplied: "ab-+-7" is -7. A line
    // without digits, like "Speed=fast", does not end the search, so the later 8 is found. A named
    // section means its first occurrence, up to the next header; a null section means the whole
    // file.
    const std::vector<Case> cases = {
        {"trimmed key line", "[A]\n \t Speed=5 \t \n", "A", "Speed", 0, 5},
        {"blank before '='", "[A]\nSpeed =5\n", "A", "Speed", -1009, 0},
        {"negative value", "[A]\nSpeed=-12\n", "A", "Speed", 0, -12},
        {"sign among leading text", "[A]\nSpeed=ab-+-7\n", "A", "Speed", 0, -7},
        {"letters skipped, later line taken", "[A]\nSpeed=fast\nOther=1\nSpeed=8\n", "A", "Speed", 0, 8},
        {"names ignore case", "[ScAn]\nSPEED=3\n", "scan", "speed", 0, 3},
        {"key before the last '='", "[A]\na=b=4\n", "A", "a=b", 0, 4},
        {"comment line", "[A]\n  ;Speed=1\nSpeed=2\n", "A", "Speed", 0, 2},
        {"CRLF lines", "[A]\r\nSpeed=6\r\n", "A", "Speed", 0, 6},
        {"blanks around header", "  [A]  \nSpeed=9\n", "A", "Speed", 0, 9},
        {"blanks inside header", "[ A ]\nSpeed=9\n", "A", "Speed", -1009, 0},
        {"header ends the section", "[A]\nX=1\n[B]\nSpeed=2\n", "A", "Speed", -1009, 0},
        {"repeated section not searched", "[A]\nX=1\n[B]\n[A]\nSpeed=2\n", "A", "Speed", -1009, 0},
        {"missing section", "[A]\nSpeed=2\n", "C", "Speed", -1009, 0},
        {"key without section searches all", "[A]\nX=1\n[B]\nSpeed=2\n", nullptr, "Speed", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniFixture ini(c.content);
        // The 0 has to survive a failed lookup, which the cases with -1009 check through their
        // expected value.
        int32_t value = 0;
        EXPECT_EQ(ReadInt(c.section, c.key, &value), c.result);
        EXPECT_EQ(value, c.value);
    }
}

TEST(IniSyntax, LongLinesAreSplitAndLongCommentsSkipped) {
    // 259 characters are the most that one piece of a line holds. The padding fills the first
    // piece, so "Speed=9" starts the next one and is read as a line of its own.
    const std::string pad(259, 'a');
    {
        IniFixture ini("[A]\n" + pad + "Speed=9\n");
        int32_t value = 0;
        EXPECT_EQ(ReadInt("A", "Speed", &value), 0);
        EXPECT_EQ(value, 9);
    }
    {
        // Behind a ';' the rest of the long line still belongs to the comment, so the value is the
        // 3 of the following line.
        IniFixture ini("[A]\n;" + pad + "Speed=9\nSpeed=3\n");
        int32_t value = 0;
        EXPECT_EQ(ReadInt("A", "Speed", &value), 0);
        EXPECT_EQ(value, 3);
    }
    {
        /* A line of exactly the limit followed by its newline is one line. */
        std::string key = std::string(253, 'k');
        // 253 characters of key and the 6 of "=12345" make exactly 259. Finding Next afterwards
        // shows that reading goes on correctly behind the full line.
        IniFixture ini("[A]\n" + key + "=12345\nNext=4\n");
        int32_t value = 0;
        EXPECT_EQ(ReadInt("A", key.c_str(), &value), 0);
        EXPECT_EQ(value, 12345);
        EXPECT_EQ(ReadInt("A", "Next", &value), 0);
        EXPECT_EQ(value, 4);
    }
}

TEST(IniValues, WideIntegers) {
    // Type 'x' reads 64 bits, in hex after 0x or 0X and in decimal otherwise: Hex gives 16, Dec
    // gives 10. Leading text is skipped and the number ends at the first character that does not
    // fit, so "val 0XfF!" is 255. A bare "0x" counts as a found 0, while "zz" is not found. Big
    // needs 40 bits and would be cut in a 32-bit result.
    IniFixture ini("[A]\nHex=0x10\nDec=10\nUpper=val 0XfF!\nZero=0x\nNone=zz\nBig=0xFFFFFFFFFF\n");
    struct Case {
        const char* key;
        int32_t result;
        uint64_t value;
    } cases[] = {
        {"Hex", 0, 16}, {"Dec", 0, 10}, {"Upper", 0, 255}, {"Zero", 0, 0}, {"None", -1009, 99},
        {"Big", 0, 0xFFFFFFFFFFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // 99 marks an untouched output: None expects it back, while Zero expects a real 0.
        uint64_t value = 99;
        uint32_t size = sizeof value;
        EXPECT_EQ(imva::ReadIniFile(imva::kIniFileName, "A", c.key, &value, &size, 'x'), c.result);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(size, 8u);
    }
}

TEST(IniValues, WrongTypeOrSize) {
    IniFixture ini("[A]\nHex=0x10\n");
    uint64_t value = 0;
    // Type 'x' demands room for 8 bytes, so 4 is refused rather than filled with half the value.
    uint32_t size = 4;
    EXPECT_EQ(imva::ReadIniFile(imva::kIniFileName, "A", "Hex", &value, &size, 'x'), -4003);
    // The size is right again, so the refusal that follows comes from the unknown type 'q'.
    size = 8;
    EXPECT_EQ(imva::ReadIniFile(imva::kIniFileName, "A", "Hex", &value, &size, 'q'), -4003);
    EXPECT_EQ(value, 0u);
}

TEST(IniValues, Texts) {
    // Texts lose trailing blanks and the carriage return, and the first of two equal keys wins.
    IniFixture ini("[A]\nEmpty=\nName=Hello World  \r\nName=Second\n");
    char text[32];
    uint32_t size = sizeof text;
    EXPECT_EQ(imva::ReadIniFile(imva::kIniFileName, "A", "Name", text, &size, 's'), 0);
    EXPECT_STREQ(text, "Hello World");
    // When the text fits, the size comes back as its length without the terminator.
    EXPECT_EQ(size, 11u);

    // Room for 4 bytes holds three characters and the terminator. The cut text still returns 0,
    // and the size stays 4 instead of becoming 3.
    size = 4;
    EXPECT_EQ(imva::ReadIniFile(imva::kIniFileName, "A", "Name", text, &size, 's'), 0);
    EXPECT_STREQ(text, "Hel");
    EXPECT_EQ(size, 4u);

    size = sizeof text;
    // A key with nothing after '=' counts as not found; for texts too, the caller gets no empty
    // string with a 0.
    EXPECT_EQ(imva::ReadIniFile(imva::kIniFileName, "A", "Empty", text, &size, 's'), -1009);
}

TEST(IniArguments, BadArgumentsAndSectionQuery) {
    IniFixture ini("[A]\nK=1\n");
    int32_t value = 0;
    uint32_t size = sizeof value;
    EXPECT_EQ(imva::ReadIniFile(nullptr, "A", "K", &value, &size, 'i'), -4003);
    // A null section alone is allowed and searches the whole file; it is refused here because the
    // key is null as well.
    EXPECT_EQ(imva::ReadIniFile(imva::kIniFileName, nullptr, nullptr, &value, &size, 'i'), -4003);
    EXPECT_EQ(imva::ReadIniFile(imva::kIniFileName, "A", "K", nullptr, &size, 'i'), -4003);
    EXPECT_EQ(imva::ReadIniFile(imva::kIniFileName, "A", "K", &value, nullptr, 'i'), -4003);

    // A section without a key asks whether the section exists, so value and size may be null.
    EXPECT_EQ(imva::ReadIniFile(imva::kIniFileName, "A", nullptr, nullptr, nullptr, 'i'), 0);
    EXPECT_EQ(imva::ReadIniFile(imva::kIniFileName, "B", nullptr, nullptr, nullptr, 'i'), -1009);

    /* An empty file name stands for the default file. */
    EXPECT_EQ(imva::ReadIniFile("", "A", "K", &value, &size, 'i'), 0);
    EXPECT_EQ(value, 1);
}

TEST(IniFolder, SetAndClear) {
    // A missing separator is added at the end, while a path that already ends in a backslash is
    // kept as it is.
    imva::SetIniFolder("/some/folder");
    EXPECT_STREQ(imva::IniFolder(), "/some/folder/");
    imva::SetIniFolder("C:\\ini\\");
    EXPECT_STREQ(imva::IniFolder(), "C:\\ini\\");
    // 258 characters come back unchanged, with no separator added. A longer name is cut to 259
    // without an error, as the 400 below show.
    const std::string longest(258, 'f');
    imva::SetIniFolder(longest.c_str());
    EXPECT_EQ(std::string(imva::IniFolder()), longest);
    const std::string tooLong(400, 'f');
    imva::SetIniFolder(tooLong.c_str());
    EXPECT_EQ(std::string(imva::IniFolder()), std::string(259, 'f'));
    imva::SetIniFolder("");
    EXPECT_STREQ(imva::IniFolder(), "");
}

TEST(IniFolder, MissingFileIsNotReadFromCurrentDirectory) {
    TempDir empty;
    TempDir cwd;
    // A valid file waits in the working directory. If the lookup ever fell back to it, the reads
    // below would give 0 and the value 1.
    WriteFile(cwd.file(imva::kIniFileName), "[A]\nK=1\n");
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(cwd.path().c_str()), 0);
    imva::SetIniFolder(empty.path().c_str());
    int32_t value = 0;
    EXPECT_EQ(ReadInt("A", "K", &value), -4005);
    // Taking the INI folder away must not open the way to the working directory either.
    imva::SetIniFolder(nullptr);
    EXPECT_EQ(ReadInt("A", "K", &value), -4005);
    EXPECT_EQ(value, 0);
    // Later tests run in the same process, so the old working directory has to come back.
    ASSERT_EQ(chdir(previous), 0);
}

TEST(IniFolder, OtherFileNamesComeFromTheLibraryFolder) {
    /* Only "Imvara.ini" is looked up in the INI folder. */
    const std::string name = "IniTest_" + std::to_string(getpid()) + ".ini";
    const std::string libraryCopy = ExecutableFolder() + name;
    TempDir ini;
    // The two copies differ in their value, so reading 2 proves which folder was used.
    WriteFile(ini.file(name), "[A]\nK=1\n");
    WriteFile(libraryCopy, "[A]\nK=2\n");
    imva::SetIniFolder(ini.path().c_str());
    int32_t value = 0;
    uint32_t size = sizeof value;
    EXPECT_EQ(imva::ReadIniFile(name.c_str(), "A", "K", &value, &size, 'i'), 0);
    EXPECT_EQ(value, 2);
    // This copy lies outside the temporary folder and has to be removed by hand. The checks before
    // it are EXPECTs, so a failed one still gets here.
    unlink(libraryCopy.c_str());
}

TEST(IniSectionCache, ManySectionsAndFolderChange) {
    std::string content;
    for (int i = 0; i < 8; ++i) content += "[S" + std::to_string(i) + "]\nK=" + std::to_string(i * 10) + "\n";
    IniFixture first(content);
    // Going backwards from S7 to S0 means each header lies before the one found last. The second
    // round asks again with a small "s", so a remembered section must also match without regard to
    // case.
    for (int round = 0; round < 2; ++round) {
        for (int i = 7; i >= 0; --i) {
            SCOPED_TRACE(i);
            int32_t value = -1;
            const std::string section = (round ? "s" : "S") + std::to_string(i);
            EXPECT_EQ(ReadInt(section.c_str(), "K", &value), 0);
            EXPECT_EQ(value, i * 10);
        }
    }

    /* In the second folder the cached offsets of the first file would point
     * past every header. */
    IniFixture second("[S7]\nK=1\n[S6]\nK=2\n");
    int32_t value = -1;
    EXPECT_EQ(ReadInt("S7", "K", &value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(ReadInt("S6", "K", &value), 0);
    EXPECT_EQ(value, 2);
}

TEST(IniScannerSettings, SectionPrecedence) {
    // A key is looked up in the scanner's own section, then in the one its ModelSeries names, then
    // in [Imvara]. For 0A0B0C0D, K is 3 from its own section, S is 20 from SERIES1 and OnlyCommon
    // is 5 from [Imvara]. 11111111 names no series, so S is not found there. An unknown, empty or
    // null id goes straight to [Imvara].
    IniFixture ini(
        "[Imvara]\nK=1\nOnlyCommon=5\n"
        "[SERIES1]\nK=2\nS=20\n"
        "[0A0B0C0D]\nModelSeries=SERIES1\nK=3\n"
        "[11111111]\nK=4\n");
    struct Case {
        const char* id;
        const char* key;
        int32_t result;
        int32_t value;
    } cases[] = {
        {"0A0B0C0D", "K", 0, 3},          {"0a0b0c0d", "S", 0, 20},       {"0A0B0C0D", "OnlyCommon", 0, 5},
        {"FFFFFFFF", "K", 0, 1},          {"", "K", 0, 1},                {nullptr, "K", 0, 1},
        {"11111111", "K", 0, 4},          {"11111111", "S", -1009, 0},   {"0A0B0C0D", "Missing", -1009, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id ? c.id : "null") + "/" + c.key);
        int32_t value = 0;
        uint32_t size = sizeof value;
        EXPECT_EQ(imva::ReadScannerSettings(imva::kIniFileName, c.id, c.key, &value, &size, 'i'), c.result);
        EXPECT_EQ(value, c.value);
    }

    int32_t value = 0;
    uint32_t size = sizeof value;
    // Null arguments give -4007 here, not the -4003 of ReadIniFile. A null key is refused too:
    // there is no section query in this function.
    EXPECT_EQ(imva::ReadScannerSettings(imva::kIniFileName, "0A0B0C0D", nullptr, &value, &size, 'i'), -4007);
    EXPECT_EQ(imva::ReadScannerSettings(imva::kIniFileName, "0A0B0C0D", "K", nullptr, &size, 'i'), -4007);
    EXPECT_EQ(imva::ReadScannerSettings(imva::kIniFileName, "0A0B0C0D", "K", &value, nullptr, 'i'), -4007);
}

TEST(IniScannerSettings, MissingFileGivesItsCode) {
    TempDir empty;
    imva::SetIniFolder(empty.path().c_str());
    int32_t value = 7;
    uint32_t size = sizeof value;
    // The missing file's own code has to come through all the section attempts instead of ending
    // as "not found".
    EXPECT_EQ(imva::ReadScannerSettings(imva::kIniFileName, "0A0B0C0D", "K", &value, &size, 'i'), -4005);
    EXPECT_EQ(value, 7);
}

TEST(IniCurrentPath, LibraryFolderAndBufferLimits) {
    const std::string expected = ExecutableFolder();
    ASSERT_FALSE(expected.empty());
    char full[512];
    EXPECT_EQ(imva::GetCurrentPath(sizeof full, full), expected.size());
    EXPECT_EQ(std::string(full), expected);

    char small[8];
    // The buffer starts without any zero byte, so the terminator found below must come from the
    // call.
    memset(small, 'z', sizeof small);
    const uint32_t length = imva::GetCurrentPath(sizeof small, small);
    // A buffer of 8 takes 7 characters and the terminator, and the length returned is that of the
    // cut text. The check needs a folder path of at least 7 characters.
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(std::string(small), expected.substr(0, 7));

    EXPECT_EQ(imva::GetCurrentPath(0, full), 0u);
    EXPECT_EQ(imva::GetCurrentPath(sizeof full, nullptr), 0u);
}

TEST(IniLineReader, PiecesJoinsAndEnd) {
    TempDir dir;
    WriteFile(dir.file("lines"), "ab\ncdefgh\n\nlast");
    int fd = open(dir.file("lines").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Room for 4 means pieces of three characters: "cdefgh" comes as "cde" and "fgh".
    char line[4];
    char chunk[3]; /* two bytes per read: every line spans chunks */
    // Starts as null, before anything has been read. Cursor and chunk carry unread bytes from one
    // call to the next, so both must stay untouched between calls.
    char* cursor = nullptr;
    std::vector<std::string> lines;
    while (imva::ImvaGetLineFromAFileDescriptor(fd, line, sizeof line, chunk, sizeof chunk, &cursor) == 0)
        lines.push_back(line);
    // "fgh" fills the buffer exactly and its newline goes with it; the "" after it is the file's
    // real empty line. The last line has no newline and is still returned.
    EXPECT_EQ(lines, (std::vector<std::string>{"ab", "cde", "fgh", "", "las", "t"}));
    EXPECT_STREQ(line, "");
    EXPECT_EQ(cursor, nullptr);
    close(fd);
}

// Every bad text gives 0, so the result cannot tell an error from a real zero. Values above 32
// bits are not cut but give 0. "00000000001" has the value 1, yet its 11 digits are too many.
TEST(IniParseUnsigned, Table) {
    struct Case {
        const char* text;
        uint32_t value;
    } cases[] = {
        {"0x1F", 31},         {"0XfF", 255},        {"0xFFFFFFFF", 4294967295u}, {"0x", 0},
        {"0x100000000", 0},   {"0xG1", 0},          {"123", 123},                {"4294967295", 4294967295u},
        {"4294967296", 0},    {"00000000001", 0},   {"12a", 0},                  {"-1", 0},
        {"", 0},              {nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(imva::ParseUnsignedText(c.text), c.value);
    }
}

TEST(IniDebugConf, ReadsKeyValueLines) {
    TempDir root;
    // The configuration file is looked for below this root, which keeps the test away from the
    // machine's real /tmp.
    ASSERT_EQ(setenv("VEXO_SYSROOT", root.path().c_str(), 1), 0);
    {
        // The file does not exist yet. That is no error: the call returns 0 and clears the value,
        // so the 5 must be gone.
        uint32_t value = 5;
        EXPECT_EQ(imva::ReadDebugConfValue("LogLevel", &value, 0, sizeof value), 0);
        EXPECT_EQ(value, 0u);
    }
    vexo_test::RunCommand("mkdir -p '" + root.path() + "/tmp/DrvLog'");
    WriteFile(root.path() + "/tmp/DrvLog/Debug.conf",
              "Name\n  \tLogLevel \t 42 trailing\nPath /var/log\nHex 0x1A\nLong abcdefgh\nName later\n");
    // Type 0 reads a decimal number, 1 a text and 2 a hex number. A value ends at the next blank,
    // so "42 trailing" is 42. The first Name line has no value and is passed over for the later
    // one. A text too long for its buffer is cut, terminated and reported with -1015, while a
    // missing key gives 0 with cleared output.
    struct Case {
        const char* key;
        int type;
        uint32_t size;
        int32_t result;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"loglevel", 0, 4, 0, {42, 0, 0, 0}},
        {"HEX", 2, 4, 0, {0x1A, 0, 0, 0}},
        {"path", 1, 16, 0, {'/', 'v', 'a', 'r', '/', 'l', 'o', 'g', 0}},
        {"Long", 1, 4, -1015, {'a', 'b', 'c', 0}},
        {"Name", 1, 8, 0, {'l', 'a', 't', 'e', 'r', 0}},
        {"Missing", 0, 4, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The 0xEE filling shows that the call clears the whole buffer, including the bytes behind
        // a short text.
        std::vector<uint8_t> out(c.size, 0xEE);
        EXPECT_EQ(imva::ReadDebugConfValue(c.key, out.data(), c.type, c.size), c.result);
        std::vector<uint8_t> expected = c.bytes;
        // The table lists just the leading bytes; the rest must be zero. Numbers are listed with
        // the low byte first.
        expected.resize(c.size, 0);
        EXPECT_EQ(out, expected);
    }
    unsetenv("VEXO_SYSROOT");
}

TEST(IniDeviceValue, ClearsOutput) {
    // Six bytes is no multiple of four, so clearing by whole 32-bit words would miss the last two.
    uint8_t out[6];
    memset(out, 0xEE, sizeof out);
    EXPECT_EQ(imva::ReadDeviceValue("0A0B0C0D", "M2SSHEETTYPE", out, 0, sizeof out), 0);
    for (uint8_t b : out) EXPECT_EQ(b, 0);
}
