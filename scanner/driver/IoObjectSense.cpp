/* Sense data to status codes, and one block of image data per side with the
 * end-of-page, end-of-file and multifeed rules. */
#include <cstring>

#include "ByteOrder.h"
#include "IoObject.h"
#include "OvrDrvStatus.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

struct SenseCode {
    uint16_t code;  // ASC << 8 | ASCQ
    int32_t status;
};

const SenseCode kSenseCodes[] = {
    {0x1501, -2999}, {0x1502, -3001}, {0x1504, -2008}, {0x1505, -2036}, {0x1A00, -2005}, {0x2000, -2005},
    {0x2600, -2005}, {0x2601, -2005}, {0x2602, -2005}, {0x2900, -2999}, {0x2C02, -2005}, {0x2F00, -2999},
    {0x3D00, -2999}, {0x4300, -2999}, {0x4400, -2999}, {0x4401, -3003}, {0x4402, -3004}, {0x4403, -2024},
    {0x4900, -2999}, {0x6001, -3005}, {0x6002, -3006}, {0x6003, -3010}, {0x6200, -2021}, {0x8001, -2013},
    {0x8002, -2014}, {0x8003, -2015}, {0x8004, -2022}, {0x8005, -3101}, {0x8006, -2999}, {0x8007, -3007},
    {0x8009, -2013}, {0x8015, -3208}, {0x8016, -60000}, {0x801C, -2033}, {0x801D, -3211}, {0x8021, -2039},
    {0x8022, -2038}, {0x8023, -2040}, {0x8024, -2042}, {0x8025, -2044}, {0x8026, -2045}, {0x9000, -2001},
    {0xA001, -2001},
};

int32_t KeyStatus(uint8_t key) {
    switch (key) {
    case 2: return int32_t(kScannerWarmUp);
    case 3:
    case 4:
    case 6:
    case 9: return int32_t(kHandShakeTimeOut);
    case 5: return int32_t(kParameterCheckError);
    case 11: return int32_t(kReadAbort);
    default: return 0;
    }
}

}  // namespace

void IoObject::ClearImageInformation() {
    dwSenseInfo = dwImageWidth = dwImageHeight = dwImageSize = dwImageBytesPerLine = dwImageScanMode = 0;
    wImageJPEGDRI = 0;
}

void IoObject::TakeImageInformation() {
    ClearImageInformation();
    dwSenseInfo = Be32(bSense + 9);
    dwImageWidth = Be32(bSense + 19);
    dwImageHeight = Be32(bSense + 23);
    dwImageSize = Be32(bSense + 27);
    wImageJPEGDRI = Be16(bSense + 31);
    dwImageBytesPerLine = Be32(bSense + 33);
    dwImageScanMode = Be32(bSense + 37);
}

bool IoObject::ProcessSense() {
    const uint8_t response = bSense[4] & 0x7F;
    const uint16_t code = uint16_t(bSense[7] << 8 | bSense[8]);
    bool result;
    if (response != 0x70 && response != 0x7F) {
        dwStatus = 0;
        ClearImageInformation();
        result = true;
    } else {
        dwStatus = KeyStatus(bSense[5] & 0x0F);
        bool set = false;
        if (code != 0x0000 && code != 0x0006) {
            dwStatus = int32_t(kUnknownError);
            for (const SenseCode& c : kSenseCodes)
                if (c.code == code) dwStatus = c.status;
            set = true;
        }
        if (set || dwStatus != 0) {
            TakeImageInformation();
            result = false;
        } else {
            ClearImageInformation();
            result = true;
        }
    }
    DbgPrintf(1, "FW Sense data -- ASC & ASCQ=%x sense errorcode=%d, LLD long-error=%i", unsigned(code),
              int(bSense[4]), int(dwStatus));
    if (dwStatus == kEndOfPage || dwStatus == kEndOfFile || dwStatus == kEndOfScan) {
        DbgPrintf(1, "FW -- dwSenseInfo = %d", int(dwSenseInfo));
        DbgPrintf(1, "FW -- dwImageSize = %d", int(dwImageSize));
        DbgPrintf(1, "FW -- dwImageWidth = %d", int(dwImageWidth));
        DbgPrintf(1, "FW -- dwImageHeight = %d", int(dwImageHeight));
        DbgPrintf(1, "FW -- wImageJPEGDRI = %d", int(wImageJPEGDRI));
        DbgPrintf(1, "FW -- dwImageScanMode = 0x%04x", unsigned(dwImageScanMode));
    }
    return result;
}

