/* The device's image path brought into a known state before a job: the
 * lamp check, the shading calibration from the white lines the scanner
 * measures, the colour matrix and the gamma tables. */
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "ByteOrder.h"
#include "CalibrationMath.h"
#include "IoObject.h"
#include "OvrDrvStatus.h"
#include "ScanEngine.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

// These codes go in as the last argument of IoObject's Read and Send and name the kind of data
// transferred. kLight serves both directions: DoLightCheck reads the lamp status with it and sends
// the lamp command with it.
constexpr uint16_t kLight = 0xA0;
constexpr uint16_t kCalibrationInformation = 0x60;
constexpr uint16_t kOneChannelData = 0x61;
constexpr uint16_t kThreeChannelData = 0x62;
constexpr uint16_t kShadingGains = 0x82;
constexpr uint16_t kColorMatrix = 0x83;
constexpr uint16_t kGammaTable = 0x81;

/* The 44-byte header of the debug calibration files. */
std::vector<uint8_t> CaliHeader(uint16_t channels, uint16_t bits, uint16_t rows, uint16_t pixels,
                                uint16_t samplesPerRow, uint16_t rowBytes, uint32_t bytes, uint32_t flags,
                                uint16_t high) {
    // Zero filling matters: bytes 24 to 32 and 35 to 43 are not written below and go to the file
    // as zeros.
    std::vector<uint8_t> h(44, 0);
    std::memcpy(h.data(), "CALI", 4);
    // The copy goes through memcpy because one field starts at odd offset 33; values keep the byte
    // order of the host.
    auto put16 = [&h](size_t at, uint16_t v) { std::memcpy(&h[at], &v, 2); };
    auto put32 = [&h](size_t at, uint32_t v) { std::memcpy(&h[at], &v, 4); };
    put16(4, channels);
    put16(6, bits);
    put16(8, rows);
    put16(10, pixels);
    put16(12, samplesPerRow);
    put16(14, rowBytes);
    put32(16, bytes);
    put32(20, flags);
    put16(33, high);
    return h;
}

// The format must hold exactly one %s, which takes the save path. A file that cannot be opened is
// skipped silently, so debug output has no effect on the calibration result. The optional second
// block follows the first, as samples follow their header.
void WriteDebugFile(const char* format, const void* data1, size_t n1, const void* data2 = nullptr, size_t n2 = 0) {
    char path[512];
    std::snprintf(path, sizeof path, format, ovrshared::szSavePath);
    const int fd = ovrshared::OpenPrivateFile(path, false);
    if (fd < 0) return;
    ovrshared::WriteAll(fd, data1, n1);
    if (data2 && n2) ovrshared::WriteAll(fd, data2, n2);
    close(fd);
}

void RawDebugFiles(uint32_t b, uint32_t p, uint32_t n, uint8_t flags, bool three, const uint8_t* samples, uint32_t s) {
    char text[128];
    const int len = std::snprintf(text, sizeof text, "CaliRaw\nbyte per pixel = %i\nWidth = %i\nLength = %i\n", int(b),
                                  int(p), int(n));
    WriteDebugFile("%sCaliRaw.txt", text, size_t(len));
    WriteDebugFile("%sCali.Raw", samples, s);
    const uint16_t bits = uint16_t(8 * b);
    if (three) {
        // 3 * p can pass 16 bits, so its upper half travels separately: p = 30000 gives 90000,
        // stored as 24464 with 1 in the high field.
        const auto h = CaliHeader(3, bits, uint16_t(n / 3), uint16_t(p), uint16_t(3 * p), uint16_t(b * p), s, flags,
                                  uint16_t((3 * p) >> 16));
        WriteDebugFile("%sCaliH.Raw", h.data(), h.size(), samples, s);
    } else {
        std::vector<uint8_t> tripled(3 * size_t(s));
        for (uint32_t i = 0; i < s; ++i) tripled[3 * i] = tripled[3 * i + 1] = tripled[3 * i + 2] = samples[i];
        const auto h =
            CaliHeader(3, bits, uint16_t(n), uint16_t(p), uint16_t(3 * p), uint16_t(b * p), 3 * s, 1, uint16_t(p >> 16));
        WriteDebugFile("%sCaliH.Raw", h.data(), h.size(), tripled.data(), tripled.size());
    }
}

