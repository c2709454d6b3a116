/* Helpers of the content crop tests: synthetic pages (a document on a
 * scanner background), calls of the whole-page crop with named arguments,
 * and checks of where the document landed in the output. */
#ifndef CONTENT_CROP_SUPPORT_H
#define CONTENT_CROP_SUPPORT_H

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "JPG/JPGOvrJpegCropStrip.h"

namespace croptest {

using Bytes = std::vector<uint8_t>;

struct Rect {
    long left = 0, top = 0, right = 0, bottom = 0; /* right, bottom exclusive */
};

/* A page of uniform background with a document rectangle carrying some
 * darker text lines; rows packed, 1 or 3 bytes per pixel (R, G, B). */
struct Page {
    long width = 0, height = 0, channels = 0, dpi = 0;
    uint8_t background = 0, document = 0;
    Rect doc;
    Bytes pixels;
    long stride() const { return width * channels; }
};
Page MakePage(long width, long height, long channels, long dpi, uint8_t background, uint8_t document, Rect doc);
/* The rows [first, first + rows) of the page as one TurboJPEG stream (4:2:0 colour, or gray). */
Bytes EncodePage(const Page& page, long first = 0, long rows = -1, int quality = 90);

/* Arguments of JPGOvrJpegCrop, in order, with the usual values. */
struct CropCall {
    long threads = 1, doCrop = 1, fixed = 0, inputJpeg = 0;
    const uint8_t* src = nullptr;
    unsigned long srcSize = 0;
    long bits = 24, seq = 1, width = 0, height = 0, stride = 0, xRes = 300, yRes = 300;
    long outputJpeg = 0, quality = 0x2C;
    uint8_t* des = nullptr;
    unsigned long desSize = 0;
    long desSeq = 0;
    long pad[3] = {0, 0, 0};
    bool noPad = false;
    long desWidth = 0, desHeight = 0, desStride = 0;
    long status = 12345;
    long result = 0;

    /* The page as raw input or, with a stream, as JPEG input. */
    void FromPage(const Page& page, const Bytes* jpeg = nullptr);
    long Run();
    /* Frees an output buffer the crop allocated. */
    ~CropCall();
};

/* Image decoded from a crop's JPEG output by TurboJPEG; ok false on any failure. */
struct Decoded {
    bool ok = false;
    long width = 0, height = 0, channels = 0;
    Bytes pixels;
};
Decoded DecodeJpeg(const uint8_t* data, size_t size, bool gray);

/* Bounding box of the pixels whose first channel lies nearer to `document`
 * than to `background` (rows packed, `channels` bytes per pixel). */
Rect DocumentBox(const uint8_t* pixels, long width, long height, long channels, uint8_t background,
                 uint8_t document);

/* The crop box in page coordinates, derived from where the document landed
 * in an output of size outW x outH (no padding), must hold the document
 * with at most `slack` extra columns and rows on each side. */
void ExpectCropAround(const Rect& docInOutput, long outW, long outH, const Rect& doc, long slack);

/* A page held as consecutive stored images of the given row counts, raw
 * rows or independent JPEG streams, with the page state of a fresh hand-out. */
struct StoredPage {
    std::vector<Bytes> data;
    std::vector<imva::JpgImage> images;
    imva::JPGCropStripState state{};
};
void StorePage(const Page& page, const std::vector<long>& rows, bool jpeg, StoredPage* stored);

/* One call of JPGOvrJpegCropStrip with named arguments; the strip buffer is
 * allocated by the call and freed by the next Run and the destructor. */
struct StripCall {
    long threads = 1, doCrop = 0, fixed = 0, inputJpeg = 0, outputJpeg = 0, stripHeight = 0, quality = 0x2C;
    long desSeq = 0;
    long pad[3] = {0, 0, 0};
    uint8_t* des = nullptr;
    unsigned long desSize = 0;
    long stripRows = -1, desWidth = 0, desHeight = 0, desStride = 0, status = 12345, result = 0;

    long Run(imva::JPGCropStripState* state);
    ~StripCall();
};

/* Strips of a page until status 0 (at most `limit` calls): rows stacked
 * (JPEG strips decoded), the statuses and strip heights of the calls. */
struct Handout {
    long result = 0;
    std::vector<long> statuses, rows;
    long width = 0, channels = 0;
    Bytes pixels;
};
Handout HandOut(StripCall call, imva::JPGCropStripState* state, int limit = 64);

}  // namespace croptest

#endif
