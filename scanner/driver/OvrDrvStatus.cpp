#include "OvrDrvStatus.h"

#include <cstring>

namespace ovrdrv {

const ErrorTableEntry ErrorTable[32] = {
    {0, "OK"},
    {-2000, "Driver Busy"},
    {-2001, "Scanner Busy"},
    {-2003, "HandShake Time Out"},
    {-2005, "Parameter Check Error"},
    {-2006, "Allocate Memory Failed"},
    {-2008, "Scanner locked"},
    {-2009, "Scanner Warm up"},
    {-2010, "Read Abort"},
    {-2013, "Paper Jam"},
    {-2044, "Staple detected"},
    {-2014, "ADF Cover Open"},
    {-2033, "Occur skew"},
    {-3101, "Multiple feed"},
    {-2018, "not find winaspi"},
    {-2019, "not find scanner"},
    {-2021, "Back to Home Position Failed"},
    {-2022, "end of page"},
    {-2023, "System error"},
    {-2024, "Write NVRAM error"},
    {-2999, "unknow error"},
    {-3003, "Flatbed DRAM Error"},
    {-3004, "ADF DRAM Error"},
    {-3005, "Flatbed Lamp Error"},
    {-3006, "ADF Lamp Error"},
    {172, "Read data time out"},
    {172, "Send data time out"},
    {-3007, "Flatbed cover open"},
    {-2015, "No paper in ADF"},
    {-60000, "EOP+Multifeed"},
    {-60001, "EOP+Blank peper"},
    {65535, ""},
};

const MultipleErrorEntry MultipleErrorTable[3] = {
    {-60000, 2, {-2022, -3101, 0, 0, 0, 0}},
    {-60001, 2, {-2022, -2039, 0, 0, 0, 0}},
    {0, 0, {0, 0, 0, 0, 0, 0}},
};

const char* StatusText(long code) {
    for (const ErrorTableEntry* row = ErrorTable; row->code != 65535; ++row)
        if (row->code == code) return row->text;
    return "";
}

namespace {

/* Appends a single or combined code at list[*n]. */
void Append(STATUSLIST_VER200* list, int* n, long code) {
    if (code >= -59999) {
        if (*n < 6) list->Status[(*n)++] = code;
        return;
    }
    for (const MultipleErrorEntry* row = MultipleErrorTable; row->combined != 0; ++row) {
        if (row->combined != code) continue;
        for (int i = 0; i < row->count && *n < 6; ++i) list->Status[(*n)++] = row->codes[i];
        return;
    }
}

}  // namespace

void AnalyzeStatusToList(long status, long messageStatus, int endOfPage, int endOfFile, int endOfScan,
                         STATUSLIST_VER200* list) {
    std::memset(list, 0, sizeof *list);
    list->Version = 200;
    list->Size = sizeof *list;
    int n = 0;
    if (status != 0) Append(list, &n, status);
    if (messageStatus != 0) Append(list, &n, messageStatus);
    if (endOfScan) Append(list, &n, kEndOfScan);
    if (endOfFile) Append(list, &n, kEndOfFile);
    if (endOfPage) Append(list, &n, kEndOfPage);
}

long AnalyzeOvrJFIFWriterErr(int error) {
    switch (error) {
    case -1:
    case -3:
    case -8: return kParameterCheckError;
    case -2:
    case -4:
    case -7: return kUnknownError;
    case -5:
    case -6: return kAllocateMemoryFailed;
    default: return 0;
    }
}

}  // namespace ovrdrv
