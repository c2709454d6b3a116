/* The protocol log: on only when the file exists, the line layout, data
 * lines, and payloads that are logged as lengths only. */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include <vector>

#include "TempDir.h"
#include "WriteLog.h"

namespace {

using vexo_test::FileExists;
using vexo_test::ReadFile;
using vexo_test::TempDir;
using vexo_test::WriteFile;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) lines.push_back(text.substr(at, nl - at));
    return lines;
}

/* "[YYYY-MM-DD hh:mm:ss.mmm] " with three millisecond digits. */
bool HasTimeStamp(const std::string& line) {
    int y, mo, d, h, mi, s, ms, n = 0;
    return std::sscanf(line.c_str(), "[%4d-%2d-%2d %2d:%2d:%2d.%3d] %n", &y, &mo, &d, &h, &mi, &s, &ms, &n) == 7 &&
           n == 26 && line[20] != ' ' && line[21] != ' ' && line[22] != ' ';
}

TEST(WriteLog, WritesNothingWhenTheFileIsMissing) {
    TempDir dir;
    SetLogFile(dir.file("log.txt").c_str());
    WriteLog("A.cpp|1", "hello %d", 1);
    WriteLog("A.cpp|2", "Data = ", (const unsigned char*)"\x01", 1);
    EXPECT_FALSE(FileExists(dir.file("log.txt")));
}

TEST(WriteLog, LinesCarryTimeStampPaddedPlaceAndMessage) {
    TempDir dir;
    WriteFile(dir.file("log.txt"), "");
    SetLogFile(dir.file("log.txt").c_str());
    WriteLog("ProtocolTransmit.cpp|12", "value %d", 42);                   // 23 characters
    WriteLog("AVeryLongSourceFileNameIndeed.cpp|7", "long place");        // 35 characters
    const unsigned char data[] = {0x01, 0xAB};
    WriteLog("B.cpp|9", "SendBuffer = ", data, 2);
    WriteLog("B.cpp|10", "Empty = ", data, -5);
    std::vector<std::string> lines = Lines(ReadFile(dir.file("log.txt")));
    ASSERT_EQ(lines.size(), 4u);
    for (const std::string& line : lines) EXPECT_TRUE(HasTimeStamp(line)) << line;
    EXPECT_EQ(lines[0].substr(26), "[ProtocolTransmit.cpp|12       ]: value 42");
    EXPECT_EQ(lines[1].substr(26), "[AVeryLongSourceFileNameIndeed.cpp|7]: long place");
    EXPECT_EQ(lines[2].substr(26), "[B.cpp|9                       ]: SendBuffer = 01AB");
    EXPECT_EQ(lines[3].substr(26), "[B.cpp|10                      ]: Empty = ");
}

TEST(WriteLog, SecretPayloadsAreLoggedAsLengths) {
    TempDir dir;
    WriteFile(dir.file("log.txt"), "");
    SetLogFile(dir.file("log.txt").c_str());
    const unsigned char frame[] = {0x51, 0x62, 0x54, 0x72, 0x7A, 0x00, 0x12, 0x34, 0x56};
    WriteLogMasked("C.cpp|1", "Key = ", 16);
    WriteLogHead("C.cpp|2", "----> ", frame, 9, 6);
    std::string log = ReadFile(dir.file("log.txt"));
    EXPECT_NE(log.find("Key = [16 bytes not logged]"), std::string::npos) << log;
    EXPECT_NE(log.find("----> 516254727A00 [3 bytes not logged]"), std::string::npos) << log;
    EXPECT_EQ(log.find("123456"), std::string::npos);
}

TEST(WriteLog, RecreatedFileIsPrivateToItsOwner) {
    TempDir dir;
    WriteFile(dir.file("log.txt"), "");
    SetLogFile(dir.file("log.txt").c_str());
    std::remove(dir.file("log.txt").c_str());
    WriteLog("D.cpp|1", "again");
    struct stat st;
    ASSERT_EQ(stat(dir.file("log.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(WriteLog, OverlongMessageIsCutNotOverrun) {
    TempDir dir;
    WriteFile(dir.file("log.txt"), "");
    SetLogFile(dir.file("log.txt").c_str());
    std::string big(20000, 'x');
    WriteLog("E.cpp|1", "%s", big.c_str());
    std::string log = ReadFile(dir.file("log.txt"));
    EXPECT_EQ(log.size() - log.find("]: ") - 3, 8191u + 1u);  // 8191 characters and the newline
}

/* The path buffer holds 511 characters and its NUL: a path of that length is
 * used whole. */
TEST(WriteLog, APathFillingThePathBufferIsUsedWhole) {
    TempDir dir;
    std::string folder = dir.path();
    while (511 - folder.size() - 1 > 200) {  // names of at most 200 characters
        folder += "/" + std::string(200, 'd');
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    }
    const std::string path = folder + "/" + std::string(511 - folder.size() - 1, 'f');
    ASSERT_EQ(path.size(), 511u);
    WriteFile(path, "");
    ASSERT_TRUE(FileExists(path));
    SetLogFile(path.c_str());
    WriteLog("F.cpp|1", "whole path");
    EXPECT_NE(ReadFile(path).find("]: whole path\n"), std::string::npos);
}

}  // namespace
