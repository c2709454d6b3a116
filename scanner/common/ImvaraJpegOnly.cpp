/* Initialisation, termination, version and debug mode of the JPEG-only
 * build, in the low-level driver's revision or, with
 * OVR_JPEG_ONLY_INTERFACE, in the later one of the driver interface
 * library (its version text, its memory test, its termination log). */
#include "ImvaraJpegOnly.h"

#include <cstdio>
#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "core/ImvaSettings.h"
#include "JPG/JPG.h"

namespace ovrshared {
namespace {

#ifndef OVR_JPEG_ONLY_INTERFACE
// A build that does not define the macro gets the low-level driver's revision.
#define OVR_JPEG_ONLY_INTERFACE 0
#endif
// The revisions differ through plain if statements on this constant, so the branch that is not
// taken must still compile.
constexpr bool kInterfaceBuild = OVR_JPEG_ONLY_INTERFACE != 0;

constexpr const char* kSrc = "ImvaraJpegOnly.c";
constexpr uint32_t kLog = 0x80000001u;
constexpr const char* kVersion = kInterfaceBuild ? "1.2.160.0" : "1.2.152.0";
constexpr const char kLibJpegName[] = "libjpeg-turbo.so";

// Raised by each InitializeLib and lowered by TerminateLib only while above 0. The set-up work
// runs only on the call that brings it to 1.
int32_t nImvaInitializeCount = 0;
// Set once a level and folder are stored and not cleared by TerminateLib, so a later InitializeLib
// keeps the settings made through SetDebugMode.
int32_t nImvaSetDebugMode = 0;
uint32_t nDebugLevel = 0;
char DebugPath[256];

/* Stores the folder with its trailing '/' (cut to fit the buffer) and hands
 * word and folder to the library's logger. */
void StoreDebugSettings(uint32_t word, const char* folder) {
    nDebugLevel = word;
    if (!folder || !*folder) {
        snprintf(DebugPath, sizeof DebugPath, "./");
    } else {
        // One byte less than the buffer is offered, so the text is cut to 254 characters and the
        // '/' with its zero still fits: 254 + 1 + 1 = 256.
        snprintf(DebugPath, sizeof DebugPath - 1, "%s", folder);
        // The folder is not empty on this branch, so n is at least 1 and n - 1 is a valid index.
        const size_t n = strlen(DebugPath);
        if (DebugPath[n - 1] != '/') strcpy(DebugPath + n, "/");
    }
    imva::DebugVarInitilize(nDebugLevel, DebugPath);
    nImvaSetDebugMode = 1;
}

void LogReset() {
    IMVA_LOG(kLog, kSrc, "Reset the algorithms (JPG) state. nImvaInitializeCount = %d\n", nImvaInitializeCount);
}

// Encoder and decoder are stopped before their state is reset. The first InitializeLib and the
// last TerminateLib both come through here.
void ResetAlgorithms() {
    imva::jpgEncoderStop();
    imva::jpgDecoderStop();
    imva::jpgImvaReset(nullptr, 1);
    imva::jpgReset(nullptr, 1);
}

/* libjpeg only from the driver's own folder, never by plain name. */
void LoadLibJpeg() {
    char folder[260];
    const uint32_t length = imva::GetCurrentPath(sizeof folder, folder);
    char path[260];
    // No separator is added, so the folder must end with '/'. snprintf returns the length the
    // whole path needs, and the check below refuses a cut path: a folder of 250 characters plus
    // the 16 of the name gives 266, too long for 260.
    const int n = snprintf(path, sizeof path, "%s%s", folder, kLibJpegName);
    if (length > 0 && n > 0 && size_t(n) < sizeof path) imva::jpgLibJPEGLoadLibrary(path, nullptr);
}

}  // namespace

int32_t GetInitializeStatus() { return nImvaInitializeCount; }

bool IsInterfaceBuild() { return kInterfaceBuild; }

// With no level bit set in the debug word nothing is allocated, and both result and status are 0.
long MemoryAllocationTest(const void* buffer, long* status) {
    IMVA_LOG(kLog, kSrc, "In\n");
    long result = 0, st = 0;
    if (imva::ImvaDebugWord() & imva::kDebugLevelMask) {
        /* The buffer is only named, never read or written. */
        if (buffer) IMVA_LOG(kLog, kSrc, "In: Testing to read from pBuffer, pBuffer=%p\n", buffer);
        IMVA_LOG(kLog, kSrc, "In: Memory allocation testing...\n");
        void* probe = imva::AllocateMemoryInternal(nullptr, 4096, 0);
        if (!probe) {
            IMVA_LOG(kLog, kSrc, ": Exception!!Critical issue!!Memory Test - Failed!!\n");
            result = -4004;
            st = -1011;
        }
        imva::FreeMemoryInternal(probe);
    }
    IMVA_LOG(kLog, kSrc, "Out: Memory Test - Msg=%d, Status=%d\n", int(result), int(st));
    if (status) *status = st;
    return result;
}

}  // namespace ovrshared

using namespace ovrshared;

