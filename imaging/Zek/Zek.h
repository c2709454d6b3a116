/* The line-analysis toolkit's entry header: the status codes, the records,
 * the tracked memory, the growth of a record's block, the chunk list and the
 * debug services around a call. The line routines are in ZekLines.h, the
 * contour and Fourier routines in ZekContours.h; the folder's other headers
 * are the toolkit's own. */
#ifndef ZEK_H
#define ZEK_H

#include <cstdint>

namespace imva {

/* Status codes of the line-analysis toolkit and of the routines built on it
 * (form-line removal, the contour and signal routines of orientation
 * detection). 0 is success; every failure is a small negative value. */

constexpr int Zek_SUCCESS = 0;
constexpr int Zek_FITFAIL = -1;       /* a line fit is impossible */
constexpr int Zek_LOWMEMORY = -2;     /* an allocation failed */
constexpr int Zek_UNSUPPORTED = -3;   /* pixel depth not handled, or a list record not ready */
constexpr int Zek_PARAERROR = -4;     /* null pointer, mode or argument out of range */
constexpr int Zek_NOTFOUND = -5;      /* nothing found, or switched off; also an empty point list */
constexpr int Zek_ZEROMAGNITUDE = -6; /* first Fourier coefficient without magnitude */
constexpr int Zek_NODATA = -11;       /* empty list or buffer, or a record that refuses the data */
constexpr int Zek_CONSTANT = -12;     /* a constant signal cannot be normalised */
constexpr int Zek_BUFFERSMALL = -13;  /* the caller's output buffer is smaller than the result */
constexpr int Zek_SEEDMISMATCH = -24; /* the seed pixel of a fill already has the new value */

/* Records of the line-analysis toolkit: the growable buffer, the signal
 * (a buffer of doubles with its normalisation settings), the centroid of a
 * point set and the image record. Records carry the allocation group their
 * blocks belong to and how those blocks are obtained. */

/* Allocation modes of a record's block. */
constexpr int32_t kZekTracked = 1; /* a tracked toolkit block (ZekAllocate in lGroup) */
constexpr int32_t kZekPlain = 2;   /* a plain library block (AllocateMemory, FreeMemory) */

struct zek_s_Buf {
    void* cpBuf;         /* the data */
    int32_t iBufSize;    /* capacity in bytes */
    int32_t iDataNumber; /* elements in use */
    uint64_t lGroup;     /* group of every allocation of cpBuf */
    int32_t iAllocMode;  /* kZekTracked or kZekPlain */
};

/* Normalisation bits of zek_s_Signal::iNormState: bit 0 accepts resampled
 * data, bits 1 and 2 ask for a normalisation; after one, the field holds
 * the mode applied. */
constexpr int32_t kZekNormAccept = 1;
constexpr int32_t kZekNormRange = 2; /* into [dLow, dHigh] */
constexpr int32_t kZekNormPeak = 4;  /* largest value becomes dHigh */

struct zek_s_Signal {
    void* cpBuf;
    int32_t iBufSize;
    int32_t iDataNumber;
    uint64_t lGroup;
    int32_t iAllocMode;
    double dScale;
    double dLow;
    double dHigh;
    int32_t iNormState;
};

struct zek_s_Centroid {
    int32_t iValid;
    int32_t iScale; /* fixed-point factor of iScaledX, iScaledY */
    double dMeanX;
    double dMeanY;
    int32_t iScaledX;
    int32_t iScaledY;
};

struct zek_s_Image {
    uint8_t* cpData;
    int32_t iWidth;
    int32_t iHeight;
    uint16_t wXResolution;
    uint16_t wYResolution;
    uint8_t bBitsPerPixel;
    int32_t iBytesPerLine;
    uint64_t lGroup;
    int32_t iAllocMode; /* 1 tracked, 2 plain, else the caller's buffer */
};

/* An image whose pixels an operation built, with the buffer that owns them. */
struct zek_s_ImageBuf {
    zek_s_Image image;
    zek_s_Buf buf;
};

/* Set up a buffer or signal record: the fields in record order; the three
 * doubles of a signal are read through their addresses. */
void ZekInitBuffer(zek_s_Buf* buf, void* data, int32_t capacity, int32_t count, uint64_t group, int32_t mode);
void ZekInitSignal(zek_s_Signal* signal, void* data, int32_t capacity, int32_t count, const double* scale,
                   const double* low, const double* high, int32_t normState, uint64_t group, int32_t mode);
void ZekSetBufGroup(zek_s_Buf* buf, uint64_t group, int32_t mode);
void ZekSetImageBufGroup(zek_s_ImageBuf* record, uint64_t group, int32_t mode);

/* Tracked memory of the line-analysis toolkit.
 *
 * Every block a toolkit routine (or a module built on the toolkit) needs is
 * allocated in a group: per module (0 orientation detection, 1 form-line
 * removal, 2 the toolkit's own users), per calling thread and per group id.
 * A routine uses its own address as its group id and ends every return path
 * with ZekFreeAndReturn, which releases the whole group at once. The group
 * id 2 means a plain, untracked library block; 0 and 1 are the selectors of
 * ZekFreeGroup (all threads of the module, the calling thread).
 *
 * Each module's registry is guarded by a mutex of its own, so threads that
 * allocate at the same time cannot lose or double-free each other's
 * records. Sizes are checked: a request whose size with the block header
 * (or with ZekAllocateEx's extra half) does not fit 32 bits fails like a
 * lack of memory. */

constexpr int kZekModules = 3;
constexpr int kZekModuleOrientation = 0;
constexpr int kZekModuleFormLines = 1;

constexpr uint64_t kZekAllThreads = 0; /* ZekFreeGroup selector */
constexpr uint64_t kZekThisThread = 1; /* ZekFreeGroup selector */
constexpr uint64_t kZekUntracked = 2;  /* group id of plain library blocks */

/* The group id of a routine: its own address. */
template <typename F>
uint64_t ZekGroupOf(F* routine) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(reinterpret_cast<void*>(routine)));
}

