/* Driver and image-library statuses as SANE statuses. */
#include <dlfcn.h>

#include "Binding.h"
#include "Internal.h"
#include "sanei/SaneiDebug.h"

namespace ovrsane {

const char* get_error_string(SANE_Status status) {
    static const char* const kNames[] = {
        "SANE_STATUS_GOOD",      "SANE_STATUS_UNSUPPORTED", "SANE_STATUS_CANCELLED", "SANE_STATUS_DEVICE_BUSY",
        "SANE_STATUS_INVAL",     "SANE_STATUS_EOF",         "SANE_STATUS_JAMMED",    "SANE_STATUS_NO_DOCS",
        "SANE_STATUS_COVER_OPEN", "SANE_STATUS_IO_ERROR",   "SANE_STATUS_NO_MEM",    "SANE_STATUS_ACCESS_DENIED"};
    int i = static_cast<int>(status);
    return (i >= 0 && i < 12) ? kNames[i] : "SANE_STATUS_UNKNOWN";
}

const char* StatusText(SANE_Status status) {
    using StrStatus = SANE_String_Const (*)(SANE_Status);
    static const StrStatus strstatus = reinterpret_cast<StrStatus>(dlsym(RTLD_DEFAULT, "sane_strstatus"));
    return strstatus ? strstatus(status) : get_error_string(status);
}

/* A code the table does not name is a driver failure: it becomes an I/O
 * error (GetSaneStatus logs the raw code and what failed), never a number
 * outside the SANE list. A multi-feed that stops the scan is reported as a
 * jam, as SANE has no status of its own for it. */
bool OvrCodeIsBusy(long code) { return code == -2000 || code == -2001 || code == -2009; }

SANE_Status LLDToSaneErrorCode(long code) {
    if (g_bNewOvraApi) {
        if (OvrCodeIsBusy(code)) return SANE_STATUS_DEVICE_BUSY;
        switch (code) {
        case 0: return SANE_STATUS_GOOD;
        case -2006: return SANE_STATUS_NO_MEM;
        case -2010: return SANE_STATUS_CANCELLED;
        case -2013: case -2025: case -3101: return SANE_STATUS_JAMMED;
        case -2014: case -2026: return SANE_STATUS_COVER_OPEN;
        case -2015: return SANE_STATUS_NO_DOCS;
        case -2019: return SANE_STATUS_INVAL;
        default: break;
        }
    } else {
        switch (code) {
        case 0: return SANE_STATUS_GOOD;
        case 2000: case -2000: case 2001: case 2002: case 2009: return SANE_STATUS_DEVICE_BUSY;
        case 2006: return SANE_STATUS_NO_MEM;
        case 2010: return SANE_STATUS_CANCELLED;
        case 2013: case 2025: case 2029: case 3205: case 3206: case 3207: case 3301: case 3399: case 3101:
            return SANE_STATUS_JAMMED;
        case 2014: case 2028: return SANE_STATUS_COVER_OPEN;
        case 2015: return SANE_STATUS_NO_DOCS;
        case 2019: case 129: return SANE_STATUS_INVAL;
        default: break;
        }
    }
    return SANE_STATUS_IO_ERROR;
}

SANE_Status GetSaneStatus(int type, long* pCode, const char* what) {
    DBG(5, "=>GetSaneStatus()\n");
    long code = pCode ? *pCode : 0;
    SANE_Status status;
    switch (type) {
    case ERR_TYPE_IMVARA:
        /* Image-library detail codes are negative; out of memory keeps its meaning. */
        if (code >= 0) status = SANE_STATUS_GOOD;
        else if (code == -1011 || code == -1012 || code == -4001) status = SANE_STATUS_NO_MEM;
        else status = SANE_STATUS_IO_ERROR;
        if (status == SANE_STATUS_IO_ERROR)
            DBG(1, "%s failed: image library detail %ld, reported as an I/O error\n", what, code);
        break;
    case ERR_TYPE_NEWAPI:
        status = LLDToSaneErrorCode(code);
        if (status == SANE_STATUS_IO_ERROR)
            DBG(1, "%s failed: driver status %ld has no SANE status, reported as an I/O error\n", what, code);
        break;
    case ERR_TYPE_API:
        if (g_GetLastStatusCode) {
            g_GetLastStatusCode(nullptr, &code);
            DBG(5, "<=GetLastStatusCode(), error_code = %ld\n", code);
        } else if (g_GetScannerStatusEx) {
            uint32_t longCode = 0;
            g_GetScannerStatusEx(nullptr, nullptr, nullptr, &longCode);
            code = longCode;
            DBG(5, "<=GetScannerStatusEx(), error_code = %ld\n", code);
        }
        status = LLDToSaneErrorCode(code);
        /* A failed call whose driver keeps no reason is still a failure. */
        if (status == SANE_STATUS_GOOD) {
            DBG(1, "%s failed without a driver status: reported as an I/O error\n", what);
            status = SANE_STATUS_IO_ERROR;
        } else if (status == SANE_STATUS_IO_ERROR) {
            DBG(1, "%s failed: driver status %ld has no SANE status, reported as an I/O error\n", what, code);
        }
        if (pCode) *pCode = code;
        break;
    default:
        DBG(1, "%s failed: unknown kind of status %d, reported as an I/O error\n", what, type);
        status = SANE_STATUS_IO_ERROR;
        break;
    }
    DBG(5, "<=GetSaneStatus(), status = %s\n", get_error_string(status));
    return status;
}

}  // namespace ovrsane
