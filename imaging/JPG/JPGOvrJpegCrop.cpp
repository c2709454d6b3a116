/*
 * Cuts the content window out of a raw or JPEG page and writes it as raw pixels or JPEG,
 * optionally onto a page of fixed size. JPGOvrJpegCrop drives two passes: jpgCropMeasure builds
 * row and column histograms that give a JpgCropWindow, then jpgCropCut goes through the page strip
 * by strip and hands the window rows to a JpgCropOutput. That object must be opened first (OpenRaw
 * or OpenJpeg), fed through Chunk in row order and closed with Finish. JPEG input comes through a
 * JpgCropDecoder, started afresh for each pass. Both directions use the system libjpeg or the
 * codec's own engine, and a libjpeg result of -4004 turns libjpeg off for the whole process.
 */
#include "JPGOvrJpegCrop.h"

#include <algorithm>
#include <cstring>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "JPG.h"
#include "JPGCommon.h"
#include "JPGHistogram.h"
#include "JPGImageIds.h"
#include "JPGStripCoder.h"
#include "JPGStripDecoder.h"
#include "JPGStripStream.h"

namespace imva {
namespace {

constexpr const char* kSrc = "JPGOvrJpegCrop";

}  // namespace

/* Messages carry the name of the crop routine that runs, not of the helper. */
#define CROP_LOG(level, fmt, ...) \
    ::imva::MDBG((level), "", "", "[%s:%d] %s " fmt "\n", kSrc, __LINE__, func, ##__VA_ARGS__)

// Unpacks the quality word: the low 4 bits give 25 to 100 in steps of 5, the next 3 bits index the
// sampling table. For example 0x2C has low bits 12, so quality 12 * 5 + 25 = 85, and index 2, so
// sampling 16 and 8 MCU rows. Indexes 4 to 7 have no table entry and yield sampling 255, which
// JPGOvrJpegCrop rejects when the output is JPEG.
JpgCropQuality jpgCropQuality(long packed, bool jpegOutput) {
    if (!jpegOutput) return {1, 255, 1};
    static const long kSampling[4] = {32, 0, 16, 48};
    static const long kMcuRows[4] = {8, 8, 8, 16};
    const long index = (packed >> 4) & 7;
    JpgCropQuality q;
    q.quality = (packed & 0xF) * 5 + 25;
    q.sampling = index < 4 ? kSampling[index] : 255;
    q.mcuRows = index < 4 ? kMcuRows[index] : 8;
    return q;
}

// Sequence 0 means "keep the input layout", so the channel count passes through. Sequences 1 and 3
// give three bytes per pixel, any other value four. The caller forces sequence 0 for gray input
// beforehand, otherwise a gray page would be counted as colour here.
long jpgCropOutputChannels(long channels, long sequence) {
    if (sequence == 0) return channels;
    return (sequence == 1 || sequence == 3) ? 3 : 4;
}

// Replaces the "keep" sequence 0 by a concrete one, because the coder and the channel position
// lookup are given a real order for colour: 1 for three channels, 2 for four. Gray has no order
// and stays 0 whatever was asked.
long jpgCropCoderSequence(long channels, long sequence) {
    if (channels == 1) return 0;
    if (sequence == 0) return channels == 3 ? 1 : 2;
    return sequence;
}

// Flag 0 only asks for the state of the switch; a non-zero flag would turn libjpeg off. The answer
// can change between two calls, so code that keeps a codec open must remember which engine it
// started with.
bool jpgCropUseLibJpeg() { return jpgDoRunLibJPEG(0) != 0 && jpgImvaIsLibJPEGLoaded() != 0; }

// Only -4004 flips the switch, and for the rest of the process. The call that failed is not
// repeated here: its caller still sees the error, and later calls to jpgCropUseLibJpeg choose the
// own engine.
void jpgCropLibJpegFailed(long result) {
    if (result == -4004) jpgDoRunLibJPEG(1);
}

// Opens the stream and reports its size, depth and resolution. The own engine is not told the
// sequence here; it gets it with each Read, while libjpeg fixes it now. After a libjpeg failure
// the id is left for Close, whereas the own engine is reset on the spot.
long JpgCropDecoder::Start(const char* func, const uint8_t* stream, unsigned long size, long sequence,
                           long* bitsPerPixel, long* width, long* height, long* xRes, long* yRes, long* status) {
    // The choice is stored in the decoder so that Read goes to the engine that holds the open
    // image, even if the process-wide switch is turned off between the two calls.
    lib = jpgCropUseLibJpeg();
    long result;
    if (lib) {
        result = jpgLibJPEGDecoderInitialize(&libId, stream, size, sequence, bitsPerPixel, width, height, xRes,
                                             yRes, status);
        jpgCropLibJpegFailed(result);
        if (result != 0) CROP_LOG(kCropLogError, "Error!!Jpeg failed: ImageId=%d, Out=%d, Status=%d", libId,
                                  static_cast<int>(result), static_cast<int>(*status));
        return result;
    }
    int64_t bits = 0, w = 0, h = 0, xr = 0, yr = 0;
    const int rc = ImvaJPGWriteJFIF(&ownId, stream, size, 0, &bits, &w, &h, &xr, &yr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr);
    result = jpgGetImvaMessage(rc, status);
    if (rc != JPGMsg_Ok && result == 0) result = -4005; /* a damaged header is no success */
    if (result != 0) {
        CROP_LOG(kCropLogError, "Error!!Jpeg failed: ImageId=%d, Out=%d, Status=%d", ownId,
                 static_cast<int>(result), static_cast<int>(*status));
        ImvaJPGResetJpeg(&ownId);
        return result;
    }
    *bitsPerPixel = static_cast<long>(bits);
    *width = static_cast<long>(w);
    *height = static_cast<long>(h);
    *xRes = static_cast<long>(xr);
    *yRes = static_cast<long>(yr);
    return 0;
}

// Decodes the next rows into buffer. posY reaches only the own engine; the libjpeg call carries no
// position and continues where it stopped, so strips must be requested from row 0 downwards
// without gaps. The call fails on a non-zero status even when the result is 0.
long JpgCropDecoder::Read(const char* func, uint8_t* buffer, long bitsPerPixel, long sequence, long posY, long rows,
                          long stride, long* status) {
    long result;
    if (lib) {
        result = jpgLibJPEGDecoderReadStrip(&libId, &buffer, rows, stride, status);
        jpgCropLibJpegFailed(result);
    } else {
        const int rc = ImvaJPGJpegDecoderStrip(&ownId, buffer, bitsPerPixel, sequence, posY, rows, stride);
        result = jpgGetImvaMessage(rc, status);
    }
    /* Rows of a damaged or truncated stream are not a page to crop. */
    if (result == 0 && *status != 0) result = -4005;
    if (result != 0)
        CROP_LOG(kCropLogError, "Error!!Jpeg failed: ImageId=%d, Out=%d, Status=%d", lib ? libId : ownId,
                 static_cast<int>(result), static_cast<int>(*status));
    return result;
}

// Releases whichever engine has an open id and skips one whose id is 0. JPGOvrJpegCrop calls it
// between the passes and once more on its way out. A failed reset of the own engine is only
// logged, as the page itself is not affected.
void JpgCropDecoder::Close(const char* func, const char* warning) {
    if (libId != 0) {
        long status = 0;
        jpgLibJPEGDecoderFinish(&libId, &status);
        jpgReset(&libId, 0);
    }
    if (ownId != 0) {
        const int rc = ImvaJPGResetJpeg(&ownId);
        if (rc < 1) CROP_LOG(kCropLogError, "%s%d", warning, rc);
    }
}

// Finds the content window by streaming the page once through band and collecting a column and a
// row profile, then asking jpgGetPosition for the limits on each axis. The band callback must
// report at least one row on success, since the loop advances by what it got and would otherwise
// never end.
long jpgCropMeasure(const char* func, long width, long height, long channels, long sequence, long stride,
                    long xRes, long yRes, const JpgCropBandFn& band, JpgCropWindow* window, long* status) {
    // Both settings follow the vertical resolution, for the columns too: below 151 dpi n = 1 and f
    // = 0.8, up to 400 dpi n = 3 and f = 2.4, above that n = 5 and f = 4.0. The ratio f / n stays
    // 0.8.
    long n = 5;
    double f = 4.0;
    if (yRes < 151) {
        n = 1;
        f = 0.8;
    } else if (yRes < 401) {
        n = 3;
        f = 2.4;
    }
    // One zeroed block holds the three counter arrays with spare entries before, between and after
    // them: 16 + width + 32 + height + 32 + width + 16. For a page of 100 x 200 that is 496
    // counters, with columns at 16, rowProfile at 148 and reference at 380. A change to one of the
    // offsets below must be matched in this sum.
    const uint64_t counters = static_cast<uint64_t>(height) + 2 * static_cast<uint64_t>(width) + 96;
    const uint64_t bytes = counters * sizeof(int32_t);
    auto* block = bytes <= UINT32_MAX ? static_cast<int32_t*>(jpgAllocateRetry(nullptr, static_cast<uint32_t>(bytes)))
                                      : nullptr;
    if (!block) {
        CROP_LOG(kCropLogError, "Error!!Memory allocated failed, size=%u", static_cast<unsigned>(bytes));
        *status = -1012;
        return -4001;
    }
    memset(block, 0, static_cast<size_t>(bytes));
    int32_t* columns = block + 16;
    int32_t* rowProfile = columns + width + 32;
    int32_t* reference = rowProfile + height + 32;
    long result = 0;
    for (long y = 0; y < height && result == 0;) {
        // The rounding can ask for more rows than the page has left. The callback cuts the request
        // back and reports the real count in got, which is what the histogram and the loop use.
        const long want = std::min(kCropStripRows, jpgCropRound16(height - y));
        const uint8_t* pixels = nullptr;
        long got = 0;
        result = band(y, want, &pixels, &got, status);
        if (result != 0) break;
        const int32_t msg = jpgPositionHistogram(pixels, 8, channels, sequence, width, height, stride, xRes, yRes, y,
                                                 got, n, columns, rowProfile, reference);
        if (msg < 1) {
            CROP_LOG(kCropLogError, "Error!!Failed: Msg=%d", msg);
            result = -4005;
            *status = -1015;
            break;
        }
        y += got;
    }
    if (result == 0) {
        // The third measure is scaled to the resolution and rounded to the nearest integer: at 300
        // dpi f is 2.4, so 2.4 * 300 + 0.5 gives 720. Columns use xRes and rows use yRes, so pages
        // with unequal resolutions keep the same physical measure on both axes.
        int32_t msg = jpgGetPosition(columns, width, n, static_cast<long>(f * xRes + 0.5), xRes, &window->left,
                                     &window->right);
        if (msg >= 1)
            msg = jpgGetPosition(rowProfile, height, n, static_cast<long>(f * yRes + 0.5), yRes, &window->top,
                                 &window->bottom);
        if (msg < 1) {
            CROP_LOG(kCropLogError, "Error!!Failed: nMsg=%d", msg);
            result = -4005;
            *status = -1015;
        }
    }
    FreeMemoryInternal(block);
    return result;
}

// Fits the window to a fixed page. Horizontally it is centred: a window of 1000 columns on an 800
// page loses 100 on the left and the rest on the right, while on a 1200 page it gets padLeft =
// 100. Vertically it stays at the top: surplus rows are cut off at the bottom, and missing ones
// are padded below by JpgCropOutput.
void jpgCropFixedGeometry(long requestedWidth, long requestedHeight, JpgCropWindow* window, long* padLeft) {
    const long cw = window->right - window->left;
    *padLeft = 0;
    if (requestedWidth < cw) {
        window->left += (cw - requestedWidth) / 2;
        window->right = window->left + requestedWidth;
    } else {
        *padLeft = (requestedWidth - cw) / 2;
    }
    if (requestedHeight < window->bottom - window->top) window->bottom = window->top + requestedHeight;
}

// Frees the working blocks and the JFIF record but not the output buffer in *des_, which belongs
// to the caller after success. After a failure DropAllocated has to run before the destructor, or
// a buffer allocated here would stay with the caller.
JpgCropOutput::~JpgCropOutput() {
    FreeMemoryInternal(lines_);
    FreeMemoryInternal(padBlock_);
    FreeMemoryInternal(strip_);
    jpgJFIFFree(&record_);
}

// Takes back the output buffer only if Open allocated it; a buffer supplied by the caller is left
// alone. Setting the caller's pointer to null prevents a later use or second free of the released
// block.
void JpgCropOutput::DropAllocated() {
    if (allocated_ && des_) {
        FreeMemoryBlock(*des_);
        *des_ = nullptr;
        allocated_ = false;
    }
}

// Builds the first row pixel by pixel and copies it to the others. That first row is written even
// when rows is 0, so callers must pass at least one row.
void JpgCropOutput::FillPadRows(uint8_t* dst, long rows, long stride) const {
    const long c = l_.outChannels;
    for (long x = 0; x < l_.width; ++x) memcpy(dst + x * c, l_.pad, static_cast<size_t>(c));
    for (long y = 1; y < rows; ++y) memcpy(dst + y * stride, dst, static_cast<size_t>(c * l_.width));
}

// Copies the window part of one full input row into a full output row, shifted right by padLeft.
// Columns outside the window are not touched, so on a fixed page the destination must already hold
// the pad colour.
void JpgCropOutput::ComposeRow(uint8_t* dst, const uint8_t* src) const {
    const long ci = l_.inChannels;
    const long co = l_.outChannels;
    const uint8_t* in = src + l_.windowLeft * ci;
    uint8_t* out = dst + l_.padLeft * co;
    // With equal layouts the bytes are copied as they are, including a fourth byte. When the order
    // differs, the three colours are moved one by one and the fourth output byte is set to 0, so
    // its input value is not carried over.
    const bool same = ci == co && memcmp(l_.inPos, l_.outPos, sizeof l_.inPos) == 0;
    if (co == 1 || same) {
        memcpy(out, in, static_cast<size_t>(co * l_.windowWidth));
        return;
    }
    for (long x = 0; x < l_.windowWidth; ++x, in += ci, out += co) {
        if (co == 4) out[l_.outPos[3]] = 0;
        out[l_.outPos[0]] = in[l_.inPos[0]];
        out[l_.outPos[1]] = in[l_.inPos[1]];
        out[l_.outPos[2]] = in[l_.inPos[2]];
    }
}

// Prepares a raw output page. A null *pDes is allocated here and remembered as ours; a given
// buffer is checked against the page size only if its capacity is known, with 0 meaning unknown.
long JpgCropOutput::OpenRaw(uint8_t** pDes, unsigned long capacity, long* status) {
    const char* func = func_;
    des_ = pDes;
    const uint64_t stride = static_cast<uint64_t>(l_.outChannels) * l_.width;
    const uint64_t size = stride * static_cast<uint64_t>(l_.height);
    if (!*pDes) {
        *pDes = size <= UINT32_MAX ? static_cast<uint8_t*>(jpgAllocateRetryExt(nullptr, static_cast<uint32_t>(size)))
                                   : nullptr;
        if (!*pDes) {
            CROP_LOG(kCropLogError, "Error!!Memory allocated failed, size=%u", static_cast<unsigned>(size));
            *status = -1012;
            return -4001;
        }
        allocated_ = true;
    } else if (capacity != 0 && capacity < stride * static_cast<uint64_t>(l_.height)) {
        CROP_LOG(kCropLogError, "Error!!Orvane Jpeg failed: Out=%d, Status=%d", -4003, -1007);
        *status = -1007;
        return -4003;
    }
    // At high debug levels the whole page is written once before use, so a buffer that is too
    // short shows up here instead of in the middle of the cut. With input and output in the same
    // buffer this does no harm to the page, because the input has been copied or converted by
    // then.
    if ((ImvaDebugWord() & kDebugLevelMask) > 8) {
        CROP_LOG(kCropLogTrace, "Check if pDes buffer was valid.");
        memset(*pDes, 0, static_cast<size_t>(stride * l_.height));
    }
    // The whole page gets the pad colour up front. Chunk then only has to place the window rows,
    // and Finish has nothing left to pad for raw output.
    if (l_.fixed && l_.height > 0) FillPadRows(*pDes, l_.height, static_cast<long>(stride));
    return 0;
}

// Prepares JPEG output: a block of lines for composed rows, the output buffer, a block for one
// encoded strip, the pad rows of a fixed page, and the record that joins the strips into one
// stream. Blocks allocated before a failure are released by the destructor and DropAllocated.
long JpgCropOutput::OpenJpeg(uint8_t** pDes, unsigned long capacity, long* status) {
    const char* func = func_;
    des_ = pDes;
    const long co = l_.outChannels;
    const uint64_t lineBytes = static_cast<uint64_t>(co) * l_.width;
    auto allocate = [&](uint64_t size, uint8_t** block) {
        *block = size <= UINT32_MAX ? static_cast<uint8_t*>(jpgAllocateRetry(nullptr, static_cast<uint32_t>(size)))
                                    : nullptr;
        if (*block) return true;
        CROP_LOG(kCropLogError, "Error!!Memory allocated failed, size=%u", static_cast<unsigned>(size));
        *status = -1012;
        return false;
    };
    if (!allocate(lineBytes * kCropStripRows, &lines_)) return -4001;
    if (!*pDes) {
        // First guess of the stream size. Quality 85 gives 85 / 30 + 6 = 8, thus one byte per
        // sample, and quality 25 gives 6, thus three quarters of a byte. The clamp keeps the start
        // between 4 and 8 times kCropMiB; a larger stream is handled by Append, which enlarges the
        // buffer.
        uint64_t e = static_cast<uint64_t>((l_.quality.quality / 30 + 6) * co * l_.width / 8) * l_.height +
                     static_cast<uint64_t>(kCropMiB);
        e = std::clamp<uint64_t>(e, 4 * kCropMiB, 8 * kCropMiB);
        const uint64_t size = e + kCropOutReserve;
        *pDes = static_cast<uint8_t*>(jpgAllocateRetryExt(nullptr, static_cast<uint32_t>(size)));
        if (!*pDes) {
            CROP_LOG(kCropLogError, "Error!!Memory allocated failed, size=%u", static_cast<unsigned>(size));
            *status = -1012;
            return -4001;
        }
        allocated_ = true;
        // The capacity leaves out the kCropOutReserve bytes, so the writer is told less than was
        // really allocated. Append keeps the same distance when it enlarges the buffer.
        capacity_ = static_cast<unsigned long>(e);
    } else {
        // A caller's buffer is never enlarged, so this number is the hard limit for the writer. If
        // the capacity is not known, the buffer is taken to hold the raw page or 4 * kCropMiB,
        // whichever is larger, and a caller passing 0 must provide that much.
        capacity_ = capacity != 0 ? capacity
                                  : static_cast<unsigned long>(std::max<uint64_t>(lineBytes * l_.height, 4 * kCropMiB));
    }
    // Room for one encoded strip, taken as its raw size plus 32 bytes a row, with kCropMiB as the
    // minimum. The 1024 bytes added below are not counted in stripCapacity_, and EncodeAndAppend
    // follows the same rule when it replaces the block.
    stripCapacity_ = static_cast<unsigned long>(std::max<uint64_t>((lineBytes + 32) * kCropStripRows, kCropMiB));
    if (!allocate(stripCapacity_ + 1024, &strip_)) return -4001;
    if (l_.fixed) {
        if (!allocate(lineBytes * kCropStripRows, &padBlock_)) return -4001;
        FillPadRows(padBlock_, kCropStripRows, static_cast<long>(lineBytes));
    }
    record_.pJFIF = *pDes;
    record_.nJFIFSize = 0;
    // The record counts in 32 bits, so a larger capacity is cut to INT32_MAX instead of turning
    // negative.
    record_.nJFIFMemSize = static_cast<int32_t>(std::min<unsigned long>(capacity_, INT32_MAX));
    // A four-byte row layout is still recorded as 24 bits: only three of its bytes are colour, and
    // the fourth does not reach the stream.
    record_.nBitPerPixel = co == 1 ? 8 : 24;
    record_.nWidth = static_cast<int32_t>(l_.width);
    record_.nHeight = static_cast<int32_t>(l_.height);
    // Declares the strip height the following appends have to keep: a full kCropStripRows for each
    // strip but the last, or the whole page if it fits into one. Chunk and Finish fill up their
    // strips with this in mind.
    record_.nHeightStrip = static_cast<int32_t>(l_.height <= kCropStripRows ? l_.height : kCropStripRows);
    record_.nResolutionX = static_cast<int32_t>(l_.xRes);
    record_.nResolutionY = static_cast<int32_t>(l_.yRes);
    record_.nSampling = static_cast<int32_t>(l_.quality.sampling);
    record_.nDRI = l_.height > kCropStripRows ? -1 : 0;
    return 0;
}

// Adds one encoded strip to the stream. Before writing, an own buffer is enlarged whenever fewer
// than 4 * kCropMiB bytes would stay free beyond the used ones, or the strip would not fit. With
// capacity 8 MiB and a little over 4 MiB used, it grows to 12 MiB.
long JpgCropOutput::Append(const uint8_t* data, unsigned long size, long* status) {
    const char* func = func_;
    /* Only a buffer of ours grows; the writer refuses to overrun a caller's. */
    const unsigned long used = static_cast<unsigned long>(record_.nJFIFSize) + 1024;
    if (allocated_ && (capacity_ < used + 4 * kCropMiB || capacity_ < used + size + 2)) {
        const unsigned long grown = capacity_ + 4 * kCropMiB + (capacity_ < used + size + 2 ? size : 0);
        const uint64_t block = static_cast<uint64_t>(grown) + kCropOutReserve;
        auto* bigger = grown <= INT32_MAX && block <= UINT32_MAX
                           ? static_cast<uint8_t*>(jpgAllocateRetryExt(nullptr, static_cast<uint32_t>(block)))
                           : nullptr;
        if (!bigger) {
            CROP_LOG(kCropLogError, "Error!!MSGOut: %d, Allocate size: %u", -4001, static_cast<unsigned>(block));
            *status = -1012;
            return -4001;
        }
        // The old buffer is released only after the new one exists and holds the stream so far. If
        // the allocation fails, *des_ still points to the old block and DropAllocated can free it.
        // The caller's pointer and the record must change together, since both refer to the
        // buffer.
        memcpy(bigger, *des_, static_cast<size_t>(record_.nJFIFSize));
        FreeMemoryBlock(*des_);
        *des_ = bigger;
        record_.pJFIF = bigger;
        capacity_ = grown;
        record_.nJFIFMemSize = static_cast<int32_t>(grown);
    }
    const int32_t msg = jpgJFIFWrite(&record_, data, static_cast<long>(size), 0);
    if (msg < 1) {
        CROP_LOG(kCropLogError, "Error!!Failed: nMsg=%d", msg);
        *status = -1015;
        return -4005;
    }
    return 0;
}

// Encodes k rows as a JPEG image of their own and appends it to the output stream. The engine is
// chosen anew for each strip, so after libjpeg has been switched off the following strips use the
// own encoder. The failing strip itself is not encoded again and ends the crop with an error.
long JpgCropOutput::EncodeAndAppend(const uint8_t* rows, long k, long stride, long* status) {
    const char* func = func_;
    const long bits = l_.outChannels * 8;
    long result = 0;
    if (jpgCropUseLibJpeg()) {
        uint8_t id = 0;
        uint8_t* stream = nullptr;
        unsigned long length = 0;
        // libjpeg gets the packed quality word, while the own encoder below gets the quality and
        // sampling that jpgCropQuality unpacked from it.
        result = jpgLibJPEGEncoderInitialize(&id, l_.packedQuality, l_.outSeq, bits, l_.width, k, l_.xRes, l_.yRes,
                                             status);
        if (result == 0) {
            result = jpgLibJPEGEncoderWriteStrip(&id, rows, k, stride, status);
            jpgCropLibJpegFailed(result);
            /* With libjpeg switched off by the write, the finish decides. */
            if (result != 0 && jpgDoRunLibJPEG(0)) {
                CROP_LOG(kCropLogError, "Error!!Jpeg failed: ImageId=%d, Out=%d, Status=%d", id,
                         static_cast<int>(result), static_cast<int>(*status));
                jpgReset(&id, 0);
                return result;
            }
            result = jpgLibJPEGEncoderFinish(&id, &stream, &length, status);
        }
        jpgCropLibJpegFailed(result);
        /* An empty strip is no success. */
        if (result == 0 && length == 0) {
            result = -4005;
            *status = -1015;
        }
        if (result != 0) {
            CROP_LOG(kCropLogError, "Error!!Jpeg failed: ImageId=%d, Out=%d, Status=%d", id,
                     static_cast<int>(result), static_cast<int>(*status));
            jpgReset(&id, 0);
            FreeMemoryBlock(stream);
            return result;
        }
        jpgReset(&id, 0);
        // The encoded strip belongs to this method and is freed after Append whether or not that
        // succeeded.
        result = Append(stream, length, status);
        FreeMemoryBlock(stream);
        return result;
    }
    int id = 0;
    uint64_t length = 0;
    int rc = ImvaJPGJpegEncoder(&id, 0, l_.quality.sampling, l_.quality.quality, bits, l_.outSeq, l_.width, k,
                                l_.xRes, l_.yRes);
    if (rc == JPGMsg_Ok) rc = ImvaJPGWriteStrip(&id, rows, 0, k, stride, &length);
    // The encoder reports the strip's length before it is read out, so a block that is too small
    // can be replaced here. Nothing has to be copied over, because ImvaJPGReadJFIF fills it from
    // the start. The capacity drops to 0 if the allocation fails, so it does not describe a block
    // that is gone.
    if (rc == JPGMsg_Ok && length > stripCapacity_) {
        FreeMemoryInternal(strip_);
        strip_ = length + 1024 <= UINT32_MAX
                     ? static_cast<uint8_t*>(jpgAllocateRetry(nullptr, static_cast<uint32_t>(length + 1024)))
                     : nullptr;
        stripCapacity_ = strip_ ? static_cast<unsigned long>(length) : 0;
        if (!strip_) rc = JPGMsg_NoMemory;
    }
    if (rc == JPGMsg_Ok) rc = ImvaJPGReadJFIF(&id, strip_, stripCapacity_);
    result = jpgGetImvaMessage(rc, status);
    if (rc != JPGMsg_Ok && result == 0) result = -4005;
    if (result == 0 && length == 0) {
        result = -4005;
        *status = -1015;
    }
    if (result != 0) {
        CROP_LOG(kCropLogError, "Error!!Jpeg failed: ImageId=%d, Out=%d, Status=%d", id, static_cast<int>(result),
                 static_cast<int>(*status));
        ImvaJPGResetJpeg(&id);
        return result;
    }
    return Append(strip_, static_cast<unsigned long>(length), status);
}

// Takes the next window rows, given as full input rows, and writes or encodes them. windowDone_
// counts window rows and written_ counts output rows including padding, so the two part on a fixed
// page. k must not exceed kCropStripRows, the height of lines_; jpgCropCut keeps to that.
long JpgCropOutput::Chunk(const uint8_t* rows, long k, long stride, long* status) {
    const char* func = func_;
    k = std::min(k, l_.windowRows - windowDone_);
    if (k <= 0) return 0;
    const long co = l_.outChannels;
    const long outStride = co * l_.width;
    if (!l_.jpeg) {
        CROP_LOG(kCropLogProgress, "Save output image with RAW. Send output image...");
        uint8_t* out = *des_ + static_cast<size_t>(written_) * outStride;
        for (long y = 0; y < k; ++y) ComposeRow(out + y * outStride, rows + y * stride);
        written_ += k;
        windowDone_ += k;
        return 0;
    }
    const bool same = l_.inChannels == co && memcmp(l_.inPos, l_.outPos, sizeof l_.inPos) == 0;
    long total = k;
    // With no padding to add and no bytes to reorder, the encoder reads straight from the input
    // rows. It starts at the left edge of the window, and the input stride carries it over the
    // columns outside.
    if (!l_.fixed && (same || co == 1)) {
        windowDone_ += k;
        written_ += k;
        return EncodeAndAppend(rows + l_.windowLeft * l_.inChannels, k, stride, status);
    }
    for (long y = 0; y < k; ++y) {
        uint8_t* line = lines_ + y * outStride;
        // The pad colour goes in first because ComposeRow covers only the window columns and
        // lines_ still holds the previous strip.
        if (l_.fixed) memcpy(line, padBlock_, static_cast<size_t>(outStride));
        ComposeRow(line, rows + y * stride);
    }
    windowDone_ += k;
    // The last window strip is filled up with pad rows so that no short strip lands in the middle
    // of the page. Supposing strips of 128 rows, a window of 300 and a page of 500: the third
    // chunk has 44 rows, 84 pad rows bring it to 128, and Finish adds the remaining 116.
    if (l_.fixed && windowDone_ == l_.windowRows && l_.height > written_ + k) {
        total = std::min(kCropStripRows, l_.height - written_);
        for (long y = k; y < total; ++y) memcpy(lines_ + y * outStride, padBlock_, static_cast<size_t>(outStride));
    }
    written_ += total;
    return EncodeAndAppend(lines_, total, outStride, status);
}

// Completes the output once all window rows have gone through Chunk. JPEG pages of fixed size
// first get their missing pad strips, then the last argument 1 tells the writer to end the stream.
// The length must be read from the record before it is freed. Raw output reports length 0.
long JpgCropOutput::Finish(unsigned long* length, long* status) {
    const char* func = func_;
    *length = 0;
    if (!l_.jpeg) {
        written_ = l_.height;
        return 0;
    }
    const long outStride = l_.outChannels * l_.width;
    while (l_.fixed && written_ < l_.height) {
        const long rows = std::min(kCropStripRows, l_.height - written_);
        written_ += rows;
        const long result = EncodeAndAppend(padBlock_, rows, outStride, status);
        if (result != 0) return result;
    }
    CROP_LOG(kCropLogProgress, "Save output with Jpeg image. Send output image...");
    const int32_t msg = jpgJFIFWrite(&record_, nullptr, 0, 1);
    if (msg < 1) {
        CROP_LOG(kCropLogError, "Error!!Failed: nMsg=%d", msg);
        *status = -1015;
        return -4005;
    }
    *length = static_cast<unsigned long>(record_.nJFIFSize);
    jpgJFIFFree(&record_);
    return 0;
}

// Walks through the page and passes the window rows on in blocks of at most kCropStripRows. A raw
// page is addressed directly at the window's top. A JPEG page has to be decoded from row 0, and
// since window and decoder strips rarely line up, rows not yet emitted are carried over in buffer.
long jpgCropCut(const char* func, const uint8_t* raw, JpgCropDecoder* decoder, uint8_t* buffer, long imageRows,
                long stride, long bitsPerPixel, long sequence, long top, long bottom, JpgCropOutput* output,
                long* status) {
    long result = 0;
    if (raw) {
        for (long y = top; y < bottom && result == 0; y += kCropStripRows) {
            const long rows = std::min(kCropStripRows, bottom - y);
            CROP_LOG(kCropLogStrip, "Read input strip image, nPosY=%d, nStripLines=%d", static_cast<int>(y),
                     static_cast<int>(rows));
            result = output->Chunk(raw + static_cast<size_t>(y) * stride, rows, stride, status);
        }
        return result;
    }
    // Supposing strips of 128 rows and a window from 100 to 400: the first read leaves 28 usable
    // rows, too few for a block, so they are kept. The second makes 156, of which 128 are emitted,
    // and so does the third. The last read adds 16 rows to the 28 kept, and these 44 form the
    // final short block.
    long next = top;   /* next window row to emit */
    long bufFirst = 0; /* image row of buffer row 0 */
    long bufRows = 0;
    for (long y = 0; y < bottom && y < imageRows && result == 0; y += kCropStripRows) {
        long rows = kCropStripRows;
        if (y + rows > bottom) rows = jpgCropRound16(bottom - y);
        CROP_LOG(kCropLogStrip, "Read input strip image, nPosY=%d, nStripLines=%d", static_cast<int>(y),
                 static_cast<int>(rows));
        /* Keep only the rows not emitted yet, at the start of the buffer. */
        const long keepFrom = std::max(next, bufFirst);
        // Becomes 0 while the window still lies below everything decoded so far, and those rows
        // are simply overwritten. Fewer than kCropStripRows rows are ever carried over, so the
        // buffer has to hold that remainder plus one more strip.
        const long keep = std::max(0L, bufFirst + bufRows - keepFrom);
        if (keep > 0 && keepFrom > bufFirst)
            memmove(buffer, buffer + (keepFrom - bufFirst) * stride, static_cast<size_t>(keep * stride));
        bufFirst = keep > 0 ? keepFrom : y;
        bufRows = keep;
        // The decoder is asked for a rounded number of rows, but only the rows that exist in the
        // image are counted. The filler below the last image row thus never reaches the output.
        const long valid = std::min(rows, imageRows - y);
        result = decoder->Read(func, buffer + bufRows * stride, bitsPerPixel, sequence, y, jpgCropRound16(valid),
                               stride, status);
        if (result != 0) break;
        bufRows += valid;
        const bool last = y + rows >= bottom || y + valid >= imageRows;
        long avail = std::min(bufFirst + bufRows, bottom) - next;
        // Until the last read only full blocks go out, because each Chunk call becomes one JPEG
        // strip and those must have equal height. The remainder is released only when no more rows
        // will follow.
        while (result == 0 && (avail >= kCropStripRows || (last && avail > 0))) {
            const long k = std::min(avail, kCropStripRows);
            result = output->Chunk(buffer + (next - bufFirst) * stride, k, stride, status);
            next += k;
            avail -= k;
        }
        if (last) break;
    }
    return result;
}

// Converts the three pad values, given as red, green and blue, into the output pixel layout;
// without values the colour is black. For gray they are weighted to a brightness and rounded: 255,
// 0, 0 gives 76.245 + 0.5, stored as 76. A fourth byte stays 0, as in ComposeRow.
void jpgCropPadColour(const long* padVal, long outChannels, const uint32_t* outPos, uint8_t* pad) {
    /* Each value is stored as a byte: its low 8 bits. */
    const long r = padVal ? padVal[0] : 0;
    const long g = padVal ? padVal[1] : 0;
    const long b = padVal ? padVal[2] : 0;
    memset(pad, 0, 4);
    if (outChannels == 1) {
        pad[0] = static_cast<uint8_t>(static_cast<int>(0.587 * g + 0.299 * r + 0.114 * b + 0.5));
        return;
    }
    pad[outPos[0]] = static_cast<uint8_t>(r);
    pad[outPos[1]] = static_cast<uint8_t>(g);
    pad[outPos[2]] = static_cast<uint8_t>(b);
}

namespace {

constexpr const char* kDecoderResetWarning = "Warning!!Jpeg Decoder reset failed, still continue: Msg=";

}  // namespace

// Entry point of the crop. plDesWidth, plDesHeight and plDesBytesPerLine are read as the requested
// size for a fixed crop and overwritten with the real one, so they must be set again before each
// call. A null *pDes is allocated for the caller. Returns 0 on success; details go to pStatus if
// given.
long JPGOvrJpegCrop(long lNumThreads, long lDoCrop, long lDoFixedSizeCrop, long lDoInputJpeg, const uint8_t* pSrc,
                    unsigned long ulJpegSizeSrc, long lBitsPerPixel, long lChannelSeq, long lSrcWidth,
                    long lSrcHeight, long lSrcBytesPerLine, long lXResolution, long lYResolution, long lDoOutputJpeg,
                    long lQuality, uint8_t** pDes, unsigned long* pulJpegSizeDes, long lDesRGBChannelSeq,
                    const long* plDesImagePadVal, long* plDesWidth, long* plDesHeight, long* plDesBytesPerLine,
                    long* pStatus, unsigned long ulDesCapacity) {
    const char* func = "JPGOvrJpegCrop";
    CROP_LOG(kCropLogTrace, "In: lNumThreads=%d", static_cast<int>(lNumThreads));
    CROP_LOG(kCropLogTrace, "In: lDoCrop=%d", static_cast<int>(lDoCrop));
    CROP_LOG(kCropLogTrace, "In: lDoFixedSizeCrop=%d", static_cast<int>(lDoFixedSizeCrop));
    CROP_LOG(kCropLogTrace, "In: lDoInputJpeg=%d", static_cast<int>(lDoInputJpeg));
    CROP_LOG(kCropLogTrace, "In: pSrc=%p", static_cast<const void*>(pSrc));
    CROP_LOG(kCropLogTrace, "In: ulJpegSizeSrc=%u", static_cast<unsigned>(ulJpegSizeSrc));
    CROP_LOG(kCropLogTrace, "In: lBitsPerPixel=%d", static_cast<int>(lBitsPerPixel));
    CROP_LOG(kCropLogTrace, "In: lChannelSeq=%d", static_cast<int>(lChannelSeq));
    CROP_LOG(kCropLogTrace, "In: lSrcWidth=%d", static_cast<int>(lSrcWidth));
    CROP_LOG(kCropLogTrace, "In: lSrcHeight=%d", static_cast<int>(lSrcHeight));
    CROP_LOG(kCropLogTrace, "In: lSrcBytesPerLine=%d", static_cast<int>(lSrcBytesPerLine));
    CROP_LOG(kCropLogTrace, "In: lXResolution=%d", static_cast<int>(lXResolution));
    CROP_LOG(kCropLogTrace, "In: lYResolution=%d", static_cast<int>(lYResolution));
    CROP_LOG(kCropLogTrace, "In: lDoOutputJpeg=%d", static_cast<int>(lDoOutputJpeg));
    CROP_LOG(kCropLogTrace, "In: lQuality=%d", static_cast<int>(lQuality));
    CROP_LOG(kCropLogTrace, "In: pDes=%p", static_cast<void*>(pDes));
    CROP_LOG(kCropLogTrace, "In: lDesRGBChannelSeq=%d", static_cast<int>(lDesRGBChannelSeq));
    CROP_LOG(kCropLogTrace, "In: plDesImagePadVal=%p", static_cast<const void*>(plDesImagePadVal));

    long result = 0;
    long status = 0;
    long outWidth = 0, outHeight = 0, outStride = 0;
    unsigned long jpegSize = 0;
    uint8_t* copy = nullptr;         /* private input copy (internal) */
    uint8_t* converted = nullptr;    /* raw page converted to JPEG (caller-side allocator) */
    uint8_t* decoded = nullptr;      /* decoded-strip buffer */
    JpgCropDecoder decoder;
    JpgCropOutput* output = nullptr;
    const bool jpegOut = lDoOutputJpeg != 0;
    const JpgCropQuality q = jpgCropQuality(lQuality, jpegOut);
    bool jpegIn = lDoInputJpeg != 0;
    const uint8_t* src = pSrc;
    unsigned long srcSize = ulJpegSizeSrc;

    // Only records the error; each use is followed by a break that leaves the block. The text is
    // null where a log line has already been written or none is wanted.
    auto fail = [&](long r, long s, const char* text) {
        result = r;
        status = s;
        if (text) CROP_LOG(kCropLogError, "%s: Out=%d, Status=%d", text, static_cast<int>(r), static_cast<int>(s));
    };
    const char* const kFailed = "Error!!Orvane Jpeg failed";
    const char* const kUnsupported = "Error!!Orvane Jpeg unsupported";

    // The block runs once, so that a break from any step lands on the common clean-up behind it.
    do {
        /* 1. Checks. */
        if (lNumThreads < 1) {
            fail(-4003, -1007, kFailed);
            break;
        }
        // Must come before the first use of pDes[0] or plDesWidth[0]. A fixed crop also needs the
        // pad values. pStatus is not tested here, since it is optional and checked when written.
        if (!pSrc || !pDes || !pulJpegSizeDes || !plDesWidth || !plDesHeight || !plDesBytesPerLine ||
            (lDoFixedSizeCrop && !plDesImagePadVal)) {
            fail(-4003, -1013, kFailed);
            break;
        }
        if (!jpegIn) {
            if (lBitsPerPixel != 8 && lBitsPerPixel != 24 && lBitsPerPixel != 32) {
                fail(-4002, -1008, kUnsupported);
                break;
            }
            // The stride must cover the pixels of a row: 100 pixels of 24 bits need at least 300
            // bytes. For JPEG input the size comes from the stream's header instead.
            if (lSrcWidth < 1 || lSrcHeight < 1 || lBitsPerPixel * lSrcWidth / 8 > lSrcBytesPerLine) {
                fail(-4003, -1007, kFailed);
                break;
            }
        } else if (lSrcWidth > 65535 || lSrcHeight > 65520 || ulJpegSizeSrc == 0) {
            fail(-4003, -1007, kFailed);
            break;
        }
        if (lDoFixedSizeCrop && jpegOut && (plDesWidth[0] > 65535 || plDesHeight[0] > 65520)) {
            fail(-4002, -1008, kUnsupported);
            break;
        }

        /* 2. In place: the input must survive while the output is written. */
        if (pSrc == pDes[0]) {
            if (jpegIn) {
                const uint64_t size = static_cast<uint64_t>(ulJpegSizeSrc) + 4000000;
                copy = size <= UINT32_MAX ? static_cast<uint8_t*>(jpgAllocateRetry(nullptr, static_cast<uint32_t>(size)))
                                          : nullptr;
                if (!copy) {
                    CROP_LOG(kCropLogError, "Error!!Memory allocated failed, size=%u", static_cast<unsigned>(size));
                    fail(-4001, -1012, nullptr);
                    break;
                }
                memcpy(copy, pSrc, ulJpegSizeSrc);
                src = copy;
            } else {
                // A raw page shorter than 32 inches is copied as it is; at 300 dpi that means
                // fewer than 9600 rows. Longer pages, pages without a resolution and those whose
                // copy cannot be allocated are turned into a JPEG, which is lossy but much smaller
                // to hold.
                const bool shortPage =
                    lYResolution > 0 && static_cast<double>(lSrcHeight) / static_cast<double>(lYResolution) < 32.0;
                if (shortPage) {
                    const uint64_t size = static_cast<uint64_t>(lSrcBytesPerLine) * lSrcHeight;
                    copy = size <= UINT32_MAX
                               ? static_cast<uint8_t*>(jpgAllocateRetry(nullptr, static_cast<uint32_t>(size)))
                               : nullptr;
                    if (copy) {
                        const long rowBytes = (lBitsPerPixel * lSrcWidth + 7) / 8;
#pragma omp parallel for num_threads(static_cast<int>(lNumThreads))
                        // Each pass writes only its own row, so the threads do not interfere. Only
                        // the pixel bytes are copied, not the filling at the end of a row.
                        for (long y = 0; y < lSrcHeight; ++y)
                            memcpy(copy + y * lSrcBytesPerLine, pSrc + y * lSrcBytesPerLine,
                                   static_cast<size_t>(rowBytes));
                        src = copy;
                    } else {
                        CROP_LOG(kCropLogError, "Warning!!Memory allocated failed, convert to Jpeg.");
                    }
                }
                if (!copy) {
                    CROP_LOG(kCropLogTrace, "Convert RAW image into Jpeg format.");
                    unsigned long size = 0;
                    long r = -1;
                    const long coderSeq = jpgCropCoderSequence(lBitsPerPixel / 8, lChannelSeq);
                    if (jpgCropUseLibJpeg()) {
                        uint8_t id = 0;
                        r = jpgLibJPEGEncoderInitialize(&id, 0x2C, coderSeq, lBitsPerPixel, lSrcWidth, lSrcHeight,
                                                        lXResolution, lYResolution, &status);
                        if (r == 0) r = jpgLibJPEGEncoderWriteStrip(&id, pSrc, lSrcHeight, lSrcBytesPerLine, &status);
                        if (r == 0) r = jpgLibJPEGEncoderFinish(&id, &converted, &size, &status);
                        jpgCropLibJpegFailed(r);
                        jpgReset(&id, 0);
                    }
                    // If libjpeg is off, fails or delivers nothing, the codec's own encoder gets a
                    // second try. Anything the first one left is freed first, because the second
                    // stores its stream in the same pointer.
                    if (r != 0 || size == 0) {
                        FreeMemoryBlock(converted);
                        converted = nullptr;
                        size = 0;
                        r = jpgEncoder(pSrc, &converted, 0, 0x2C, lBitsPerPixel, coderSeq, lSrcWidth, lSrcHeight,
                                       lSrcBytesPerLine, lXResolution, lYResolution, &size, &status);
                    }
                    if (r != 0 || size == 0 || !converted) {
                        fail(r != 0 ? r : -4005, r != 0 ? status : -1015, kFailed);
                        break;
                    }
                    // From here on the page is handled as JPEG input. lDoInputJpeg keeps what the
                    // caller passed, and step 8 needs that to work out the size of the caller's
                    // buffer.
                    jpegIn = true;
                    src = converted;
                    srcSize = size;
                }
            }
        }

        /* 3. */
        if (jpegOut && q.sampling == 255) {
            fail(-4003, -1007, kFailed);
            break;
        }

        /* 4. */
        bool fixed = lDoFixedSizeCrop != 0;
        // A request without a usable size is not an error but falls back to the plain crop. The
        // line length is only tested, and the real one is computed from the width in step 7.
        if (fixed && (plDesWidth[0] < 1 || plDesHeight[0] < 1 || plDesBytesPerLine[0] < 1)) {
            CROP_LOG(kCropLogError,
                     "Warning!!Wrong arugments. Disable FixedSizeCrop mode. plDesWidth[0]=%d, plDesHeight[0]=%d, "
                     "plDesBytesPerLine[0]=%d",
                     static_cast<int>(plDesWidth[0]), static_cast<int>(plDesHeight[0]),
                     static_cast<int>(plDesBytesPerLine[0]));
            fixed = false;
        }

        /* 5. Input set-up. */
        long width = lSrcWidth, height = lSrcHeight, stride = lSrcBytesPerLine;
        long xRes = lXResolution, yRes = lYResolution;
        long channels = lBitsPerPixel / 8;
        long inSeq = lChannelSeq;
        long measureChannels = channels, measureSeq = inSeq, bufferStride = stride;
        if (jpegIn) {
            long bits = 0;
            // Without a measuring pass this first start already serves the cutting pass, which
            // expects sequence 1. With one, the caller's sequence is used here and the decoder is
            // started again later.
            const long askSeq = lDoCrop ? lChannelSeq : 1;
            result = decoder.Start(func, src, srcSize, askSeq, &bits, &width, &height, &xRes, &yRes, &status);
            if (result != 0) break;
            if ((bits != 8 && bits != 24 && bits != 32) || width < 1 || width > 65535 || height < 1 ||
                height > 65535) {
                CROP_LOG(kCropLogError, "Error!!Not supported mode: nBitsPerPixel=%d", static_cast<int>(bits));
                fail(-4002, -1014, nullptr);
                break;
            }
            const bool gray = bits == 8;
            channels = gray ? 1 : 3;
            inSeq = gray ? 0 : 1;
            /* The measuring pass reads the rows in the layout it asked for. */
            measureChannels = bits / 8;
            measureSeq = gray ? 0 : (decoder.lib && askSeq != 0 ? askSeq : 1);
            stride = channels * width;
            bufferStride = measureChannels * width;
            // The buffer serves both passes. It is sized by the measuring layout, whose pixels are
            // at least as wide as those of the cutting pass. With 8 MCU rows it holds (8 + 129) *
            // 2 = 274 rows, which leaves space for the rows jpgCropCut carries over.
            const uint64_t size = static_cast<uint64_t>(q.mcuRows + 129) * 2 * bufferStride;
            decoded = size <= UINT32_MAX ? static_cast<uint8_t*>(jpgAllocateRetry(nullptr, static_cast<uint32_t>(size)))
                                         : nullptr;
            if (!decoded) {
                CROP_LOG(kCropLogError, "Error!!Memory allocated failed, size=%u", static_cast<unsigned>(size));
                fail(-4001, -1012, nullptr);
                break;
            }
        }
        // Gray input stays gray: sequence 0 makes jpgCropOutputChannels keep the single channel.
        if (channels == 1) lDesRGBChannelSeq = 0;
        // The cast to unsigned turns negative sequences into huge numbers, so one comparison
        // rejects both ends of the range.
        if (static_cast<unsigned long>(inSeq) > 5 || static_cast<unsigned long>(lDesRGBChannelSeq) > 5) {
            fail(-4002, -1006, nullptr);
            break;
        }
        JpgCropOutput::Layout layout;
        layout.inChannels = channels;
        layout.outChannels = jpgCropOutputChannels(channels, lDesRGBChannelSeq);
        layout.outSeq = jpgCropCoderSequence(layout.outChannels, lDesRGBChannelSeq);
        int msg = jpgGetRGBChannelSequence(static_cast<int>(channels), static_cast<int>(inSeq), layout.inPos);
        if (msg == JPGMsg_Ok)
            msg = jpgGetRGBChannelSequence(static_cast<int>(layout.outChannels), static_cast<int>(layout.outSeq),
                                           layout.outPos);
        if (msg != JPGMsg_Ok) {
            result = jpgGetImvaMessage(msg, &status);
            CROP_LOG(kCropLogError, "Error!!Jpeg failed: Out=%d, Status=%d", static_cast<int>(result),
                     static_cast<int>(status));
            break;
        }

        /* 6. Measuring pass. */
        JpgCropWindow window;
        // Right and bottom are exclusive. Without the measuring pass the window stays the whole
        // page.
        window.right = width;
        window.bottom = height;
        if (lDoCrop) {
            // Supplies one strip to jpgCropMeasure. Raw pages are handed over by pointer without a
            // copy; JPEG strips are decoded into the shared buffer, so their pixels last only
            // until the next call.
            JpgCropBandFn band = [&](long y, long rows, const uint8_t** pixels, long* got, long* st) -> long {
                rows = std::min(rows, height - y);
                if (!jpegIn) {
                    *pixels = src + static_cast<size_t>(y) * stride;
                    *got = rows;
                    return 0;
                }
                *pixels = decoded;
                *got = rows;
                return decoder.Read(func, decoded, measureChannels * 8, measureSeq, y, jpgCropRound16(rows),
                                    bufferStride, st);
            };
            result = jpgCropMeasure(func, width, height, measureChannels, measureSeq, jpegIn ? bufferStride : stride,
                                    xRes, yRes, band, &window, &status);
            if (result != 0) break;
            if (jpegIn) {
                // The measuring pass has used up the decoder, which cannot go back to row 0. It is
                // closed and started again, now in the layout of the cutting pass. The size goes
                // into spare variables because the values of the first start remain in force.
                decoder.Close(func, kDecoderResetWarning);
                long bits = 0, w = 0, h = 0, xr = 0, yr = 0;
                result = decoder.Start(func, src, srcSize, inSeq, &bits, &w, &h, &xr, &yr, &status);
                if (result != 0) break;
            }
        }

        /* 7. Output geometry. */
        layout.padLeft = 0;
        // Has to run before the layout is filled, since it may shrink the window and sets the left
        // padding.
        if (fixed) jpgCropFixedGeometry(plDesWidth[0], plDesHeight[0], &window, &layout.padLeft);
        layout.width = fixed ? plDesWidth[0] : window.right - window.left;
        layout.height = fixed ? plDesHeight[0] : window.bottom - window.top;
        layout.windowLeft = window.left;
        layout.windowWidth = window.right - window.left;
        layout.windowRows = window.bottom - window.top;
        layout.fixed = fixed;
        jpgCropPadColour(plDesImagePadVal, layout.outChannels, layout.outPos, layout.pad);
        layout.xRes = xRes;
        layout.yRes = yRes;
        layout.jpeg = jpegOut;
        layout.packedQuality = lQuality;
        layout.quality = q;
        outWidth = layout.width;
        outHeight = layout.height;
        outStride = layout.outChannels * layout.width;

        /* 8. Output set-up. In place, the caller's buffer holds at least the input. */
        unsigned long capacity = ulDesCapacity;
        // An in-place call with no stated capacity is limited to the size of the caller's input,
        // the only thing known about that buffer. Otherwise OpenJpeg would assume a larger one.
        if (capacity == 0 && pSrc == pDes[0])
            capacity = lDoInputJpeg ? ulJpegSizeSrc
                                    : static_cast<unsigned long>(lSrcBytesPerLine) * static_cast<unsigned long>(lSrcHeight);
        output = new JpgCropOutput(func, layout);
        if (!jpegOut) {
            result = output->OpenRaw(pDes, capacity, &status);
        } else if (outWidth > 65535 || outHeight > 65520) {
            // JPEG stores its sizes in 16 bits. The height ends at 65520 = 4095 * 16, the largest
            // multiple of 16 that fits.
            fail(-4002, -1007, "Error!!Output image is too large. Orvane Jpeg unsupported");
            break;
        } else {
            result = output->OpenJpeg(pDes, capacity, &status);
        }
        if (result != 0) break;
        CROP_LOG(kCropLogTrace, "Send output image...");

        /* 9. Cutting pass. */
        result = jpgCropCut(func, jpegIn ? nullptr : src, &decoder, decoded, height, stride, channels * 8, inSeq,
                            window.top, window.bottom, output, &status);
        if (result != 0) break;

        /* 11. */
        result = output->Finish(&jpegSize, &status);
    } while (false);

    decoder.Close(func, kDecoderResetWarning);
    // The output buffer must be taken back before the object is deleted, because only the object
    // knows whether it was allocated here. output is still null if the failure came before step 8.
    if (result != 0 && output) output->DropAllocated();
    delete output;
    // Each block returns to the allocator it came from: those from jpgAllocateRetry through
    // FreeMemoryInternal, the encoder's stream through FreeMemoryBlock.
    FreeMemoryInternal(decoded);
    FreeMemoryInternal(copy);
    FreeMemoryBlock(converted);
    // After an error the caller reads zeros instead of the geometry of a page that was not
    // finished.
    if (result != 0) {
        outWidth = outHeight = outStride = 0;
        jpegSize = 0;
    }
    if (plDesWidth) plDesWidth[0] = outWidth;
    if (plDesHeight) plDesHeight[0] = outHeight;
    // Only one of the two is filled: JPEG output reports its length and a line size of 0, raw
    // output its line size and a length of 0.
    if (pulJpegSizeDes) pulJpegSizeDes[0] = jpegOut ? jpegSize : 0;
    if (plDesBytesPerLine) plDesBytesPerLine[0] = jpegOut ? 0 : outStride;
    if (pStatus) *pStatus = status;
    CROP_LOG(kCropLogTrace, "Out: plDesWidth[0]=%d", static_cast<int>(outWidth));
    CROP_LOG(kCropLogTrace, "Out: plDesHeight[0]=%d", static_cast<int>(outHeight));
    CROP_LOG(kCropLogTrace, "Out: pulJpegSizeDes[0]=%u", static_cast<unsigned>(jpegOut ? jpegSize : 0));
    CROP_LOG(kCropLogTrace, "Out: plDesBytesPerLine[0]=%d", static_cast<int>(jpegOut ? 0 : outStride));
    CROP_LOG(kCropLogTrace, "Out: *pStatus=%d", static_cast<int>(status));
    CROP_LOG(kCropLogTrace, "MSGOut: %d", static_cast<int>(result));
    return result;
}

}  // namespace imva
