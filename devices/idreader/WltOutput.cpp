/* The stages of one photo in their order, the steps between them, and the
 * output stages that turn the decoded components into picture rows. */
#include <cstdlib>
#include <cstring>

#include "Exports.h"
#include "FqxRarod.h"
#include "WltStepSupport.h"

using namespace fqx::wlt;

namespace {

/* The 3 x 3 block around (r, c) holds a labelled sample. */
bool TouchesObject(WltInt** labels, int r, int c) {
    // The caller must keep r and c at least one row and column inside the plane, because the block
    // reaches one further on each side.
    for (int i = r - 1; i <= r + 1; ++i)
        for (int j = c - 1; j <= c + 1; ++j)
            if (labels[i][j] > 0) return true;
    return false;
}

/* Background pixels beside the object take the mean of their 3 x 3 block,
 * read as smoothed so far; the division by 9 is done through multiply. */
void SmoothSeam(unsigned char** rgb, WltInt** labels, int width, int height) {
    // The outermost rows and columns are left out so that the 3 x 3 block stays inside the
    // picture; a picture under three pixels either way is left as it is.
    for (int r = 1; r < height - 1; ++r)
        for (int c = 1; c < width - 1; ++c) {
            if (labels[r][c] != 0 || !TouchesObject(labels, r, c)) continue;
            for (int k = 0; k < 3; ++k) {
                uint32_t sum = 0;
                // The sums read the rows being rewritten, so neighbours above and to the left may
                // already hold smoothed values. A change of scan order would change the picture.
                for (int i = r - 1; i <= r + 1; ++i)
                    for (int j = c - 1; j <= c + 1; ++j) sum += rgb[i][3 * j + k];
                uint32_t high, low;
                // The factor is 2^33 / 9 rounded up: the high word drops 32 bits and the shift
                // below one more. A sum of 100 gives a high word of 22 and a mean of 11; nine
                // samples of 255 sum to 2295 and give 255.
                multiply(sum, 954437177u, &high, &low);
                rgb[r][3 * c + k] = static_cast<unsigned char>(high >> 1);
            }
        }
}

}  // namespace