// Gains lie in planes of p words, one channel after the other. The vector is longer than the
// planes, so sizes are taken from p and not from gains.size().
void ResultDebugFiles(const std::vector<uint16_t>& gains, uint32_t p, bool threeTables) {
    const size_t plane = 2 * size_t(p);
    if (!threeTables) {
        WriteDebugFile("%sCaliR.Raw", gains.data(), plane);
        std::vector<uint16_t> tripled(3 * size_t(p));
        for (uint32_t i = 0; i < p; ++i) tripled[3 * i] = tripled[3 * i + 1] = tripled[3 * i + 2] = gains[i];
        const auto h = CaliHeader(3, 16, 1, uint16_t(p), uint16_t(6 * p), uint16_t(2 * p), uint32_t(6 * p), 0,
                                  uint16_t((3 * p) >> 16));
        WriteDebugFile("%sCaliF.Raw", h.data(), h.size(), tripled.data(), 3 * plane);
        return;
    }
    WriteDebugFile("%sCaliR.Raw", gains.data(), plane);
    WriteDebugFile("%sCaliG.Raw", gains.data() + p, plane);
    WriteDebugFile("%sCaliB.Raw", gains.data() + 2 * size_t(p), plane);
    const auto h = CaliHeader(3, 16, 1, uint16_t(p), uint16_t(3 * p), uint16_t(2 * p), uint32_t(6 * p), 0,
                              uint16_t((3 * p) >> 16));
    WriteDebugFile("%sCaliF.Raw", h.data(), h.size(), gains.data(), 3 * plane);
}

// Sends one plane of p gains behind a 7-byte header. The length in bytes 3 and 4 counts the header
// and is big-endian, while the gains themselves go low byte first. With p = 5000, t is 10007
// (0x2717), so b[3] is 0x27 and b[4] is 0x17.
bool SendGains(IoObject* io, const uint16_t* gains, uint32_t p, uint8_t channel) {
    const uint32_t t = 2 * p + 7;
    std::vector<uint8_t> b(t, 0);
    b[3] = uint8_t(t >> 8);
    b[4] = uint8_t(t);
    b[6] = channel;
    for (uint32_t i = 0; i < p; ++i) {
        b[7 + 2 * i] = uint8_t(gains[i]);
        b[8 + 2 * i] = uint8_t(gains[i] >> 8);
    }
    return io->Send(b.data(), t, kShadingGains);
}

}  // namespace

// Returns 1 only when status byte 4 reads 1. Every other path sets dwStatus and returns 0,
// including the one that has just sent the lamp command, so readiness can only be learned from a
// later call.
int DoLightCheck(CScannerManagerScannerItem* item) {
    IoObject* io = item->pIo;
    uint8_t status[5] = {};
    if (!io->Read(status, sizeof status, kLight)) {
        // The transport's own status is preferred; kSystemError stands in when it left none, so a
        // failed read does not end with status 0.
        item->dwStatus = io->dwStatus ? io->dwStatus : int32_t(kSystemError);
        return 0;
    }
    if (status[4] == 1) return 1;
    if (status[4] != 0) {
        item->dwStatus = int32_t(kScannerWarmUp);
        return 0;
    }
    uint8_t inquiry[kInquirySize];
    item->pScanner->GetInquiryData(inquiry);
    // Without this inquiry bit no lamp command is sent. The status is the same as after a
    // successful send, so the caller cannot tell the two apart by it.
    if (!(inquiry[88] & 0x20)) {
        item->dwStatus = -2041;
        return 0;
    }
    uint8_t on[5] = {0, 0, 1, 5, 1};
    item->dwStatus = io->Send(on, sizeof on, kLight) ? -2041 : (io->dwStatus ? io->dwStatus : int32_t(kSystemError));
    return 0;
}

