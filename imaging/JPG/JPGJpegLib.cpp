/*
 * Opens a system libjpeg with dlopen, fills a table of function pointers from it, and supplies the
 * hooks and checks that turn libjpeg errors into result and status codes. Start-up tries a few
 * file names until one gives a complete table; a later lifecycle step unloads the library. When a
 * guarded call fails, the error hook records codes in the coder slot owning the object and jumps
 * back to the guard, and the slot check then hands the codes to the caller and clears them. The
 * handle, table and slot records are globals, and the table must be filled before a libjpeg stage
 * runs.
 */
#include "JPG.h"

#include <dlfcn.h>

#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaSettings.h"

namespace imva {

// Non-null means loaded to the stages. A partial table is unloaded before jpgLibJPEGLoadLibrary
// returns, so outside that function a non-null handle goes with a complete table.
void* jpgLibJPEGHandle = nullptr;

// decltype takes the signature from jpeglib.h without using the symbol itself, so the pointers
// match libjpeg's prototypes and need no libjpeg at link time.
decltype(&jpeg_std_error) LibJPEG_jpeg_std_error = nullptr;
decltype(&jpeg_CreateCompress) LibJPEG_jpeg_CreateCompress = nullptr;
decltype(&jpeg_stdio_dest) LibJPEG_jpeg_stdio_dest = nullptr;
decltype(&jpeg_set_defaults) LibJPEG_jpeg_set_defaults = nullptr;
decltype(&jpeg_set_quality) LibJPEG_jpeg_set_quality = nullptr;
decltype(&jpeg_start_compress) LibJPEG_jpeg_start_compress = nullptr;
decltype(&jpeg_write_scanlines) LibJPEG_jpeg_write_scanlines = nullptr;
decltype(&jpeg_finish_compress) LibJPEG_jpeg_finish_compress = nullptr;
decltype(&jpeg_destroy_compress) LibJPEG_jpeg_destroy_compress = nullptr;
decltype(&jpeg_CreateDecompress) LibJPEG_jpeg_CreateDecompress = nullptr;
decltype(&jpeg_stdio_src) LibJPEG_jpeg_stdio_src = nullptr;
decltype(&jpeg_read_header) LibJPEG_jpeg_read_header = nullptr;
decltype(&jpeg_start_decompress) LibJPEG_jpeg_start_decompress = nullptr;
decltype(&jpeg_read_scanlines) LibJPEG_jpeg_read_scanlines = nullptr;
decltype(&jpeg_finish_decompress) LibJPEG_jpeg_finish_decompress = nullptr;
decltype(&jpeg_destroy_decompress) LibJPEG_jpeg_destroy_decompress = nullptr;
// The two memory functions are required like the other entries: a library that lacks them is
// rejected as a whole, even if the rest resolves.
decltype(&jpeg_mem_dest) LibJPEG_jpeg_mem_dest = nullptr;
decltype(&jpeg_mem_src) LibJPEG_jpeg_mem_src = nullptr;

namespace {

constexpr const char* kSrc = "JPGJpeg";
constexpr const char* kDefaultLibraryName = "libjpeg.so.62";
constexpr size_t kPathSize = 260;

struct FunctionEntry {
    const char* name;
    // Address of the typed pointer seen as a void pointer, so that one loop can store and clear
    // entries of different signatures. This relies on function and object pointers having the same
    // representation, as the use of dlsym does.
    void** address;
};

// One token gives both halves of an entry: jpeg_std_error becomes the string "jpeg_std_error" and
// the address of LibJPEG_jpeg_std_error, so name and pointer can't drift apart.
#define JPG_LIBJPEG_ENTRY(fn) {#fn, reinterpret_cast<void**>(&LibJPEG_##fn)}
/* Resolved in this order; all must resolve. */
const FunctionEntry kFunctions[] = {
    JPG_LIBJPEG_ENTRY(jpeg_std_error),        JPG_LIBJPEG_ENTRY(jpeg_CreateCompress),
    JPG_LIBJPEG_ENTRY(jpeg_stdio_dest),       JPG_LIBJPEG_ENTRY(jpeg_set_defaults),
    JPG_LIBJPEG_ENTRY(jpeg_set_quality),      JPG_LIBJPEG_ENTRY(jpeg_start_compress),
    JPG_LIBJPEG_ENTRY(jpeg_write_scanlines),  JPG_LIBJPEG_ENTRY(jpeg_finish_compress),
    JPG_LIBJPEG_ENTRY(jpeg_destroy_compress), JPG_LIBJPEG_ENTRY(jpeg_CreateDecompress),
    JPG_LIBJPEG_ENTRY(jpeg_stdio_src),        JPG_LIBJPEG_ENTRY(jpeg_read_header),
    JPG_LIBJPEG_ENTRY(jpeg_start_decompress), JPG_LIBJPEG_ENTRY(jpeg_read_scanlines),
    JPG_LIBJPEG_ENTRY(jpeg_finish_decompress), JPG_LIBJPEG_ENTRY(jpeg_destroy_decompress),
    JPG_LIBJPEG_ENTRY(jpeg_mem_dest),         JPG_LIBJPEG_ENTRY(jpeg_mem_src),
};
#undef JPG_LIBJPEG_ENTRY

/* Result and status recorded for a libjpeg error code; 0 leaves a field unchanged. */
struct ErrorRecord {
    // A negative result ends the operation at the next slot check, while a status alone lets a
    // completed call go on.
    long result;
    long status;
};

// Code 1 gives -4002 / -1014 and fails the operation. Code 67 gives a status alone, which a
// resumable call survives. An unlisted code such as 4 records nothing, and jpgLibJPEGAfterCall
// then reports -4005 / -1007 because the call was interrupted.
ErrorRecord RecordFor(int code) {
    switch (code) {
    case 1: case 12: case 15: case 25: case 27:
        return {-4002, -1014};
    case 2: case 3: case 20: case 22: case 54:
        return {-4005, -1015};
    case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 13: case 14:
    case 16: case 17: case 18: case 19: case 23: case 26: case 124: case 125:
        return {-4003, -1015};
    case 21:
        return {-4004, -1015};
    case 67: case 116: case 118: case 123: case 126: case 127:
        return {0, -1007};
    default:
        return {0, 0};
    }
}

/* The coder slot whose compression or decompression object is cinfo, or 0. */
int SlotOf(j_common_ptr cinfo) {
    // The search starts at 1 because 0 is the answer for an object outside the slots. Addresses
    // alone are compared, so a half-built object is found too.
    for (int k = 1; k < kJpgCoderSlots; ++k) {
        if (cinfo == reinterpret_cast<j_common_ptr>(&ljJCS[k]) ||
            cinfo == reinterpret_cast<j_common_ptr>(&ljJDS[k]))
            return k;
    }
    return 0;
}

/* Formats, logs and records the pending message of cinfo. */
void RecordMessage(j_common_ptr cinfo, bool warning) {
    const int id = SlotOf(cinfo);
    char local[JMSG_LENGTH_MAX];
    // format_message may write JMSG_LENGTH_MAX bytes, so whichever buffer is chosen must have that
    // size.
    char* text = id ? strljLastErrorMsg[id] : local;
    text[0] = '\0';
    cinfo->err->format_message(cinfo, text);
    IMVA_LOG(kLjLogError, kSrc, "Warning/Error!!libjpeg Code=%d, Msg=%s\n", cinfo->err->msg_code, text);
    if (!id) return;
    // A warning leaves the recorded result alone: libjpeg carries on, and the damage reaches the
    // caller as a status.
    if (warning) {
        lljStatusCode[id] = -1007;
        return;
    }
    const ErrorRecord record = RecordFor(cinfo->err->msg_code);
    if (record.result) lljMsgCode[id] = record.result;
    if (record.status) lljStatusCode[id] = record.status;
}

// Folder and name are joined without a separator, so a folder must bring its own final slash. At
// most 259 characters fit. Nothing is returned; the caller asks jpgImvaIsLibJPEGLoaded.
void TryLoad(const char* folder, const char* name) {
    char path[kPathSize];
    const int n = snprintf(path, sizeof path, "%s%s", folder, name);
    /* A path cut short could name another file: such a path is skipped. */
    if (n < 0 || static_cast<size_t>(n) >= sizeof path) {
        IMVA_LOG(kLjLogError, kSrc, "Warning!!Library path too long: %s%s\n", folder, name);
        return;
    }
    jpgLibJPEGLoadLibrary(path, nullptr);
}

}  // namespace

int jpgImvaIsLibJPEGLoaded() { return jpgLibJPEGHandle ? 1 : 0; }

// Does nothing when a library is already loaded or path is null. Otherwise one missing function is
// enough to give the file up again, which leaves the way free for the next candidate.
long jpgLibJPEGLoadLibrary(const char* path, long* status) {
    IMVA_LOG(kLjLogExit, kSrc, "In\n");
    if (!jpgLibJPEGHandle && path) {
        jpgLibJPEGFreeLibrary();
        void* handle = dlopen(path, RTLD_LAZY);
        if (!handle) {
            IMVA_LOG(kLjLogError, kSrc, "Warning!!Load libjpeg library failed! %s\n", path);
        } else {
            // Stored before the names are resolved, since jpgLibJPEGFreeLibrary closes this handle
            // if the table turns out incomplete.
            jpgLibJPEGHandle = handle;
            bool complete = true;
            for (const FunctionEntry& entry : kFunctions) {
                *entry.address = dlsym(handle, entry.name);
                if (!*entry.address) complete = false;
            }
            if (!complete) {
                IMVA_LOG(kLjLogError, kSrc, "Warning!!Load libjpeg functions failed! %s\n", path);
                jpgLibJPEGFreeLibrary();
            } else {
                IMVA_LOG(kLjLogError, kSrc, "Load libjpeg library success. %s\n", path);
            }
        }
    }
    IMVA_LOG(kLjLogExit, kSrc, "Out: msg=%d, lStatus=%d\n", 0, 0);
    if (status) *status = 0;
    return 0;
}

// The size must include the terminator: 13 characters need 14 bytes. A size of 13 returns 0 with
// an empty text; a null buffer or a size below 1 returns 0 with nothing written.
int jpgLibJPEGGetLibraryFileName(char* buffer, long size) {
    const long needed = static_cast<long>(strlen(kDefaultLibraryName)) + 1;
    if (!buffer) return 0;
    if (size < needed) {
        if (size >= 1) buffer[0] = '\0';
        return 0;
    }
    memcpy(buffer, kDefaultLibraryName, needed);
    return 1;
}

// Also runs with no library loaded, where it just clears the table. The entries are cleared
// because they could point into unmapped code after dlclose. Open decoders must be finished before
// this, as the decoder stages refuse to run once the handle is null.
void jpgLibJPEGFreeLibrary() {
    IMVA_LOG(kLjLogExit, kSrc, "\n");
    if (jpgLibJPEGHandle) dlclose(jpgLibJPEGHandle);
    jpgLibJPEGHandle = nullptr;
    for (const FunctionEntry& entry : kFunctions) *entry.address = nullptr;
}

// The first complete library wins: libjpeg-turbo.so in the folder, then, if the setting allows it,
// the default name in the folder and at last through the loader's search.
void jpgLibJPEGStartUp(const char* scannerId) {
    const auto readFlag = [scannerId](const char* key) {
        int32_t value = 0;
        uint32_t size = sizeof value;
        // A setting that can't be read counts as off, the same as a stored 0.
        return ReadScannerSettings(kIniFileName, scannerId ? scannerId : "", key, &value, &size, 'i') == 0 &&
               value != 0;
    };
    readFlag("ImvaDisableIntelJPGLib");
    const bool disabled = readFlag("ImvaDisableLibJpeg");
    const bool useDefaultName = readFlag("ImvaLoadLibJpegWithDefaultName");
    if (disabled) {
        IMVA_LOG(kLjLogError, kSrc, "User sets to disable LibJpeg. Throw an exception to disable libjpeg...\n");
        jpgDoRunLibJPEG(1);
        return;
    }
    if (jpgImvaIsLibJPEGLoaded()) return;
    IMVA_LOG(kLjLogError, kSrc, "Load libjpeg.\n");
    char folder[kPathSize];
    GetCurrentPath(sizeof folder, folder);
    /* Without the library's own folder nothing is tried there: a bare name
     * would reach the loader's search. The current directory is never tried,
     * so that a library planted there is not loaded. */
    if (folder[0]) TryLoad(folder, "libjpeg-turbo.so");
    if (!jpgImvaIsLibJPEGLoaded() && useDefaultName) {
        char name[32];
        if (jpgLibJPEGGetLibraryFileName(name, sizeof name)) {
            if (folder[0]) TryLoad(folder, name);
            if (!jpgImvaIsLibJPEGLoaded()) TryLoad("", name);
        }
    }
    if (!jpgImvaIsLibJPEGLoaded()) {
        IMVA_LOG(kLjLogError, kSrc, "Load libjpeg failed! Throw an exception to disable libjpeg...\n");
        jpgDoRunLibJPEG(1);
    }
}

// The record comes before the jump because the check after the guard reads it from the slot. The
// cast holds because pub is the first member of JpgErrorManager. The jump needs a live
// jpgLibJPEGGuard frame, so a libjpeg call that can fail must run inside one.
void jpgLibJPEGError_Exit(j_common_ptr cinfo) {
    RecordMessage(cinfo, false);
    longjmp(reinterpret_cast<JpgErrorManager*>(cinfo->err)->jump, 1);
}

void jpgLibJPEGError_Message(j_common_ptr) {}

void jpgLibJPEGEmit_Message(j_common_ptr cinfo, int msgLevel) {
    // libjpeg passes -1 for a warning and 0 or more for trace text.
    if (msgLevel >= 0) return;
    cinfo->err->num_warnings++;
    RecordMessage(cinfo, true);
}

long jpgLibJPEGOut(const char* func, long result, long status, long* pStatus) {
    if (pStatus) *pStatus = status;
    MDBG(kLjLogExit, "", "", "[%s:%d] %s Out: lOut=%d, lStatus=%d\n", kSrc, __LINE__, func,
         static_cast<int>(result), static_cast<int>(status));
    return result;
}

long jpgLibJPEGRefuse(const char* func, uint8_t* pbyId, long result, long status, long* pStatus) {
    jpgLibJPEGDropCallerCoder(pbyId);
    return jpgLibJPEGOut(func, result, status, pStatus);
}

long jpgLibJPEGRefuseNotLoaded(const char* func, uint8_t* pbyId, long* pStatus) {
    MDBG(kLjLogError, "", "", "[%s:%d] %s Error!!LibJPEG isn't loaded.\n", kSrc, __LINE__, func);
    return jpgLibJPEGRefuse(func, pbyId, -4005, -1015, pStatus);
}

long jpgLibJPEGRefuseNoIdAddress(const char* func, long* pStatus) {
    MDBG(kLjLogError, "", "", "[%s:%d] %s Error!!Illegal image Id address: pbyId=%p\n", kSrc, __LINE__, func,
         static_cast<void*>(nullptr));
    return jpgLibJPEGOut(func, -4000, -1015, pStatus);
}

// Reads *pbyId for the log, so the caller must have ruled out null; the log comes before
// jpgLibJPEGRefuse takes the id away.
long jpgLibJPEGRefuseIdRange(const char* func, uint8_t* pbyId, long* pStatus) {
    MDBG(kLjLogError, "", "", "[%s:%d] %s Error!!Illegal image Id: byId=%d\n", kSrc, __LINE__, func, *pbyId);
    return jpgLibJPEGRefuse(func, pbyId, -4000, -1015, pStatus);
}

long jpgLibJPEGRefuseSequence(const char* func, uint8_t* pbyId, long* pStatus) {
    MDBG(kLjLogError, "", "", "[%s:%d] %s Error!!Wrong calling sequence. byId=%d\n", kSrc, __LINE__, func, *pbyId);
    return jpgLibJPEGRefuse(func, pbyId, -4005, -1015, pStatus);
}

uint8_t* jpgLibJPEGAllocate(const char* func, void* (*allocate)(void*, uint32_t), uint64_t size) {
    // The size is compared at 64 bits before it is narrowed: 4294967296 would turn into a request
    // for 0 bytes.
    uint8_t* block =
        size <= UINT32_MAX ? static_cast<uint8_t*>(allocate(nullptr, static_cast<uint32_t>(size))) : nullptr;
    if (!block)
        MDBG(kLjLogError, "", "", "[%s:%d] %s Error!!MSGOut: %d, Allocate size: %u\n", kSrc, __LINE__, func, -4001,
             static_cast<unsigned>(size));
    return block;
}

jpeg_error_mgr* jpgLibJPEGInitErrorManager(JpgErrorManager* err) {
    // jpeg_std_error fills in libjpeg's defaults, format_message among them, so the hooks must be
    // set after it.
    jpeg_error_mgr* mgr = LibJPEG_jpeg_std_error(&err->pub);
    mgr->error_exit = jpgLibJPEGError_Exit;
    mgr->output_message = jpgLibJPEGError_Message;
    mgr->emit_message = jpgLibJPEGEmit_Message;
    return mgr;
}

JpgSlotCheck jpgLibJPEGCheckSlot(const char* func, int id, int callerId, long* result, long* status) {
    // A recorded result outranks a status. Both are cleared once handed over, so an old error
    // isn't charged to the next call. With nothing recorded, *result and *status keep their
    // values, which lets a -1007 from an earlier row survive the rows after it.
    if (lljMsgCode[id] < 0) {
        *result = lljMsgCode[id];
        *status = lljStatusCode[id];
        lljMsgCode[id] = 0;
        lljStatusCode[id] = 0;
        MDBG(kLjLogError, "", "", "[%s:%d] %s Error!!Illegal image Id: byId=%d\n", kSrc, __LINE__, func, callerId);
        return JpgSlotCheck::kFailed;
    }
    if (lljStatusCode[id] < 0) {
        *result = lljMsgCode[id];
        *status = lljStatusCode[id];
        lljMsgCode[id] = 0;
        lljStatusCode[id] = 0;
        MDBG(kLjLogError, "", "", "[%s:%d] %s Warning!!Illegal image Id: byId=%d\n", kSrc, __LINE__, func,
             callerId);
        return JpgSlotCheck::kStatus;
    }
    return JpgSlotCheck::kClean;
}

bool jpgLibJPEGAfterCall(const char* func, int id, int callerId, bool completed, bool resumable, long* result,
                         long* status) {
    const JpgSlotCheck check = jpgLibJPEGCheckSlot(func, id, callerId, result, status);
    if (check == JpgSlotCheck::kFailed) return false;
    // For example, code 67 during a resumable finish passes with result 0 and status -1007, and
    // the caller can go on to destroy the object.
    if (completed || (resumable && check == JpgSlotCheck::kStatus)) return true;
    /* The interrupted call left the object unusable. */
    *result = -4005;
    *status = -1007;
    MDBG(kLjLogError, "", "", "[%s:%d] %s Error!!LibJPEG call failed: byId=%d\n", kSrc, __LINE__, func, callerId);
    return false;
}

namespace {
/* The first initialisation loads the system JPEG library, the last termination unloads it. */
const LifecycleSteps kLifecycle{
    {LifecycleStep::JpegStartUp, [] { jpgLibJPEGStartUp(""); }},
    {LifecycleStep::JpegUnload, &jpgLibJPEGFreeLibrary}
};
}  // namespace

}  // namespace imva
