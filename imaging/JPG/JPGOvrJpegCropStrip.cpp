/*
 * Cuts the content window out of a page held as a linked list of images, raw rows or JPEG streams,
 * and gives out one output strip per call. The call that finds nNowPosOfPage below 1 measures the
 * window through PageBands and stores the window and output geometry in JPGCropStripState; later
 * calls go on from there. A strip takes its window rows from a single input image, and jpgCropCut
 * feeds them to a JpgCropOutput, whose Finish adds pad rows. The image and page positions in the
 * state move on after a finished strip, so calls for one page must run in order on the same state.
 */
#include "JPGOvrJpegCropStrip.h"

#include <algorithm>
#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "JPG.h"
#include "JPGCommon.h"
#include "JPGOvrJpegCrop.h"

namespace imva {
namespace {

constexpr const char* kSrc = "JPGOvrJpegCropStrip";
constexpr const char* kFunc = "JPGOvrJpegCropStrip";
// Equals 4095 x 16, the upper limit for the strip height a caller asks for.
constexpr long kMaxStripRows = 65520;
// Equals 511 x 128, so a full JPEG strip ends on a whole 128-row encoder strip and its height
// stays below 65535, the most a JPEG frame header can hold.
constexpr long kMaxJpegStripRows = 65408;
constexpr const char* kDecoderResetWarning = "Warning!!Jpeg Decoder reset failed, still continue: Msg=";
constexpr const char* kOrvaneDecoderResetWarning = "Warning!!Orvane Jpeg Decoder reset failed, still continue: Msg=";

// The format must be a string literal, because it is joined to the prefix at compile time. Values
// of type long are cast to int at the call sites to match %d, as long is 64 bits wide on some
// platforms.
#define STRIP_LOG(level, fmt, ...) \
    ::imva::MDBG((level), "", "", "[%s:%d] %s " fmt "\n", kSrc, __LINE__, kFunc, ##__VA_ARGS__)

/* The image that holds page row `row`, with its first row; null when none does. */
JpgImage* ImageAt(JpgImage* first, long row, long* start) {
    // Image ranges are half open: with two images of 1000 rows, row 1000 belongs to the second and
    // *start becomes 1000. *start is left untouched when null is returned, so callers set it
    // beforehand if they read it afterwards.
    long s = 0;
    for (JpgImage* image = first; image; image = image->pNext) {
        if (row >= s && row < s + image->nImageLines) {
            *start = s;
            return image;
        }
        s += image->nImageLines;
    }
    return nullptr;
}

/* Opens the decoder on one stored stream and checks it against the page. */
long StartImage(JpgCropDecoder* decoder, const JPGCropStripState* crop, const JpgImage* image, long* status) {
    // The geometry comes back into locals, as the page state stays the authority for sizes. Of
    // these values the width is the one compared; the row count in use remains nImageLines.
    long bits = 0, width = 0, height = 0, xRes = 0, yRes = 0;
    long result = decoder->Start(kFunc, image->pMemory, static_cast<unsigned long>(image->nImageSize),
                                 crop->nChannelSeq, &bits, &width, &height, &xRes, &yRes, status);
    // Buffers and strides are laid out for the page width, so a stream of another width is refused
    // before a row is decoded. The decoder is still open at this point; the Close at the end of
    // the main function releases it.
    if (result == 0 && width != crop->nImageWidth) {
        STRIP_LOG(kCropLogError, "Error!!Not supported mode: nBitsPerPixel=%d", static_cast<int>(bits));
        *status = -1014;
        result = -4002;
    }
    return result;
}

/* Supplies measuring bands across the stored images. */
class PageBands {
public:
    // Borrows its arguments; buffer is needed for JPEG pages and for raw bands that cross an image
    // border. The object must not outlive the decoder or the band buffer.
    PageBands(JPGCropStripState* crop, bool jpeg, uint8_t* buffer, JpgCropDecoder* decoder)
        : crop_(crop), jpeg_(jpeg), buffer_(buffer), decoder_(decoder) {}

    // Returns pixels that stay valid until the next call, either inside a stored raw image or in
    // the band buffer. For JPEG pages *got can exceed the rows asked for by up to 15, because
    // decoding goes in steps of 16 rows, so the buffer must have room for the rounded count.
    long Band(long firstRow, long rows, const uint8_t** pixels, long* got, long* status) {
        const long stride = crop_->nImageWidthStep;
        long start = 0;
        // Clips the band to the page: row 2900 of a 3000-row page with 128 rows asked for leaves
        // 100.
        rows = std::min(rows, crop_->nImageHeight - firstRow);
        if (!jpeg_) {
            JpgImage* image = ImageAt(crop_->pFirst, firstRow, &start);
            if (!image || !image->pMemory) return Exhausted(status);
            // A raw band inside one image is handed out in place, without a copy.
            if (firstRow + rows <= start + image->nImageLines) {
                *pixels = image->pMemory + static_cast<size_t>(firstRow - start) * stride;
                *got = rows;
                return 0;
            }
            /* A band across images is gathered in the band buffer. */
            for (long y = 0; y < rows; ++y) {
                // The lookup is repeated for each row, so a band may span more than two images,
                // including very short ones.
                image = ImageAt(crop_->pFirst, firstRow + y, &start);
                if (!image || !image->pMemory) return Exhausted(status);
                memcpy(buffer_ + y * stride, image->pMemory + static_cast<size_t>(firstRow + y - start) * stride,
                       static_cast<size_t>(stride));
            }
            *pixels = buffer_;
            *got = rows;
            return 0;
        }
        long filled = 0;
        long pos = firstRow;
        while (filled < rows && pos < crop_->nImageHeight) {
            JpgImage* image = ImageAt(crop_->pFirst, pos, &start);
            if (!image || !image->pMemory) return Exhausted(status);
            // The decoder stays open between bands, since reads within one stream are consecutive.
            // It is reopened when the band moves to another image, or when it is not open at all.
            if (image != current_ || !decoder_->IsOpen()) {
                decoder_->Close(kFunc, kOrvaneDecoderResetWarning);
                const long result = StartImage(decoder_, crop_, image, status);
                if (result != 0) return result;
                current_ = image;
            }
            const long inImage = pos - start;
            // The count stops at the end of the image, while Read is asked for a multiple of 16.
            // With 40 rows left in an image and 100 wanted, 48 rows are requested but 40 counted;
            // the next image is then written from row 40 of the buffer, over the 8 surplus rows.
            const long count = std::min(jpgCropRound16(rows - filled), image->nImageLines - inImage);
            const long result = decoder_->Read(kFunc, buffer_ + filled * stride, crop_->nChannels * crop_->nDepth,
                                               crop_->nChannelSeq, inImage, jpgCropRound16(count), stride, status);
            if (result != 0) return result;
            filled += count;
            pos += count;
        }
        // Reached with nothing filled when firstRow lies at or beyond the page height.
        if (filled == 0) return Exhausted(status);
        *pixels = buffer_;
        *got = filled;
        return 0;
    }

private:
    // Shared exit for a list that ends, or an image without memory, before the page rows are
    // supplied.
    long Exhausted(long* status) {
        STRIP_LOG(kCropLogError, "Error!!Orvane Jpeg failed: Out=%d, Status=%d", -4003, -1007);
        *status = -1007;
        return -4003;
    }

    JPGCropStripState* crop_;
    bool jpeg_;
    uint8_t* buffer_;
    JpgCropDecoder* decoder_;
    // The image the decoder was last opened on; it is set after a successful open, so a failed one
    // is tried anew.
    const JpgImage* current_ = nullptr;
};

}  // namespace

// Returns 0 with status -1036 while more of the page is to come, and 0 with status 0 once it is
// complete. A caller repeats the call while it sees -1036. A further call on a completed page
// again gives status 0, with a strip height of 0.
long JPGOvrJpegCropStrip(long lNumThreads, long lDoCrop, long lDoFixedSizeCrop, long lDoInputJpeg,
                         JPGCropStripState* pJPGCrop, long lDoOutputJpeg, long lDesStripHeight, long lQuality,
                         uint8_t** pDes, unsigned long* pulJpegSizeDes, long lDesRGBChannelSeq,
                         const long* plDesImagePadVal, long* plDesStripHeight, long* plDesWidth, long* plDesHeight,
                         long* plDesBytesPerLine, long* pStatus, unsigned long ulDesCapacity) {
    STRIP_LOG(kCropLogTrace, "In: lNumThreads=%d", static_cast<int>(lNumThreads));
    STRIP_LOG(kCropLogTrace, "In: lDoCrop=%d", static_cast<int>(lDoCrop));
    STRIP_LOG(kCropLogTrace, "In: lDoFixedSizeCrop=%d", static_cast<int>(lDoFixedSizeCrop));
    STRIP_LOG(kCropLogTrace, "In: lDoInputJpeg=%d", static_cast<int>(lDoInputJpeg));
    STRIP_LOG(kCropLogTrace, "In: pJPGCrop=%p", static_cast<void*>(pJPGCrop));
    STRIP_LOG(kCropLogTrace, "In: lDoOutputJpeg=%d", static_cast<int>(lDoOutputJpeg));
    STRIP_LOG(kCropLogTrace, "In: lDesStripHeight=%d", static_cast<int>(lDesStripHeight));
    STRIP_LOG(kCropLogTrace, "In: lQuality=%d", static_cast<int>(lQuality));
    STRIP_LOG(kCropLogTrace, "In: pDes=%p", static_cast<void*>(pDes));
    STRIP_LOG(kCropLogTrace, "In: lDesRGBChannelSeq=%d", static_cast<int>(lDesRGBChannelSeq));
    if (pJPGCrop) {
        const JPGCropStripState& c = *pJPGCrop;
        STRIP_LOG(kCropLogTrace, "In: pJPGCrop->pFirst=%p", static_cast<void*>(c.pFirst));
        STRIP_LOG(kCropLogTrace, "In: pJPGCrop->nImageStripNum=%d", c.nImageStripNum);
        STRIP_LOG(kCropLogTrace, "In: pJPGCrop->nChannels=%d, nDepth=%d, nChannelSeq=%d", c.nChannels, c.nDepth,
                  c.nChannelSeq);
        STRIP_LOG(kCropLogTrace, "In: pJPGCrop->nResolutionX=%d, nResolutionY=%d", c.nResolutionX, c.nResolutionY);
        STRIP_LOG(kCropLogTrace, "In: pJPGCrop->nImageWidth=%d, nImageHeight=%d, nImageWidthStep=%d", c.nImageWidth,
                  c.nImageHeight, c.nImageWidthStep);
        STRIP_LOG(kCropLogTrace, "In: pJPGCrop->nCropTop=%d, nCropLeft=%d, nCropRight=%d, nCropBottom=%d", c.nCropTop,
                  c.nCropLeft, c.nCropRight, c.nCropBottom);
        STRIP_LOG(kCropLogTrace, "In: pJPGCrop->nDesPadTop=%d, nDesPadLeft=%d, nDesPadRight=%d, nDesCropHeight=%d",
                  c.nDesPadTop, c.nDesPadLeft, c.nDesPadRight, c.nDesCropHeight);
        STRIP_LOG(kCropLogTrace, "In: pJPGCrop->nDesWidth=%d, nDesHeight=%d, nDesWidthStep=%d", c.nDesWidth,
                  c.nDesHeight, c.nDesWidthStep);
        STRIP_LOG(kCropLogTrace, "In: pJPGCrop->nNowPosOfImage=%d, nNowPosOfPage=%d", c.nNowPosOfImage,
                  c.nNowPosOfPage);
    }

    long result = 0;
    long status = 0;
    long stripRows = 0;
    unsigned long jpegSize = 0;
    const bool jpegIn = lDoInputJpeg != 0;
    const bool jpegOut = lDoOutputJpeg != 0;
    const JpgCropQuality q = jpgCropQuality(lQuality, jpegOut);
    uint8_t* band = nullptr;
    JpgCropDecoder decoder;
    JpgCropOutput* output = nullptr;
    // Kept because the skipping of images below moves nNowPosOfImage before the strip is known to
    // succeed; a failure puts this value back.
    const int32_t entryPosOfImage = pJPGCrop ? pJPGCrop->nNowPosOfImage : 0;
    bool planned = false; /* the strip height stands although the call failed */

    // Sets locals alone; pStatus may be null here and is written at the common exit. The caller of
    // this lambda still has to break.
    auto fail = [&](long r, long s) {
        result = r;
        status = s;
        STRIP_LOG(kCropLogError, "Error!!Orvane Jpeg failed: Out=%d, Status=%d", static_cast<int>(r),
                  static_cast<int>(s));
    };

    // A block that runs once, so that break leads to the common cleanup. Inside the nested loops
    // break leaves just that loop, which is why result is tested again after the buffer loop.
    do {
        /* 1. Checks. */
        if (!pJPGCrop || !pStatus) {
            fail(-4003, -1013);
            break;
        }
        if (lNumThreads < 1) {
            fail(-4003, -1007);
            break;
        }
        JPGCropStripState& crop = *pJPGCrop;
        if (!crop.pFirst || !pDes || !plDesStripHeight || !plDesWidth || !plDesHeight ||
            (lDoFixedSizeCrop && !plDesImagePadVal) || !crop.pFirst->pMemory) {
            fail(-4003, -1013);
            break;
        }
        /* JPEG pages are checked too: their geometry sizes every buffer here. */
        const long bits = static_cast<long>(crop.nChannels) * crop.nDepth;
        if (bits != 8 && bits != 24 && bits != 32) {
            result = -4002;
            status = -1008;
            STRIP_LOG(kCropLogError, "Error!!Orvane Jpeg unsupported: Out=%d, Status=%d", -4002, -1008);
            break;
        }
        // The stride must cover a full row: 1600 pixels of 24 bits need at least 4800 bytes.
        if (crop.nImageWidth < 1 || crop.nImageHeight < 1 || crop.nImageWidthStep < bits * crop.nImageWidth / 8) {
            fail(-4003, -1007);
            break;
        }
        if (!jpegOut && !plDesBytesPerLine) {
            fail(-4003, -1013);
            break;
        }
        if (jpegOut && !pulJpegSizeDes) {
            fail(-4003, -1013);
            break;
        }
        if (jpegOut && q.sampling == 255) {
            fail(-4003, -1007);
            break;
        }
        /* The fixed size is read on the first call; later calls take the
         * geometry from the page state (JPEG output reports a stride of 0). */
        bool fixed = lDoFixedSizeCrop != 0;
        // An unusable size on the first call does not fail the page; it is cropped to its own
        // window size instead.
        if (fixed && crop.nNowPosOfPage < 1 && (plDesWidth[0] < 1 || plDesHeight[0] < 1 || !plDesBytesPerLine || plDesBytesPerLine[0] < 1)) {
            STRIP_LOG(kCropLogError,
                      "Warning!!Wrong arugments. Disable FixedSizeCrop mode. plDesWidth[0]=%d, plDesHeight[0]=%d, "
                      "plDesBytesPerLine[0]=%d",
                      static_cast<int>(plDesWidth[0]), static_cast<int>(plDesHeight[0]),
                      static_cast<int>(plDesBytesPerLine ? plDesBytesPerLine[0] : 0));
            fixed = false;
        }
        // For raw output 0 means no limit, and negative values become 0. For JPEG output anything
        // below 1 or above the limit becomes 65520.
        if (jpegOut)
            lDesStripHeight = lDesStripHeight < 1 || lDesStripHeight > kMaxStripRows ? kMaxStripRows : lDesStripHeight;
        else
            lDesStripHeight = std::clamp(lDesStripHeight, 0L, kMaxStripRows);

        /* 3. Index tables. */
        const long channels = crop.nChannels;
        // Must come before the range test below, so that a gray page accepts any requested
        // sequence.
        if (channels == 1) lDesRGBChannelSeq = 0;
        JpgCropOutput::Layout layout;
        layout.inChannels = channels;
        layout.outChannels = jpgCropOutputChannels(channels, lDesRGBChannelSeq);
        layout.outSeq = jpgCropCoderSequence(layout.outChannels, lDesRGBChannelSeq);
        // The unsigned cast makes negative codes fail the same test as codes above 5.
        int msg = static_cast<unsigned long>(lDesRGBChannelSeq) > 5
                      ? JPGMsg_WrongArg
                      : jpgGetRGBChannelSequence(static_cast<int>(channels), crop.nChannelSeq, layout.inPos);
        if (msg == JPGMsg_Ok)
            msg = jpgGetRGBChannelSequence(static_cast<int>(layout.outChannels), static_cast<int>(layout.outSeq),
                                           layout.outPos);
        if (msg != JPGMsg_Ok) {
            result = jpgGetImvaMessage(msg, &status);
            STRIP_LOG(kCropLogError, "Error!!Jpeg failed: Out=%d, Status=%d", static_cast<int>(result),
                      static_cast<int>(status));
            break;
        }
        const long stride = crop.nImageWidthStep;
        // Raw pages need the buffer just for measuring; on their later calls band stays null and
        // the cut reads the stored rows directly.
        if (jpegIn || (lDoCrop && crop.nNowPosOfPage < 1)) {
            // Computed in 64 bits and refused above UINT32_MAX, because the allocator takes a
            // 32-bit size that would otherwise wrap. With mcuRows 16 and a stride of 7500 it is
            // 176 x 2 x 7500 = 2640000 bytes.
            const uint64_t size = static_cast<uint64_t>(q.mcuRows + 160) * 2 * stride;
            band = size <= UINT32_MAX ? static_cast<uint8_t*>(jpgAllocateRetry(nullptr, static_cast<uint32_t>(size)))
                                      : nullptr;
            if (!band) {
                STRIP_LOG(kCropLogError, "Error!!Memory allocated failed, size=%u", static_cast<unsigned>(size));
                result = -4001;
                status = -1012;
                break;
            }
        }

        /* 2., 4., 5. The first call of a page fixes the window and the output layout. */
        if (crop.nNowPosOfPage < 1) {
            // Without cropping the window remains the whole page, which the fixed size may still
            // narrow or pad.
            JpgCropWindow window;
            window.right = crop.nImageWidth;
            window.bottom = crop.nImageHeight;
            if (lDoCrop) {
                STRIP_LOG(kCropLogTrace, "Do cropping...");
                // Measuring starts 16 rows into the buffer, which leaves it 2 x mcuRows + 304
                // rows; a band rounded up to 16 rows has to fit into that.
                PageBands bands(&crop, jpegIn, band + 16 * stride, &decoder);
                JpgCropBandFn fetch = [&bands](long y, long rows, const uint8_t** pixels, long* got, long* st) {
                    return bands.Band(y, rows, pixels, got, st);
                };
                result = jpgCropMeasure(kFunc, crop.nImageWidth, crop.nImageHeight, channels, crop.nChannelSeq,
                                        stride, crop.nResolutionX, crop.nResolutionY, fetch, &window, &status);
                // Measuring leaves the decoder somewhere in the page, while the cut needs a stream
                // that starts at row 0.
                decoder.Close(kFunc, kDecoderResetWarning);
                if (result != 0) break;
            }
            long padLeft = 0;
            // Has to run before the window is stored, as it changes the window as well as padLeft.
            if (fixed) jpgCropFixedGeometry(plDesWidth[0], plDesHeight[0], &window, &padLeft);
            crop.nCropTop = static_cast<int32_t>(window.top);
            crop.nCropLeft = static_cast<int32_t>(window.left);
            crop.nCropRight = static_cast<int32_t>(window.right);
            crop.nCropBottom = static_cast<int32_t>(window.bottom);
            crop.nDesPadTop = 0;
            crop.nDesPadLeft = static_cast<int32_t>(padLeft);
            // First output column to the right of the window: padLeft 50 with a window from 100 to
            // 1700 gives 1650.
            crop.nDesPadRight = static_cast<int32_t>(padLeft + window.right - window.left);
            crop.nDesCropHeight = static_cast<int32_t>(window.bottom - window.top);
            crop.nDesWidth = static_cast<int32_t>(fixed ? plDesWidth[0] : window.right - window.left);
            crop.nDesHeight = static_cast<int32_t>(fixed ? plDesHeight[0] : window.bottom - window.top);
            // Output rows are packed without alignment: 3 channels by 1600 pixels give 4800 bytes.
            crop.nDesWidthStep = static_cast<int32_t>(layout.outChannels * crop.nDesWidth);
        }
        STRIP_LOG(kCropLogTrace, "Get the output image range, T=%d, L=%d, R=%d, B=%d", crop.nCropTop, crop.nCropLeft,
                  crop.nCropRight, crop.nCropBottom);

        // Moves both positions to their ends, past input rows below the window, so that a further
        // call finds nothing left to deliver.
        auto complete = [&]() {
            status = 0;
            crop.nNowPosOfImage = crop.nImageHeight;
            crop.nNowPosOfPage = crop.nDesHeight;
        };
        /* 6. */
        if (!fixed && crop.nNowPosOfImage >= crop.nCropBottom) {
            complete();
            break;
        }

        /* 7. This call's input image. */
        if (crop.nImageStripNum < 1) {
            fail(-4003, -1007);
            break;
        }
        STRIP_LOG(kCropLogTrace, "[Output Range]Calculate the image range.");
        long start = 0;
        JpgImage* image = ImageAt(crop.pFirst, std::max<long>(crop.nNowPosOfImage, 0), &start);
        if (image) STRIP_LOG(kCropLogTrace, "[Output Range]Jump to pJpgImage=%p", static_cast<void*>(image));
        // Skips images that end at or above the window. With 1000-row images and nCropTop 1500 the
        // first is skipped and the second, starting at 1000, is used.
        while (image && start + image->nImageLines <= crop.nCropTop) {
            start += image->nImageLines;
            crop.nNowPosOfImage = static_cast<int32_t>(start);
            STRIP_LOG(kCropLogTrace, "[Output Range]nPosY=%d", crop.nNowPosOfImage);
            image = image->pNext;
            if (!image) break;
            STRIP_LOG(kCropLogTrace, "[Output Range]Jump to pJpgImage=%p", static_cast<void*>(image));
        }
        bool padOnly = false;
        if (!image) {
            // Running out of images is normal when the input is used up and bottom padding
            // remains; otherwise the list holds fewer rows than the page promises.
            if (fixed && crop.nNowPosOfImage >= crop.nImageHeight) {
                padOnly = true;
            } else {
                fail(-4003, -1007);
                break;
            }
        } else {
            STRIP_LOG(kCropLogTrace, "[Output Range]Final nPosY=%d", static_cast<int>(start));
            if (!image->pMemory) {
                fail(-4003, -1013);
                break;
            }
        }

        /* 8. This call's range, in rows of the image. */
        const long delivered = crop.nNowPosOfPage - crop.nDesPadTop;
        if (delivered >= crop.nDesCropHeight) padOnly = true;
        long first = 0, end = 0, outRows;
        if (padOnly) {
            outRows = crop.nDesHeight - std::max<long>(crop.nNowPosOfPage, 0);
        } else {
            // Range within the current image. With start 1000, 1000 rows, nCropTop 1500,
            // nCropBottom 2600 and a strip height of 256, first is 500 and end is 756. The next
            // call resumes at page row 1756.
            first = std::max<long>(crop.nNowPosOfImage, crop.nCropTop) - start;
            long rows = image->nImageLines - first;
            if (lDesStripHeight > 0) rows = std::min(rows, lDesStripHeight);
            end = std::min(first + rows, static_cast<long>(crop.nCropBottom) - start);
            outRows = end - first;
            // The strip that completes the window also takes all pad rows below it, so it can be
            // taller than lDesStripHeight. With 1000 of 1100 window rows delivered and an output
            // height of 1400, the last 100 window rows go out in a strip of 400.
            if (std::max(delivered, 0L) + outRows >= crop.nDesCropHeight)
                outRows = crop.nDesHeight - std::max<long>(crop.nNowPosOfPage, 0);
        }
        STRIP_LOG(kCropLogTrace, "Image start row=%d, output rows=%d", static_cast<int>(start),
                  static_cast<int>(outRows));
        if (outRows < 1) {
            complete();
            break;
        }
        // Window rows are a part of outRows; Finish pads the difference.
        long windowRows = padOnly ? 0 : end - first;

        /* 9. */
        if (jpegIn && windowRows > 0) {
            STRIP_LOG(kCropLogTrace, "[Input Image]Initialize Jpeg decoder.");
            // No decoder survives between calls, so the stream is opened afresh here, and the cut
            // decodes an image from its row 0 again even when the strip begins further down.
            decoder.Close(kFunc, kDecoderResetWarning);
            result = StartImage(&decoder, &crop, image, &status);
            if (result != 0) break;
        }

        layout.width = crop.nDesWidth;
        layout.padLeft = crop.nDesPadLeft;
        layout.windowLeft = crop.nCropLeft;
        layout.windowWidth = crop.nCropRight - crop.nCropLeft;
        layout.fixed = fixed;
        jpgCropPadColour(fixed ? plDesImagePadVal : nullptr, layout.outChannels, layout.outPos, layout.pad);
        layout.xRes = crop.nResolutionX;
        layout.yRes = crop.nResolutionY;
        layout.jpeg = jpegOut;
        layout.packedQuality = lQuality;
        layout.quality = q;
        const uint64_t outStride = static_cast<uint64_t>(layout.outChannels) * layout.width;

        if (!jpegOut) {
            /* 10. Raw strip buffer: shrink rather than fail above 32 MiB. */
            STRIP_LOG(kCropLogTrace, "[Output Image]Initialize output buffer.");
            // A buffer passed in by the caller is not shrunk to fit, so it has to hold outRows
            // rows, including closing pad rows.
            if (!*pDes) {
                long rows = outRows;
                for (;;) {
                    // The 16 spare rows count towards the 32 MiB limit. With a stride of 7500,
                    // 6000 rows need 45120000 bytes; the loop goes through 5488, 4976 and 4464 and
                    // settles on 3952 rows, or 29760000 bytes.
                    const uint64_t size = outStride * static_cast<uint64_t>(rows + 16);
                    if (size <= 32 * static_cast<uint64_t>(kCropMiB)) {
                        *pDes = static_cast<uint8_t*>(jpgAllocateRetryExt(nullptr, static_cast<uint32_t>(size)));
                        if (*pDes) break;
                    }
                    const long shrunk = (rows - 512) / 16 * 16;
                    // When the next step would drop to 2048 rows or fewer, shrinking ends and the
                    // current height gets a final try, now without the 32 MiB limit but still
                    // within 32 bits.
                    if (shrunk <= 2048) {
                        *pDes = size <= UINT32_MAX
                                    ? static_cast<uint8_t*>(jpgAllocateRetryExt(nullptr, static_cast<uint32_t>(size)))
                                    : nullptr;
                        if (!*pDes) {
                            // The height that could not be allocated is reported to the caller
                            // along with the error.
                            stripRows = rows;
                            planned = true;
                            STRIP_LOG(kCropLogError, "Error!!Memory allocated failed, size=%u",
                                      static_cast<unsigned>(size));
                            result = -4001;
                            status = -1012;
                        }
                        break;
                    }
                    rows = shrunk;
                }
                if (result != 0) break;
                if (rows != outRows) {
                    STRIP_LOG(kCropLogError,
                              "Warning!! Change output image size. Because of memory allocated failed!! "
                              "nDesStripHeight Org=%d, Final=%d",
                              static_cast<int>(outRows), static_cast<int>(rows));
                    outRows = rows;
                    // The rows cut off here are not lost: the positions advance by what was really
                    // written, so the next call picks them up.
                    windowRows = std::min(windowRows, rows);
                }
            }
        } else if (outRows > kMaxJpegStripRows) {
            STRIP_LOG(kCropLogError,
                      "Warning!! Change output image size. Because the size is over the spec of JPEG!! "
                      "nDesStripHeight Org=%d, Final=%d",
                      static_cast<int>(outRows), static_cast<int>(kMaxJpegStripRows));
            outRows = kMaxJpegStripRows;
            windowRows = std::min(windowRows, outRows);
        }
        // JpgCropOutput copies the layout in its constructor, so its fields must be final before
        // the object is created.
        layout.height = outRows;
        layout.windowRows = windowRows;
        output = new JpgCropOutput(kFunc, layout);
        if (!jpegOut) {
            result = output->OpenRaw(pDes, ulDesCapacity, &status);
        } else {
            STRIP_LOG(kCropLogTrace, "[Output Image]Initialize Jpeg encoder.");
            result = output->OpenJpeg(pDes, ulDesCapacity, &status);
        }
        // As with a failed allocation, the planned height is still reported when the output cannot
        // be opened. Failures after this point report 0 rows.
        if (result != 0) {
            stripRows = outRows;
            planned = true;
            break;
        }
        STRIP_LOG(kCropLogTrace, "Send output image...");

        /* 12. Cutting. */
        if (windowRows > 0) {
            const uint8_t* raw = jpegIn ? nullptr : image->pMemory;
            result = jpgCropCut(kFunc, raw, &decoder, band, image->nImageLines, stride, bits, crop.nChannelSeq, first,
                                first + windowRows, output, &status);
            if (result != 0) break;
        }
        // Must succeed before the positions move; it supplies pad rows up to layout.height and,
        // for JPEG, the stream length.
        result = output->Finish(&jpegSize, &status);
        if (result != 0) break;

        /* 13. Advancing. */
        stripRows = outRows;
        // A strip of padding alone leaves the image position where it is.
        if (windowRows > 0) crop.nNowPosOfImage = static_cast<int32_t>(start + first + windowRows);
        crop.nNowPosOfPage = static_cast<int32_t>(std::max<long>(crop.nNowPosOfPage, 0) + outRows);
        // With an output height of 1400, a page position of 1000 gives -1036, and 400 more rows
        // complete the page.
        if (crop.nNowPosOfPage < crop.nDesHeight) {
            status = -1036;
        } else {
            complete();
        }
        STRIP_LOG(kCropLogProgress, "Send output image finished...");
    } while (false);

    // Reached from all exits, so the decoder may never have been opened, and output and band may
    // still be null.
    decoder.Close(kFunc, kDecoderResetWarning);
    delete output;
    FreeMemoryInternal(band);
    if (result != 0) {
        jpegSize = 0;
        if (!planned) stripRows = 0;
        // nNowPosOfPage needs no such reset, since it is changed after the last step that can
        // fail. The same strip can thus be asked for again.
        if (pJPGCrop && entryPosOfImage >= 0) pJPGCrop->nNowPosOfImage = entryPosOfImage;
    }
    if (plDesStripHeight) plDesStripHeight[0] = stripRows;
    // The sizes are left alone on failure, so a fixed size requested in them survives for another
    // attempt.
    if (pJPGCrop && result == 0) {
        if (plDesWidth) plDesWidth[0] = pJPGCrop->nDesWidth;
        if (plDesHeight) plDesHeight[0] = pJPGCrop->nDesHeight;
    }
    if (pulJpegSizeDes) pulJpegSizeDes[0] = jpegOut ? jpegSize : 0;
    // A failed call and JPEG output both store 0 here. A first call with a fixed size therefore
    // needs this value set to at least 1 again, or the fixed size is switched off.
    if (plDesBytesPerLine && pJPGCrop) plDesBytesPerLine[0] = jpegOut || result != 0 ? 0 : pJPGCrop->nDesWidthStep;
    if (pStatus) *pStatus = status;
    STRIP_LOG(kCropLogTrace, "Out: plDesStripHeight[0]=%d", static_cast<int>(stripRows));
    STRIP_LOG(kCropLogTrace, "Out: pulJpegSizeDes[0]=%u", static_cast<unsigned>(jpegSize));
    STRIP_LOG(kCropLogTrace, "Out: *pStatus=%d", static_cast<int>(status));
    STRIP_LOG(kCropLogTrace, "MSGOut: %d", static_cast<int>(result));
    return result;
}

}  // namespace imva