// Works out one gain per column from the measured lines and sends the gains back. The loop body
// runs once, and each break leaves with the result held so far, which is 0 except when the device
// wants no calibration. A failed read or send leaves item->dwStatus untouched here; only an
// unusable data form or lack of memory sets it.
int DoCalibration(CScannerManagerScannerItem* item, SCANPARAMETER_UNION*) {
    DbgPrintf(1, "=>DoCalibration");
    IoObject* io = item->pIo;
    CScanner* model = item->pScanner;
    int result = 0;
    do {
        uint8_t info[36] = {};
        if (!io->Read(info, sizeof info, kCalibrationInformation)) break;
        SCANPARAMETER_UNION d;
        model->GetNewScanParameter(&d);
        if (info[8] == 3) {
            DbgPrintf(1, "=>There is no need to do calibration.");
            result = 1;
            break;
        }
        const uint32_t p = Be16(info + 4), b = info[6], n = info[7];
        const uint8_t flags = info[9];
        /* Samples are one or two bytes; anything else cannot be measured. */
        if ((b != 1 && b != 2) || !p || !n) {
            DbgPrintf(1, "DoCalibration: the calibration data form (%d bytes, %d lines, %d pixels) is not usable",
                      int(b), int(n), int(p));
            item->dwStatus = int32_t(kCalibrationFailed);
            break;
        }
        // This cannot overflow: the largest case, 2 x 255 x 65535, is 33,422,850.
        const uint32_t s = b * n * p;
        const uint8_t cf = d.v200.ColorFilter;
        // Scan mode 4 always measures three channels. Otherwise a colour filter rules that out,
        // and without feature 26 both feature 25 and bit 3 of the flags are needed as well.
        bool three;
        if (d.v200.ScanMode == 4) three = true;
        else if (model->GetFeature(26)) three = cf == 0;
        else three = model->GetFeature(25) && cf == 0 && (flags & 0x08);
        // In the three-channel form n counts the lines of all channels together, and a row
        // interleaves the channels pixel by pixel. With n = 24 and p = 5000 there are 8 rows of
        // 15000 columns.
        const uint32_t rows = three ? n / 3 : n, columns = three ? 3 * p : p;
        std::vector<uint8_t> data;
        std::vector<uint16_t> samples, gains;
        try {
            // Five bytes precede the samples in the reply, so the buffer and the read are both s +
            // 5 long.
            data.assign(s + 5, 0);
            samples.assign(rows + 100, 0);
            /* Every gain starts at unity, so that a column the rules give no
             * gain is not sent uninitialised. */
            gains.assign(columns + 100, 0x4000);
        } catch (const std::bad_alloc&) {
            item->dwStatus = int32_t(kAllocateMemoryFailed);
            break;
        }
        DbgPrintf(1, "Calibration data");
        if (!io->Read(data.data(), s + 5, three ? kThreeChannelData : kOneChannelData)) break;
        const uint8_t* sample = data.data() + 5;
        if (ovrshared::gdwDebugLevel >= 2) RawDebugFiles(b, p, n, flags, three, sample, s);
        const uint16_t targets[3] = {uint16_t(Be16(info + 13)), uint16_t(Be16(info + 15)), uint16_t(Be16(info + 17))};
        // A single channel is measured against the target of its filter; filter 2, no filter and
        // any other value take the middle one.
        const uint16_t oneTarget = cf == 1 ? targets[0] : cf == 3 ? targets[2] : targets[1];
        // A first target of zero in the three-channel form skips the computation, and the gains
        // are then sent at their starting value of 0x4000.
        const bool computed = !three || targets[0] != 0;
        for (uint32_t c = 0; computed && c < columns; ++c) {
            for (uint32_t r = 0; r < rows; ++r) {
                const uint8_t* at = sample + (size_t(r) * columns + c) * b;
                // One-byte samples move to the high byte, so both widths share a 16-bit scale:
                // 0x80 becomes 0x8000.
                samples[r] = b == 2 ? uint16_t(at[0] | at[1] << 8) : uint16_t(at[0] << 8);
            }
            // The cast loses nothing, since rows is at most n, which came from a single byte.
            uint16_t average = ovrshared::BubbleSort(samples.data(), uint8_t(rows));
            // Keeps a column that measured black from handing ShadingGain a zero average.
            if (!average) average = 1;
            // Interleaved columns become planes here: with p = 5000, column 7 is channel 1 of
            // pixel 2 and lands in gains[5002].
            if (three) gains[size_t(c % 3) * p + c / 3] = ovrshared::ShadingGain(targets[c % 3], average);
            else gains[c] = ovrshared::ShadingGain(oneTarget, average);
        }
        DbgPrintf(1, "Calibration send");
        // Three measured channels do not imply three tables: bit 0 of the flags must also be set.
        // A single table goes out under channel 2, three under channels 0, 1 and 2, stopping at
        // the first failed send.
        const bool threeTables = three && (flags & 0x01);
        if (!threeTables) {
            result = SendGains(io, gains.data(), p, 2) ? 1 : 0;
        } else {
            result = 1;
            for (uint8_t ch = 0; ch < 3 && result; ++ch) result = SendGains(io, gains.data() + ch * size_t(p), p, ch);
        }
        if (ovrshared::gdwDebugLevel >= 1) ResultDebugFiles(gains, p, threeTables);
    } while (false);
    DbgPrintf(1, "<=DoCalibration ret=%d", result);
    return result;
}

