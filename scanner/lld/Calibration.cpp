/* The image path set-up before a job: lamp check, shading calibration from
 * the white data the scanner measures, colour matrix and gamma tables. The
 * commands carry a one-byte data type and a qualifier; reads carry 0x0A0D. */
#include <cstring>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "CScanner.h"
#include "CalibrationMath.h"
#include "DeviceFeatures.h"
#include "IoObject.h"
#include "ModelCommon.h"
#include "OvrDriverState.h"
#include "ScanJob.h"
#include "dbg.h"

namespace ovrlld {

using namespace ovrshared;

namespace {

// The kType values go out as the data type of a pIo Read or Send. kTypeLight serves both
// directions: it reads the lamp state and switches the lamp on. The kLong values are error codes
// stored in pIo->dwErrorCode.
constexpr uint8_t kTypeLight = 0xA0;
constexpr uint8_t kTypeCalibrationInformation = 0x60;
constexpr uint8_t kTypeCalibrationOneChannel = 0x61;
constexpr uint8_t kTypeCalibrationThreeChannels = 0x62;
constexpr uint8_t kTypeGains = 0x82;
constexpr uint8_t kTypeMatrix = 0x83;
constexpr uint8_t kTypeGamma = 0x81;
constexpr uint32_t kLongNoMemory = 2006;
constexpr uint32_t kLongCalibrationFailed = 2020;

// Answers false while pScanner is null, so each feature test below then takes its "feature absent"
// branch.
bool Feature(uint32_t id) { return pScanner && pScanner->GetFeature(id); }

// Keeps only the low 16 bits of v. CaliHeader relies on this to store a 32-bit value as two calls,
// the second with the value shifted right by 16.
void Put16LE(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

/* The calibration debug file header: 44 bytes, little-endian. */
std::vector<uint8_t> CaliHeader(uint16_t channels, uint16_t bits, uint16_t rows, uint16_t pixels,
                                uint16_t samplesPerRow, uint16_t rowBytes, uint32_t dataBytes, uint32_t flags,
                                uint32_t wideCount) {
    std::vector<uint8_t> h(44, 0);
    std::memcpy(h.data(), "CALI", 4);
    Put16LE(&h[4], channels);
    Put16LE(&h[6], bits);
    Put16LE(&h[8], rows);
    Put16LE(&h[10], pixels);
    Put16LE(&h[12], samplesPerRow);
    Put16LE(&h[14], rowBytes);
    Put16LE(&h[16], dataBytes);
    Put16LE(&h[18], dataBytes >> 16);
    Put16LE(&h[20], flags);
    Put16LE(&h[22], flags >> 16);
    Put16LE(&h[33], wideCount >> 16);
    return h;
}

// Deletes the old file first, because the data is then appended in up to two steps, header and
// body. With repeat above 1 each byte is written that many times in a row: with 3, the bytes 5 9
// become 5 5 5 9 9 9.
void WriteDebugFile(const char* name, const std::vector<uint8_t>& head, const uint8_t* data, size_t size,
                    int repeat = 1) {
    DeleteDebugRawFile(name);
    if (!head.empty()) AppendDebugRawFile(name, head.data(), uint32_t(head.size()));
    if (repeat == 1) {
        AppendDebugRawFile(name, data, uint32_t(size));
        return;
    }
    std::vector<uint8_t> spread(size * size_t(repeat));
    for (size_t i = 0; i < size; ++i)
        for (int r = 0; r < repeat; ++r) spread[i * size_t(repeat) + size_t(r)] = data[i];
    AppendDebugRawFile(name, spread.data(), uint32_t(spread.size()));
}

// Dumps the samples as read, before any gain is computed: a text description, the bare data, and
// the data behind a header. A one-channel capture goes under a three-channel header, hence the
// repeat of 3 and the data size of 3 * size.
void WriteRawCalibrationFiles(const uint8_t* samples, uint32_t size, uint8_t bytes, uint16_t pixels, uint8_t lines,
                              bool threeChannels, uint8_t flags) {
    char text[128];
    std::snprintf(text, sizeof text, "CaliRaw\nbyte per pixel = %i\nWidth = %i\nLength = %i\n", bytes, pixels, lines);
    WriteDebugFile("CaliRaw.txt", {}, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
    WriteDebugFile("Cali.Raw", {}, samples, size);
    const uint16_t channels = threeChannels ? 3 : 1;
    const uint16_t bits = uint16_t(bytes * 8);
    const uint32_t wide = uint32_t(channels) * pixels;
    if (threeChannels) {
        WriteDebugFile("CaliH.Raw",
                       CaliHeader(3, bits, uint16_t(lines / 3), pixels, uint16_t(3 * pixels),
                                  uint16_t(bytes * pixels), size, flags, wide),
                       samples, size);
    } else {
        WriteDebugFile("CaliH.Raw",
                       CaliHeader(3, bits, lines, pixels, uint16_t(3 * pixels), uint16_t(bytes * pixels), 3 * size,
                                  1, wide),
                       samples, size, 3);
    }
}

// Expects gains in planar order, 2 * pixels bytes per channel. With a single table only the first
// plane is read, the same one DoCalibration sends, and it is copied three times to fill the
// three-channel file.
void WriteResultCalibrationFiles(const std::vector<uint8_t>& gains, uint16_t pixels, bool threeTables) {
    const size_t plane = size_t(pixels) * 2;
    if (!threeTables) {
        WriteDebugFile("CaliR.Raw", {}, gains.data(), plane);
        std::vector<uint8_t> tripled;
        for (int k = 0; k < 3; ++k) tripled.insert(tripled.end(), gains.begin(), gains.begin() + long(plane));
        WriteDebugFile("CaliF.Raw", CaliHeader(3, 16, 1, pixels, uint16_t(6 * pixels), uint16_t(2 * pixels),
                                               uint32_t(6 * pixels), 0, 3u * pixels),
                       tripled.data(), tripled.size());
        return;
    }
    const char* names[3] = {"CaliR.Raw", "CaliG.Raw", "CaliB.Raw"};
    for (int k = 0; k < 3; ++k) WriteDebugFile(names[k], {}, gains.data() + size_t(k) * plane, plane);
    WriteDebugFile("CaliF.Raw", CaliHeader(3, 16, 1, pixels, uint16_t(3 * pixels), uint16_t(2 * pixels),
                                           uint32_t(6 * pixels), 0, 3u * pixels),
                   gains.data(), 3 * plane);
}

}  // namespace

// Succeeds only when the lamp reports 1. A failed read passes on the transport's own status and
// error code; any other lamp value gives 164 with 2009.
bool DoLightCheck() {
    uint8_t light = 0;
    if (!pIo->Read(&light, 1, kTypeLight, 0)) {
        SetStatusPair(pIo->GetStatus(), pIo->dwErrorCode);
        return false;
    }
    if (light == 1) return true;
    // Switching the lamp on does not make this call succeed: the result of the Send is not looked
    // at and the function still returns false, so the caller has to check again later.
    if (light == 0) {
        const uint8_t on = 1;
        pIo->Send(&on, 1, kTypeLight, 0);
    }
    SetStatusPair(164, 2009);
    return false;
}

// Reads the calibration parameters, then the white samples, turns each column into a gain and
// sends the gains back. The mode and filter come from gNewScanParameter; the argument is used only
// for the ScanMethod test at the end. Failures found here are left in pIo->dwErrorCode, without
// the SetStatusPair call that DoLightCheck makes.
bool DoCalibration(const SCANPARAMETER& parameter) {
    DbgPrintf(1, "=>DoCalibration");
    bool ret = false;
    // The loop runs once; break is the common exit, so the closing trace is written for each
    // outcome that leaves through it.
    do {
        uint8_t info[32] = {};
        if (!pIo->Read(info, sizeof info, kTypeCalibrationInformation, 0)) break;
        const SCANPARAMETER& n = gNewScanParameter;
        const uint8_t state = info[4];
        const bool asked = n.ExtScanParam & 0x4000;
        // Skipping counts as success. State 1 calibrates whether asked or not and state 3 skips in
        // both cases; state 0, for example, calibrates only when the 0x4000 bit is clear.
        if ((!asked && state == 3) || (asked && state != 1)) {
            DbgPrintf(1, "=>Calibration is not need");
            ret = true;
            break;
        }
        const uint16_t pixels = Be16(info);
        const uint8_t bytes = info[2], lines = info[3], flags = info[5];
        const uint16_t targets[3] = {Be16(info + 9), Be16(info + 11), Be16(info + 13)};
        bool three;
        // Modes from 3 up always use three channels. Lower modes do so only without a colour
        // filter, and if DF_GRAY_CALIBRATION is absent they also need DF_GRAY_CALIBRATION_DATA and
        // bit 0x08 of the device's flags.
        if (n.ScanMode >= 3) three = true;
        else if (Feature(DF_GRAY_CALIBRATION)) three = n.ColorFilter == 0;
        else three = Feature(DF_GRAY_CALIBRATION_DATA) && n.ColorFilter == 0 && (flags & 0x08);
        // In three-channel mode lines counts the lines of all channels together. With 24 lines,
        // 100 pixels and 2 bytes, size is 4800: 8 rows of 300 columns, 600 bytes each. Fewer than
        // 3 lines give 0 rows and are refused below.
        const uint32_t size = uint32_t(bytes) * lines * pixels;
        const uint8_t rows = uint8_t(three ? lines / 3 : lines);
        const uint32_t columns = three ? 3u * pixels : pixels;
        /* Without a row of white for every column there is no mean to take
         * a gain from: every gain would saturate. */
        if (rows == 0 || pixels == 0) {
            DbgPrintf(1, "Calibration data has no rows: %d lines of %d pixels", lines, pixels);
            pIo->dwErrorCode = kLongCalibrationFailed;
            break;
        }
        std::vector<uint8_t> data, gains;
        std::vector<uint16_t> column;
        // All buffers are allocated in one place so that running out of memory ends as an error
        // code and not as an exception. The reported dimensions decide their size.
        try {
            data.assign(size, 0);
            column.assign(size_t(rows) + 100, 0);
            /* Unity gains stand wherever none is computed (a red target of 0). */
            gains.assign(size_t(columns) * 2, 0);
            for (uint32_t c = 0; c < columns; ++c) Put16LE(&gains[2 * c], 0x4000);
        } catch (const std::bad_alloc&) {
            pIo->dwErrorCode = kLongNoMemory;
            break;
        }
        DbgPrintf(1, "Calibration data");
        if (!pIo->Read(data.data(), size, three ? kTypeCalibrationThreeChannels : kTypeCalibrationOneChannel, 0))
            break;
        if (gdwDebugLevel >= 2) WriteRawCalibrationFiles(data.data(), size, bytes, pixels, lines, three, flags);
        const uint32_t rowStride = uint32_t(bytes) * columns;
        // In three-channel mode a first target of 0 turns the computation off for all channels,
        // and the unity gains filled in above are sent. One-channel mode always computes.
        const bool computed = !three || targets[0] != 0;
        // Samples arrive interleaved by channel but gains are stored plane by plane. With 100
        // pixels, column 7 is channel 1 of pixel 2, so its gain goes to entry 102, byte offset
        // 204.
        for (uint32_t c = 0; computed && c < columns; ++c) {
            for (uint32_t r = 0; r < rows; ++r) {
                const uint8_t* s = &data[r * rowStride + c * bytes];
                // One-byte samples move to the high byte so that both depths share a 16-bit scale:
                // 0x80 becomes 0x8000. Two-byte samples arrive low byte first.
                column[r] = bytes == 2 ? uint16_t(s[0] | s[1] << 8) : uint16_t(s[0] << 8);
            }
            const uint16_t average = BubbleSort(column.data(), rows);
            uint32_t at;
            uint16_t target;
            if (three) {
                target = targets[c % 3];
                at = (c % 3) * pixels + c / 3;
            } else {
                // Filter 1 takes the first target and filter 3 the third; other values, including
                // no filter, take the middle one.
                target = targets[n.ColorFilter == 1 ? 0 : n.ColorFilter == 3 ? 2 : 1];
                at = c;
            }
            Put16LE(&gains[2 * at], ShadingGain(target, average));
        }
        DbgPrintf(1, "Calibration send");
        // Three tables need both three-channel data and bit 0x01 of the flags. Otherwise a single
        // plane goes out with qualifier 2, which in three-channel mode is the plane of channel 0.
        const bool threeTables = three && (flags & 0x01);
        if (!threeTables) {
            ret = pIo->Send(gains.data(), 2u * pixels, kTypeGains, 2);
        } else {
            for (uint16_t k = 0; k < 3; ++k) {
                ret = pIo->Send(gains.data() + size_t(k) * 2 * pixels, 2u * pixels, kTypeGains, k);
                // Stops at the first refused table, so that a later success cannot overwrite the
                // failure in ret.
                if (!ret) break;
            }
        }
        if (gdwDebugLevel >= 1) WriteResultCalibrationFiles(gains, pixels, threeTables);
        // Runs only after the gains were accepted, and its result then becomes the result of the
        // calibration.
        if (ret && parameter.ScanMethod < 11) ret = pIo->ProcessEndoserData();
    } while (false);
    DbgPrintf(1, "<=DoCalibration ret=%d", ret);
    return ret;
}

// Starts from the identity matrix, which is what goes out for colour modes other than 6 and for
// lower modes with a colour filter.
bool DoSendYCCMatrix() {
    const SCANPARAMETER& n = gNewScanParameter;
    const double kr = fYCCComponents[0], kg = fYCCComponents[1], kb = fYCCComponents[2];
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (n.ScanMode == 6) {
        // The rows are Y, Cr and Cb, with Cr = (R - Y) / 1.402 and Cb = (B - Y) / 1.772 multiplied
        // out. With kr = 0.299 the first Cr factor is 0.701 / 1.402 = 0.5. If the weights sum to
        // 1, a neutral grey gives 0 in both colour rows.
        const double rows[9] = {kr, kg, kb, (1 - kr) / 1.402, -kg / 1.402, -kb / 1.402,
                                -kr / 1.772, -kg / 1.772, (1 - kb) / 1.772};
        std::memcpy(m, rows, sizeof m);
    } else if (n.ScanMode < 3 && n.ColorFilter == 0) {
        // All three rows get the same weights, so each output channel carries the luminance.
        for (int r = 0; r < 3; ++r) {
            m[3 * r] = kr;
            m[3 * r + 1] = kg;
            m[3 * r + 2] = kb;
        }
    }
    uint8_t words[18];
    for (int i = 0; i < 9; ++i) {
        const uint16_t w = ConvertDoubleToColorMatrixWord(m[i]);
        // The word is copied in the byte order it has in memory, so ConvertDoubleToColorMatrixWord
        // must already deliver the order to be sent.
        std::memcpy(words + 2 * i, &w, 2);
    }
    return pIo->Send(words, sizeof words, kTypeMatrix, 0);
}

// First picks which gamma table goes to which channel, then builds and sends each one with the
// channel as qualifier. Tables 0 to 3 come from bGammaTable; table 4 stands for a linear ramp
// built on the spot.
bool DoSendGammaTable() {
    const SCANPARAMETER& n = gNewScanParameter;
    const uint8_t m = n.ScanMode, cf = n.ColorFilter;
    struct Pair {
        uint8_t table, channel;
    };
    Pair pairs[3];
    size_t count = 3;
    auto allChannels = [&pairs](uint8_t table) {
        for (uint8_t k = 0; k < 3; ++k) pairs[k] = {table, k};
    };
    const bool binaryAsGray = Feature(DF_BINARY_AS_GRAY);
    if ((m == 6 && Feature(DF_YCC_ONE_GAMMA_TABLE)) || (binaryAsGray && m == 4) ||
        (binaryAsGray && m == 2 && cf == 0)) {
        allChannels(4);
    } else if (binaryAsGray && m == 2) {
        // The filter is not 0 here, since the branch above took that case, so cf - 1 cannot wrap.
        // Filter 2 sends the ramp to channel 1 only.
        pairs[0] = {4, uint8_t(cf - 1)};
        count = 1;
    } else if (m == 3 || m == 4 || (m >= 6 && m <= 12) || cf == 0) {
        // Each channel gets its own table, one number higher: channel 0 uses table 1, channel 2
        // uses table 3.
        for (uint8_t k = 0; k < 3; ++k) pairs[k] = {uint8_t(k + 1), k};
    } else if (Feature(DF_DROPOUT_GAMMA_ALL_CHANNELS)) {
        allChannels(cf);
    } else {
        pairs[0] = {cf, uint8_t(cf - 1)};
        count = 1;
    }

    const uint8_t width = model::Inq(91);
    const bool narrow = width == 0x80 || width == 0x81;
    const bool invert = m <= 1 && !Feature(DF_NO_BINARY_GAMMA_INVERT);
    bool ret = false;
    for (size_t i = 0; i < count; ++i) {
        uint8_t table[256];
        if (pairs[i].table < 4) std::memcpy(table, bGammaTable[pairs[i].table], sizeof table);
        else
            for (int v = 0; v < 256; ++v) table[v] = uint8_t(v);
        // Works on the local copy, so the shared bGammaTable is not the buffer being adjusted. It
        // is given gSaveScanParameter, while the choice of tables above used gNewScanParameter.
        if (pScanner) pScanner->AdjustSendingGammaTable(table, pairs[i].table, &gSaveScanParameter);
        uint8_t data[512];
        uint32_t length = 256;
        if (narrow) {
            std::memcpy(data, table, 256);
        } else {
            length = 512;
            for (int v = 0; v < 256; ++v) {
                // Each entry grows to two bytes. For 0x40, width 8 gives 00 40 and other widths
                // give 40 40, which stretches 255 to the full 0xFFFF.
                data[2 * v] = width == 8 ? 0 : table[v];
                data[2 * v + 1] = table[v];
            }
        }
        // Inverts after the widening, so the filler byte flips too: with width 8, 00 40 becomes FF
        // BF.
        if (invert)
            for (uint32_t k = 0; k < length; ++k) data[k] = uint8_t(~data[k]);
        ret = pIo->Send(data, length, kTypeGamma, pairs[i].channel);
        // A failure before the last table ends the job at once; the result of the last one is
        // returned through ret.
        if (!ret && i + 1 < count) return false;
    }
    return ret;
}

}  // namespace ovrlld
