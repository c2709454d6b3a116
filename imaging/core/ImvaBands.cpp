/* Band lists turned into line-pointer tables. */
#include "ImvaFrame.h"

#include "ImvaDebug.h"
#include "ImvaMemory.h"

namespace imva {

namespace {

constexpr uint32_t kBandLog = 0x80000009u;
constexpr const char* kSrc = "Public.c";

/* Checks every band and sums their lines; false (with the log line naming the
 * band) for a band without lines or without a pointer. */
bool SumBandLines(const char* func, int32_t bands, const MULTIBANDIMAGE* list, uint64_t* sum) {
    *sum = 0;
    // The sum is 64 bits wide, so 32-bit line counts cannot overflow it. After a false return it
    // holds only the bands before the bad one.
    for (int32_t i = 0; i < bands; ++i) {
        if (!list[i].pBand) {
            MDBG(kBandLog, "", "", "[%s:%d] %s Error!!Wrong MULTIBANDIMAGE band pointer. Issued Band No lId=%d\n",
                 kSrc, __LINE__, func, i);
            return false;
        }
        if (list[i].dwLines == 0) {
            MDBG(kBandLog, "", "", "[%s:%d] %s Error!!Wrong MULTIBANDIMAGE band line number. Issued Band No lId=%d\n",
                 kSrc, __LINE__, func, i);
            return false;
        }
        *sum += list[i].dwLines;
    }
    return true;
}

// The allocator takes a 32-bit size, so a larger table is refused rather than cut short: with
// 8-byte pointers that begins at 536870912 entries. func puts the calling function's name in the
// log line.
uint8_t** AllocateTable(const char* func, uint64_t entries) {
    const uint64_t bytes = entries * sizeof(uint8_t*);
    void* table = bytes <= UINT32_MAX ? AllocateMemoryInternal(nullptr, static_cast<uint32_t>(bytes), kAllocZero)
                                      : nullptr;
    if (!table) MDBG(kBandLog, "", "", "[%s:%d] %s Error!!Allocate buffer failed!\n", kSrc, __LINE__, func);
    return static_cast<uint8_t**>(table);
}

}  // namespace

// No pixels are copied: the entries point into the bands, which must outlive the table, and the
// table itself passes to the caller. It covers all band lines, even beyond the lines asked for.
// Bands of 100 and 60 lines with lines = 150 give 160 entries, and entry 100 is the first row of
// the second band.
uint8_t** ConvertMULTIBANDToImage2D(int32_t bands, const MULTIBANDIMAGE* list, uint32_t lines,
                                    uint32_t bytesPerLine) {
    IMVA_LOG(kBandLog, kSrc, "In\n");
    if (!list || lines == 0 || bands < 1) {
        IMVA_LOG(kBandLog, kSrc, "Error!!Wrong MULTIBANDIMAGE band.\n");
        return nullptr;
    }
    uint64_t sum;
    if (!SumBandLines(__func__, bands, list, &sum)) return nullptr;
    if (sum < lines) {
        IMVA_LOG(kBandLog, kSrc, "Error!!Wrong MULTIBANDIMAGE lines. Total Band Line=%d\n", static_cast<int>(sum));
        return nullptr;
    }
    uint8_t** table = AllocateTable(__func__, sum);
    if (!table) return nullptr;
    uint8_t** out = table;
    for (int32_t i = 0; i < bands; ++i) {
        for (uint32_t k = 0; k < list[i].dwLines; ++k)
            *out++ = list[i].pBand + static_cast<size_t>(k) * bytesPerLine;
    }
    IMVA_LOG(kBandLog, kSrc, "Out: pImage2D=%p\n", static_cast<void*>(table));
    return table;
}

// Gives a table whose first entry is page line y, moved right by x pixels. Bands of 20 and 100
// lines with y = 30 and lines = 60 make 90 entries: the first band is passed over, entry 0 is row
// 10 of the second, and the loop fills only the first 60.
uint8_t** ConvertMULTIBANDToImage2D_Offset(int32_t bands, const MULTIBANDIMAGE* list, int32_t bits,
                                           uint16_t x, uint16_t y, uint32_t width, uint32_t lines,
                                           uint32_t bytesPerLine) {
    IMVA_LOG(kBandLog, kSrc, "In\n");
    if (!list || bands < 1 || (bits != 8 && bits != 24 && bits != 32) || width == 0 || lines == 0 || x >= width ||
        y >= lines) {
        IMVA_LOG(kBandLog, kSrc, "Error!!Wrong MULTIBANDIMAGE band.\n");
        return nullptr;
    }
    uint64_t sum;
    if (!SumBandLines(__func__, bands, list, &sum)) return nullptr;
    // Must come before the subtraction below, which is unsigned and would wrap to a huge count
    // when y exceeds the sum.
    if (sum <= y) {
        IMVA_LOG(kBandLog, kSrc, "Error!!Wrong MULTIBANDIMAGE lines. Total Band Line=%d\n", static_cast<int>(sum));
        return nullptr;
    }
    if (sum - y < lines) {
        IMVA_LOG(kBandLog, kSrc, "Error!!Wrong MULTIBANDIMAGE lines. Total Band offseted Line=%d\n",
                 static_cast<int>(sum - y));
        return nullptr;
    }
    uint8_t** table = AllocateTable(__func__, sum - y);
    if (!table) return nullptr;
    // The accepted depths are whole bytes, so the rounding changes nothing: x = 10 at 24 bits
    // gives 30 bytes. The largest 16-bit x at 32 bits still fits the 32-bit product.
    const uint32_t xBytes = (static_cast<uint32_t>(x) * static_cast<uint32_t>(bits) + 7) / 8;
    uint32_t skip = y;  /* page lines above the window */
    uint32_t filled = 0;
    for (int32_t i = 0; i < bands && filled < lines; ++i) {
        // A band that lies wholly above the window only uses up part of the skip.
        if (skip >= list[i].dwLines) {
            skip -= list[i].dwLines;
            continue;
        }
        uint32_t k = skip;
        // Only the first band used starts partway down; later bands start at their row 0.
        skip = 0;
        for (; k < list[i].dwLines && filled < lines; ++k)
            table[filled++] = list[i].pBand + static_cast<size_t>(k) * bytesPerLine + xBytes;
    }
    IMVA_LOG(kBandLog, kSrc, "Out: pImage2D=%p\n", static_cast<void*>(table));
    return table;
}

}  // namespace imva
