/*
 * Checks how return codes from the scanner driver and the image library become SANE statuses, and
 * how statuses become names. The driver codes are read according to the global g_bNewOvraApi, so
 * each test that maps them sets it before its first call. The tables pair a code with its expected
 * status and go straight through LLDToSaneErrorCode, while GetSaneStatus takes an error type and a
 * pointer to the code.
 */
#include <gtest/gtest.h>

#include "Binding.h"
#include "Internal.h"

using namespace ovrsane;

namespace {

TEST(StatusMap, DriverInterfaceCodes) {
    g_bNewOvraApi = 1;
    struct Case { long code; SANE_Status st; } cases[] = {
        {0, SANE_STATUS_GOOD},          {-2000, SANE_STATUS_DEVICE_BUSY}, {-2009, SANE_STATUS_DEVICE_BUSY},
        {-2006, SANE_STATUS_NO_MEM},    {-2010, SANE_STATUS_CANCELLED},   {-2013, SANE_STATUS_JAMMED},
        {-2025, SANE_STATUS_JAMMED},    {-2014, SANE_STATUS_COVER_OPEN},  {-2026, SANE_STATUS_COVER_OPEN},
        {-2015, SANE_STATUS_NO_DOCS},   {-2019, SANE_STATUS_INVAL},       {-3101, SANE_STATUS_JAMMED},
        /* the legacy values and codes the table does not name are failures */
        {2013, SANE_STATUS_IO_ERROR},   {-2023, SANE_STATUS_IO_ERROR},   {-2022, SANE_STATUS_IO_ERROR},
        {-2999, SANE_STATUS_IO_ERROR},  {5, SANE_STATUS_IO_ERROR},        {7, SANE_STATUS_IO_ERROR}};
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed
    // code tells which row failed.
    for (const auto& c : cases) EXPECT_EQ(LLDToSaneErrorCode(c.code), c.st) << c.code;
    long code = -2013;
    EXPECT_EQ(GetSaneStatus(ERR_TYPE_NEWAPI, &code, "the test"), SANE_STATUS_JAMMED);
}

TEST(StatusMap, LegacyCodes) {
    // The sign matters in this mode: 2013 is a jam and -2013 an I/O error, the reverse of the
    // other mode, yet -2000 is busy in both. 3300 pins the lower edge of the jam codes 3301 to
    // 3399.
    g_bNewOvraApi = 0;
    struct Case { long code; SANE_Status st; } cases[] = {
        {2000, SANE_STATUS_DEVICE_BUSY}, {-2000, SANE_STATUS_DEVICE_BUSY}, {2002, SANE_STATUS_DEVICE_BUSY},
        {2013, SANE_STATUS_JAMMED},      {3205, SANE_STATUS_JAMMED},        {3301, SANE_STATUS_JAMMED},
        {3399, SANE_STATUS_JAMMED},      {2028, SANE_STATUS_COVER_OPEN},    {129, SANE_STATUS_INVAL},
        {2015, SANE_STATUS_NO_DOCS},     {3300, SANE_STATUS_IO_ERROR},      {-2013, SANE_STATUS_IO_ERROR},
        {2026, SANE_STATUS_IO_ERROR}};
    for (const auto& c : cases) EXPECT_EQ(LLDToSaneErrorCode(c.code), c.st) << c.code;
}

TEST(StatusMap, ImageLibraryDetailCodesAndNames) {
    long code = -1036;
    EXPECT_EQ(GetSaneStatus(ERR_TYPE_IMVARA, &code, "the test"), SANE_STATUS_IO_ERROR);
    code = -1012;
    EXPECT_EQ(GetSaneStatus(ERR_TYPE_IMVARA, &code, "the test"), SANE_STATUS_NO_MEM);
    code = 7; /* a positive library value is no SANE status of its own */
    EXPECT_EQ(GetSaneStatus(ERR_TYPE_IMVARA, &code, "the test"), SANE_STATUS_GOOD);
    // With no code to read, the type alone decides: this one gives GOOD, type 9 an I/O error.
    EXPECT_EQ(GetSaneStatus(ERR_TYPE_IMVARA, nullptr, "the test"), SANE_STATUS_GOOD);
    EXPECT_EQ(GetSaneStatus(9, nullptr, "the test"), SANE_STATUS_IO_ERROR);
    EXPECT_STREQ(get_error_string(SANE_STATUS_GOOD), "SANE_STATUS_GOOD");
    EXPECT_STREQ(get_error_string(SANE_STATUS_ACCESS_DENIED), "SANE_STATUS_ACCESS_DENIED");
    // 12 is one past SANE_STATUS_ACCESS_DENIED, the last status SANE defines.
    EXPECT_STREQ(get_error_string((SANE_Status)12), "SANE_STATUS_UNKNOWN");
}

}  // namespace
