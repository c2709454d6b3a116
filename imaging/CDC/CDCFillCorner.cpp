/* Corner filling of a card-sized image: which corners show the dark
 * backing, whether their shape is a corner's, and the fill. */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "CDCCommon.h"
#include "CDCDocProcess.h"
#include "CDCPageEntry.h"
#include "CDCPageFix.h"

namespace imva {
namespace {

// Paints over the corners of a card image where the dark backing shows. cdcFillCorner checks the
// page, brings it into the destination image and turns four edge ranges into four corner ranges;
// ImvaFillCorner then works on that image in place. It settles one working resolution, rules out
// sides that are dark along the whole band, measures a profile at each remaining corner and,
// unless the type is 0, compares the profiles with a corner shape. Painting comes last, so a
// failed measurement paints nothing. Ranges, flags, profiles and steps share the order of the
// corner enum.
constexpr const char* kCore = "CDCCropDeskewContLib.c";
constexpr const char* kEntry = "CDCCropDeskewCont.c";
enum { kTL, kTR, kBL, kBR };

/* The working resolution R of a card-sized image. False ends the run with
 * *status: 2 for an image that is not a card, -4 for resolutions too far
 * apart. A page of the card's proportions without fitting resolutions goes on
 * with status 2 and a resolution from its size. */
bool CardResolution(int width, int height, int resX, int resY, int* R, int* status) {
    *status = kCdcOk;
    *R = 0;
    // Both resolutions must reach 50 to be used; otherwise R stays 0 and the proportions decide
    // below. The long side must then lie within 0.48 inch of 3.37 and the short side within 0.48
    // inch of 2.13.
    if (resX >= 50 && resY >= 50) {
        const bool wide = height < width;
        const double Ll = wide ? double(width) / resX : double(height) / resY;
        const double Ls = wide ? double(height) / resY : double(width) / resX;
        if (std::fabs(Ll - 3.37) < 0.48 && std::fabs(Ls - 2.13) < 0.48) {
            // Close resolutions are averaged with a half rounded up: 300 and 310 give (300 + 310 +
            // 1) >> 1 = 305. 300 and 400 differ by a factor of 1.33 and end the run.
            if (resX == resY) {
                *R = resX;
            } else if (double(std::max(resX, resY)) / std::min(resX, resY) < 1.1) {
                *R = (resX + resY + 1) >> 1;
            } else {
                IMVA_LOG(kCdcL1, kCore, "Error!! Unsupport document. ResolutionX != ResolutionY.\n");
                *status = kCdcUnsupported;
                return false;
            }
        } else {
            IMVA_LOG(kCdcL1, kCore, "Warning!! Unsupported document size.\n");
            *status = kCdcTooSmall;
        }
    }
    // The divisor 1.58216 is 3.37 / 2.13, and 5.5 is 3.37 + 2.13, so the pixel size alone yields a
    // resolution: 1011 x 639 has the ratio 1.582, and 1650 / 5.5 gives 300.
    if (*R == 0) {
        const double a = double(std::max(width, height)) / std::min(width, height);
        if (std::fabs(1 - a / 1.5821596244131457) >= 0.12) {
            IMVA_LOG(kCdcL1, kCore, "Warning!! Unsupported document size.\n");
            *status = kCdcTooSmall;
            return false;
        }
        *R = CdcRound((width + height) / 5.5);
    }
    if (*R < 50) {
        IMVA_LOG(kCdcL1, kCore, "Warning!! Unsupported document size.\n");
        *status = kCdcTooSmall;
        return false;
    }
    // Averaging can make a side that passed above too short here: with resolutions 314 and 286, a
    // height of 474 is 1.66 inches at 286 but only 1.58 at the mean of 300.
    if (double(width) / *R < 1.6 || double(height) / *R < 1.6) {
        IMVA_LOG(kCdcL1, kCore, "Warning!! Unsupport document.\n");
        *status = kCdcTooSmall;
        return false;
    }
    return true;
}

}  // namespace

// ranges are in inches, ordered top left, top right, bottom left, bottom right; fill is red,
// green, blue and the fourth byte. Type 0 fills each detected corner, while types 1 and 2 also
// judge the shape. A result below 1 is a failure.
int ImvaFillCorner(int type, int fixedShape, uint8_t* image, int bitsPerChannel, int bytesPerPixel, int sequence,
                   int width, int height, long stride, int resX, int resY, const double ranges[4],
                   const long fill[4]) {
    IMVA_LOG(kCdcL3, kCore, "In\n");
    auto out = [](int result) {
        IMVA_LOG(kCdcL3, kCore, "MSGOut: %d\n", result);
        return result;
    };
    if (type < 0 || type > 2 || !image || !fill || !ranges || width < 1 || height < 1 || stride < 1) {
        IMVA_LOG(kCdcL1, kCore, "Error!! Wrong parameters.\n");
        return out(kCdcWrongParams);
    }
    if (bitsPerChannel != 8 || (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) ||
        !cdcSequenceFits(bytesPerPixel, sequence)) {
        IMVA_LOG(kCdcL1, kCore, "Error!! Wrong parameters.\n");
        return out(kCdcUnsupported);
    }
    int R, status;
    if (!CardResolution(width, height, resX, resY, &R, &status)) return out(status);
    int pos[4];
    status = cdcGetRGBChannelSequence(bytesPerPixel, sequence, pos);
    if (status < 1) return out(status);
    uint8_t bytes[4] = {0, 0, 0, 0};
    // One-channel images take the weighted grey of the fill. The weights add up to 1, so a fill
    // the caller has already turned grey keeps its value.
    if (bytesPerPixel == 1) {
        const int g = CdcRound(0.299 * fill[0] + 0.587 * fill[1] + 0.114 * fill[2]);
        bytes[0] = bytes[1] = bytes[2] = uint8_t(std::min(std::max(g, 0), 255));
    } else {
        if (bytesPerPixel == 4) bytes[pos[3]] = uint8_t(fill[3]);
        for (int k = 0; k < 3; ++k) bytes[pos[k]] = uint8_t(fill[k]);
    }
    int range[4], enabled[4], detected[4] = {0, 0, 0, 0}, matched[4], largest = 0;
    // A range that rounds to less than one pixel switches its corner off. Others are held between
    // 0.08 R and R: at R = 300, 0.05 inch gives 15 and is raised to 24, and 2 inches are cut to
    // 300.
    for (int c = 0; c < 4; ++c) {
        const int r = CdcRound(ranges[c] * R);
        range[c] = r < 1 ? 0 : std::min(std::max(r, CdcRound(0.08 * R)), R);
        enabled[c] = range[c] > 0;
        // A corner without a range counts as matched. This matters to the diagonal test for two
        // matches, but not to n, which adds up detected corners alone.
        matched[c] = !enabled[c];
        largest = std::max(largest, range[c]);
    }
    // One block holds four profiles and the filter, each with M spare entries on both sides, so
    // indexes from -M are valid. At R = 300 with a largest range of 150, M is 120 and each row has
    // 390 entries.
    const int M = std::max(CdcRound(0.4 * R), 8), span = largest + 2 * M;
    int* block = static_cast<int*>(cdcAllocateMemoryInternal(nullptr, uint64_t(5) * span * sizeof(int)));
    if (!block) {
        IMVA_LOG(kCdcL1, kCore, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(5 * span * sizeof(int)));
        return out(kCdcNoMemory);
    }
    memset(block, 0, size_t(5) * span * sizeof(int));
    int* profile[4];
    for (int c = 0; c < 4; ++c) profile[c] = block + c * span + M;
    int* filter = block + 4 * span + M;
    const long bpp = bytesPerPixel, last = long(height - 1) * stride;
    // The steps lead from each corner into the image, so the same code can treat all four alike.
    // Pointers and steps must keep the enum's order.
    uint8_t* corner[4] = {image, image + (width - 1) * bpp, image + last, image + last + (width - 1) * bpp};
    const long stepX[4] = {bpp, -bpp, bpp, -bpp}, stepY[4] = {stride, stride, -stride, -stride};
    /* A side whose whole band is dark is backing along the edge, not a corner. */
    struct Side {
        int a, b;
        const uint8_t* start;
        long in, along;
        int length, limit;
    } sides[4] = {{kTL, kTR, image, stride, bpp, width, height},
                  {kBL, kBR, image + last, -stride, bpp, width, height},
                  {kTL, kBL, image, bpp, stride, height, width},
                  {kTR, kBR, image + (width - 1) * bpp, -bpp, stride, height, width}};
    // The flags go in by pointer, so a corner ruled out by one side is already off when a later
    // side is looked at. A side with both corners off, or with a band as deep as the image, is
    // skipped.
    for (const Side& s : sides) {
        const int depth = std::max(range[s.a], range[s.b]);
        if (!(enabled[s.a] || enabled[s.b]) || depth >= s.limit) continue;
        status = cdcCheckBorderColor(0.8, &enabled[s.a], &enabled[s.b], s.start, bytesPerPixel, pos, depth,
                                     s.length, s.in, s.along, R, R, CdcRound(0.9 * depth),
                                     CdcRound(0.85 * s.length));
        if (status < 1) break;
    }
    bool toFill[4] = {false, false, false, false};
    if (status >= 1 && !(enabled[0] || enabled[1] || enabled[2] || enabled[3])) {
        IMVA_LOG(kCdcL1, kCore, "Warning!! Detect corner range is set to 0.\n");
    } else if (status >= 1) {
        for (int c = 0; c < 4 && status >= 1; ++c)
            if (enabled[c])
                status = cdcDetectCornerOfImage(&detected[c], type, profile[c], corner[c], bytesPerPixel, pos, width,
                                                height, stepX[c], stepY[c], R, R, range[c], M, range[c], M);
        if (type == 0) {
            for (int c = 0; c < 4; ++c) toFill[c] = detected[c];
        } else {
            // At R = 300 these are 12, 3 and 18 pixels. The shift is capped at M, the spare room
            // beside each profile.
            const int minSize = CdcRound(0.04 * R), small = CdcRound(0.01 * R);
            const int shift = std::min(CdcRound(0.06 * R), M);
            int n = 0;
            for (int c = 0; c < 4 && status >= 1; ++c) {
                if (!detected[c]) continue;
                // The filter row is shared by all corners and rebuilt from each profile, so each
                // check must directly follow its own filter.
                status = cdcCreateCornerFilter(type, filter, profile[c], range[c], M, range[c], minSize, minSize);
                if (status >= 1)
                    status = cdcCheckCorner(1.0, &matched[c], type, profile[c], range[c], range[c], filter, small,
                                            small, shift, shift, small, small, 70, 80);
                n += matched[c];
            }
            // Three matches vouch for the fourth corner: it is filled as well if backing was
            // detected there, even when its own shape did not match.
            if (n >= 3) {
                IMVA_LOG(kCdcL1, kCore, "Warning!!Fill all corners. nHasCheckedCornerCount=%d\n", n);
                for (int c = 0; c < 4; ++c) toFill[c] = detected[c];
            } else if (n == 2 && !(matched[kTL] == matched[kBR] && matched[kTR] == matched[kBL])) {
                // Two matches count unless they are just a diagonal pair. Top left and top right
                // differ from their opposites and are filled; top left and bottom right alone make
                // both diagonals equal, and nothing is filled. With fewer than two matches nothing
                // is filled either.
                for (int c = 0; c < 4; ++c) toFill[c] = detected[c] && matched[c];
            }
        }
        const int radius = std::min(CdcRound(0.005 * R), M);
        // A status below 1 from any earlier step stops the painting here. If painting itself
        // fails, the corners done before it stay painted.
        for (int c = 0; c < 4 && status >= 1; ++c) {
            if (!toFill[c]) continue;
            // This is reached only for a corner due to be filled, so an image with nothing to fill
            // succeeds even with fixedShape set.
            if (fixedShape) {
                /* The fixed-shape fill is not built: refused, never answered as done. */
                IMVA_LOG(kCdcL1, kCore, "Warning!!Not support mode. lDoFillFixedShape=%d\n", fixedShape);
                status = kCdcUnsupported;
                break;
            }
            status = cdcFillCornerOfImage(profile[c], corner[c], bytesPerPixel, width, height, stepX[c], stepY[c],
                                          range[c], bytes, radius);
        }
    }
    cdcFree(block);
    return out(status);
}

// The page is checked, brought and then filled, each step running only if the one before gave
// result 0. The return value is the pair's result; its status goes to *status, which is why a null
// status ends the call first.
long cdcFillCorner(long type, long fillFixedShape, const uint8_t* src, uint8_t** dst, long srcBitsPerPixel,
                   long srcSeq, long dstSeq, long width, long height, long srcBytesPerLine, long doSetDstBytesPerLine,
                   long setDstBytesPerLine, long resX, long resY, double top, double bottom, double left,
                   double right, uint8_t fillR, uint8_t fillG, uint8_t fillB, long* status) {
    IMVA_LOG(kCdcL2, kEntry, "In: lType=%d\n", int(type));
    IMVA_LOG(kCdcL2, kEntry, "In: lFillFixedShape=%d\n", int(fillFixedShape));
    IMVA_LOG(kCdcL2, kEntry, "In: pSrc=%p\n", static_cast<const void*>(src));
    CDC_LOG_PAGE_ARGUMENTS(dst, srcBitsPerPixel, srcSeq, dstSeq, width, height, srcBytesPerLine, doSetDstBytesPerLine,
                           setDstBytesPerLine, resX, resY);
    IMVA_LOG(kCdcL2, kEntry, "In: dEdgeFill_Top=%f\n", top);
    IMVA_LOG(kCdcL2, kEntry, "In: dEdgeFill_Bottom=%f\n", bottom);
    IMVA_LOG(kCdcL2, kEntry, "In: dEdgeFill_Left=%f\n", left);
    IMVA_LOG(kCdcL2, kEntry, "In: dEdgeFill_Right=%f\n", right);
    IMVA_LOG(kCdcL2, kEntry, "In: byFillR=%d\n", fillR);
    IMVA_LOG(kCdcL2, kEntry, "In: byFillG=%d\n", fillG);
    IMVA_LOG(kCdcL2, kEntry, "In: byFillB=%d\n", fillB);
    IMVA_LOG(kCdcL2, kEntry, "In: plStatus=%p\n", static_cast<void*>(status));
    if (!status) return -4003;
    const CdcPageIn in{src, nullptr, dst, srcBitsPerPixel, srcSeq, dstSeq, width, height, srcBytesPerLine,
                       doSetDstBytesPerLine, setDstBytesPerLine};
    CdcStatusPair pair = cdcCheckPageImage(in);
    CdcPageDst d;
    if (pair.result == 0) pair = cdcBringPageImage(in, &d);
    if (pair.result == 0) {
        long colour[4] = {fillR, fillG, fillB, 0};
        if (dstSeq == 0) colour[0] = colour[1] = colour[2] = std::min(CdcRound(0.299 * fillR + 0.587 * fillG + 0.114 * fillB), 255);
        // Each corner takes the larger range of its two edges, and negative ranges count as 0: top
        // 0.2 and left 0.3 give the top left corner 0.3.
        auto range = [](double a, double b) { return std::max(std::max(a, b), 0.0); };
        const double ranges[4] = {range(top, left), range(top, right), range(bottom, left), range(bottom, right)};
        // With no range at all the page is still delivered as brought, and the call succeeds.
        if (ranges[0] == 0 && ranges[1] == 0 && ranges[2] == 0 && ranges[3] == 0) {
            IMVA_LOG(kCdcL1, kEntry, "Warning!! Detect corner range is set to 0. \n");
        } else {
            const int core = ImvaFillCorner(int(type), fillFixedShape != 0, d.image, 8, d.bytesPerPixel, int(dstSeq),
                                            int(width), int(height), d.stride, int(resX), int(resY), ranges, colour);
            pair = cdcPageStatus(core);
            // The image was brought before the fill could fail, so a failure has to drop it again.
            if (pair.result != 0) cdcDropPageImage(in, &d);
        }
    }
    *status = pair.status;
    IMVA_LOG(kCdcL2, kEntry, "Out: *plStatus=%d\n", int(pair.status));
    IMVA_LOG(kCdcL2, kEntry, "MSGOut: %d\n", int(pair.result));
    return pair.result;
}

}  // namespace imva
