/* The IO thread's checks of what the scanner sends against the job: a side
 * that ends must have brought image data; the size that the end of a
 * scanner JPEG page reports (the JPEG header the page gets) must be the
 * window's; a raw side must hold the lines its end reports (a demultiplexed
 * stream both sides of them, its last units perhaps filled; in mode 0 each
 * side the lines of its own end); and a side of
 * unknown size may not grow past the job's longest page. A side that fails
 * them fails its page as a transfer error would. */
#include <algorithm>
#include <cstdint>

#include "ByteOrder.h"
#include "IOThread.h"
#include "dbg.h"

namespace ovrdrv {

using ovrshared::DbgPrintf;

namespace {

constexpr uint32_t kLongPageEntry = 6;

}  // namespace

uint32_t LongestPageLines(const SCANPARAMETER_VER200& sp, const uint8_t* inquiry) {
    if (sp.LineNum != 0 && sp.LineNum != kUnknownLength) return sp.LineNum;
    /* The long-page table: a count, then entries of a kind byte, the
     * resolution in tens and the length in pixels at that resolution. */
    uint64_t lines = 0;
    const uint32_t table = Be16(inquiry + 48);
    if (table && table < kInquirySize) {
        for (uint32_t i = 0, n = inquiry[table]; i < n && table + 1 + (i + 1) * kLongPageEntry <= kInquirySize; ++i) {
            const uint8_t* entry = inquiry + table + 1 + i * kLongPageEntry;
            if (entry[1]) lines = std::max<uint64_t>(lines, uint64_t(Be32(entry + 2)) * sp.YRes / (entry[1] * 10u));
        }
    }
    const uint32_t base = Be16(inquiry + 16);
    if (!lines && base) lines = uint64_t(Be24(inquiry + 27)) * sp.YRes / base;
    return uint32_t(std::min<uint64_t>(lines, UINT32_MAX));
}

bool IOThreadRun::HeaderFitsWindow() const {
    const uint32_t width = io_->dwImageWidth, lines = io_->dwImageHeight, bytes = io_->dwImageBytesPerLine;
    bool fits = width && lines;
    if (model_->blHWProcessMayDeform) {
        /* The scanner may crop, turn or resize the page: its size only has
         * to be one the job's longest page allows. */
        fits = fits && (!longestBytes_ || uint64_t(width) * lines <= longestBytes_);
    } else {
        fits = fits && width == sp_.PixelNum && (!bytes || bytes == bytesPerLine_) &&
               (!longestLines_ || lines <= longestLines_);
    }
    if (!fits)
        DbgPrintf(1, "IOThread: the page's header (%u x %u, %u bytes a line) does not fit the window (%u x %u, %u bytes a line)",
                  width, lines, bytes, sp_.PixelNum, longestLines_, bytesPerLine_);
    return fits;
}

bool IOThreadRun::SideFits(uint32_t length, uint32_t end) const {
    const bool ends = eop_ || eos_ || eof_;
    const uint64_t bytes = sideBytes_[OnRear() ? 1 : 0] + (ends ? end : length);
    if (!ends) {
        if (!longestBytes_ || bytes <= longestBytes_) return true;
        DbgPrintf(1, "IOThread: the page goes on past %llu bytes, longer than the job's longest page of %u lines",
                  (unsigned long long)bytes, longestLines_);
        return false;
    }
    if (bytes == 0 && !blank_ && !item_->blContinuousScan) {
        DbgPrintf(1, "IOThread: the page ended without image data");
        return false;
    }
    if (IsJpegClass(sp_.ScanMode)) return HeaderFitsWindow();
    /* A raw side holds the lines its end reports: a side whose lines are
     * not its data would be cut or padded to the lines reported. A
     * demultiplexed stream holds both sides of them, its last units perhaps
     * filled. */
    if (sizeUnknown_ || blank_ || item_->blContinuousScan) return true;
    /* In mode 0 both sides come in the same blocks, as many bytes: a rear
     * that ends before its front would cut the front there. */
    if (rules_.rearCopy && io_->blSideEnded[1] && !io_->blSideEnded[0]) {
        DbgPrintf(1, "IOThread: the rear ended before its front");
        return false;
    }
    /* In mode 0 each side has an end of its own; the front's is checked here. */
    const uint32_t lines = rules_.rearCopy && io_->blSideEnded[0] ? io_->dwSideEndLines[0] : io_->dwImageHeight;
    const uint64_t side = uint64_t(lines) * bytesPerLine_, unit = item_->dwDeDuplexInterlaceSize;
    const uint64_t filled = unit ? (side + unit - 1) / unit * unit : side;
    if (rules_.doubledPage ? bytes < 2 * side || bytes > 2 * filled : bytes != side) {
        DbgPrintf(1, "IOThread: %llu bytes of %u-byte lines came for %s of %u lines", (unsigned long long)bytes,
                  bytesPerLine_, rules_.doubledPage ? "two sides" : "a side", lines);
        return false;
    }
    return true;
}

bool IOThreadRun::RearFits(uint32_t end) const {
    /* A rear not read with the front (after the front's multi-feed) is not
     * checked. */
    if (!rules_.rearCopy || !io_->blSideRead[1] || !(eop_ || eos_ || eof_)) return true;
    /* JPEG sides are among those of unknown size. */
    if (sizeUnknown_ || blank_ || item_->blContinuousScan) return true;
    /* The rear came in the same blocks as the front, as many bytes; one that
     * did not end with the front reports no lines, and fails. */
    const uint64_t bytes = sideBytes_[0] + end, side = uint64_t(io_->dwSideEndLines[1]) * bytesPerLine_;
    if (bytes == side) return true;
    DbgPrintf(1, "IOThread: %llu bytes of %u-byte lines came for a rear side of %u lines", (unsigned long long)bytes,
              bytesPerLine_, io_->dwSideEndLines[1]);
    return false;
}

}  // namespace ovrdrv