/* size usable bytes (flags 0x40: zero-filled) in the group, or null. With
 * an old pointer that this module, thread and group gave out, the block is
 * resized and keeps its place in the group; any other old pointer is
 * refused (null) and left alone. line and file name the call site. */
void* ZekAllocate(int module, void* old, uint32_t size, uint16_t flags, uint64_t group, int line, const char* file);
/* The same for size + size / 2 usable bytes. */
void* ZekAllocateEx(int module, void* old, uint32_t size, uint16_t flags, uint64_t group, int line,
                    const char* file);
/* Releases the module's tracked memory: selector 0 all threads, 1 the
 * calling thread, any other value that group of the calling thread. 0. */
int ZekFreeGroup(int module, uint64_t selector);
/* ZekFreeGroup(module, group), then status unchanged. */
int ZekFreeAndReturn(int module, int status, uint64_t group);
/* Releases every tracked block, group and thread record of all modules. */
int ZekFreeAllModules();
/* Copies size bytes into a block held in *slot: mode 1 a new block, mode 2
 * the slot's block resized (both zero-filled first). 0; -2 when the
 * allocation fails (*slot null); -4 for another mode (nothing touched). */
int ZekCopyToBlock(int module, const void* source, uint32_t size, void** slot, int mode, uint64_t group);

/* Number of tracked blocks of a module, over all threads (for checks). */
uint32_t ZekTrackedBlocks(int module);

/* Growing a record's block to the byte size a routine needs: a block that
 * is short is renewed to exactly that size, zero-filled, as a tracked block
 * of the record's group (allocation mode 1) or a plain library block
 * (otherwise), and the capacity records the new size. The old contents are
 * not kept. 0, or -2 when the size does not fit or the allocator fails (the
 * record then keeps its old block and capacity). */

int ZekGrow(int module, void** data, int32_t* capacity, uint64_t group, int32_t mode, uint64_t bytes);

inline int ZekGrow(int module, zek_s_Buf* b, uint64_t bytes) {
    return ZekGrow(module, &b->cpBuf, &b->iBufSize, b->lGroup, b->iAllocMode, bytes);
}
inline int ZekGrow(int module, zek_s_Signal* s, uint64_t bytes) {
    return ZekGrow(module, &s->cpBuf, &s->iBufSize, s->lGroup, s->iAllocMode, bytes);
}

