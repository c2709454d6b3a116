/* The driver interface library's status codes: the status table with its
 * texts, the table that splits combined codes, and the page call-back's
 * status list. Every export returns 0 or one of these negative codes. */
#ifndef OVRDRV_OVRDRVSTATUS_H
#define OVRDRV_OVRDRVSTATUS_H

#include <cstdint>

#include "OvrDrvTypes.h"

namespace ovrdrv {

constexpr long kOk = 0;
constexpr long kScannerBusy = -2001;
constexpr long kHandShakeTimeOut = -2003;
constexpr long kParameterCheckError = -2005;
constexpr long kAllocateMemoryFailed = -2006;
constexpr long kScannerLocked = -2008;
constexpr long kScannerWarmUp = -2009;
constexpr long kReadAbort = -2010;
constexpr long kPaperJam = -2013;
constexpr long kNoPaperInADF = -2015;
constexpr long kNotFindScanner = -2019;
constexpr long kCalibrationFailed = -2020;
constexpr long kEndOfPage = -2022;
constexpr long kSystemError = -2023;
constexpr long kOccurSkew = -2033;
constexpr long kEndOfFile = -2038;
constexpr long kBlankPage = -2039;
constexpr long kEndOfScan = -2045;
constexpr long kUnknownError = -2999;
constexpr long kMultipleFeed = -3101;
constexpr long kEopMultifeed = -60000;
constexpr long kEopBlankPage = -60001;

struct ErrorTableEntry {
    long code;
    char text[32];
};

/* 31 rows and the terminator {65535, ""}. */
extern const ErrorTableEntry ErrorTable[32];

struct MultipleErrorEntry {
    int64_t combined;
    int32_t count;
    int64_t codes[6];
};

/* Two rows and the terminator {0, 0}. */
extern const MultipleErrorEntry MultipleErrorTable[3];

/* The text of a code, "" when the table has none. */
const char* StatusText(long code);

/* Fills the status list: the status (a combined code as its parts), then the
 * message status, -2045 on the end of a scan, -2038 on the end of a file,
 * -2022 on the end of a page; at most six entries. */
void AnalyzeStatusToList(long status, long messageStatus, int endOfPage, int endOfFile, int endOfScan,
                         STATUSLIST_VER200* list);

/* A JFIF writer error as a driver code: -1, -3, -8 give -2005; -2, -4, -7
 * give -2999; -5, -6 give -2006; anything else 0. */
long AnalyzeOvrJFIFWriterErr(int error);

}  // namespace ovrdrv

#endif
