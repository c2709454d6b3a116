/*
 * Runs a detection from the image to the result record and holds the network database of the
 * process. MRDDetectionMain loads the database on first use, scales and preprocesses the image
 * into a context, and passes the zone to MRDReadZone, which detects the form kind, reads, checks
 * and searches its fields and has MRDInfoTransform write the record. Failures come back as
 * negative codes. A record is prepared with MRDDataInitialize and given back with MRDDataRelease
 * or MRDFreeMemory.
 */
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "core/ImvaSettings.h"
#include "MRD.h"
#include "MRDContext.h"
#include "MRDPassport.h"
#include "MRDPreprocess.h"
#include "MRDRead.h"
#include "MRDScale.h"
#include "MRDVisa.h"

namespace imva {
namespace {

constexpr uint32_t kLog = 0x80000001;
constexpr const char* kSrc = "MRDMain";

// fmt must be a string literal, since it is joined to the prefix at compile time; ## drops the
// comma when no arguments follow.
#define MRD_LOG(fmt, ...) ::imva::MDBG(kLog, "", "", "[%s:%d] " fmt, kSrc, __LINE__, ##__VA_ARGS__)

/* The process-wide database: the 15 slots and the three single networks
 * of mode 1 (copies of slots 3, 8 and 13 sharing their layers). Loading
 * and releasing hold the lock. The first detection's load holds the gate
 * throughout, so that a detection beside it waits for the database instead
 * of finding it not loaded yet; gTried, under the gate, says it has run. */
std::mutex gLock;
// Where both locks are held, this one is taken before gLock; taking them the other way round could
// deadlock.
std::mutex gFirstLoadGate;
bool gLoaded = false;
bool gTried = false;
MRDNetwork gSlots[kMRDSlots];
MRDNetwork gSingle[3];

}  // namespace

// Wipes the record without freeing anything, so a record that still holds a result must go through
// MRDDataRelease first. Reserved alone survives.
int32_t MRDDataInitialize(MRDResult* r) {
    const uint8_t keep = r->Reserved;
    memset(r, 0, sizeof *r);
    r->Reserved = keep;
    MRD_LOG("MRD data Initialize.\n");
    return 0;
}

int32_t MRDDataTerminal(MRDResult*) { return 0; }

// All texts and entries obtained from the record become invalid here. The pointers end up null, so
// the record can be filled again.
int32_t MRDDataRelease(MRDResult* r) {
    r->FormKind = 0;
    memset(r->Fields, 0, sizeof r->Fields);
    FreeMemoryBlock(r->Characters);
    FreeMemoryBlock(r->Items);
    FreeMemoryBlock(r->NameParts);
    r->Characters = nullptr;
    r->Items = nullptr;
    r->NameParts = nullptr;
    MRD_LOG("MRD data Terminal.\n");
    return 0;
}

// Accepts a null record, unlike MRDDataRelease.
int32_t MRDFreeMemory(MRDResult* r) {
    MDBG(kLog, "", "", "[%s:%d] %s MRD Free Memory Start\n", kSrc, __LINE__, __func__);
    if (r) MRDDataRelease(r);
    MDBG(kLog, "", "", "[%s:%d] %s MRD Free Memory End\n", kSrc, __LINE__, __func__);
    return 0;
}

// Once loaded, further calls succeed without looking at path. After a failure gLoaded stays false,
// so an explicit call may try again.
int32_t MRDDatabaseLoad(const char* path) {
    std::lock_guard<std::mutex> hold(gLock);
    if (gLoaded) {
        MRD_LOG("MRD Initialize Success.\n");
        return 0;
    }
    if (MRDLoadAllNetworks(path, gSlots) != 0) {
        MRD_LOG("MRD Initialize failed.\n");
        return -8;
    }
    gLoaded = true;
    // These copies take the layer pointers, not the layers, so they must be made after the load
    // and never freed on their own.
    gSingle[0] = gSlots[3], gSingle[1] = gSlots[8], gSingle[2] = gSlots[13];
    MRD_LOG("MRD Initialize Success.\n");
    return 0;
}

// Clearing gTried lets the next detection load the database again.
void MRDDatabaseRelease() {
    std::lock_guard<std::mutex> gate(gFirstLoadGate);
    std::lock_guard<std::mutex> hold(gLock);
    for (MRDNetwork& n : gSlots) {
        MRDFreeNetwork(&n);
        MDBG(kLog, "", "", "[MRDRecognition:%d] MRD RD success.\n", __LINE__);
    }
    // The layers were already freed through gSlots; the copies are only reset so that no dangling
    // pointers remain.
    for (MRDNetwork& n : gSingle) n = MRDNetwork{};
    gLoaded = false;
    gTried = false;
    MRD_LOG("MRD Terminal finish.\n");
}

// Null until the database is loaded. The order matters: MRDClassifyCharacter takes five
// neighbouring entries per mode.
MRDNetwork* const* MRDNetworkTable() {
    static MRDNetwork* const table[kMRDSlots] = {&gSlots[0],  &gSlots[1],  &gSlots[2],  &gSlots[3],  &gSlots[4],
                                                 &gSlots[5],  &gSlots[6],  &gSlots[7],  &gSlots[8],  &gSlots[9],
                                                 &gSlots[10], &gSlots[11], &gSlots[12], &gSlots[13], &gSlots[14]};
    return gLoaded ? table : nullptr;
}

MRDNetwork* MRDSingleLetterNetwork() { return gLoaded ? &gSingle[2] : nullptr; }

bool MRDDatabaseLoaded() {
    std::lock_guard<std::mutex> hold(gLock);
    return gLoaded;
}

// The file name is appended directly, so the folder must end with its separator. snprintf returns
// the length it needed, so a path that was cut short gives false.
bool MRDDatabasePath(char* path, size_t size) {
    char folder[320];
    if (GetCurrentPath(sizeof folder, folder) == 0) return false;
    const int n = snprintf(path, size, "%sMRDAllDatabase", folder);
    return n > 0 && size_t(n) < size;
}

// Expects the lines of c to be set by preprocessing and returns 0 or a negative code.
int32_t MRDReadZone(const uint8_t* grey, int32_t width, int32_t height, bool threeLines, MRDContext* c,
                    MRDResult* result) {
    static const char* const kLineFail[3] = {"First", "Second", "Third"};
    for (int l = 0; l < (threeLines ? 3 : 2); ++l) {
        MRDLine& line = c->lines[l];
        // This check comes before any use of grey: when scaling failed, the lines still hold -1
        // and the call ends here with -4002.
        if (line.first < 0 || line.last < 0 || line.last < line.first || !line.boxes || line.last >= line.count) {
            MRD_LOG("MRD %s Line fail.\n", kLineFail[l]);
            return -4002;
        }
        // The order entries point into the line's boxes, so the box array must stay in place from
        // here on.
        for (int32_t k = 0; k <= line.last - line.first && k < kMRDLineChars; ++k)
            line.order[k] = &line.boxes[line.first + k];
    }
    if (!MRDDatabaseLoaded()) {
        MRD_LOG("MRD database check fail.\n");
        return -4005;
    }
    MRD_LOG("MRD method Form Detection.\n");
    const int32_t kind = MRDFormDetection(grey, width, height, c);
    // A negative kind is itself the error code and is passed on unchanged.
    if (kind < 0) {
        MRD_LOG("MRD Form detect fail log is %d.\n", kind);
        return kind;
    }
    c->kind = uint32_t(kind);
    MRD_LOG("MRD method Form Detection is %d.\n", kind);
    MRD_LOG("MRD method Info detection start.\n");
    // The three stages work on the same context and must run in this order. Kinds other than
    // passport and card take the visa path.
    if (kind == int32_t(kMRDFormPassport)) {
        MRDPassportReadCharacters(grey, width, height, c);
        MRDPassportCheckFields(grey, width, height, c);
        MRDPassportSearchFields(grey, width, height, c);
    } else if (kind == int32_t(kMRDFormCard)) {
        MRDCardReadCharacters(grey, width, height, c);
        MRDCardCheckFields(grey, width, height, c);
        MRDCardSearchFields(grey, width, height, c);
    } else {
        MRDVisaReadCharacters(grey, width, height, c);
        MRDVisaCheckFields(grey, width, height, c);
        MRDVisaSearchFields(grey, width, height, c);
    }
    MRD_LOG("MRD method Info tranform.\n");
    const int32_t status = MRDInfoTransform(c, result);
    if (status != 0) {
        const char type = kind == int32_t(kMRDFormPassport) ? 'P' : kind == int32_t(kMRDFormCard) ? 'C' : 'V';
        MRD_LOG("MRD %c-type transform data fail log is %d.\n", type, status);
        return status;
    }
    MRD_LOG("MRD method Info detection end.\n");
    return 0;
}

int32_t MRDDetectionMain(const uint8_t* image, uint32_t width, uint32_t height, uint16_t resolution,
                         uint8_t scanMode, MRDResult* result) {
    MRD_LOG("Machine Readable Detection start.\n");
    {
        /* The first detection of the process loads the database from the
         * library's folder (never from the working directory, where any
         * file could be planted); a failed load is not retried. */
        std::lock_guard<std::mutex> gate(gFirstLoadGate);
        if (!gTried) {
            char path[400];
            if (!MRDDatabasePath(path, sizeof path) || MRDDatabaseLoad(path) != 0)
                MDBG(kLog, "", "", "[%s:%d] %s MRD database load in failed, error is %d\n", kSrc, __LINE__,
                     "MRTDReaderInitialize", -8);
            gTried = true;
        }
    }
    if (!MRDDatabaseLoaded()) {
        MRD_LOG("Database load in failed.\n");
        return -4005;
    }
    /* The context is large (the three reading areas): it lives on the heap. */
    auto* c = static_cast<MRDContext*>(AllocateMemory(nullptr, sizeof(MRDContext), kAllocZero));
    // Running out of memory here gives the same code as a line that was not found.
    if (!c) {
        MRD_LOG("Error! Allocate memory fail.\n");
        MRD_LOG("MRD First Line fail.\n");
        return -4002;
    }
    MRDContextClear(c);
    MRD_LOG("MRD method Scale Image.\n");
    uint8_t* scaled = nullptr;
    uint32_t sw = 0, sh = 0;
    bool threeLines = false;
    MRDZoneWindows zone{};
    // There is no early return on failure: zone stays empty and MRDReadZone reports the missing
    // lines, so the clean-up below serves both cases.
    if (MRDScaleImage(image, width, height, resolution, scanMode, &scaled, &sw, &sh) == 0) {
        // A small image, either way up, is taken as three lines: 700 x 450 and 450 x 700 qualify,
        // 700 x 600 does not.
        threeLines = sw <= 749 && (sh <= 499 || (sw <= 499 && sh <= 749));
        MRD_LOG("MRD method Preprocess Image.\n");
        MRDPreprocessImage(scaled, int32_t(sw), int32_t(sh), scanMode, threeLines, c, &zone);
    }
    const int32_t status = MRDReadZone(zone.gray, zone.width, zone.height, threeLines, c, result);
    if (status == 0) MRD_LOG("Machine Readable Detection end.\n");
    // Reached for every status. The result has its own copies of the texts, so the context can go;
    // its inner blocks must be freed before c itself.
    FreeMemoryBlock(scaled);
    FreeMemoryBlock(zone.binary);
    FreeMemoryBlock(zone.gray);
    MRDContextFree(c);
    FreeMemoryBlock(c);
    return status;
}

}  // namespace imva