extern "C" {

// Puts one component's tables and state into the context, where the decoding steps look for them.
// The pointers are shared, not duplicated, so table contents changed through the context are
// changed for the record too.
FQX_EXPORT void UnZipData3(WltDecoderContext* context, WltPlaneRecord* record) {
    context->coefficients = record->coefficients;
    context->code = record->code;
    context->significance = record->significance;
    context->bitPlane = record->bitPlane;
    std::memcpy(context->models, record->models, sizeof context->models);
    context->list = record->list;
}

// Stores the context's fields back, and must be given the record last loaded. Fields replaced as a
// whole, such as bitPlane and list, would otherwise be lost at the next load. DecodeComponent also
// calls it after freeing the list, so that the record keeps no stale pointer.
FQX_EXPORT void UnZipData5(WltDecoderContext* context, WltPlaneRecord* record) {
    record->coefficients = context->coefficients;
    record->code = context->code;
    record->significance = context->significance;
    record->bitPlane = context->bitPlane;
    std::memcpy(record->models, context->models, sizeof record->models);
    record->list = context->list;
}

// The value is set per byte and columns counts bytes, so this suits tables of one byte per
// element.
FQX_EXPORT void UnZipData4(int columns, int rows, unsigned char** table, int value) {
    if (!table) return;
    for (int r = 0; r < rows; ++r) std::memset(table[r], value, size_t(columns));
}

// Samples outside the object keep what they held. The cast keeps the low byte without clamping, so
// the coefficients must be within 0 to 255 by now.
FQX_EXPORT void UnZipData8(WltDecoderContext* context, WltPlaneRecord* record) {
    if (Failed(context)) return;
    for (WltInt r = 0; r < context->paddedHeight; ++r)
        for (WltInt c = 0; c < context->paddedWidth; ++c)
            if (context->labels[r][c] > 0) record->samples[r][c] = static_cast<unsigned char>(record->coefficients[r][c]);
}

// The result is 0 on failure too; callers learn of a failure from the context. The order matters:
// the shape stage sets the labels and labelMode, the mask stage carries the labels over, and the
// coefficient stage runs once per label before the components are transformed.
FQX_EXPORT int UnZipPhotoData(WltDecoderContext* context) {
    UnZipData1(context);
    UnZipData2(context);
    const int components = Components(context);
    for (int k = 0; k < components && !Failed(context); ++k) {
        UnZipData3(context, context->components[k]);
        UnZipData4(int(context->paddedWidth), int(context->paddedHeight), context->significance, 0);
        UnZipData5(context, context->components[k]);
    }
    UnZipData6(context, 1);
    // labelMode is tested this late because UnZipData1 may replace it with the mode decoded from
    // the shape section.
    if (context->labelMode == 2) UnZipData6(context, 2);
    for (int k = 0; k < components && !Failed(context); ++k) {
        // No store follows this load: UnZipData8 reads the coefficients through the record, whose
        // table is the one the context was given.
        UnZipData3(context, context->components[k]);
        UnZipData7(context);
        UnZipData8(context, context->components[k]);
    }
    return 0;
}

FQX_EXPORT void WltWriteColor(WltDecoderContext* context, WltStreamRecord* out) {
    if (Failed(context) || Components(context) != 3 || !context->write) {
        Fail(context);
        return;
    }
    const int width = int(context->width), height = int(context->height);
    auto** rgb = reinterpret_cast<unsigned char**>(CreateAndInitial2DTable(width, height, 24));
    auto** background = reinterpret_cast<unsigned char**>(CreateAndInitial2DTable(width, height, 24));
    if (rgb && background) {
        /* Four colour points build no background: it stays black. */
        const unsigned char flat[3] = {static_cast<unsigned char>(context->flatColour),
                                       static_cast<unsigned char>(context->flatColour >> 8),
                                       static_cast<unsigned char>(context->flatColour >> 16)};
        WltPlaneRecord* const* planes = context->components;
        for (int r = 0; r < height; ++r) {
            WltYCbCrRowToRgb(rgb[r], width, planes[0]->samples[r], planes[1]->samples[r], planes[2]->samples[r]);
            // The row was converted whole, so unlabelled pixels are overwritten here. The flat
            // colour is unpacked lowest byte first: 0x332211 puts 0x11, 0x22, 0x33 into the pixel.
            for (int c = 0; c < width; ++c)
                if (context->labels[r][c] == 0)
                    std::memcpy(rgb[r] + 3 * c, context->backgroundKind != 0 ? background[r] + 3 * c : flat, 3);
        }
        // Smoothing comes after the background is in place, since it averages object and
        // background pixels together.
        SmoothSeam(rgb, context->labels, width, height);
        const WltInt count = context->componentCount * width;
        // The picture goes out as one block from the first row, which relies on the rows being
        // contiguous. The writer must return bytes, not items, as WltMemWrite does: 100 rows of
        // 240 bytes must return 24000.
        if (context->write(rgb[0], height, count, out) != height * count) Fail(context);
    } else {
        Fail(context);
    }
    freeMemory(reinterpret_cast<void**>(rgb));
    freeMemory(reinterpret_cast<void**>(background));
}

FQX_EXPORT void WltWriteGray(WltDecoderContext*, WltStreamRecord*) {}

FQX_EXPORT WltInt WltMemWrite(const void* source, WltInt size, WltInt count, WltStreamRecord* out) {
    const WltInt n = size * count;
    if (size < 0 || count < 0 || n < 0) return 0;
    // The size grows only when the write passes the current end. With size 100, writing 5 bytes at
    // position 10 keeps it at 100.
    WltInt end = out->size < out->position + n ? out->position + n : out->size;
    // The extra 65536 bytes spare a reallocation on each small write: a first write ending at 100
    // makes the capacity 65636.
    if (out->capacity < end) {
        void* grown = std::realloc(out->buffer, size_t(end + 65536));
        // A failed realloc leaves the old block valid, and the record still owns it with its size
        // and position unchanged.
        if (!grown) return 0;
        out->buffer = static_cast<unsigned char*>(grown);
        out->capacity = end + 65536;
    }
    out->size = end;
    std::memcpy(out->buffer + out->position, source, size_t(n));
    out->position += n;
    return n;
}

}  // extern "C"
