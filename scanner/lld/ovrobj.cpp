/*
 * Translates long error codes into a short status and a text through one table, and holds the
 * globals in which the exports leave their outcome. An OvrObj looks up its own dwErrorCode at the
 * time of the call, after a range test that answers 3301 to 3399 without a row. Failures are
 * recorded with SetStatusPair, or with ThrowStatus when the running step must also be abandoned.
 */
#include "ovrobj.h"

namespace ovrlld {

uint32_t dwStatus = 0;
uint32_t dwStatusLong = 0;
uint32_t dwMessageStatus = 0;
uint32_t dwMessageStatusLong = 0;

// Row order matters: 3004 stands twice, and the lookup gives 5, "RAM error", from the earlier row.
// The end mark must stay last, because FindRow has no other limit.
const ErrorTableEntry OvrObj::ErrorTable[64] = {
    {0, 0, "OK"},
    {150, 2000, "Driver Busy"},
    {162, 2001, "Scanner Busy"},
    {162, 2002, "IO Port busy"},
    {131, 2003, "HandShake Time Out"},
    {155, 2004, "Scanner Connect Failed"},
    {151, 2005, "Parameter Check Error"},
    {127, 2006, "Allocate Memory Failed"},
    {178, 2007, "Lamp Error"},
    {179, 2008, "Scanner locked"},
    {164, 2009, "Scanner Warm up"},
    {159, 2010, "Read Abort"},
    {2, 2011, "Register R/W Verify Failed"},
    {2, 2012, "Memory RW Verify Failed"},
    {103, 2013, "Paper Jam"},
    {104, 2014, "ADF Cover Open"},
    {105, 2015, "No paper in ADF"},
    {107, 2016, "no Transparancy kit"},
    {108, 2017, "Transparancy Kit power off"},
    {125, 2018, "not find winaspi"},
    {129, 2019, "not find scanner"},
    {7, 2020, "calibration fail"},
    {176, 2021, "Back to Home Position Failed"},
    {184, 2022, "end of page"},
    {109, 2024, "Write NVRAM error"},
    {250, 2023, "System error"},
    {123, 2999, "unknow error"},
    {5, 3004, "RAM error"},
    {189, 2027, "EOP+Multifeed"},
    {173, 173, "Read data time out"},
    {172, 172, "Send data time out"},
    {104, 2028, "Endorser ADF Cover Open"},
    {103, 2029, "Endorser Paper Jam"},
    {253, 2033, "Occur skew"},
    {154, 2036, "Ultrasonic error"},
    {154, 2037, "AFE R/W test error"},
    {190, 3001, "Flatbed Home Sensor Error"},
    {191, 3002, "ADF Home Sensor Error"},
    {192, 3003, "Flatbed DRAM Error"},
    {193, 3004, "ADF DRAM Error"},
    {194, 3005, "Flatbed Lamp Error"},
    {195, 3006, "ADF Lamp Error"},
    {195, 3010, "ADF Rear Lamp Error"},
    {196, 196, "Flatbed cover open"},
    {187, 3101, "Multiple feed"},
    {7, 3201, "Manual Calibration Fail"},
    {7, 3202, "Manual Cali. Fail-Lead Edge"},
    {7, 3203, "Manual Cali. Fail-Side Edge"},
    {7, 3204, "Manual Cali. Fail-Shading"},
    {103, 3205, "Paper Jam 2"},
    {103, 3206, "Paper Jam 3"},
    {103, 3207, "Paper Jam 4"},
    {8, 3208, "Pick Up Roller"},
    {103, 3211, "Next page miss feed"},
    {103, 3212, "Next page too close"},
    {197, 3500, "IP format incorrect"},
    {198, 3501, "Invalid IP getway"},
    {199, 3502, "Invalid IP mask"},
    {200, 3503, "Invalid IP"},
    {201, 3504, "Discontinuous mask"},
    {153, 64001, "Start of page"},
    {153, 64002, "Multiple SOP and EOP"},
    {153, 64003, "Multiple EOP"},
    {0xFFFF, 0xFFFF, ""},
};

namespace {

constexpr uint32_t kEndMark = 0xFFFF;
// Shared with the row for 2999, so 123 alone does not tell an unlisted code from that one.
constexpr uint32_t kNoRowStatus = 123;

bool IsCustomPaperJam(uint32_t code) { return code >= 3301 && code <= 3399; }

const ErrorTableEntry* FindRow(uint32_t longCode) {
    for (const ErrorTableEntry* row = OvrObj::ErrorTable; row->dwShortStatus != kEndMark; ++row)
        if (row->dwLongCode == longCode) return row;
    return nullptr;
}

}  // namespace

uint32_t OvrObj::GetStatus() const {
    // Tested before the lookup because the table has no rows in this range: code 3305 gives 103
    // here, but 123 from GetShortStatusFromLong.
    if (IsCustomPaperJam(dwErrorCode)) return 103;
    return GetShortStatusFromLong(dwErrorCode);
}

const char* OvrObj::GetDescription() const {
    if (IsCustomPaperJam(dwErrorCode)) return "Paper Jam";
    const ErrorTableEntry* row = FindRow(dwErrorCode);
    // Points to static text that the caller must not free.
    return row ? row->szText : "Unknown";
}

uint32_t OvrObj::GetShortStatusFromLong(uint32_t longCode) {
    const ErrorTableEntry* row = FindRow(longCode);
    return row ? row->dwShortStatus : kNoRowStatus;
}

// A successful RunExport does not touch the pair, so it may still show an earlier failure.
void SetStatusPair(uint32_t shortStatus, uint32_t longCode) {
    dwStatus = shortStatus;
    dwStatusLong = longCode;
}

void ThrowStatus(uint32_t shortStatus, uint32_t longCode) {
    // The pair must be set before the throw, as RunExport's handler for StatusPairFilled just
    // returns 0. Outside RunExport, GuardExport would replace the pair with 250/2023.
    SetStatusPair(shortStatus, longCode);
    throw StatusPairFilled{};
}

}  // namespace ovrlld