namespace {

/* What one side's READ gave. */
struct Side {
    bool read = false;
    bool eop = false, eof = false, eos = false, multifeed = false;
    uint32_t size = 0;
    int32_t status = 0;
};

bool IsEnd(int32_t s) { return s == kEndOfPage || s == kEndOfFile || s == kEndOfScan || s == kEopMultifeed; }

}  // namespace

bool IoObject::ReadImage(void*, uint8_t* front, uint8_t* rear, uint32_t size, uint16_t dataType, uint32_t* got) {
    DbgPrintf(1, "=>IoObject::ReadImage()");
    DbgPrintf(1, "Front=%x Rear=%x type=%d Read size=%d", unsigned(uintptr_t(front)), unsigned(uintptr_t(rear)),
              int(dataType), int(size));
    if (got) *got = size;
    Side f, r;
    blSideRead[0] = blSideRead[1] = blSideEnded[0] = blSideEnded[1] = false;
    dwSideEndLines[0] = dwSideEndLines[1] = 0;
    auto fail = [&](int32_t status) {
        if (got) *got = 0;
        dwStatus = status;
        DbgPrintf(1, "IoObject::ReadImage() Error Code Front=%d, Rear=%d", int(f.status), int(r.status));
        DbgPrintf(1, "<=IoObject::ReadImage() ret=%d", 0);
        return false;
    };
    /* A side's end of data: its valid bytes from the sense data, at most
     * size; a side that failed otherwise (a multi-feed) has none. */
    auto classify = [&](Side& s, const char* side) {
        s.size = 0;
        s.status = dwStatus;
        s.eop = s.status == kEndOfPage || s.status == kEopMultifeed;
        s.eof = s.status == kEndOfFile;
        s.eos = s.status == kEndOfScan;
        s.multifeed = s.status == kMultipleFeed || s.status == kEopMultifeed;
        const int k = &s == &f ? 0 : 1;
        blSideEnded[k] = IsEnd(s.status);
        dwSideEndLines[k] = blSideEnded[k] ? dwImageHeight : 0;
        if (IsEnd(s.status)) {
            s.size = dwSenseInfo;
            if (s.size > size) {
                const char* what = s.eof ? "EOF" : s.eos ? "S_EOS" : "EOP";
                DbgPrintf(1, "IoObject::ReadImage() detect error : %s %s size=%d exceed transfer size, change to %d",
                          side, what, int(s.size), int(size));
                s.size = size;
            }
        }
    };
    if (front) {
        f.read = blSideRead[0] = true;
        f.size = size;
        if (!Read(front, size, dataType)) {
            classify(f, "Front");
            const bool readRear = IsEnd(f.status) && f.status != kEopMultifeed
                                      ? true
                                      : f.multifeed && bContinueAfterMultifeed_;
            if (!IsEnd(f.status) && !f.multifeed) return fail(f.status);
            if (!readRear) rear = nullptr;
        }
    }
    if (rear) {
        r.read = blSideRead[1] = true;
        r.size = size;
        if (!Read(rear, size, dataType)) {
            classify(r, "Rear");
            const bool known = r.eop || r.eof || r.multifeed;
            if (!known || (r.multifeed && !bContinueAfterMultifeed_)) return fail(r.status);
        }
    }
    if (got) *got = f.read ? f.size : r.size;
    int32_t status = 0;
    if (f.eof || r.eof) {
        status = int32_t(kEndOfFile);
    } else if (f.eos || r.eos) {
        status = int32_t(kEndOfScan);
    } else if (f.eop || r.eop) {
        status = f.multifeed || r.multifeed ? int32_t(kEopMultifeed) : int32_t(kEndOfPage);
        if (f.read && r.read && f.eop != r.eop)
            DbgPrintf(1, "IoObject::ReadImage() detect error : Front EOP=%d RearEOP=%d, not both page have EOP",
                      int(f.eop), int(r.eop));
        else if (f.read && r.read && f.size != r.size)
            DbgPrintf(1, "IoObject::ReadImage() detect error : Front EOP size=%d RearEOP size=%d, both page does "
                         "different EOP size",
                      int(f.size), int(r.size));
    } else if (f.multifeed || r.multifeed) {
        status = int32_t(kMultipleFeed);
    } else if (f.status == 0 && r.status == 0) {
        DbgPrintf(1, "<=IoObject::ReadImage() ret=%d", 1);
        return true;
    } else {
        status = f.status;
    }
    dwStatus = status;
    DbgPrintf(1, "<=IoObject::ReadImage() ret=%d", 0);
    return false;
}

}  // namespace ovrdrv
