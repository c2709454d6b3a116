/* Content crop of long pages in the pixel domain: the page (a JPEG stream or
 * raw rows) is decoded strip by strip, the document window is found from
 * content profiles, cut out, optionally fitted into a fixed size with a pad
 * colour, and written as raw rows or as one JPEG of 128-row strips. The
 * second half of this header holds the pieces that the strip-wise crop
 * (JPGOvrJpegCropStrip.h) shares. */
#ifndef JPG_OVRJPEGCROP_H
#define JPG_OVRJPEGCROP_H

#include <cstdint>
#include <functional>

#include "JPGStripWriter.h"

namespace imva {

/* Crops one whole page. Returns the result word (0 success) and stores the
 * status in *pStatus. The output buffer *pDes is allocated here when null
 * (freed by the caller with FreeMemory). ulDesCapacity is the size of a
 * buffer the caller passes in *pDes; 0 takes the stride x height of raw
 * output, or max(c_out x width x height, 4 MiB) for JPEG output. */
long JPGOvrJpegCrop(long lNumThreads, long lDoCrop, long lDoFixedSizeCrop, long lDoInputJpeg, const uint8_t* pSrc,
                    unsigned long ulJpegSizeSrc, long lBitsPerPixel, long lChannelSeq, long lSrcWidth,
                    long lSrcHeight, long lSrcBytesPerLine, long lXResolution, long lYResolution, long lDoOutputJpeg,
                    long lQuality, uint8_t** pDes, unsigned long* pulJpegSizeDes, long lDesRGBChannelSeq,
                    const long* plDesImagePadVal, long* plDesWidth, long* plDesHeight, long* plDesBytesPerLine,
                    long* pStatus, unsigned long ulDesCapacity = 0);

/* ---- Shared with the strip-wise content crop ---- */

constexpr uint32_t kCropLogError = 0x80000001u;
constexpr uint32_t kCropLogTrace = 0x80000003u;
constexpr uint32_t kCropLogProgress = 0x80000004u;
constexpr uint32_t kCropLogStrip = 0x80000009u;

constexpr long kCropStripRows = 128;
constexpr long kCropMiB = 1024 * 1024;
constexpr unsigned long kCropOutReserve = 4001024;

inline long jpgCropRound16(long rows) { return (rows + 15) / 16 * 16; }

/* The packed quality byte as the content crop reads it. */
struct JpgCropQuality {
    long quality;  /* own encoder's percentage */
    long sampling; /* sampling code; 255 invalid */
    long mcuRows;
};
JpgCropQuality jpgCropQuality(long packed, bool jpegOutput);

/* Channels of the output for a page of `channels` and an output sequence code. */
long jpgCropOutputChannels(long channels, long sequence);

/* The sequence code that tells a coder the row layout of `channels`-byte
 * pixels: code 0 means "keep" for colour pages, not gray. */
long jpgCropCoderSequence(long channels, long sequence);

/* libjpeg while its switch is on and a library is loaded, else the own coder. */
bool jpgCropUseLibJpeg();

/* Result -4004 of a libjpeg stage turns libjpeg off for the process. */
void jpgCropLibJpegFailed(long result);

/* A decoder on one JPEG stream, libjpeg or own, chosen when it is opened. */
struct JpgCropDecoder {
    bool lib = false;
    uint8_t libId = 0;
    int ownId = 0;

