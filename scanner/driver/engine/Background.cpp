/* The background raster: a few lines of the surface the sensor sees where
 * there is no paper, read at the start of a job, converted into the
 * caller's format and kept on the item until the parameters change; and the
 * padding values that the end of a short page is filled with, from the
 * raster or from the gamma tables. */
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "ByteOrder.h"
#include "CImageProcess.h"
#include "IoObject.h"
#include "ScanEngine.h"
#include "StageChains.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

constexpr uint16_t kBackgroundData = 0x9B;

bool NoBackground(uint32_t mode) { return mode == 0 || mode == 1 || mode == 3 || mode == 5; }

void DebugFile(const char* name, const uint8_t* data, uint32_t size) {
    if (ovrshared::gdwDebugLevel < 3) return;
    ovrshared::DeleteDebugRawFile(name);
    ovrshared::AppendDebugRawFile(name, data, size);
}

void DebugText(const char* name, uint32_t a, uint32_t b) {
    if (ovrshared::gdwDebugLevel < 3) return;
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%d x %d", int(a), int(b));
    DebugFile(name, reinterpret_cast<const uint8_t*>(text), uint32_t(n));
}

/* The model's background stages of a kind as a chain, null without stages:
 * *failed when the chain refuses its stages, *noMemory when the chain
 * itself cannot be allocated. */
CImageProcess* Chain(CScannerManagerScannerItem* item, uint32_t kind, const char* log, bool* failed, bool* noMemory) {
    uint32_t count = 0;
    CImageProcess_InitializeParameter* list = nullptr;
    item->pScanner->GetImageProcessVariable(kind, &count, &list);
    if (!count) return nullptr;
    DbgPrintf(1, log, int(count));
    DumpImageProcessVariables(1, count, list);
    CImageProcess* chain = nullptr;
    int32_t status = 0;
    if (!CreateStageChain(count, list, &chain, &status)) {
        *(chain ? failed : noMemory) = true;
        delete chain;
        return nullptr;
    }
    return chain;
}

/* Out of memory: no raster is held, and its size is 0. */
void DropRaster(CScannerManagerScannerItem* item) {
    item->dwBackgroundSizeOneSide = 0;
    delete[] item->pBackgroundFront;
    item->pBackgroundFront = item->pBackgroundRear = nullptr;
}

/* Runs a raw side through a chain (or copies it) into a raster side of sa bytes. */
bool Convert(CImageProcess* chain, const uint8_t* raw, uint32_t sd, uint8_t* side, uint32_t sa) {
    if (!chain) {
        std::memcpy(side, raw, std::min(sa, sd));
        return true;
    }
    chain->Reset();
    const uint8_t* out = nullptr;
    uint32_t n = 0;
    if (!chain->Process(raw, sd, &out, &n)) return false;
    std::memcpy(side, out, std::min(n, sa));
    return true;
}

}  // namespace

void CompleteBackground(CScannerManagerScannerItem* item) {
    ovrshared::LockOvraMutex(&item->mutexBackgroundVars);
    item->blIsBackgroundComplete = 1;
    if (item->blAPWaitingBackground) {
        item->blAPWaitingBackground = 0;
        ovrshared::SignalOvraCondition(&item->condBackgroundComplete);
    }
    ovrshared::UnlockOvraMutex(&item->mutexBackgroundVars);
}

int ScanBackgroundToBuffer(CScannerManagerScannerItem*) { return 1; }

int DoClearBackground(CScannerManagerScannerItem* item) {
    delete[] item->pBackgroundFront;
    item->pBackgroundFront = item->pBackgroundRear = nullptr;
    item->dwBackgroundResolution = item->dwBackgroundMode = item->dwBackgroundMethod = item->dwBackgroundLines =
        0xFFFFFFFF;
    item->dwBackgroundSizeOneSide = 0;
    item->blGammaTableChanged = 1;
    return 1;
}