// Picks one of three 3 x 3 matrices from the scan mode and the colour filter, and sends it row by
// row as nine 16-bit words.
int DoSendYCCMatrix(CScannerManagerScannerItem* item) {
    SCANPARAMETER_UNION d;
    item->pScanner->GetNewScanParameter(&d);
    const double kr = item->fYCCComponents[0], kg = item->fYCCComponents[1], kb = item->fYCCComponents[2];
    double m[9];
    const uint32_t top = d.v200.ScanMode >> 24;
    if (top == 1 || top == 2) {
        // The rows give luma, then red difference, then blue difference. When the three components
        // add up to 1, both difference rows add up to 0, so a neutral grey yields no colour.
        const double rows[9] = {kr, kg, kb, (1 - kr) / 1.402, -kg / 1.402, -kb / 1.402,
                                -kr / 1.772, -kg / 1.772, (1 - kb) / 1.772};
        std::memcpy(m, rows, sizeof m);
    } else if (d.v200.ScanMode == 4 || d.v200.ColorFilter != 0) {
        // Identity: the channels pass unmixed, for scan mode 4 or when a colour filter is chosen.
        const double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::memcpy(m, rows, sizeof m);
    } else {
        // All three outputs carry the same weighted sum of the inputs.
        const double rows[9] = {kr, kg, kb, kr, kg, kb, kr, kg, kb};
        std::memcpy(m, rows, sizeof m);
    }
    uint8_t block[18];
    for (int i = 0; i < 9; ++i) {
        const uint16_t word = ovrshared::ConvertDoubleToColorMatrixWord(m[i]);
        std::memcpy(block + 2 * i, &word, 2);
    }
    return item->pIo->Send(block, sizeof block, kColorMatrix) ? 1 : 0;
}

