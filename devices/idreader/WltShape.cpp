/* Stage A: the background and the contours of the shape section, filled
 * by parity into the label plane. */
#include <algorithm>
#include <cstring>

#include "Exports.h"
#include "FqxRarod.h"
#include "WltStepSupport.h"

using namespace fqx::wlt;

namespace {

constexpr int kContours = 20;
constexpr int kDirections = 2000;
constexpr int kMergedPlane = 6;
// Eight directions, as column and row steps: 0 is right, 2 down, 4 left, 6 up, with the diagonals
// between. Both tables must keep the same order.
constexpr int kColumnStep[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kRowStep[8] = {0, 1, 1, 1, 0, -1, -1, -1};
// Maps a decoded symbol to a turn from the previous direction, in steps of 45 degrees; the lowest
// symbols stand for the smallest turns.
constexpr int kTurn[8] = {0, -1, 1, -2, 2, -3, 3, -4};

WltInt Bits(WltQmDecoder* decoder, int n) { return WltDecodeBits(decoder, static_cast<unsigned char>(n)); }

// Bytes per row: 100 columns of 24 bits take 300. The division rounds down, so a row of less than
// one byte comes out as 0, which FillTable refuses.
WltInt Stride(const WltRowTable* table) { return table->columns * table->bits / 8; }

/* The row pointers and the block of a table of elements of the given
 * bits, every byte 0xFF. */
int FillTable(WltRowTable* table, int columns, int rows, int bits, const char* rowsLine, const char* blockLine) {
    table->columns = columns;
    table->rows = rows;
    table->bits = bits;
    const WltInt stride = Stride(table);
    if (columns < 1 || rows < 1 || stride < 1) return 0;
    table->rowPointers = Make<unsigned char*>(size_t(rows), rowsLine);
    table->data = table->rowPointers ? Make<unsigned char>(size_t(rows * stride), blockLine) : nullptr;
    if (!table->data) {
        Release(table->rowPointers);
        table->rowPointers = nullptr;
        return 0;
    }
    std::memset(table->data, 0xFF, size_t(rows * stride));
    for (int r = 0; r < rows; ++r) table->rowPointers[r] = table->data + r * stride;
    return 1;
}

// Flips columns 0 to last inclusive. A second flip with the same value undoes the first, so two
// crossings of a row leave just the columns between them set.
void Toggle(unsigned char* row, WltInt last, int value) {
    for (WltInt c = 0; c <= last; ++c) row[c] ^= static_cast<unsigned char>(value);
}

/* One contour into the working record; false when it leaves the picture
 * or the record's room. */
bool DecodeContour(WltQmDecoder* decoder, WltAdaptiveModel* directions, WltContourRecord* contour,
                   const WltMaskWorkSet* work) {
    contour->capacity = kDirections;
    contour->length = Bits(decoder, 16);
    contour->startX = Bits(decoder, 12);
    contour->startY = Bits(decoder, 12);
    auto inside = [work](WltInt x, WltInt y) { return x >= 0 && y >= 0 && x < work->width && y < work->height; };
    // This test comes before any direction is stored: the length bounds the writes to the
    // directions array, and the start point must be inside the picture even for an empty chain.
    if (contour->length > contour->capacity || !inside(contour->startX, contour->startY)) return false;
    // The first symbol is the direction itself, not a turn. It is read even when the length is 0,
    // so that the decoder stays in step with the stream.
    int direction = WltDecodeSymbol(decoder, directions);
    contour->directions[0] = static_cast<unsigned char>(direction);
    WltInt x = contour->startX, y = contour->startY;
    for (WltInt j = 0; j < contour->length; ++j) {
        if (j > 0) {
            // Turns run from -4 to 3, so one correction by 8 brings the sum back to 0 to 7.
            // Direction 1 with symbol 5 turns by -3 to -2, which becomes 6.
            direction += kTurn[WltDecodeSymbol(decoder, directions) & 7];
            direction = direction < 0 ? direction + 8 : direction > 7 ? direction - 8 : direction;
            contour->directions[j] = static_cast<unsigned char>(direction);
        }
        x += kColumnStep[direction];
        y += kRowStep[direction];
        // Checking each point here keeps the later bounding box, and so the contour's raster, no
        // larger than the picture.
        if (!inside(x, y)) return false;
    }
    return true;
}

}  // namespace

extern "C" {

FQX_EXPORT int CreateM1F8HTable(WltRowTable* table, int columns, int rows) {
    return FillTable(table, columns, rows, 8, "CreateM1F8HTable lpM1F8H memory error",
                     "CreateM1F8HTable lpM3234H memory error");
}

FQX_EXPORT int InitFirstN14H3DTable(WltRowTable* table, int columns, int rows, int bits) {
    return FillTable(table, columns, rows, bits, "InitFirstN14H3DTable lpM1F8H memory error",
                     "InitFirstN14H3DTable lpM969CH memory error");
}

FQX_EXPORT void InitN14H(int value, WltRowTable* table) {
    if (table && table->data) std::memset(table->data, value, size_t(table->rows * Stride(table)));
}

FQX_EXPORT void freeN14H(WltRowTable* table) {
    if (!table) return;
    Release(table->data);
    Release(table->rowPointers);
    Release(table);
}

// Drops the raster alone; the contour record stays with the list that owns it.
FQX_EXPORT void deleteM3102H(WltContourRecord* contour) {
    freeN14H(contour->raster);
    contour->raster = nullptr;
}

// There is no result to test: the caller checks that both entries and working are set.
FQX_EXPORT void CreateM50HAndM800HTable(WltContourList* list) {
    list->capacity = kContours;
    list->count = 0;
    list->entries = Make<WltContourRecord*>(kContours, "CreateM50HAndM800HTable lpPtr[2] memory error");
    if (list->entries) list->working = Make<WltContourRecord>(1, "CreateM50HAndM800HTable lpPtr[3] memory error");
    if (list->working) list->working->capacity = kDirections;
}

// Appends a copy of the working record, which can then be reused for the next contour. A full list
// or a failed allocation shows only in an unchanged count, and DataProcess compares it.
FQX_EXPORT void CopyM800H(WltContourList* list) {
    if (!list->entries || !list->working || list->count >= list->capacity) return;
    WltContourRecord* copy = Make<WltContourRecord>(1, "CopyM800H tmpM800H memory error");
    if (!copy) return;
    *copy = *list->working;
    // The copy starts without a raster so that two records cannot own the same one.
    copy->raster = nullptr;
    list->entries[list->count++] = copy;
}

// Separates interleaved pixels into the first planes, at most three and no more than the bytes per
// pixel. With 3 bytes, column 5 of plane 1 comes from offset 16.
FQX_EXPORT void M969CHDivideInto3Part(WltMaskWorkSet* work, WltRowTable* colours) {
    const WltInt bytes = colours->bits / 8;
    for (int k = 0; k < 3 && k < bytes; ++k) {
        WltRowTable* plane = work->planes[k];
        if (!plane || !plane->data || !colours->data) continue;
        for (WltInt r = 0; r < colours->rows; ++r)
            for (WltInt c = 0; c < colours->columns; ++c)
                plane->rowPointers[r][c] = colours->rowPointers[r][c * bytes + k];
    }
}

FQX_EXPORT void CreateOtherN14H3DTable(WltMaskWorkSet* work, WltRowTable* colours) {
    work->width = colours->columns;
    work->height = colours->rows;
    work->bitsPerPixel = colours->bits;
    for (WltRowTable*& plane : work->planes) {
        if (work->failed) break;
        plane = Make<WltRowTable>(1, "CreateOtherN14H3DTable tmpN14H memory error");
        if (!plane || !CreateM1F8HTable(plane, int(work->width), int(work->height))) work->failed = 1;
    }
    // The partly built set is left as it is; UnzipProcess releases it through deleteN90H on
    // success and failure alike.
    if (work->failed) return;
    CreateM50HAndM800HTable(&work->contours);
    if (!work->contours.entries || !work->contours.working) work->failed = 1;
    M969CHDivideInto3Part(work, colours);
}

// The rasters and records go before the array that points to them, and the set itself goes last.
FQX_EXPORT void deleteN90H(WltMaskWorkSet* work) {
    for (WltRowTable* plane : work->planes) freeN14H(plane);
    WltContourList& list = work->contours;
    for (WltInt i = 0; list.entries && i < list.count; ++i) {
        deleteM3102H(list.entries[i]);
        Release(list.entries[i]);
    }
    Release(list.entries);
    Release(list.working);
    Release(work);
}

/* Decodes the shape section in the order it was written: background,
 * contours, class bits. More contours than the list keeps, a contour
 * longer than its record or one that leaves the picture fails the work. */
FQX_EXPORT void DataProcess(WltQmDecoder* decoder, WltInt* backgroundKind, WltMaskWorkSet* work) {
    WltAdaptiveModel* directions = Make<WltAdaptiveModel>(1, "DataProcess tmpN1CH memory error");
    // One model of eight symbols serves the directions of all contours, so its statistics carry
    // over from one contour to the next.
    if (!directions || !New5SmallTable(directions, 8)) {
        Release(directions);
        work->failed = 1;
        return;
    }
    *backgroundKind = Bits(decoder, 1);
    if (*backgroundKind == 0) {
        // The bytes are ORed in, lowest first, so the field must be 0 beforehand: 1, 2, 3 gives
        // 0x030201.
        for (int k = 0; k < 3; ++k) work->flatColour |= Bits(decoder, 8) << (8 * k);
    } else {
        for (WltColourPoint& point : work->points) {
            // The points have to be read in full even if the colours go unused, because the
            // contours follow them in the same coded section.
            point.x = Bits(decoder, 9);
            point.y = Bits(decoder, 9);
            for (int k = 0; k < 3; ++k) point.colour |= Bits(decoder, 8) << (8 * k);
        }
    }
    WltContourList& list = work->contours;
    const WltInt count = Bits(decoder, 8);
    // No contour means that the whole picture is object: mode 0 makes DataProcess1 label every
    // pixel 1. No class bits are read then.
    if (count == 0) {
        work->labelMode = 0;
    } else if (count > list.capacity) {
        work->failed = 1;
    } else {
        for (WltInt k = 0; k < count && !work->failed; ++k) {
            if (!DecodeContour(decoder, directions, list.working, work)) work->failed = 1;
            const WltInt before = list.count;
            if (!work->failed) CopyM800H(&list);
            // An unchanged count means that the contour was not kept, which fails the work.
            if (list.count == before) work->failed = 1;
        }
        if (!work->failed) {
            WltContourRecord* first = list.entries[0];
            // One or two bits are read, and they apply to the first contour. A 0 gives mode 1 with
            // flag 0; 1 then 0 gives mode 2 with flag 0; 1 then 1 gives mode 2 with flag 1.
            first->classFlag = Bits(decoder, 1);
            work->labelMode = first->classFlag == 1 ? 2 : 1;
            if (first->classFlag == 1) first->classFlag = Bits(decoder, 1);
        }
    }
    deleteN1CH(directions);
}

/* Parity fill of the closed chain into the contour's own raster: a row is
 * toggled up to the chain's column where the chain crosses it, and the
 * chain's points are set. */
FQX_EXPORT void CreateAndInitM3102H(WltContourRecord* contour, int value, WltMaskWorkSet* work) {
    WltInt x = contour->startX, y = contour->startY;
    // The box starts at the start point, so a chain of length 0 still has a box of one pixel.
    contour->minX = contour->maxX = x;
    contour->minY = contour->maxY = y;
    for (WltInt j = 0; j < contour->length; ++j) {
        x += kColumnStep[contour->directions[j] & 7];
        y += kRowStep[contour->directions[j] & 7];
        contour->minX = std::min(contour->minX, x);
        contour->maxX = std::max(contour->maxX, x);
        contour->minY = std::min(contour->minY, y);
        contour->maxY = std::max(contour->maxY, y);
    }
    WltRowTable* raster = Make<WltRowTable>(1, "DataProcess1 tmpN14H memory error");
    // Both ends of the box count: columns 3 to 7 need a width of 5.
    if (!raster || !CreateM1F8HTable(raster, int(contour->maxX - contour->minX + 1),
                                     int(contour->maxY - contour->minY + 1))) {
        Release(raster);
        work->failed = 1;
        return;
    }
    // A new table is filled with 0xFF, while the parity toggling needs to start from 0.
    InitN14H(0, raster);
    contour->raster = raster;
    unsigned char** rows = raster->rowPointers;
    x = contour->startX - contour->minX;
    y = contour->startY - contour->minY;
    // Holds the last row step that was not 0, so horizontal runs do not disturb it. Beginning with
    // -1 makes a first step down count as a change of direction, which toggles the start row as
    // well.
    WltInt last = -1;
    for (WltInt j = 0; j < contour->length; ++j) {
        const int d = contour->directions[j] & 7;
        const WltInt x2 = x + kColumnStep[d], y2 = y + kRowStep[d], dy = kRowStep[d];
        // Where the chain turns from up to down or back, the row it leaves is toggled as well as
        // the row it enters. On a 3 x 3 square traced clockwise from its top left, the middle row
        // is toggled up to column 2 on the way down and up to column 0 on the way up, which leaves
        // columns 1 and 2 set.
        if (last == -dy) {
            Toggle(rows[y], x, value);
            Toggle(rows[y2], x2, value);
        } else if (dy == last) {
            Toggle(rows[y2], x2, value);
        }
        if (dy != 0) last = dy;
        x = x2;
        y = y2;
    }
    // A second walk sets the chain's own points, because the toggling can clear them, as with
    // column 0 of that square.
    x = contour->startX - contour->minX;
    y = contour->startY - contour->minY;
    rows[y][x] = static_cast<unsigned char>(value);
    for (WltInt j = 0; j < contour->length; ++j) {
        x += kColumnStep[contour->directions[j] & 7];
        y += kRowStep[contour->directions[j] & 7];
        rows[y][x] = static_cast<unsigned char>(value);
    }
}

// Adds one contour to the merged plane. Pixels are only ever set, so overlapping contours form a
// union, and the raster is released at once so that one is held at a time.
FQX_EXPORT void WltFillContour(WltRowTable* merged, WltContourRecord* contour, WltMaskWorkSet* work) {
    CreateAndInitM3102H(contour, 255, work);
    if (!contour->raster) return;
    for (WltInt r = contour->minY; r <= contour->maxY; ++r)
        for (WltInt c = contour->minX; c <= contour->maxX; ++c)
            if (r >= 0 && c >= 0 && r < merged->rows && c < merged->columns &&
                contour->raster->rowPointers[r - contour->minY][c - contour->minX] == 255)
                merged->rowPointers[r][c] = 255;
    deleteM3102H(contour);
}

FQX_EXPORT void DataProcess1(unsigned char** labels, WltMaskWorkSet* work) {
    WltRowTable* merged = work->planes[kMergedPlane];
    const WltContourList& list = work->contours;
    // The merged plane was created full of 0xFF and must be cleared before contours are added.
    InitN14H(0, merged);
    for (WltInt i = 0; i < list.count && !work->failed; ++i) WltFillContour(merged, list.entries[i], work);
    for (WltInt r = 0; r < work->height; ++r)
        for (WltInt c = 0; c < work->width; ++c) {
            unsigned char& m = merged->rowPointers[r][c];
            // The fill value 255 is reduced to 1, the value that the class pass below compares
            // with.
            m = m != 0 ? 1 : 0;
            labels[r][c] = m;
        }
    // In mode 2 the first contour's flag decides for all filled pixels at once: they become 2
    // instead of 1, while the background stays 0.
    if (list.count > 0 && list.entries[0]->classFlag != 0 && work->labelMode == 2)
        for (WltInt r = 0; r < work->height; ++r)
            for (WltInt c = 0; c < work->width; ++c)
                if (merged->rowPointers[r][c] == 1) labels[r][c] = 2;
    if (work->labelMode == 0)
        for (WltInt r = 0; r < work->height; ++r) std::memset(labels[r], 1, size_t(work->width));
}

FQX_EXPORT int UnzipProcess(WltQmDecoder* decoder, unsigned char** labels, WltDecoderContext* context) {
    WltRowTable* colours = Make<WltRowTable>(1, "UnzipProcess lpN14H_0_0030 memory error");
    WltMaskWorkSet* work = nullptr;
    // This table supplies the dimensions and the depth from which the work set is built; its
    // pixels are the 0xFF fill.
    if (colours && InitFirstN14H3DTable(colours, int(context->width), int(context->height),
                                        int(8 * context->componentCount)))
        work = Make<WltMaskWorkSet>(1, "UnzipProcess lpN90H_0_10F0 memory error");
    if (!work) {
        freeN14H(colours);
        Fail(context);
        return 1;
    }
    CreateOtherN14H3DTable(work, colours);
    if (!work->failed) DataProcess(decoder, &context->backgroundKind, work);
    if (!work->failed) DataProcess1(labels, work);
    // From here on labelMode is what the section said, no longer the value the context came in
    // with.
    context->labelMode = work->labelMode;
    // With another background kind no flat colour was decoded, so the context keeps its own.
    if (context->backgroundKind == 0) context->flatColour = work->flatColour;
    if (work->failed) Fail(context);
    deleteN90H(work);
    freeN14H(colours);
    // The result is 1 on failure too; the caller tests the context.
    return 1;
}

FQX_EXPORT void UnZipData1(WltDecoderContext* context) {
    if (Failed(context)) return;
    const WltInt width = context->width, height = context->height;
    auto** labels = reinterpret_cast<unsigned char**>(CreateAndInitial2DTable(int(width), int(height), 8));
    if (!labels) {
        Fail(context);
        return;
    }
    // On entry a positive mode means that a shape section is present. If its length then turns out
    // to be 0 or negative, CreateLittle2DTable fails the context.
    if (context->labelMode > 0) {
        const WltInt n = WriteDataToStrStream(context);
        WltQmDecoder* decoder = nullptr;
        if (!Failed(context) && !(decoder = Make<WltQmDecoder>(1, "UnZipData1 lpN28H_0_00E0 memory error")))
            Fail(context);
        if (decoder && CreateLittle2DTable(context, decoder, n) && !Failed(context))
            UnzipProcess(decoder, labels, context);
        deleteN28H(decoder);
    }
    if (!Failed(context)) {
        // Tested afresh because a shape section without contours also ends in mode 0; both cases
        // label the whole picture and select the flat background.
        if (context->labelMode == 0) {
            for (WltInt r = 0; r < height; ++r) std::memset(labels[r], 1, size_t(width));
            context->backgroundKind = 0;
        }
        // The padded plane may be larger than the picture, and the margin gets label 0. The bounds
        // are tested first, so the smaller table is not read outside its size.
        for (WltInt r = 0; r < context->paddedHeight; ++r)
            for (WltInt c = 0; c < context->paddedWidth; ++c)
                context->labels[r][c] = r < height && c < width ? labels[r][c] : 0;
    }
    freeMemory(reinterpret_cast<void**>(labels));
}

}  // extern "C"