int GetBackgroundToBuffer(CScannerManagerScannerItem* item) {
    CScanner* model = item->pScanner;
    SCANPARAMETER_UNION apu, du;
    model->GetAPScanParameter(&apu);
    model->GetNewScanParameter(&du);
    const SCANPARAMETER_VER200& ap = apu.v200;
    const SCANPARAMETER_VER200& d = du.v200;
    const uint8_t* inquiry = model->inquiry();
    uint32_t boundary = CScanner::GetPixelBoundaryFWSide(item, &du);
    if (!boundary) boundary = 1;
    uint32_t pd;
    if (model->GetFeature(19)) {
        pd = d.PixelNum;
    } else {
        /* The sensor's width at its base resolution, both big-endian. */
        const uint16_t base = ovrbytes::Be16(inquiry + 16);
        const uint32_t width = ovrbytes::Be24(inquiry + 24);
        pd = base ? uint32_t(uint64_t(width) * d.XRes / base) : d.PixelNum;
    }
    pd = pd / boundary * boundary;
    const uint32_t lines = d.byBackgroundLines;
    const uint32_t sd = ((uint32_t(d.BitsPerPixel) * pd) >> 3) * lines;
    const uint32_t sa = ((uint32_t(ap.BitsPerPixel) * ap.PixelNum) >> 3) * lines;
    item->dwBackgroundSizeOneSide = sa;
    const bool twoSided = ap.ScanMethod == 4;
    std::vector<uint8_t> raw;
    CImageProcess *front = nullptr, *rear = nullptr;
    do {
        if (item->pBackgroundFront && item->dwBackgroundResolution == ap.XRes && item->dwBackgroundMode == ap.ScanMode &&
            item->dwBackgroundMethod == ap.ScanMethod && item->dwBackgroundLines == ap.byBackgroundLines &&
            item->dwBackgroundPixels == ap.PixelNum && !item->blGammaTableChanged && !item->blBackgroundHaveError)
            break;
        item->dwBackgroundPixels = ap.PixelNum;
        if (!sa || NoBackground(ap.ScanMode)) break;
        delete[] item->pBackgroundFront;
        item->pBackgroundFront = new (std::nothrow) uint8_t[twoSided ? 2 * size_t(sa) : sa]();
        item->pBackgroundRear = item->pBackgroundFront && twoSided ? item->pBackgroundFront + sa : nullptr;
        const uint32_t mode = d.ScanMethod == 4 ? model->GetDuplexMode() : 0;
        const bool split = d.ScanMethod == 4 && (mode == 1 || mode == 2 || mode == 3 || mode == 5);
        bool failed = false;
        try {
            raw.assign(split ? 4 * size_t(sd) : 2 * size_t(sd), 0);
        } catch (const std::bad_alloc&) {
            raw.clear();
        }
        if (!item->pBackgroundFront || raw.empty()) {
            DropRaster(item);
            break;
        }
        bool noMemory = false;
        front = Chain(item, 2, "Background Front Page Image Process Count = %i", &failed, &noMemory);
        if (twoSided) rear = Chain(item, 3, "Background Rear Page Image Process Count = %i", &failed, &noMemory);
        if (noMemory) {
            DropRaster(item);
            break;
        }
        IoObject* io = item->pIo;
        if (!failed && d.ScanMethod != 4) {
            failed = !io->Read(raw.data(), sd, kBackgroundData);
            DebugFile("ReadBackground_Front.raw", raw.data(), sd);
            DebugText("ReadBackground.txt", pd, lines);
        } else if (!failed && !split) {
            failed = !io->Read(raw.data(), sd, kBackgroundData) || !io->Read(raw.data() + sd, sd, kBackgroundData);
            DebugFile("ReadBackground_Front.raw", raw.data(), sd);
            DebugText("ReadBackground.txt", pd, lines);
            DebugFile("ReadBackground_Rear.raw", raw.data() + sd, sd);
        } else if (!failed) {
            failed = !io->Read(raw.data(), 2 * sd, kBackgroundData);
            DebugFile("ReadBackground_Front.raw", raw.data(), 2 * sd);
            DebugText("ReadBackground.txt", pd, lines);
            uint32_t chunk = sd;
            if (mode == 1) {
                uint8_t type = 0;
                uint32_t count = 0;
                model->GetDeMuxDuplexInformation(&type, &count);
                chunk = type == 1 ? count * ((uint32_t(d.BitsPerPixel) * pd) >> 3) : count;
            }
            /* A side's few background lines fit in one interleave unit: a
             * unit longer than a side holds that side's lines alone. */
            if (!chunk || chunk > sd) chunk = sd;
            /* Chunks in turn to the front and rear areas (the third and fourth
             * quarters), then to the start: front, then rear. */
            uint8_t* areas[2] = {raw.data() + 2 * size_t(sd), raw.data() + 3 * size_t(sd)};
            size_t filled[2] = {0, 0};
            for (size_t at = 0, k = 0; at < 2 * size_t(sd); at += chunk, ++k) {
                const size_t n = std::min<size_t>(chunk, 2 * size_t(sd) - at);
                const size_t room = std::min<size_t>(n, sd - filled[k % 2]);
                std::memcpy(areas[k % 2] + filled[k % 2], raw.data() + at, room);
                filled[k % 2] += room;
            }
            std::memmove(raw.data(), areas[0], 2 * size_t(sd));
            DebugFile("ReadBackgroundDe_Front.raw", raw.data(), sd);
            DebugFile("ReadBackgroundDe_Rear.raw", raw.data() + sd, sd);
        }
        if (!failed) {
            if (d.ScanMethod == 4 && ap.ScanMethod == 5) {
                failed = !Convert(front, raw.data() + sd, sd, item->pBackgroundFront, sa);
            } else {
                failed = !Convert(front, raw.data(), sd, item->pBackgroundFront, sa);
                /* A rear without stages of its own is kept as read. */
                if (!failed && item->pBackgroundRear)
                    failed = !Convert(rear, raw.data() + sd, sd, item->pBackgroundRear, sa);
            }
        }
        if (failed) {
            std::memset(item->pBackgroundFront, 0, twoSided ? 2 * size_t(sa) : sa);
            item->blBackgroundHaveError = 1;
            break;
        }
        DebugFile("ReadBackgroundOut_Front.raw", item->pBackgroundFront, sa);
        DebugText("ReadBackgroundOut.txt", item->dwBackgroundPixels, lines);
        if (item->pBackgroundRear) DebugFile("ReadBackgroundOut_Rear.raw", item->pBackgroundRear, sa);
        item->blBackgroundHaveError = 0;
    } while (false);
    item->dwBackgroundResolution = ap.XRes;
    item->dwBackgroundMode = ap.ScanMode;
    item->dwBackgroundMethod = ap.ScanMethod;
    item->dwBackgroundLines = ap.byBackgroundLines;
    item->blGammaTableChanged = 0;
    delete front;
    delete rear;
    CompleteBackground(item);
    return 1;
}

