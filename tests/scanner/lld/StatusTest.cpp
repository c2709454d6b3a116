/*
 * Checks the error table and its lookups, then how RunExport turns the outcome of a body into a
 * result of 1 or 0 and into the shared pair dwStatus and dwStatusLong. The lookup tests put a long
 * code into an object and compare what it reports with the table. The pair tests set the two
 * globals first, because a successful run leaves them as they are and a value from an earlier test
 * would show through.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <set>
#include <stdexcept>
#include <vector>

#include "ovrobj.h"

using namespace ovrlld;

namespace {

OvrObj WithCode(uint32_t code) {
    OvrObj object;
    object.dwErrorCode = code;
    return object;
}

}  // namespace

TEST(ErrorTable, ShapeAndEndMark) {
    EXPECT_EQ(OvrObj().dwErrorCode, 0u);
    // Row 63 is the end mark, so the usable rows are 0 to 62. The loop below makes sure that none
    // of them carries the mark's short status.
    const ErrorTableEntry& end = OvrObj::ErrorTable[63];
    EXPECT_EQ(end.dwShortStatus, 0xFFFFu);
    EXPECT_EQ(end.dwLongCode, 0xFFFFu);
    EXPECT_STREQ(end.szText, "");
    for (int i = 0; i < 63; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(OvrObj::ErrorTable[i].dwShortStatus, 0xFFFFu);
        EXPECT_GT(strlen(OvrObj::ErrorTable[i].szText), 0u);
    }
    /* Spot rows fix the order: 2024 before 2023, 3004 twice. */
    EXPECT_EQ(OvrObj::ErrorTable[24].dwLongCode, 2024u);
    EXPECT_EQ(OvrObj::ErrorTable[25].dwLongCode, 2023u);
    EXPECT_EQ(OvrObj::ErrorTable[27].dwLongCode, 3004u);
    EXPECT_EQ(OvrObj::ErrorTable[39].dwLongCode, 3004u);
    EXPECT_STREQ(OvrObj::ErrorTable[39].szText, "ADF DRAM Error");
    EXPECT_EQ(OvrObj::ErrorTable[62].dwLongCode, 64003u);
}

TEST(ErrorTable, EveryRowIsFoundByItsLongCodeExceptTheShadowedOne) {
    std::set<uint32_t> seen;
    for (int i = 0; i < 63; ++i) {
        const ErrorTableEntry& row = OvrObj::ErrorTable[i];
        SCOPED_TRACE(row.dwLongCode);
        // The second member of insert's result is false for a code already in the set, so this is
        // true only for the topmost row with a given long code, the one the lookups must return.
        bool first = seen.insert(row.dwLongCode).second;
        OvrObj object = WithCode(row.dwLongCode);
        if (first) {
            EXPECT_EQ(OvrObj::GetShortStatusFromLong(row.dwLongCode), row.dwShortStatus);
            EXPECT_EQ(object.GetStatus(), row.dwShortStatus);
            // Compares addresses, not letters: the description has to be the row's own string.
            EXPECT_EQ(object.GetDescription(), row.szText);
        } else {
            EXPECT_EQ(i, 39);  // only the second 3004 row is shadowed
        }
    }
    EXPECT_EQ(seen.size(), 62u);
}

