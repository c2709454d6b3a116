/* The book-scan correction's flow: a gray work image of at most 100 dpi,
 * the binding line, the edge map with the page sides, then shadow removal
 * and dewarping as the processing mode asks. */
#include "BSCBookScanCorrection.h"

#include <cstring>

#include "BSCInternal.h"
#include "primitives/ImvaBorderMorphology.h"
#include "primitives/ImvaColorModes.h"
#include "core/ImvaMemory.h"
#include "primitives/ImvaResize.h"

namespace imva {

// Runs the stages of the correction in order and owns the buffers they share.
// BookScanCorrectionMain hands a Buffers record to Correct and frees what is left in it
// afterwards, so a stage may return early on an error. Correct checks the arguments, makes the
// work image, finds the binding line and fills the edge map that RemoveShadow and Dewarp both
// read. When both stages run, the shaded image passes through the record's target to Dewarp as its
// input. Without a binding line PassThrough delivers the page instead.
void* BSCAllocate(int64_t bytes, bool zero) {
    // The request is cast to 32 bits below, where a size of 4294967297 would shrink to 1.
    if (bytes < 0 || bytes > int64_t(UINT32_MAX)) return nullptr;
    return AllocateMemory(nullptr, uint32_t(bytes == 0 ? 1 : bytes), zero ? kAllocZero : 0);
}

namespace {

using Converter = int (*)(uint8_t*, int32_t, int32_t, uint8_t**);

/* The converter between two colour modes; null for gray sources and pairs
 * without one. */
Converter ConverterOf(int32_t from, int32_t to) {
    // Equal modes also give null, so callers have to compare the two modes before they ask for a
    // converter.
    switch (from) {
        case 4: return to == 2 ? ImvaRGBToGray : to == 8 ? ImvaRGBToRGBX : to == 16 ? ImvaRGBToXRGB : nullptr;
        case 8: return to == 2 ? ImvaRGBXToGray : to == 4 ? ImvaRGBXToRGB : to == 16 ? ImvaRGBXToXRGB : nullptr;
        case 16: return to == 2 ? ImvaXRGBToGray : to == 4 ? ImvaXRGBToRGB : to == 8 ? ImvaXRGBToRGBX : nullptr;
        default: return nullptr;
    }
}

/* Only the four modes with a pixel layout are taken. */
bool Supported(int32_t mode) { return mode == 2 || mode == 4 || mode == 8 || mode == 16; }

/* The page as it came, in the destination mode. */
int PassThrough(uint8_t* source, int32_t width, int32_t height, int32_t sourceMode, int32_t destMode,
                uint8_t** dest, int32_t* outWidth, int32_t* outHeight) {
    *outWidth = width;
    *outHeight = height;
    // The page is already where the caller wants it; Correct has refused this case for differing
    // modes.
    if (*dest == source) return 0;
    const int64_t pixels = int64_t(width) * height;
    if (sourceMode == destMode) {
        // A buffer allocated here belongs to the caller from now on; one that was passed in is
        // filled as it is.
        if (*dest == nullptr) *dest = static_cast<uint8_t*>(BSCAllocate(pixels * ImvaModeBytes(destMode), false));
        if (*dest == nullptr) {
            BSC_LOG(1, "Error! Allocate memory fail.");
            return -4001;
        }
        std::memcpy(*dest, source, size_t(pixels * ImvaModeBytes(destMode)));
        return 0;
    }
    const Converter convert = ConverterOf(sourceMode, destMode);
    if (convert == nullptr) {
        BSC_LOG(1, "Error! Not support input value of SrcColorMode:%d and DesColorMode:%d.", sourceMode, destMode);
        return -4003;
    }
    // The converter receives the slot itself, not the pointer in it, because the slot may still
    // hold null.
    const int status = convert(source, width, height, dest);
    if (status != 0) BSC_LOG(1, "Error! Allocate memory fail.");
    return status;
}

// Pointers start null and are filled as the stages go. A stage that frees a buffer early or gives
// it away must clear its field or never store it here, or BookScanCorrectionMain would free it a
// second time.
struct Buffers {
    // May be the caller's own source, when that is gray and needs no scaling, and must then not be
    // freed.
    uint8_t* work = nullptr;
    uint8_t* edges = nullptr;
    uint8_t* scratch = nullptr;
    int32_t* gains = nullptr;
    uint8_t* target = nullptr; /* the shadow-corrected image, when dewarping follows */
    SCContourSet contours{};
    // True only while contours holds an allocated set.
    bool traced = false;
};

/* The shadow-removal stage. With dewarping to follow, the corrected image
 * goes to buffers.target in *mode; otherwise into the destination. */
int RemoveShadow(uint8_t* source, int32_t width, int32_t height, int32_t sourceMode, int32_t destMode,
                 int32_t workWidth, int32_t workHeight, const BSCLine& line, bool dewarp, uint8_t** dest,
                 Buffers& b, int32_t* mode) {
    const int64_t workPixels = int64_t(workWidth) * workHeight;
    /* through locals: a byte store could otherwise alias the record's pointers */
    uint8_t* const scratch = b.scratch;
    const uint8_t* const edges = b.edges;
    // Works on a copy, since Dewarp needs the edge map unchanged. Dilating and then eroding the
    // edge bit closes small gaps between edge pixels.
    for (int64_t i = 0; i < workPixels; ++i) scratch[i] = edges[i] & kBSCEdge;
    if (ImvaDilateBitPlane(scratch, workWidth, workHeight, 1, 1, kBSCEdge, nullptr) != 0 ||
        ImvaErodeBitPlane(scratch, workWidth, workHeight, 1, 1, kBSCEdge, nullptr) != 0) {
        BSC_LOG(1, "Error! Allocate memory fail.");
        return -4001;
    }
    // Takes the edge bit from the closed plane and the page side from the untouched map: a filled
    // gap (0x80) on the far page (0x01) becomes 0x81.
    for (int64_t i = 0; i < workPixels; ++i) scratch[i] = uint8_t((scratch[i] & kBSCEdge) | (edges[i] & kBSCFarPage));
    // This has to come before the image is shaded: for a gray source corrected in place, the work
    // image and the target can be the same memory.
    const int status = BSCEstimateShading(b.work, workWidth, workHeight, b.scratch, line, &b.gains);
    if (status != 0) return status;

    const int64_t pixels = int64_t(width) * height;
    *mode = dewarp ? ((destMode & (4 | 8 | 16)) ? 4 : 2) : destMode;
    // Refused before the target is allocated, so there is nothing to undo; a gray source with a
    // colour target ends here.
    if (sourceMode != *mode && ConverterOf(sourceMode, *mode) == nullptr) {
        BSC_LOG(1, "Error! Not support input value of SrcColorMode:%d and DesColorMode:%d.", sourceMode, destMode);
        return -4003;
    }
    // With dewarping to follow, the caller's slot is left alone and an own buffer is made. The
    // flag decides who cleans up: on failure only a buffer allocated here is freed, never the
    // caller's.
    uint8_t* target = dewarp ? nullptr : *dest;
    const bool mine = target == nullptr;
    if (mine) target = static_cast<uint8_t*>(BSCAllocate(pixels * ImvaModeBytes(*mode), false));
    if (target == nullptr) {
        BSC_LOG(1, "Error! Allocate memory fail.");
        return -4001;
    }
    if (sourceMode == *mode) {
        // In place the pixels are already there, and memcpy must not be given overlapping ranges.
        if (target != source) std::memcpy(target, source, size_t(pixels * ImvaModeBytes(*mode)));
    } else if (ConverterOf(sourceMode, *mode)(source, width, height, &target) != 0) {
        if (mine) FreeMemoryBlock(target);
        BSC_LOG(1, "Error! Allocate memory fail.");
        return -4001;
    }
    if (BSCShadeImage(b.gains, workWidth, workHeight, width, height, line.bySteep, target, *mode) != 0) {
        if (mine) FreeMemoryBlock(target);
        return -4001;
    }
    // Nothing reads the gains after this point, so their memory is released before dewarping
    // allocates more; the null keeps the final cleanup from freeing them again.
    FreeMemoryBlock(b.gains);
    b.gains = nullptr;
    // The target stays in the record for Dewarp to read and is freed at the end; without dewarping
    // it passes to the caller, and only now that all steps have succeeded.
    if (dewarp)
        b.target = target;
    else
        *dest = target;
    return 0;
}

int Dewarp(uint8_t* input, int32_t width, int32_t height, int32_t inputMode, int32_t outputMode, int32_t workWidth,
           int32_t workHeight, int32_t scale, bool scaled, const BSCLine& line, uint8_t** dest, int32_t* outWidth,
           int32_t* outHeight, Buffers& b) {
    // BSCRemapPageMesh returns without drawing for this pair, so it is refused before any work is
    // done.
    if (inputMode == 2 && outputMode != 2) {
        BSC_LOG(1, "Error! Not support input value of SrcColorMode:%d and DesColorMode:%d.", inputMode, outputMode);
        return -4003;
    }
    const int64_t workPixels = int64_t(workWidth) * workHeight;
    // Overwrites what shadow removal left in the plane; the tracer sees edge bits only, without
    // the page side.
    for (int64_t i = 0; i < workPixels; ++i) b.scratch[i] = b.edges[i] & kBSCEdge;
    int64_t status = SCCreateContours(&b.contours, workPixels, 1024, 1024);
    if (status != 0) return int(status);
    // Set only once the set exists, so that a failure of the tracer below still gets it freed.
    b.traced = true;
    status = SCTraceContours(b.scratch, workWidth, workHeight, 1, &b.contours);
    if (status != 0) return int(status);
    int32_t angles[2] = {0, 0};
    // A failure here is not fatal: the pages are then treated as unskewed.
    if (BSCDetectPageAngles(workWidth, workHeight, line, b.contours, angles) != 0) {
        BSC_LOG(2, "Warnning! Can not get page angle.");
        angles[0] = angles[1] = 0;
    }
    BSCPageMesh meshes[2];
    int32_t pageWidth[2], pageLength[2];
    BSCBuildPageMeshes(workWidth, workHeight, b.edges, b.contours, line, angles, meshes, pageWidth, pageLength);
    // The meshes no longer need the contours, so they go before the output image is allocated.
    SCFreeContours(&b.contours);
    b.traced = false;
    if (scaled) {
        // Brings work pixels back to source pixels in 1/1024 steps: at 150 dpi scale is 1536, and
        // 101 becomes 155136 >> 10 = 151. The 64-bit product keeps large coordinates from
        // overflowing.
        auto up = [scale](int32_t& v) { v = int32_t((int64_t(v) * scale) >> 10); };
        for (int p = 0; p < 2; ++p) {
            up(pageWidth[p]);
            up(pageLength[p]);
            for (auto& row : meshes[p].p)
                for (auto& q : row) up(q.x), up(q.y);
        }
    }
    return BSCAssemblePages(input, width, height, inputMode, line.bySteep, meshes, pageWidth, pageLength,
                            outputMode, dest, outWidth, outHeight);
}

int Correct(uint8_t* source, int32_t width, int32_t height, int32_t sourceMode, int32_t destMode,
            int32_t resolution, int32_t processMode, uint8_t** dest, int32_t* outWidth, int32_t* outHeight,
            Buffers& b) {
    if (!Supported(sourceMode)) {
        BSC_LOG(1, "Warning! Not support source image color mode: %d.", sourceMode);
        return -4003;
    }
    if (!Supported(destMode)) {
        BSC_LOG(1, "Warning! Not support destination image color mode: %d.", destMode);
        return -4003;
    }
    if ((processMode & 3) == 0) {
        BSC_LOG(1, "Warning! Without assigning any Book Scan Correction processing mode.");
        return -4003;
    }
    /* Written over the source, a change of pixel size would run past it. */
    if (source == nullptr || dest == nullptr || outWidth == nullptr || outHeight == nullptr || width < 1 ||
        height < 1 || (*dest == source && sourceMode != destMode))
        return -4003;

    // Any resolution up to 100, also 0 or a negative one, leaves the page at its own size, so the
    // divisions below never meet a zero.
    const bool scaled = resolution > 100;
    // A width of 2480 at 300 dpi gives 826. A side of 2 pixels would give 0, and such a page is
    // passed through below.
    const int32_t workWidth = scaled ? int32_t(int64_t(width) * 100 / resolution) : width;
    const int32_t workHeight = scaled ? int32_t(int64_t(height) * 100 / resolution) : height;
    const int32_t scale = scaled ? int32_t(int64_t(resolution) * 1024 / 100) : 1024;
    if (workWidth < 1 || workHeight < 1) {
        BSC_LOG(1, "Error! Can not detect the binding line.");
        return PassThrough(source, width, height, sourceMode, destMode, dest, outWidth, outHeight);
    }
    if (scaled) {
        if (ImvaBilinearResize(source, width, height, sourceMode, workWidth, workHeight, 2, &b.work) != 0) {
            BSC_LOG(1, "Error! Allocate memory fail.");
            return -4001;
        }
    } else if (sourceMode == 2) {
        // Borrowed, not copied. The modes left for the next branch, 4, 8 and 16, have a converter
        // to gray, so its result is called without a null test.
        b.work = source;
    } else if (ConverterOf(sourceMode, 2)(source, width, height, &b.work) != 0) {
        BSC_LOG(1, "Error! Allocate memory fail.");
        return -4001;
    }
    BSCLine line{};
    // Not an error for the caller: the status is that of the pass-through, normally 0.
    if (BSCDetectBindingLine(b.work, workWidth, workHeight, &line) != 0) {
        BSC_LOG(1, "Error! Can not detect the binding line.");
        return PassThrough(source, width, height, sourceMode, destMode, dest, outWidth, outHeight);
    }
    const int64_t workPixels = int64_t(workWidth) * workHeight;
    b.edges = static_cast<uint8_t*>(BSCAllocate(workPixels, true));
    // Left uninitialised, because both stages write the whole plane before they read it.
    b.scratch = static_cast<uint8_t*>(BSCAllocate(workPixels, false));
    if (b.edges == nullptr || b.scratch == nullptr) {
        BSC_LOG(1, "Error! Allocate memory fail.");
        return -4001;
    }
    BSCBuildEdgeMap(b.work, workWidth, workHeight, line, b.edges);
    BSC_LOG(3, "Checked! Preprocess done.");

    const bool dewarp = (processMode & kBSCDewarping) != 0;
    uint8_t* input = source;
    int32_t inputMode = sourceMode, outputMode = destMode;
    // Shadow removal goes first, since the edge map and the gains fit the geometry of the page as
    // scanned, which dewarping changes.
    if (processMode & kBSCShadowRemoval) {
        int32_t mode = destMode;
        const int status = RemoveShadow(source, width, height, sourceMode, destMode, workWidth, workHeight, line,
                                        dewarp, dest, b, &mode);
        if (status != 0) return status;
        BSC_LOG(3, "Checked! Shadow removal done.");
        if (!dewarp) {
            *outWidth = width;
            *outHeight = height;
            BSC_LOG(3, "Checked! Dewarping done.");
            return 0;
        }
        // From here the shaded copy stands in for the source, which is not read again.
        input = b.target;
        inputMode = outputMode = mode;
    } else {
        BSC_LOG(3, "Checked! Shadow removal done.");
    }
    const int status = Dewarp(input, width, height, inputMode, outputMode, workWidth, workHeight, scale, scaled,
                              line, dest, outWidth, outHeight, b);
    if (status == 0) BSC_LOG(3, "Checked! Dewarping done.");
    return status;
}

}  // namespace

int BookScanCorrectionMain(uint8_t* source, int32_t width, int32_t height, int32_t sourceMode, int32_t destMode,
                           int32_t resolution, int32_t processMode, uint8_t** dest, int32_t* outWidth,
                           int32_t* outHeight) {
    BSC_LOG(1, "Book Scan Correction start.");
    Buffers b;
    const int status = Correct(source, width, height, sourceMode, destMode, resolution, processMode, dest, outWidth,
                               outHeight, b);
    // Freeing a borrowed work image would take the page away from the caller.
    if (b.work != source) FreeMemoryBlock(b.work);
    FreeMemoryBlock(b.edges);
    FreeMemoryBlock(b.scratch);
    FreeMemoryBlock(b.gains);
    FreeMemoryBlock(b.target);
    if (b.traced) SCFreeContours(&b.contours);
    BSC_LOG(1, "Book Scan Correction end.");
    return status;
}

}  // namespace imva