extern "C" {

long InitializeLib(const char* /*caller*/) {
    IMVA_LOG(kLog, kSrc, "In\n");
    // A negative count restarts at 1, so the set-up below runs for that call too.
    nImvaInitializeCount = nImvaInitializeCount < 0 ? 1 : nImvaInitializeCount + 1;
    // Nested calls only count; each still needs its own TerminateLib.
    if (nImvaInitializeCount > 1) {
        IMVA_LOG(kLog, kSrc, "Out: Success, nImvaInitializeCount = %d\n", nImvaInitializeCount);
        return 0;
    }
    InstallPassThroughServices();
    if (kInterfaceBuild) imva::SetMemoryTest(&ovrshared::MemoryAllocationTest);
    // Defaults apply only when SetDebugMode has not run yet: level 0 and the library's temporary
    // folder.
    if (!nImvaSetDebugMode) {
        nDebugLevel = 0;
        snprintf(DebugPath, sizeof DebugPath, "%s", imva::ImvaSystemPath(imva::kTmpFolder).c_str());
        imva::DebugVarInitilize(nDebugLevel, DebugPath);
        nImvaSetDebugMode = 1;
        IMVA_LOG(kLog, kSrc, "In...Set debug info.\n");
    }
    if (!imva::jpgImvaIsLibJPEGLoaded()) {
        IMVA_LOG(kLog, kSrc, "Load libjpeg.\n");
        LoadLibJpeg();
        // LoadLibJpeg reports nothing, so the loaded state is asked again. A failed load does not
        // fail the initialisation, which still returns 0.
        if (!imva::jpgImvaIsLibJPEGLoaded()) {
            IMVA_LOG(kLog, kSrc, "Load libjpeg failed! Disable libjpeg...\n");
            imva::jpgDoRunLibJPEG(1);
        }
    }
    LogReset();
    IMVA_LOG(kLog, kSrc, "JPG Library Version: %s\n", kVersion);
    ResetAlgorithms();
    IMVA_LOG(kLog, kSrc, "Out: Success, nImvaInitializeCount = %d\n", nImvaInitializeCount);
    return 0;
}

long InitializeLibEx(const char* caller, uint32_t* /*status*/) { return InitializeLib(caller); }

long InitializeLibEx2(const char* caller, const char* /*device*/, long /*number*/, void* /*reserved*/,
                      uint32_t* /*status*/) {
    return InitializeLib(caller);
}

// A count of 2 drops to 1 and returns early; a count of 1 drops to 0 and goes on to the reset. At
// 0 the count stays, but the reset below runs again.
long TerminateLib(void) {
    IMVA_LOG(kLog, kSrc, "In: TerminateLib\n");
    if (nImvaInitializeCount > 0) {
        --nImvaInitializeCount;
        if (nImvaInitializeCount > 0) {
            IMVA_LOG(kLog, kSrc, "Out: TerminateLib, nImvaInitializeCount = %d\n", nImvaInitializeCount);
            return 0;
        }
    }
    LogReset();
    if (kInterfaceBuild) IMVA_LOG(kLog, kSrc, "JPG Library Version: %s\n", kVersion);
    ResetAlgorithms();
    // The library is released only after ResetAlgorithms has stopped the encoder and decoder.
    imva::jpgLibJPEGFreeLibrary();
    if (!kInterfaceBuild)
        IMVA_LOG(kLog, kSrc, "Out: TerminateLib, nImvaInitializeCount = %d\n", nImvaInitializeCount);
    // The usage figures are logged before MemoryUsage_Reset runs.
    if (nDebugLevel & imva::kDebugMemory) {
        IMVA_LOG(kLog, kSrc, "Out: Current memory usage: %u\n", imva::MemoryUsage_Current());
        IMVA_LOG(kLog, kSrc, "Out: Maximum memory usage: %u\n", imva::MemoryUsage_Max());
    }
    imva::MemoryUsage_Reset();
    if (kInterfaceBuild) {
        IMVA_LOG(kLog, kSrc, "Out: TerminateLib, nImvaInitializeCount = %d\n", nImvaInitializeCount);
        imva::MDBG(1, "", "", "\n\n\n");
    }
    return 0;
}

// Returns the characters copied, not counting a zero. With length 16 it returns 9 and the rest of
// the buffer is zero; with length 4 the buffer holds "1.2." and no terminating zero.
long GetImvaraVersion(long length, uint8_t* buffer) {
    if (length < 1 || !buffer) return 0;
    memset(buffer, 0, size_t(length));
    const long count = length < long(strlen(kVersion)) ? length : long(strlen(kVersion));
    memcpy(buffer, kVersion, size_t(count));
    return count;
}

// May run before or after InitializeLib: before, it keeps the defaults from being applied; after,
// it replaces them.
long SetDebugMode(uint32_t word, const char* folder) {
    IMVA_LOG(kLog, kSrc, "In\n");
    StoreDebugSettings(word, folder);
    IMVA_LOG(kLog, kSrc, "JPG Library Version: %s\n", kVersion);
    IMVA_LOG(kLog, kSrc, "Out\n");
    return 0;
}

long IdentifyProductSetting(const char* /*id*/, const char* /*dataFile*/, long* /*status*/) {
    IMVA_LOG(kLog, kSrc, "IdentifyProductSetting\n");
    return 0;
}

void SetImvaraINIPath(const char* /*folder*/) {}

long FreeMemory(void* block) { return imva::FreeMemoryBlock(block); }

}  // extern "C"
