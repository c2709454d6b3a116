/* The background raster (the lines the sensor sees where there is no paper,
 * converted like page data into the application's format) and the padding
 * values that fill the rest of a page that ends early. The raster is either
 * read with a job (data type 0x9B) or scanned on its own with a window of its
 * own; it survives between jobs while the parameters and gamma tables stay. */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "CScanner.h"
#include "DeviceFeatures.h"
#include "IoObject.h"
#include "ModelCommon.h"
#include "OvrDriverState.h"
#include "ScanJob.h"
#include "dbg.h"

namespace ovrlld {

using namespace ovrshared;

namespace {

constexpr uint8_t kTypeBackground = 0x9B;
constexpr uint32_t kLongEndOfPage = 2022;

bool Feature(uint32_t id) { return pScanner && pScanner->GetFeature(id); }

struct Sizes {
    uint32_t pd = 0;  // device pixels per line
    uint32_t sd = 0;  // device bytes of one side
    uint32_t sa = 0;  // application bytes of one side
};

/* The window form takes the sensor width; the read form takes the device
 * line when the model has feature 20. */
Sizes BackgroundSizes(bool windowForm) {
    const SCANPARAMETER& a = gSaveScanParameter;
    const SCANPARAMETER& d = gNewScanParameter;
    const uint32_t b = model::Divisor(CScanner::GetPixelBoundaryFWSide(&d));
    Sizes s;
    if (!windowForm && Feature(DF_BACKGROUND_WINDOW_WIDTH)) s.pd = d.PixelNum / b * b;
    else s.pd = uint32_t(model::InqWord(85)) * d.XRes / 300 / b * b;
    const uint32_t lines = d.byBackgroundLines;
    s.sd = ((uint32_t(d.BitsPerPixel) * s.pd) >> 3) * lines;
    s.sa = ((uint32_t(a.BitsPerPixel) * a.PixelNum) >> 3) * lines;
    return s;
}

bool RasterHeld() {
    const SCANPARAMETER& a = gSaveScanParameter;
    return pBackgroundFront && dwBackgroundResolution == a.XRes && dwBackgroundMode == a.ScanMode &&
           dwBackgroundMethod == a.ScanMethod && dwBackgroundLines == a.byBackgroundLines &&
           dwBackgroundPixels == a.PixelNum && !blGammaTableChanged && !blBackgroundHaveError;
}

void FreeRaster() {
    delete[] pBackgroundFront;
    pBackgroundFront = pBackgroundRear = nullptr;
}

/* A zeroed raster for the application's sides; false when memory runs out. */
bool AllocateRaster(uint32_t sa) {
    FreeRaster();
    const bool twoSides = gSaveScanParameter.ScanMethod == 4;
    pBackgroundFront = new (std::nothrow) uint8_t[twoSides ? 2 * size_t(sa) : sa]();
    if (!pBackgroundFront) return false;
    pBackgroundRear = twoSides ? pBackgroundFront + sa : nullptr;
    return true;
}

void ZeroRaster() {
    if (pBackgroundFront) std::memset(pBackgroundFront, 0, dwBackgroundSizeOneSide);
    if (pBackgroundRear) std::memset(pBackgroundRear, 0, dwBackgroundSizeOneSide);
}

/* Held fields, completion and the end of a background step. */
void FinishBackground() {
    const SCANPARAMETER& a = gSaveScanParameter;
    dwBackgroundResolution = a.XRes;
    dwBackgroundMode = a.ScanMode;
    dwBackgroundMethod = a.ScanMethod;
    dwBackgroundLines = a.byBackgroundLines;
    blGammaTableChanged = false;
    CompleteBackground();
}

struct Chains {
    std::unique_ptr<CImageProcess> front, rear;
};

/* The model's background chains; false when one refuses its list. */
bool BuildChains(Chains& c) {
    const char* names[2] = {"Background Front Page Image Process Count = %i",
                            "Background Rear Page Image Process Count = %i"};
    const int sides = gSaveScanParameter.ScanMethod == 4 ? 2 : 1;
    for (int s = 0; s < sides; ++s) {
        uint32_t count = 0;
        CImageProcess_InitializeParameter* list = nullptr;
        pScanner->GetImageProcessVariable(2 + uint32_t(s), &count, &list);
        if (count == 0) continue;
        DbgPrintf(1, names[s], int(count));
        DumpImageProcessVariables(1, count, list);
        auto chain = std::make_unique<CImageProcess>();
        if (!chain->Initialize(count, list)) return false;
        (s == 0 ? c.front : c.rear) = std::move(chain);
    }
    return true;
}

/* Splits 2 * sd interleaved bytes at raw into the two sides, in chunks,
 * leaving the front side at raw and the rear side at raw + sd. */
void SplitSides(uint8_t* raw, uint32_t sd, uint32_t chunk) {
    chunk = model::Divisor(chunk);
    uint8_t* front = raw + 2 * size_t(sd);
    uint8_t* rear = raw + 3 * size_t(sd);
    uint32_t f = 0, r = 0;
    bool toFront = true;
    for (uint32_t at = 0; at < 2 * sd;) {
        const uint32_t n = std::min(chunk, 2 * sd - at);
        uint32_t& filled = toFront ? f : r;
        const uint32_t take = std::min(n, sd - std::min(sd, filled));
        std::memcpy((toFront ? front : rear) + filled, raw + at, take);
        filled += take;
        at += n;
        toFront = !toFront;
    }
    std::memmove(raw, front, sd);
    std::memmove(raw + sd, rear, sd);
    if (gdwDebugLevel >= 3) {
        DeleteDebugRawFile("ReadBackgroundDe_Front.raw");
        AppendDebugRawFile("ReadBackgroundDe_Front.raw", raw, sd);
        DeleteDebugRawFile("ReadBackgroundDe_Rear.raw");
        AppendDebugRawFile("ReadBackgroundDe_Rear.raw", raw + sd, sd);
    }
}

/* One side of raw data into the raster, through its chain or copied; the
 * raster keeps at most sa bytes. */
bool ConvertSide(CImageProcess* chain, const uint8_t* raw, uint32_t sd, uint8_t* target, uint32_t sa) {
    if (!target) return true;
    if (!chain) {
        std::memcpy(target, raw, std::min(sa, sd));
        return true;
    }
    const uint8_t* out = nullptr;
    uint32_t size = 0;
    if (!chain->Process(raw, sd, &out, &size)) return false;
    std::memcpy(target, out, std::min(sa, size));
    return true;
}

/* Both sides (or the rear one alone when the application asked for the rear
 * of a duplex feed) from the raw buffer into the raster. */
bool ConvertRaster(Chains& c, const uint8_t* raw, const Sizes& s) {
    if (gNewScanParameter.ScanMethod == 4 && gSaveScanParameter.ScanMethod == 5)
        return ConvertSide(c.front.get(), raw + s.sd, s.sd, pBackgroundFront, s.sa);
    return ConvertSide(c.front.get(), raw, s.sd, pBackgroundFront, s.sa) &&
           ConvertSide(c.rear.get(), raw + s.sd, s.sd, pBackgroundRear, s.sa);
}

void WriteOutputFiles(uint32_t lines) {
    if (gdwDebugLevel < 3 || !pBackgroundFront) return;
    char text[48];
    DeleteDebugRawFile("ReadBackgroundOut_Front.raw");
    AppendDebugRawFile("ReadBackgroundOut_Front.raw", pBackgroundFront, dwBackgroundSizeOneSide);
    const int n = std::snprintf(text, sizeof text, "%d x %d", int(dwBackgroundPixels), int(lines));
    DeleteDebugRawFile("ReadBackgroundOut.txt");
    AppendDebugRawFile("ReadBackgroundOut.txt", reinterpret_cast<uint8_t*>(text), uint32_t(n));
    if (pBackgroundRear) {
        DeleteDebugRawFile("ReadBackgroundOut_Rear.raw");
        AppendDebugRawFile("ReadBackgroundOut_Rear.raw", pBackgroundRear, dwBackgroundSizeOneSide);
    }
}

void AppendDebug(const char* name, const uint8_t* data, uint32_t size) {
    if (gdwDebugLevel < 3) return;
    DeleteDebugRawFile(name);
    AppendDebugRawFile(name, data, size);
}

/* The duplex mode that shapes the background data of the device parameter;
 * the driver-decoded JPEG modes count as the raster modes they decode to. */
uint32_t BackgroundDuplexMode() {
    SCANPARAMETER p = gNewScanParameter;
    if (Feature(DF_HARDWARE_JPEG) && (model::Inq(129) & 0x08)) {
        if (p.ScanMode >= 7 && p.ScanMode <= 9) p.ScanMode = 4;
        else if (p.ScanMode == 10 || p.ScanMode == 11) p.ScanMode = 2;
    }
    return pScanner->GetDuplexMode(&p);
}

uint32_t DeMuxChunk(uint32_t deviceLineBytes) {
    uint8_t type = 0;
    uint32_t count = 0;
    pScanner->GetDeMuxDuplexInformation(&type, &count);
    return type == 1 ? count * deviceLineBytes : count;
}

}  // namespace

bool GetBackgroundToBuffer() {
    const SCANPARAMETER& a = gSaveScanParameter;
    const SCANPARAMETER& d = gNewScanParameter;
    const Sizes s = BackgroundSizes(false);
    const uint32_t lines = d.byBackgroundLines;
    dwBackgroundSizeOneSide = s.sa;
    if (RasterHeld()) {
        FinishBackground();
        return true;
    }
    dwBackgroundPixels = a.PixelNum;
    if (s.sa == 0 || a.ScanMode <= 1) {
        FinishBackground();
        return true;
    }
    /* The plan: one read of one side, two reads of one side each, or one
     * read of both sides to split by a chunk. */
    enum class Plan { One, Two, Split, None } plan = Plan::One;
    uint32_t chunk = 0;
    if (d.ScanMethod == 4) {
        const uint32_t mode = BackgroundDuplexMode();
        const uint32_t lineBytes = (uint32_t(d.BitsPerPixel) * s.pd) >> 3;
        if (mode == 0 || mode == 4) {
            plan = Plan::Two;
        } else if (mode == 2 || mode == 3 || mode == 5) {
            plan = Plan::Split;
            chunk = (uint32_t(d.BitsPerPixel) * lines * s.pd) >> 3;
        } else if (mode == 1) {
            plan = Plan::Split;
            chunk = DeMuxChunk(lineBytes);
        } else {
            plan = Plan::None;  // no known layout: no data, the raster stays zero
        }
    }
    std::vector<uint8_t> raw;
    Chains chains;
    try {
        if (!AllocateRaster(s.sa)) throw std::bad_alloc();
        raw.assign(size_t(s.sd) * (plan == Plan::Split ? 4 : 2), 0);
    } catch (const std::bad_alloc&) {
        dwBackgroundSizeOneSide = 0;
        FreeRaster();
        FinishBackground();
        return true;
    }
    bool ok = BuildChains(chains);
    if (ok && plan != Plan::None) {
        const uint32_t first = plan == Plan::Split ? 2 * s.sd : s.sd;
        ok = pIo->Read(raw.data(), first, kTypeBackground, 0);
        if (ok) {
            AppendDebug("ReadBackground_Front.raw", raw.data(), first);
            char text[48];
            const int n = std::snprintf(text, sizeof text, "%d x %d", int(s.pd), int(lines));
            AppendDebug("ReadBackground.txt", reinterpret_cast<uint8_t*>(text), uint32_t(n));
        }
        if (ok && plan == Plan::Two) {
            ok = pIo->Read(raw.data() + s.sd, s.sd, kTypeBackground, 0);
            if (ok) AppendDebug("ReadBackground_Rear.raw", raw.data() + s.sd, s.sd);
        }
        if (ok && plan == Plan::Split) SplitSides(raw.data(), s.sd, chunk);
        if (ok) ok = ConvertRaster(chains, raw.data(), s);
    }
    if (ok) {
        blBackgroundHaveError = false;
        WriteOutputFiles(lines);
    } else {
        ZeroRaster();
        blBackgroundHaveError = true;
    }
    FinishBackground();
    return true;
}

bool ScanBackgroundToBuffer() {
    const SCANPARAMETER& a = gSaveScanParameter;
    const SCANPARAMETER& d = gNewScanParameter;
    const Sizes s = BackgroundSizes(true);
    const uint32_t lines = d.byBackgroundLines;
    dwBackgroundSizeOneSide = s.sa;
    if (RasterHeld()) {
        FinishBackground();
        return true;
    }
    dwBackgroundPixels = a.PixelNum;
    if (s.sa == 0 || d.ScanMode <= 1) {
        FinishBackground();
        return true;
    }
    enum class Plan { Front, Rear, Both, Split } plan = Plan::Front;
    uint32_t chunk = 0;
    if (d.ScanMethod == 5) {
        plan = Plan::Rear;
    } else if (d.ScanMethod == 4) {
        const uint32_t mode = pScanner->GetDuplexMode(&d);
        if (mode == 0 || mode == 4) plan = Plan::Both;
        else if (mode >= 1 && mode <= 3) {
            plan = Plan::Split;
            chunk = DeMuxChunk((uint32_t(d.BitsPerPixel) * s.pd) >> 3);
        }
    }
    std::vector<uint8_t> raw;
    Chains chains;
    try {
        if (!AllocateRaster(s.sa)) throw std::bad_alloc();
        raw.assign(size_t(s.sd) * (plan == Plan::Split ? 4 : 2), 0);
    } catch (const std::bad_alloc&) {
        dwBackgroundSizeOneSide = 0;
        FreeRaster();
        FinishBackground();
        return true;
    }
    bool ok = BuildChains(chains);

    SCANPARAMETER w = d;
    w.byTotalpages = 1;
    w.LineNum = uint16_t(lines);
    w.HiWordLineNum = 0;
    w.ExtScanParam &= 0x9638;
    w.EnableBatchScan = 0;
    w.byBackgroundLines = 0;
    w.Left = 0;
    w.Width = model::InqWord(85);
    w.PixelNum = uint16_t(s.pd);
    if (w.ScanMethod == 1) w.ScanMethod = 11;
    else if (w.ScanMethod == 5) w.ScanMethod = 12;
    else if (w.ScanMethod == 4) w.ScanMethod = 13;
    if (gdwDebugLevel >= 3) {
        char text[64];
        const int n = std::snprintf(text, sizeof text, "Width=%d Height=%d Bits=%d", int(s.pd), int(lines),
                                    int(w.BitsPerPixel));
        AppendDebugRawFile("ScanBackgroundDebug.txt", reinterpret_cast<uint8_t*>(text), uint32_t(n));
    }
    if (ok && !(blHadSendScanParameter && std::memcmp(&w, &gFirmwareScanParameter, sizeof w) == 0 &&
                (model::Inq(50) & 0x02))) {
        uint8_t block[kWindowHeaderSize + kWindowDescriptorSize] = {};
        block[7] = kWindowDescriptorSize;
        CScanner::GetWindowDescriptor(reinterpret_cast<Ovr_WindowDescription*>(block + kWindowHeaderSize), &w);
        DbgPrintf(1, "Dump Window Descriptor");
        DbgDump(1, block, sizeof block);
        DbgPrintf(1, "Scan Background:Set Window");
        ok = pIo->SetWindow(block, sizeof block);
        if (ok) {
            blHadSendScanParameter = true;
            gFirmwareScanParameter = w;
        }
    }
    if (ok && Feature(DF_CALIBRATE_PER_WINDOW)) ok = DoCalibration(w);
    if (ok && (w.ScanMode == 6 || Feature(DF_SEND_YCC_MATRIX))) ok = DoSendYCCMatrix();
    if (ok && !(blHadSendGammaTable && !blGammaTableChanged && (model::Inq(50) & 0x04))) {
        DbgPrintf(1, "Scan background:Send Gamma");
        ok = DoSendGammaTable();
        if (ok) blHadSendGammaTable = true;
    }
    if (ok) {
        DbgPrintf(1, "Scan background: Reserve Unit");
        ok = pIo->ReserveUnit();
    }
    if (ok) {
        DbgPrintf(1, "Scan Background: Start Scan");
        ok = pIo->StartScan(true, false);
    }
    if (ok) {
        uint32_t got = 0;
        const uint32_t length = plan == Plan::Split ? 2 * s.sd : s.sd;
        uint8_t* front = plan == Plan::Rear ? nullptr : raw.data();
        uint8_t* rear = plan == Plan::Rear ? raw.data() : plan == Plan::Both ? raw.data() + s.sd : nullptr;
        ok = pIo->ReadImage(front, rear, length, 0, &got) || pIo->dwErrorCode == kLongEndOfPage;
        if (ok && gdwDebugLevel >= 3) {
            AppendDebugRawFile("ScanBackgroundFront.raw", raw.data(), length);
            if (plan == Plan::Both) AppendDebugRawFile("ScanBackgroundRear.raw", raw.data() + s.sd, s.sd);
        }
        pIo->ReleaseUnit(0);
    }
    if (ok && plan == Plan::Split) SplitSides(raw.data(), s.sd, chunk);
    if (ok) ok = ConvertRaster(chains, raw.data(), s);
    if (ok) {
        WriteOutputFiles(lines);
        blBackgroundHaveError = false;
    } else {
        ZeroRaster();
        blBackgroundHaveError = true;
    }
    FinishBackground();
    return true;
}

bool CountingPaddingValues() {
    const SCANPARAMETER& a = gSaveScanParameter;
    const uint8_t m = a.ScanMode, cf = a.ColorFilter;
    const uint32_t width = dwBackgroundPixels;
    if (((m >= 2 && m <= 5) || m >= 13) && pBackgroundFront && width >= 2) {
        const int sides = a.ScanMethod == 4 ? 2 : 1;
        const int channels = m == 2 ? 1 : 3;
        /* The mean of the middle half of a run; for a width that is not a
         * multiple of 4, the mean of the bytes summed. */
        const uint32_t from = width / 4, to = width - width / 4;
        for (int side = 0; side < sides; ++side) {
            for (int c = 0; c < channels; ++c) {
                const size_t start = size_t(side) * dwBackgroundSizeOneSide + size_t(c) * width;
                if (start + to > size_t(sides) * dwBackgroundSizeOneSide) continue;
                const uint8_t* run = pBackgroundFront + start;
                uint32_t sum = 0;
                for (uint32_t i = from; i < to; ++i) sum += run[i];
                bPaddingValues[3 * side + c] = uint8_t(sum / (to - from));
            }
        }
        if (gNewScanParameter.ScanMethod == 4 && a.ScanMethod == 5) std::memcpy(bPaddingValues + 3, bPaddingValues, 3);
        return true;
    }
    auto t = [](int table) { return uint32_t(bGammaTable[table][220]); };
    uint32_t v, w;
    /* A drop-out colour above 3 names no table: it counts as none, as the
     * device and the model's gamma stage take it. */
    if (cf == 0 || cf > 3) {
        v = (t(1) + 3 * t(2) + 2 * t(3)) / 6;
        w = (t(5) + 3 * t(6) + 2 * t(7)) / 6;
    } else {
        v = t(cf);
        w = t(4 + cf);
    }
    uint8_t* p = bPaddingValues;
    if (m <= 1) {
        p[0] = v <= 128 ? 0xFF : 0x00;
        p[3] = w <= 128 ? 0xFF : 0x00;
        const uint8_t b154 = model::Inq(154);
        const bool invert = Feature(DF_INVERT_PADDING_VALUES);
        if ((b154 & 0x08) && !invert) {
            p[0] = p[3] = (b154 & 0x01) ? 0x00 : 0xFF;
        } else if (invert) {
            p[0] = uint8_t(~p[0]);
            p[3] = uint8_t(~p[3]);
        }
    } else if (m == 2) {
        p[0] = uint8_t(v);
        p[3] = uint8_t(w);
    } else if (m == 3 || m == 4) {
        const uint8_t values[6] = {uint8_t(t(1)), uint8_t(t(2)), uint8_t(t(3)),
                                   uint8_t(t(5)), uint8_t(t(6)), uint8_t(t(7))};
        std::memcpy(p, values, 6);
    } else if (m == 5 || m >= 12) {
        std::memcpy(p + 3, p, 3);
    } else if (m == 6) {
        const uint8_t values[6] = {uint8_t(v), 0x80, 0x80, uint8_t(w), 0x80, 0x80};
        std::memcpy(p, values, 6);
    } else {
        std::memset(p, 0, 6);
    }
    return true;
}

bool DoClearBackground() {
    FreeRaster();
    dwBackgroundResolution = dwBackgroundMode = dwBackgroundMethod = dwBackgroundLines = 0xFFFFFFFF;
    dwBackgroundSizeOneSide = 0;
    blGammaTableChanged = true;
    return true;
}

}  // namespace ovrlld