int CountingPaddingValues(CScannerManagerScannerItem* item) {
    CScanner* model = item->pScanner;
    SCANPARAMETER_UNION apu, du;
    model->GetAPScanParameter(&apu);
    model->GetNewScanParameter(&du);
    const SCANPARAMETER_VER200& ap = apu.v200;
    const uint32_t m = ap.ScanMode;
    uint8_t* v = item->bPaddingValues;
    if (!NoBackground(m) && ap.Compression == 0 && item->pBackgroundFront) {
        const uint32_t sides = ap.ScanMethod == 4 ? 2 : 1;
        const uint32_t channels = m == 2 || (m >> 24) == 1 || (m >> 24) == 2 ? 1 : 3;
        const uint32_t w = item->dwBackgroundPixels;
        /* Channel c of a side is the run of w bytes from c x w in the side's
         * raster; its value is the mean of the run's middle half, bytes w / 4
         * to w - w / 4 - 1 (the mean of the bytes summed, which stays a byte
         * for widths that are not a multiple of 4). A run the raster does not
         * hold keeps its value. */
        const uint32_t first = w / 4, last = w - w / 4;
        for (uint32_t s = 0; s < sides && last > first; ++s)
            for (uint32_t c = 0; c < channels; ++c) {
                if (uint64_t(c + 1) * w > item->dwBackgroundSizeOneSide) break;
                const uint8_t* run = item->pBackgroundFront + s * size_t(item->dwBackgroundSizeOneSide) + size_t(c) * w;
                uint32_t sum = 0;
                for (uint32_t x = first; x < last; ++x) sum += run[x];
                v[3 * s + c] = uint8_t(sum / (last - first));
            }
        if (du.v200.ScanMethod == 4 && ap.ScanMethod == 5) std::memcpy(v + 3, v, 3);
        return 1;
    }
    if (!item->pGammaTable) return 1;
    const uint32_t t = item->wGammaTableHalfSize / 4;
    const uint32_t at = t == 512 ? 440 : 220;
    auto table = [item, t](uint32_t k, uint32_t i) { return item->pGammaTable[size_t(k) * t + i]; };
    /* A colour filter above 3 names no colour: it counts as none. */
    const uint8_t cf = ap.ColorFilter <= 3 ? ap.ColorFilter : 0;
    const uint8_t value = cf == 0 ? uint8_t((table(1, at) + 3 * table(2, at) + 2 * table(3, at)) / 6) : table(cf, at);
    switch (m) {
    case 0:
    case 1:
    case 3:
    case 5: {
        uint8_t b = value <= 128 ? 0xFF : 0x00;
        if (model->GetFeature(59)) b = uint8_t(~b);
        v[0] = b;
        break;
    }
    case 2: v[0] = value; break;
    case 4:
        v[0] = table(1, 220);
        v[1] = table(2, 220);
        v[2] = table(3, 220);
        break;
    case 6:
        v[0] = value;
        v[1] = v[2] = 0x80;
        break;
    default: v[0] = v[1] = v[2] = 0; break;
    }
    std::memcpy(v + 3, v, 3);
    return 1;
}

}  // namespace ovrdrv