// First decides which table goes to which device channel, then sends each pair as its own block. A
// missing table or failed allocation returns 0 without setting dwStatus, and a failure midway
// leaves the channels already sent in place.
int DoSendGammaTable(CScannerManagerScannerItem* item) {
    CScanner* model = item->pScanner;
    SCANPARAMETER_UNION d;
    model->GetNewScanParameter(&d);
    // Dropping this bit lets mode 0x04000004 count as colour just as mode 4 does.
    const uint32_t mode = d.v200.ScanMode, top = mode >> 24, m = mode & ~0x04000000u;
    /* A colour filter above 3 (the caller's byte, not checked) names no
     * colour: it counts as none, so that no table past the eight is read. */
    const uint8_t cf = d.v200.ColorFilter <= 3 ? d.v200.ColorFilter : 0;
    const bool colour = m == 4 || top == 1 || top == 2 || mode == 0x03000004 || mode == 0x05000004;
    struct Pair {
        uint8_t table, channel;
    };
    std::vector<Pair> pairs;
    // The order of these tests matters: each branch relies on those above having failed. The last
    // ones subtract 1 from cf, which is sound only because cf == 0 has been taken earlier.
    if ((top == 1 || top == 2) && model->GetFeature(6)) pairs = {{4, 0}, {4, 1}, {4, 2}};
    else if (model->GetFeature(43) && (colour || cf == 0)) pairs = {{4, 0}, {4, 1}, {4, 2}};
    else if (model->GetFeature(43)) pairs = {{4, uint8_t(cf - 1)}};
    else if (colour || cf == 0) pairs = {{1, 0}, {2, 1}, {3, 2}};
    else if (model->GetFeature(27)) pairs = {{cf, 0}, {cf, 1}, {cf, 2}};
    else pairs = {{cf, uint8_t(cf - 1)}};
    // Tables follow one another, l bytes each, so table 4 opens the second half: with a half size
    // of 2048, l is 512 and table 4 starts at byte 2048.
    const uint32_t l = item->wGammaTableHalfSize / 4;
    if (!item->pGammaTable || !l) return 0;
    std::vector<uint8_t> b;
    try {
        b.assign(l + 8, 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    int result = 1;
    for (size_t i = 0; i < pairs.size(); ++i) {
        std::fill(b.begin(), b.end(), 0);
        b[2] = 1;
        // The big-endian length includes the 8-byte header: l = 512 gives 520, stored as 2 and 8.
        b[3] = uint8_t((l + 8) >> 8);
        b[4] = uint8_t(l + 8);
        b[6] = pairs[i].channel;
        b[7] = 8;
        std::memcpy(b.data() + 8, item->pGammaTable + size_t(pairs[i].table) * l, l);
        // The adjustment and the inversion below work on the copy in b, in that order, so the
        // item's table can be sent again unchanged by the inversion.
        model->AdjustSendingGammaTable(b.data() + 8, pairs[i].table, l, &d);
        if (model->GetFeature(33))
            for (uint32_t k = 0; k < l; ++k) b[8 + k] = uint8_t(~b[8 + k]);
        result = item->pIo->Send(b.data(), l + 8, kGammaTable) ? 1 : 0;
        if (!result) return 0;
    }
    return result;
}

int IsInvertScan(CScannerManagerScannerItem*) {
    DbgPrintf(1, " *** DocswayScan? = %d", 0);
    return 0;
}

// Inverts the item's own table in place, so a second call restores it. The high half of inquiry
// byte 120 selects the pattern, and values other than 0 and 1 change nothing. Tables from 4 on are
// not touched, and the device sees the change only through a later DoSendGammaTable.
void DoInvertGammaTable(CScannerManagerScannerItem* item) {
    uint8_t inquiry[kInquirySize];
    item->pScanner->GetInquiryData(inquiry);
    const uint32_t l = item->wGammaTableHalfSize / 4;
    if (!item->pGammaTable) return;
    switch (inquiry[120] >> 4) {
    case 0:
        for (uint32_t i = 0; i < 4 * l; ++i) item->pGammaTable[i] = uint8_t(~item->pGammaTable[i]);
        break;
    case 1:
        // Only the odd entries of tables 0 and 2 are inverted: with l = 512 these are bytes 1, 3
        // up to 511 and 1025, 1027 up to 1535.
        for (uint32_t t : {0u, 2u})
            for (uint32_t i = 1; i < l; i += 2) item->pGammaTable[t * l + i] = uint8_t(~item->pGammaTable[t * l + i]);
        break;
    default: break;
    }
}

}  // namespace ovrdrv