    bool IsOpen() const { return libId != 0 || ownId != 0; }
    /* Opens the stream; libjpeg is asked for row layout `sequence`. */
    long Start(const char* func, const uint8_t* stream, unsigned long size, long sequence, long* bitsPerPixel,
               long* width, long* height, long* xRes, long* yRes, long* status);
    /* Decodes `rows` rows from posY (consecutive calls) into buffer. Damaged
     * data fails the read. */
    long Read(const char* func, uint8_t* buffer, long bitsPerPixel, long sequence, long posY, long rows,
              long stride, long* status);
    /* Ends and releases the decoder; `warning` is logged when the own reset fails. */
    void Close(const char* func, const char* warning);
};

/* Supplies `rows` page rows from `firstRow` on (a multiple of 16 unless the
 * page ends): sets *pixels to the first row and *got to the rows supplied. */
using JpgCropBandFn = std::function<long(long firstRow, long rows, const uint8_t** pixels, long* got, long* status)>;

struct JpgCropWindow {
    long top = 0, left = 0, right = 0, bottom = 0; /* right and bottom exclusive */
};

/* Measures the document window of a page from its content profiles. */
long jpgCropMeasure(const char* func, long width, long height, long channels, long sequence, long stride,
                    long xRes, long yRes, const JpgCropBandFn& band, JpgCropWindow* window, long* status);

/* Window placed into a fixed output size: narrowed symmetrically or centred
 * with a left pad; rows cut at the bottom or padded below. */
void jpgCropFixedGeometry(long requestedWidth, long requestedHeight, JpgCropWindow* window, long* padLeft);

/* The pad colour for the output: gray by luma, else R, G, B at their output
 * positions and the fourth byte 0. */
void jpgCropPadColour(const long* padVal, long outChannels, const uint32_t* outPos, uint8_t* pad);

/* The output of a crop: the window rows go in as chunks, raw rows or a JPEG
 * of 128-row strips come out. */
class JpgCropOutput {
public:
    struct Layout {
        long inChannels = 0;
        uint32_t inPos[4] = {};
        long outChannels = 0;
        uint32_t outPos[4] = {};
        long outSeq = 0;
        long width = 0;      /* output width W */
        long height = 0;     /* output rows of this output H */
        long padLeft = 0;
        long windowLeft = 0; /* first window column of the input rows */
        long windowWidth = 0;
        long windowRows = 0; /* window rows that will come in */
        bool fixed = false;
        uint8_t pad[4] = {};
        long xRes = 0, yRes = 0;
        bool jpeg = false;
        long packedQuality = 0;
        JpgCropQuality quality = {};
    };

    JpgCropOutput(const char* func, const Layout& layout) : func_(func), l_(layout) {}
    ~JpgCropOutput();
    JpgCropOutput(const JpgCropOutput&) = delete;
    JpgCropOutput& operator=(const JpgCropOutput&) = delete;

    /* Raw output: *pDes is allocated (stride x H) when null, else checked
     * against capacity (0: trusted); zeroed with the debug level above 8,
     * then pad-filled with fixed size. */
    long OpenRaw(uint8_t** pDes, unsigned long capacity, long* status);
    /* JPEG output: buffers, estimate and the stream writer record. */
    long OpenJpeg(uint8_t** pDes, unsigned long capacity, long* status);
    /* k window rows, `stride` bytes apart, the window starting at windowLeft. */
    long Chunk(const uint8_t* rows, long k, long stride, long* status);
    /* Pad rows up to H and, for JPEG, the finished stream length. */
    long Finish(unsigned long* length, long* status);
    /* A buffer allocated here is freed and *pDes cleared (after a failure). */
    void DropAllocated();
    long RowsWritten() const { return written_; }

private:
    long EncodeAndAppend(const uint8_t* rows, long k, long stride, long* status);
    long Append(const uint8_t* data, unsigned long size, long* status);
    void ComposeRow(uint8_t* dst, const uint8_t* src) const;
    void FillPadRows(uint8_t* dst, long rows, long stride) const;

    const char* func_;
    Layout l_;
    uint8_t** des_ = nullptr;
    bool allocated_ = false;
    unsigned long capacity_ = 0;
    long written_ = 0;      /* output rows written */
    long windowDone_ = 0;   /* window rows received */
    uint8_t* lines_ = nullptr;
    uint8_t* padBlock_ = nullptr;
    uint8_t* strip_ = nullptr;
    unsigned long stripCapacity_ = 0;
    JFIF record_ = {};
};

/* Cuts rows [top, bottom) of one image (raw rows at `raw`, else the stream
 * open in `decoder`, decoded from its row 0 through `buffer`) into the
 * output in chunks of 128 rows. */
long jpgCropCut(const char* func, const uint8_t* raw, JpgCropDecoder* decoder, uint8_t* buffer, long imageRows,
                long stride, long bitsPerPixel, long sequence, long top, long bottom, JpgCropOutput* output,
                long* status);

}  // namespace imva

#endif
