#include <cstdio>
#include <cstring>
#include <mutex>

#include "ImvaDebug.h"
#include "ImvaIni.h"
#include "ImvaMemory.h"
#include "MRD.h"
#include "MRDRead.h"

namespace imva {
namespace {

constexpr uint32_t kLog = 0x80000001;
constexpr const char* kSrc = "MRDMain";

#define MRD_LOG(fmt, ...) ::imva::MDBG(kLog, "", "", "[%s:%d] " fmt, kSrc, __LINE__, ##__VA_ARGS__)

/* The process-wide database: the 15 slots and the three single networks
 * of mode 1 (copies of slots 3, 8 and 13 sharing their layers). Loading
 * and releasing hold the lock. */
std::mutex gLock;
bool gLoaded = false;
bool gTried = false;
MRDNetwork gSlots[kMRDSlots];
MRDNetwork gSingle[3];

}  // namespace

int32_t MRDDataInitialize(MRDResult* r) {
    const uint8_t keep = r->Reserved;
    memset(r, 0, sizeof *r);
    r->Reserved = keep;
    MRD_LOG("MRD data Initialize.\n");
    return 0;
}

int32_t MRDDataTerminal(MRDResult*) { return 0; }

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

int32_t MRDFreeMemory(MRDResult* r) {
    MDBG(kLog, "", "", "[%s:%d] %s MRD Free Memory Start\n", kSrc, __LINE__, __func__);
    if (r) MRDDataRelease(r);
    MDBG(kLog, "", "", "[%s:%d] %s MRD Free Memory End\n", kSrc, __LINE__, __func__);
    return 0;
}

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
    gSingle[0] = gSlots[3], gSingle[1] = gSlots[8], gSingle[2] = gSlots[13];
    MRD_LOG("MRD Initialize Success.\n");
    return 0;
}

void MRDDatabaseRelease() {
    std::lock_guard<std::mutex> hold(gLock);
    for (MRDNetwork& n : gSlots) {
        MRDFreeNetwork(&n);
        MDBG(kLog, "", "", "[MRDRecognition:%d] MRD RD success.\n", __LINE__);
    }
    for (MRDNetwork& n : gSingle) n = MRDNetwork{};
    gLoaded = false;
    gTried = false;
    MRD_LOG("MRD Terminal finish.\n");
}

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

bool MRDDatabasePath(char* path, size_t size) {
    char folder[320];
    if (GetCurrentPath(sizeof folder, folder) == 0) return false;
    const int n = snprintf(path, size, "%sMRDAllDatabase", folder);
    return n > 0 && size_t(n) < size;
}

int32_t MRDDetectionMain(const uint8_t* /*image*/, uint32_t /*width*/, uint32_t /*height*/, uint16_t /*resolution*/,
                         uint8_t /*scanMode*/, MRDResult* /*result*/) {
    MRD_LOG("Machine Readable Detection start.\n");
    {
        /* The first detection of the process loads the database from the
         * library's folder (never from the working directory, where any
         * file could be planted); a failed load is not retried. */
        std::unique_lock<std::mutex> hold(gLock);
        if (!gTried) {
            gTried = true;
            char path[400];
            hold.unlock();
            if (!MRDDatabasePath(path, sizeof path) || MRDDatabaseLoad(path) != 0)
                MDBG(kLog, "", "", "[%s:%d] %s MRD database load in failed, error is %d\n", kSrc, __LINE__,
                     "MRTDReaderInitialize", -8);
        }
    }
    if (!MRDDatabaseLoaded()) {
        MRD_LOG("Database load in failed.\n");
        return -4005;
    }
    /* The zone location and the readers are not part of this build: no
     * line is found. */
    MRD_LOG("MRD method Scale Image.\n");
    MRD_LOG("MRD First Line fail.\n");
    return -4002;
}

}  // namespace imva