/* A singly linked list of 8-byte payloads whose entries come from chunks:
 * the first ten live in the record itself, later chunks are allocated on
 * demand and kept, cleared, when the list is reset. */

struct zek_s_Entry {
    uint8_t payload[8];
    zek_s_Entry* next;
};

struct zek_s_Chunk {
    zek_s_Entry* entries;
    int32_t capacity;
    int32_t used;
    zek_s_Chunk* next;
};

constexpr int32_t kZekEmbeddedEntries = 10;

struct zek_s_ChunkList {
    zek_s_Entry embedded[kZekEmbeddedEntries];
    zek_s_Entry* first;
    zek_s_Entry* last;
    zek_s_Chunk firstChunk;
    zek_s_Chunk* current;
    int32_t count;
    int32_t state; /* 1: ready */
    uint64_t group;
    int32_t allocMode; /* 1 tracked in the group, 2 plain library blocks */
};

void ZekChunkListInit(zek_s_ChunkList* list, uint64_t group, int32_t allocMode);
/* Empties the list and clears every chunk; no chunk is released. */
void ZekChunkListReset(zek_s_ChunkList* list);
/* Appends one entry and gives its payload (zero on first hand-out after a
 * reset), or null with the status: -3 list not ready, -4 a new chunk of
 * non-positive size, -11 a new chunk in another allocation mode, -2 no
 * memory. Chunk mode 2 makes new chunks of 10 entries, any other of
 * chunkSize. The status may be null. */
uint8_t* ZekChunkListAppend(int module, zek_s_ChunkList* list, int chunkMode, int32_t chunkSize, int* status);
/* Releases the chunks of a list in allocation mode 2 (those of mode 1 go
 * with their group) and sets the list up again empty. */
void ZekChunkListRelease(zek_s_ChunkList* list);

/* The toolkit's small services around a form-line removal call: a
 * processor-time timer, debug images in the library's debug folder with
 * their names, the scaled copy of an 8-bit result image, and a bounded
 * formatter whose output can serve as a format string itself. */

/* Size of a debug path and of the formatter's work buffer. */
constexpr uint32_t kZekPathSize = 256;

/* Reads the process's processor time into the slot (0 or 1) and gives 1
 * when more than `milliseconds` of it passed since the slot's previous
 * check (the first check compares with 0), else 0. Another slot gives 0. */
int ZekCheckTimeout(int slot, int64_t milliseconds);

/* The path of a debug image in the debug folder: mode 1 the name, mode 2
 * "_" and the name, modes 4 and 8 the number in four digits, "_" and the
 * name. Writes at most `size` bytes; the buffer is left empty for another
 * mode, when no debug folder is set or when the path does not fit. Gives
 * the buffer. */
char* ZekDebugImageName(char* buffer, uint32_t size, int nameMode, int number, const char* name);

/* Writes a packed 1-, 8- or 24-bit image as an uncompressed TIFF under the
 * debug path (nothing for another depth or without a path). Gives 0. */
int ZekSaveDebugImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t resolution, int bitsPerPixel,
                      int nameMode, int number, const char* name);

/* With switch 1: copies the width x height bytes of an 8-bit source into
 * the block of *slot (ZekCopyToBlock, copy mode 1 new, 2 renewed, in the
 * group), turns each byte equal to `key` into `replacement` and every other
 * byte v into the low 8 bits of v x scale / 1000, and saves the copy with
 * name mode 4 and number 0. 0; -5 when the switch is not 1; -2 or -4 when
 * the copy cannot be had (the source is never changed). */
int ZekSaveScaledDebugImage(int debugSwitch, int module, const uint8_t* source, uint8_t** slot, int32_t width,
                            int32_t height, int32_t resolution, uint8_t key, uint8_t replacement, uint32_t scale,
                            int copyMode, const char* name, uint64_t group);

/* Formats like snprintf into a 256-byte work buffer, then copies the text
 * into destination with every "%" doubled: at most size - 1 characters and
 * the terminating zero; a "%" that would have only one place left is
 * dropped. Gives destination, or null (nothing written) for size 0. */
char* ZekFormatString(char* destination, uint32_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace imva

#endif
