/*
 * Checks the tables of line pointers that are built over a page split into bands, both for the
 * whole page and for a window starting at a given line and column. A fixture supplies two bands
 * and a log in a temporary directory. Good tables are compared address by address, and refused
 * input must give null together with a certain log message, which tells apart the reasons for
 * refusal.
 */
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ImvaDebug.h"
#include "core/ImvaFrame.h"
#include "core/ImvaMemory.h"
#include "TempDir.h"

namespace {

constexpr uint32_t kBpl = 40;

/* A page of 100 + 50 lines handed over as two bands, with the band log on. */
class Bands : public ::testing::Test {
protected:
    // The members already exist here, so the vectors' storage can be entered in the list; it stays
    // valid because no test resizes them.
    void SetUp() override {
        imva::DebugVarInitilize(imva::kDebugAlways | 1, dir.path().c_str());
        list[0].pBand = first.data();
        list[0].dwLines = 100;
        list[1].pBand = second.data();
        list[1].dwLines = 50;
    }
    // Runs before the fixture's members are destroyed, so logging stops while its directory still
    // exists.
    void TearDown() override { imva::DebugVarInitilize(0, ""); }
    std::string Log() const { return vexo_test::ReadFile(dir.file("DebugLog.Log")); }

    vexo_test::TempDir dir;
    std::vector<uint8_t> first = std::vector<uint8_t>(100 * kBpl);
    std::vector<uint8_t> second = std::vector<uint8_t>(50 * kBpl);
    // Each test gets a fresh fixture, so a test may damage this list without affecting the next.
    MULTIBANDIMAGE list[2] = {};
};

}  // namespace

TEST_F(Bands, TableCoversEveryLineOfAllBands) {
    // Asks for 120 lines, yet entries up to 149 are filled: the wanted count is a minimum, not the
    // length of the table.
    uint8_t** table = imva::ConvertMULTIBANDToImage2D(2, list, 120, kBpl);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0], first.data());
    EXPECT_EQ(table[99], first.data() + 99 * kBpl);
    EXPECT_EQ(table[100], second.data());
    EXPECT_EQ(table[149], second.data() + 49 * kBpl);
    const std::string log = Log();
    EXPECT_NE(log.find("[Public.c:"), std::string::npos) << log;
    EXPECT_NE(log.find("ConvertMULTIBANDToImage2D In\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Out: pImage2D=0x"), std::string::npos) << log;
    // Only the table is released; the lines it points to belong to the fixture's vectors.
    imva::FreeMemoryBlock(table);
}

TEST_F(Bands, BadBandListsGiveNull) {
    struct Case {
        const char* name;
        int32_t bands;
        bool nullList;
        uint32_t lines;
        int broken;  /* band index: 0x10 + i nulls its pointer, 0x20 + i zeroes its lines */
        std::string message;
    } cases[] = {
        {"null_list", 2, true, 10, 0, "Error!!Wrong MULTIBANDIMAGE band.\n"},
        {"no_lines_wanted", 2, false, 0, 0, "Error!!Wrong MULTIBANDIMAGE band.\n"},
        {"no_bands", 0, false, 10, 0, "Error!!Wrong MULTIBANDIMAGE band.\n"},
        {"null_band", 2, false, 10, 0x11, "Error!!Wrong MULTIBANDIMAGE band pointer. Issued Band No lId=1\n"},
        {"empty_band", 2, false, 10, 0x20, "Error!!Wrong MULTIBANDIMAGE band line number. Issued Band No lId=0\n"},
        {"too_few_lines", 2, false, 151, 0, "Error!!Wrong MULTIBANDIMAGE lines. Total Band Line=150\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, so that a pointer or line count broken for one case is whole again in
        // the next.
        MULTIBANDIMAGE bands[2] = {list[0], list[1]};
        if (c.broken & 0x10) bands[c.broken & 0xF].pBand = nullptr;
        if (c.broken & 0x20) bands[c.broken & 0xF].dwLines = 0;
        EXPECT_EQ(imva::ConvertMULTIBANDToImage2D(c.bands, c.nullList ? nullptr : bands, c.lines, kBpl), nullptr);
        EXPECT_NE(Log().find(c.message), std::string::npos) << Log();
        // Several cases expect the same message. Without removing the log, a case could pass on
        // the text left by an earlier one.
        unlink(dir.file("DebugLog.Log").c_str());
    }
}

TEST_F(Bands, OffsetTableStartsAtLineAndColumn) {
    struct Case {
        int32_t bits;
        uint16_t x;
        uint32_t xBytes;
    } cases[] = {{8, 5, 5}, {24, 5, 15}, {32, 3, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        uint8_t** table = imva::ConvertMULTIBANDToImage2D_Offset(2, list, c.bits, c.x, 60, 200, 80, kBpl);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table[0], first.data() + 60 * kBpl + c.xBytes);
        EXPECT_EQ(table[39], first.data() + 99 * kBpl + c.xBytes);
        EXPECT_EQ(table[40], second.data() + c.xBytes);
        EXPECT_EQ(table[79], second.data() + 39 * kBpl + c.xBytes);
        // The page has 150 - 60 = 90 lines from y on, which makes 89 the last entry of the table.
        EXPECT_EQ(table[89], nullptr) << "room for all lines after y, filled with the lines wanted";
        imva::FreeMemoryBlock(table);
    }
}

TEST_F(Bands, OffsetTableRefusesWindowsOutsideThePage) {
    struct Case {
        const char* name;
        int32_t bits;
        uint16_t x, y;
        uint32_t width, lines;
        std::string message;
    } cases[] = {
        {"bits_16", 16, 0, 0, 100, 10, "Error!!Wrong MULTIBANDIMAGE band.\n"},
        {"zero_width", 8, 0, 0, 0, 10, "Error!!Wrong MULTIBANDIMAGE band.\n"},
        {"zero_lines", 8, 0, 0, 100, 0, "Error!!Wrong MULTIBANDIMAGE band.\n"},
        {"x_not_below_width", 8, 100, 0, 100, 10, "Error!!Wrong MULTIBANDIMAGE band.\n"},
        {"y_not_below_lines", 8, 0, 10, 100, 10, "Error!!Wrong MULTIBANDIMAGE band.\n"},
        {"y_past_page", 8, 0, 150, 100, 200, "Error!!Wrong MULTIBANDIMAGE lines. Total Band Line=150\n"},
        {"too_few_after_y", 8, 0, 60, 100, 120,
         "Error!!Wrong MULTIBANDIMAGE lines. Total Band offseted Line=90\n"},
    };
    // Start values equal to their limit are already refused. The y_past_page case asks for 200
    // lines so that y = 150 passes the comparison with the line count and meets the page's total
    // instead; too_few_after_y has 150 - 60 = 90 lines left for the 120 wanted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(imva::ConvertMULTIBANDToImage2D_Offset(2, list, c.bits, c.x, c.y, c.width, c.lines, kBpl), nullptr);
        EXPECT_NE(Log().find(c.message), std::string::npos) << Log();
        unlink(dir.file("DebugLog.Log").c_str());
    }
    // Ten lines from the top fit into the first band, but a null pointer in the second is still
    // refused: the whole list is checked, not just the bands in use. This comes last because it
    // changes the fixture's own list.
    list[1].pBand = nullptr;
    EXPECT_EQ(imva::ConvertMULTIBANDToImage2D_Offset(2, list, 8, 0, 0, 100, 10, kBpl), nullptr);
    EXPECT_NE(Log().find("band pointer. Issued Band No lId=1\n"), std::string::npos) << Log();
}
