/* The long-paper JPEG crop of the reader: the JPEG segments of a long page
 * go to the image library's strip-wise crop as they arrive, and at the end of
 * the page the crop's output strips replace them in the transfer buffer. */
#include "LongPaperCrop.h"

#include <cstdlib>
#include <cstring>

#include "Internal.h"
#include "OvraImageProc/ImvaCalls.h"
#include "ScanThreads.h"
#include "sanei/SaneiDebug.h"

namespace ovrsane {

namespace {

// Drives Imva_JpegCrop through one page: Begin sets the arguments and starts the library, Feed
// hands over the segments in order of arrival, and Finish collects the output. Call repeats the
// stored arguments at each step, and what it passes as input and output tells the steps apart:
// neither one starts or resets, input alone feeds, output alone fetches a strip. A negative return
// is a failure, which Failed turns into a SANE status.
constexpr long kMoreStrips = -1036;

SANE_Status Failed(long r, long* detail) {
    *detail = r;
    return GetSaneStatus(ERR_TYPE_IMVARA, detail, "Imva_JpegCrop");
}

}  // namespace

bool LongPaperCrop::Applies(const Orvane_Scanner* s) {
    return s->adv_setting.JpegTransferInfo.JpegScan && s->val[OPT_LONG_PAPER_SCAN].w;
}

long LongPaperCrop::Call(const uint8_t* in, unsigned long inSize, uint8_t** out, unsigned long* outSize,
                         long* stripHeight, long* st) {
    return Imva_JpegCrop(in, out, &ni_, quality_, inSize, outSize, jpegOut_, crop_, rotation_, aoMode_, adjust_,
                         badPixel_, stripHeight, st);
}

// Does nothing before Begin has started the library. The empty call is the same one that Begin
// uses to start.
void LongPaperCrop::Reset() {
    if (!active_) return;
    long st = 0;
    Call(nullptr, 0, nullptr, nullptr, nullptr, &st);
}

LongPaperCrop::~LongPaperCrop() { Reset(); }

SANE_Status LongPaperCrop::Begin(const Orvane_Scanner* s, Image_Info* info, long* detail) {
    InitialImageInfo(s, info);
    InitialNiData(s, &ni_, *info);
    const auto& j = s->adv_setting.JpegTransferInfo;
    jpegOut_ = !j.DoJpegDecode;
    quality_ = j.Quality;
    crop_ = s->val[OPT_AUTO_CROP_DESKEW].w ? 1 : 0;
    // Without auto crop these stay zero, even if an earlier page used the object with crop on.
    rotation_ = aoMode_ = 0;
    adjust_ = 0;
    badPixel_ = 0;
    if (crop_) {
        badPixel_ = s->val[OPT_BAD_PIXEL_REMOVAL].w;
        OrientationArgs(s, &rotation_, &aoMode_);
        DBG(3, "%sAOMode = %d\n", ThreadPrefix(), aoMode_);
        adjust_ = CropAdjustment(s, info->Resolution);
    }
    // Set before the first call, so that the destructor resets the library even if that call
    // fails.
    active_ = true;
    long st = 0;
    const long r = Call(nullptr, 0, nullptr, nullptr, nullptr, &st);
    if (r < 0) return Failed(r, detail);
    return SANE_STATUS_GOOD;
}

SANE_Status LongPaperCrop::Feed(const uint8_t* strip, uint32_t size, long* detail) {
    long st = 0;
    const long r = Call(strip, size, nullptr, nullptr, nullptr, &st);
    DBG(3, "%sJpegCrop input strip of %u bytes = %ld, detail %ld\n", ThreadPrefix(), size, r, st);
    if (r < 0) return Failed(r, detail);
    return SANE_STATUS_GOOD;
}

SANE_Status LongPaperCrop::Finish(Orvane_Scanner* s, ScanTransferBuffer* buf, Image_Info* info, long* detail) {
    buf->pData = buf->pBuffer;
    uint32_t lines = 0;
    long st;
    // Takes one strip per turn for as long as the detail word equals kMoreStrips; st is cleared
    // each time so that an old value cannot keep the loop going.
    do {
        uint8_t* out = nullptr;
        unsigned long outSize = 0;
        long strip = 0;
        st = 0;
        const long r = Call(nullptr, 0, &out, &outSize, &strip, &st);
        if (r < 0) {
            if (out) Imva_FreeMemory(out);
            return Failed(r, detail);
        }
        const uint16_t mode = ni_.OutImage.OutMode;
        const uint64_t width = ni_.OutImage.ImageWidth;
        const uint64_t rows = strip > 0 ? uint64_t(strip) : 0;
        uint64_t n = 0;
        // A JPEG strip counts by its byte size, a raster strip by its rows: 2480 colour pixels
        // over 100 rows take 2480 * 3 * 100 = 744000 bytes.
        if (jpegOut_) {
            n = outSize;
            ScopedLock lock(&g_ScanThreadMutex); /* the job's settings may be copied meanwhile */
            s->adv_setting.JpegTransferInfo.OutJpegFileSize = (uint32_t)outSize;
        } else if (mode & 0x04) {
            n = width * 3 * rows;
        } else if (mode & 0x02) {
            n = width * rows;
        }
        // The fit is tested before each copy, because the total size is not known until the last
        // strip has come.
        const uint64_t at = (uint64_t)(buf->pData - buf->pBuffer);
        if (at + n > buf->dwBufferSize) {
            DBG(3, "%sWARNING: New Image size > buffer size !\n", ThreadPrefix());
            DBG(3, "%sReallocate buffer\n", ThreadPrefix());
            if (!GrowTransferBuffer(buf, at + n)) {
                if (out) Imva_FreeMemory(out);
                *detail = 10;
                return SANE_STATUS_NO_MEM;
            }
        }
        if (n && out) memcpy(buf->pData, out, n);
        buf->pData += n;
        lines += (uint32_t)rows;
        if (out) Imva_FreeMemory(out);
    } while (st == kMoreStrips);
    const bool colour = ni_.OutImage.OutMode & 0x04;
    info->Width = ni_.OutImage.ImageWidth;
    // The library's own height wins; if it is 0, the rows counted over the strips stand in.
    info->Height = ni_.OutImage.ImageHeight ? ni_.OutImage.ImageHeight : lines;
    info->BytesPerLine = info->Width * (colour ? 3 : 1);
    info->BitsPerPixel = colour ? 24 : 8;
    DBG(3, "%sJpegCrop output %ux%u in %u lines of strips\n", ThreadPrefix(), info->Width, info->Height, lines);
    Reset();
    return SANE_STATUS_GOOD;
}

}  // namespace ovrsane