TEST(ErrorTable, LookupsOfSpecialCodes) {
    // Two status columns are needed because the two lookups differ for codes such as 3350:
    // GetStatus gives 103, while the static GetShortStatusFromLong gives 123. The neighbours 3300
    // and 3400 are unknown to both.
    struct Case {
        uint32_t code;
        uint32_t status;
        const char* text;
        uint32_t fromLong;
    };
    const std::vector<Case> cases = {
        {0, 0, "OK", 0},
        {3004, 5, "RAM error", 5},
        {173, 173, "Read data time out", 173},
        {196, 196, "Flatbed cover open", 196},
        {2006, 127, "Allocate Memory Failed", 127},
        {3300, 123, "Unknown", 123},
        {3301, 103, "Paper Jam", 123},
        {3350, 103, "Paper Jam", 123},
        {3399, 103, "Paper Jam", 123},
        {3400, 123, "Unknown", 123},
        {2025, 123, "Unknown", 123},
        {2040, 123, "Unknown", 123},
        {3011, 123, "Unknown", 123},
        {3012, 123, "Unknown", 123},
        {0xFFFF, 123, "Unknown", 123},  // the end mark is not a row
        {0xFFFFFFFF, 123, "Unknown", 123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        OvrObj object = WithCode(c.code);
        EXPECT_EQ(object.GetStatus(), c.status);
        EXPECT_STREQ(object.GetDescription(), c.text);
        EXPECT_EQ(OvrObj::GetShortStatusFromLong(c.code), c.fromLong);
    }
}

TEST(StatusPair, ExportResultConvention) {
    OvrObj io = WithCode(2013);  // paper jam, short 103
    OvrObj* transport = &io;
    struct Case {
        const char* name;
        // A plain function pointer is enough for the bodies, since a lambda without captures
        // converts to one.
        void (*body)();
        uint32_t result;
        uint32_t status;
        uint32_t statusLong;
    };
    const std::vector<Case> cases = {
        {"success keeps the pair", [] {}, 1, 7, 7},
        {"thrown true is success", [] { throw true; }, 1, 7, 7},
        {"thrown byte 1 is success", [] { throw static_cast<unsigned char>(1); }, 1, 7, 7},
        {"thrown false copies the transport", [] { throw false; }, 0, 103, 2013},
        {"thrown byte 0 copies the transport", [] { throw static_cast<unsigned char>(0); }, 0, 103, 2013},
        {"a step's own pair is kept", [] { ThrowStatus(151, 2005); }, 0, 151, 2005},
        {"exhausted memory", [] { throw std::bad_alloc(); }, 0, 152, 2006},
        {"any other exception", [] { throw std::runtime_error("x"); }, 0, 250, 2023},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // None of the failing cases yields 7, so a pair that was kept can be told from one that
        // was written.
        SetStatusPair(7, 7);
        EXPECT_EQ(RunExport(transport, c.body), c.result);
        EXPECT_EQ(dwStatus, c.status);
        EXPECT_EQ(dwStatusLong, c.statusLong);
    }
}

TEST(StatusPair, TransportIsReadWhenTheFailureIsCaught) {
    OvrObj* transport = nullptr;
    OvrObj io = WithCode(3350);
    SetStatusPair(0, 0);
    // The pointer is null when RunExport is called and set just before the throw. The code 3350
    // can only arrive if the pointer is read after the failure, not copied at the start.
    EXPECT_EQ(RunExport(transport, [&] {
                  transport = &io;
                  throw false;
              }),
              0u);
    EXPECT_EQ(dwStatus, 103u);
    EXPECT_EQ(dwStatusLong, 3350u);

    // With no transport there is no code to copy, and the pair becomes 250 and 2023.
    transport = nullptr;
    EXPECT_EQ(RunExport(transport, [] { throw false; }), 0u);
    EXPECT_EQ(dwStatus, 250u);
    EXPECT_EQ(dwStatusLong, 2023u);
}

TEST(StatusPair, FailureAfterSuccessStaysUntilTheNextFailure) {
    OvrObj io = WithCode(2015);
    OvrObj* transport = &io;
    SetStatusPair(0, 0);
    EXPECT_EQ(RunExport(transport, [] {}), 1u);
    EXPECT_EQ(RunExport(transport, [] { throw false; }), 0u);
    // This run succeeds, yet the pair below is still that of the failure before it.
    EXPECT_EQ(RunExport(transport, [] {}), 1u);
    EXPECT_EQ(dwStatus, 105u);
    EXPECT_EQ(dwStatusLong, 2015u);
}
