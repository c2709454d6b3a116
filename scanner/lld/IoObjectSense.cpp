/* Sense data evaluation: one long code per check condition, and the page
 * values that come with an end of page. */
#include <cstring>

#include "ByteOrder.h"
#include "IoObject.h"
#include "dbg.h"

namespace ovrlld {

using namespace ovrshared;

namespace {

constexpr uint32_t kLogLevel = 1;
constexpr uint32_t kLongUnknown = 2999;
constexpr uint32_t kLongPaperJam = 2013;
constexpr uint32_t kLongCustomJamBase = 3300;

struct SenseRow {
    uint16_t code;  // ASC << 8 | ASCQ
    uint32_t longCode;
};

constexpr SenseRow kSenseRows[] = {
    {0x1501, 2999}, {0x1502, 3001}, {0x1503, 3002}, {0x1504, 2008}, {0x1505, 2036}, {0x1A00, 2005},
    {0x2000, 2005}, {0x2600, 2005}, {0x2601, 2005}, {0x2602, 2005}, {0x2900, 2999}, {0x2C02, 2005},
    {0x2F00, 2999}, {0x3D00, 2999}, {0x4300, 2999}, {0x4400, 2999}, {0x4401, 3003}, {0x4402, 3004},
    {0x4403, 2024}, {0x4404, 2999}, {0x4700, 2999}, {0x4900, 2999}, {0x6000, 2007}, {0x6001, 3005},
    {0x6002, 3006}, {0x6003, 3010}, {0x6200, 2021}, {0x8001, kLongPaperJam}, {0x8002, 2014},
    {0x8003, 2015}, {0x8004, 2022}, {0x8005, 3101}, {0x8006, 2999}, {0x8007, 196}, {0x8009, 2013},
    {0x800A, 64001}, {0x800B, 64002}, {0x800C, 64003}, {0x800D, 3201}, {0x800E, 3202}, {0x800F, 3203},
    {0x8010, 3204}, {0x8011, 3205}, {0x8012, 3206}, {0x8013, 3207}, {0x8015, 2027}, {0x8016, 3500},
    {0x8017, 3501}, {0x8018, 3502}, {0x8019, 3503}, {0x801A, 3504}, {0x801C, 2033}, {0x801D, 3211},
    {0x801F, 3212}, {0x8023, 2040}, {0x9000, 2001}, {0x9001, 3012}, {0xA001, 2001},
};

/* The preset of each sense key; 0 means none. */
constexpr uint32_t kKeyPreset[16] = {2999, 0, 2009, 2004, 2004, 2005, 2004, 0, 0, 2004, 0, 2010, 0, 0, 0, 0};

}  // namespace

bool IoObject::ProcessSense() {
    DbgPrintf(kLogLevel, "=>IoObject::ProcessSense() ");
    const uint8_t* s = bSenseData;
    const uint32_t q = uint32_t(s[12]) << 8 | s[13];
    const uint8_t response = s[0] & 0x7F;
    bool success = false;

    if (response != 0x70 && response != 0x7F) {
        if (response == 0) {
            success = true;
        } else {
            dwErrorCode = response;
        }
    } else {
        dwErrorCode = kKeyPreset[s[2] & 0x0F];
        if (q == 0) {
            success = dwErrorCode == 0;
        } else {
            dwErrorCode = kLongUnknown;
            for (const SenseRow& row : kSenseRows) {
                if (row.code != q) continue;
                dwErrorCode = row.longCode;
                if (q == 0x8001 && s[3] != 0) dwErrorCode = kLongCustomJamBase + s[3];
                break;
            }
        }
    }

    if (success) {
        dwErrorCode = 0;
        dwEOPSize = 0;
        std::memset(dwEOPValue, 0, sizeof dwEOPValue);
    } else {
        dwEOPSize = Be32(&s[3]);
        dwEOPValue[0] = Be24(&s[22]);
        dwEOPValue[1] = Be24(&s[25]);
        dwEOPValue[2] = Be32(&s[28]);
    }
    DbgPrintf(kLogLevel, "Sense data -- ASC & ASCQ=%x sense errorcode=%d long-error=%i", q, s[0], int(dwErrorCode));
    DbgPrintf(kLogLevel, "<=IoObject::ProcessSense() Ret=%d", success);
    return success;
}

}  // namespace ovrlld
