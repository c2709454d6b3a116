/* Run-time binding of a system libjpeg (version-62 interface): loading, the
 * function table, the error hooks installed into every coder slot, the guarded
 * call and the coder slot check that every libjpeg stage runs after a call. */
#ifndef JPG_JPEGLIB_H
#define JPG_JPEGLIB_H

#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace imva {

static_assert(JPEG_LIB_VERSION == 62, "the binding speaks the version-62 interface");

/* Log levels of the libjpeg binding and its stages. */
constexpr uint32_t kLjLogError = 0x80000001u;
constexpr uint32_t kLjLogEntry = 0x80000002u;
constexpr uint32_t kLjLogExit = 0x80000003u;
constexpr uint32_t kLjLogSlot = 0x80000006u;
constexpr uint32_t kLjLogSetUp = 0x80000007u;

/* libjpeg's error manager followed by the return point of the libjpeg call in
 * progress; the error exit jumps there instead of returning into libjpeg. */
struct JpgErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

extern void* jpgLibJPEGHandle;

/* The function table; all entries are null while no library is loaded. */
extern decltype(&jpeg_std_error) LibJPEG_jpeg_std_error;
extern decltype(&jpeg_CreateCompress) LibJPEG_jpeg_CreateCompress;
extern decltype(&jpeg_stdio_dest) LibJPEG_jpeg_stdio_dest;
extern decltype(&jpeg_set_defaults) LibJPEG_jpeg_set_defaults;
extern decltype(&jpeg_set_quality) LibJPEG_jpeg_set_quality;
extern decltype(&jpeg_start_compress) LibJPEG_jpeg_start_compress;
extern decltype(&jpeg_write_scanlines) LibJPEG_jpeg_write_scanlines;
extern decltype(&jpeg_finish_compress) LibJPEG_jpeg_finish_compress;
extern decltype(&jpeg_destroy_compress) LibJPEG_jpeg_destroy_compress;
extern decltype(&jpeg_CreateDecompress) LibJPEG_jpeg_CreateDecompress;
extern decltype(&jpeg_stdio_src) LibJPEG_jpeg_stdio_src;
extern decltype(&jpeg_read_header) LibJPEG_jpeg_read_header;
extern decltype(&jpeg_start_decompress) LibJPEG_jpeg_start_decompress;
extern decltype(&jpeg_read_scanlines) LibJPEG_jpeg_read_scanlines;
extern decltype(&jpeg_finish_decompress) LibJPEG_jpeg_finish_decompress;
extern decltype(&jpeg_destroy_decompress) LibJPEG_jpeg_destroy_decompress;
extern decltype(&jpeg_mem_dest) LibJPEG_jpeg_mem_dest;
extern decltype(&jpeg_mem_src) LibJPEG_jpeg_mem_src;

int jpgImvaIsLibJPEGLoaded();
/* Always 0 (status 0); whether the library loaded is told by jpgImvaIsLibJPEGLoaded. */
long jpgLibJPEGLoadLibrary(const char* path, long* status);
int jpgLibJPEGGetLibraryFileName(char* buffer, long size);
void jpgLibJPEGFreeLibrary();
/* Loads the system libjpeg at the first library initialisation, as the
 * settings allow: from the library's own folder, or by its soname through the
 * system loader; never from the current directory. */
void jpgLibJPEGStartUp(const char* scannerId);

/* Records the error in the coder slot that owns the object and jumps back to
 * the guarded call. */
[[noreturn]] void jpgLibJPEGError_Exit(j_common_ptr cinfo);
/* Prints nothing. */
void jpgLibJPEGError_Message(j_common_ptr cinfo);
/* Records every libjpeg warning (corrupt or truncated data) in the owning
 * coder slot as status -1007, so that damaged input never passes as a clean
 * success; trace messages are ignored. */
void jpgLibJPEGEmit_Message(j_common_ptr cinfo, int msgLevel);

/* The return of a libjpeg stage entry point: hands `status` to *pStatus (when
 * given), logs the outcome for `func` and returns `result`. */
long jpgLibJPEGOut(const char* func, long result, long status, long* pStatus);

/* A refused call: takes the caller's id away (pbyId may be null) and returns
 * `result` and `status` through jpgLibJPEGOut. */
long jpgLibJPEGRefuse(const char* func, uint8_t* pbyId, long result, long status, long* pStatus);

/* Refusals shared by the libjpeg stage entry points; each logs for `func` and
 * returns through jpgLibJPEGOut with -4005 / -1015 (NotLoaded, Sequence) or
 * -4000 / -1015 (NoIdAddress, IdRange).
 * NotLoaded: no library is loaded; the caller's id (pbyId may be null) is taken away.
 * NoIdAddress: the caller gave no id address.
 * IdRange: the id lies beyond the stages' ids; the caller's id becomes 0.
 * Sequence: the id names no open coder of the kind the call needs; the
 * caller's id is taken away. */
long jpgLibJPEGRefuseNotLoaded(const char* func, uint8_t* pbyId, long* pStatus);
long jpgLibJPEGRefuseNoIdAddress(const char* func, long* pStatus);
long jpgLibJPEGRefuseIdRange(const char* func, uint8_t* pbyId, long* pStatus);
long jpgLibJPEGRefuseSequence(const char* func, uint8_t* pbyId, long* pStatus);

/* Allocates `size` bytes with `allocate`; null, and logged for `func`, when
 * the allocation fails or the size does not fit 32 bits. */
uint8_t* jpgLibJPEGAllocate(const char* func, void* (*allocate)(void*, uint32_t), uint64_t size);

/* Sets up the slot's error manager with the hooks above; returns it for cinfo->err. */
jpeg_error_mgr* jpgLibJPEGInitErrorManager(JpgErrorManager* err);

/* Runs one libjpeg call. Returns false when the error exit interrupted it;
 * the call has then produced no return value. The call must not own objects
 * with destructors: the error exit leaves it by longjmp. */
template <typename Call>
bool jpgLibJPEGGuard(JpgErrorManager& err, Call&& call) {
    if (setjmp(err.jump) != 0) return false;
    call();
    return true;
}

/* Outcome of the coder slot check. */
enum class JpgSlotCheck { kClean, kStatus, kFailed };

/* The coder slot check after a libjpeg call: moves a recorded result (failure)
 * or a recorded status (go on) of slot `id` into *result and *status and clears
 * the record. `callerId` is the id value the caller passed in, for the log. */
JpgSlotCheck jpgLibJPEGCheckSlot(const char* func, int id, int callerId, long* result, long* status);

/* The check after a guarded call. Returns true when the operation may go on.
 * An interrupted call lets it go on only when `resumable` and the error
 * recorded a status alone; any other interruption fails the operation with the
 * recorded result, or -4005 / -1007 when the error recorded no result. */
bool jpgLibJPEGAfterCall(const char* func, int id, int callerId, bool completed, bool resumable, long* result,
                         long* status);

}  // namespace imva

#endif
