/*
 * Builds synthetic scanned pages, feeds them to the crop functions as raw pixels or JPEG, and
 * measures where the document ended up. A page goes either whole through CropCall, or cut into
 * linked pieces by StorePage and then through repeated StripCall runs that HandOut joins into one
 * image. DocumentBox then finds the document in the output and ExpectCropAround compares that box
 * with the one the page was drawn with. The call objects hold pointers into the page, JPEG or
 * stored data, so those must outlive every run.
 */
#include "ContentCropSupport.h"

#include <algorithm>
#include <cstdlib>

#include <turbojpeg.h>

#include "core/ImvaMemory.h"
#include "JPG/JPGOvrJpegCrop.h"

namespace croptest {

// doc is half-open and must lie inside the page, since the drawing loops do not clip it. The
// background has the same value in each channel, while document pixels drop by 10 per channel: 250
// becomes 250, 240, 230.
Page MakePage(long width, long height, long channels, long dpi, uint8_t background, uint8_t document, Rect doc) {
    Page p;
    p.width = width;
    p.height = height;
    p.channels = channels;
    p.dpi = dpi;
    p.background = background;
    p.document = document;
    p.doc = doc;
    p.pixels.assign(static_cast<size_t>(width * height * channels), background);
    const uint8_t ink = document > background ? static_cast<uint8_t>(document - 60) : static_cast<uint8_t>(document + 60);
    for (long y = doc.top; y < doc.bottom; ++y) {
        // Text fills the last 10 rows of every 40 and stays more than 60 pixels from each edge, so
        // the first text rows are offsets 70 to 79 and the document's border remains one plain
        // tone.
        const bool textRow = (y - doc.top) % 40 >= 30 && (y - doc.top) > 60 && doc.bottom - y > 60;
        for (long x = doc.left; x < doc.right; ++x) {
            const bool textCol = x - doc.left > 60 && doc.right - x > 60 && (x / 12) % 3 != 0;
            const uint8_t v = textRow && textCol ? ink : document;
            uint8_t* px = &p.pixels[static_cast<size_t>((y * width + x) * channels)];
            for (long c = 0; c < channels; ++c) px[c] = static_cast<uint8_t>(std::max(0, v - 10 * static_cast<int>(c)));
        }
    }
    return p;
}

Bytes EncodePage(const Page& page, long first, long rows, int quality) {
    // A negative count means all rows from first to the page's end.
    if (rows < 0) rows = page.height - first;
    tjhandle h = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const bool gray = page.channels == 1;
    const int rc = tjCompress2(h, page.pixels.data() + first * page.stride(), static_cast<int>(page.width),
                               static_cast<int>(page.stride()), static_cast<int>(rows), gray ? TJPF_GRAY : TJPF_RGB,
                               &out, &size, gray ? TJSAMP_GRAY : TJSAMP_420, quality, 0);
    Bytes result;
    // The bytes are copied because tjFree releases the library's buffer below. After a failed
    // compression the result stays empty, and the size test then skips the density patch.
    if (rc == 0) result.assign(out, out + size);
    tjFree(out);
    tjDestroy(h);
    /* JFIF density in dots per inch, as the scanner writes it. */
    if (result.size() > 20 && result[2] == 0xFF && result[3] == 0xE0) {
        // Unit 1 is dots per inch; the two densities follow, high byte first, so 300 dpi is stored
        // as 1, 44.
        result[13] = 1;
        result[14] = static_cast<uint8_t>(page.dpi >> 8);
        result[15] = static_cast<uint8_t>(page.dpi);
        result[16] = static_cast<uint8_t>(page.dpi >> 8);
        result[17] = static_cast<uint8_t>(page.dpi);
    }
    return result;
}

void CropCall::FromPage(const Page& page, const Bytes* jpeg) {
    width = page.width;
    height = page.height;
    xRes = yRes = page.dpi;
    bits = page.channels * 8;
    seq = page.channels == 1 ? 0 : 1;
    stride = page.stride();
    // Only the source pointer, its size and the flag depend on the JPEG; width, bits and stride
    // describe the raw page in both cases.
    if (jpeg) {
        inputJpeg = 1;
        src = jpeg->data();
        srcSize = jpeg->size();
    } else {
        inputJpeg = 0;
        src = page.pixels.data();
        srcSize = 0;
    }
}

long CropCall::Run() {
    result = imva::JPGOvrJpegCrop(threads, doCrop, fixed, inputJpeg, src, srcSize, bits, seq, width, height, stride,
                                  xRes, yRes, outputJpeg, quality, &des, &desSize, desSeq, noPad ? nullptr : pad, &desWidth,
                                  &desHeight, &desStride, &status);
    return result;
}

CropCall::~CropCall() {
    // When des equals src the memory belongs to the page or the JPEG vector, so freeing it here
    // would release it twice.
    if (des && des != src) imva::FreeMemoryBlock(des);
}

Decoded DecodeJpeg(const uint8_t* data, size_t size, bool gray) {
    Decoded d;
    tjhandle h = tjInitDecompress();
    int w = 0, hgt = 0, sub = 0, cs = 0;
    if (tjDecompressHeader3(h, data, static_cast<unsigned long>(size), &w, &hgt, &sub, &cs) == 0) {
        d.width = w;
        d.height = hgt;
        d.channels = gray ? 1 : 3;
        d.pixels.resize(static_cast<size_t>(w * hgt * d.channels));
        // Pitch 0 means tightly packed lines, which matches the buffer size computed from the
        // header.
        d.ok = tjDecompress2(h, data, static_cast<unsigned long>(size), d.pixels.data(), w, 0, hgt,
                             gray ? TJPF_GRAY : TJPF_RGB, 0) == 0;
    }
    tjDestroy(h);
    return d;
}

Rect DocumentBox(const uint8_t* pixels, long width, long height, long channels, uint8_t background,
                 uint8_t document) {
    // The box starts inverted so that the first matching pixel sets all four sides; if none
    // matches, it comes back inverted, with right and bottom 0.
    Rect r{width, height, 0, 0};
    const int mid = (background + document) / 2;
    const bool docAbove = document > background;
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x) {
            // Only the first channel is tested, against the midpoint of the two tones: 20 and 240
            // give 130. Lines must be tightly packed.
            const int v = pixels[(y * width + x) * channels];
            if (docAbove ? v > mid : v < mid) {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                r.right = std::max(r.right, x + 1);
                r.bottom = std::max(r.bottom, y + 1);
            }
        }
    return r;
}

void ExpectCropAround(const Rect& docInOutput, long outW, long outH, const Rect& doc, long slack) {
    /* Crop box origin in page coordinates. */
    const long left = doc.left - docInOutput.left;
    // Subtracting positions gives the crop origin: a document at 200 on the page and 15 in the
    // output means the crop began at 185, a margin of 15. This holds only if the crop neither
    // scales nor rotates.
    const long top = doc.top - docInOutput.top;
    EXPECT_LE(doc.left - left, slack);
    EXPECT_GE(doc.left - left, 0);
    EXPECT_LE(doc.top - top, slack);
    EXPECT_GE(doc.top - top, 0);
    EXPECT_LE(left + outW - doc.right, slack);
    EXPECT_GE(left + outW - doc.right, 0);
    EXPECT_LE(top + outH - doc.bottom, slack);
    EXPECT_GE(top + outH - doc.bottom, 0);
    /* The document arrives whole (JPEG edges may blur by a pixel). */
    EXPECT_NEAR(docInOutput.right - docInOutput.left, doc.right - doc.left, 2);
    EXPECT_NEAR(docInOutput.bottom - docInOutput.top, doc.bottom - doc.top, 2);
}

void StorePage(const Page& page, const std::vector<long>& rows, bool jpeg, StoredPage* stored) {
    stored->data.clear();
    // Sized once up front, so the pNext addresses taken below stay valid. The list and state point
    // into *stored, so a copy of it would still refer to the original.
    stored->images.assign(rows.size(), imva::JpgImage{});
    long first = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (jpeg)
            stored->data.push_back(EncodePage(page, first, rows[i]));
        else
            stored->data.emplace_back(page.pixels.begin() + first * page.stride(),
                                      page.pixels.begin() + (first + rows[i]) * page.stride());
        first += rows[i];
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        imva::JpgImage& image = stored->images[i];
        image.pMemory = stored->data[i].data();
        image.nMemorySize = image.nImageSize = static_cast<int32_t>(stored->data[i].size());
        image.nImageLines = static_cast<int32_t>(rows[i]);
        image.pNext = i + 1 < rows.size() ? &stored->images[i + 1] : nullptr;
    }
    imva::JPGCropStripState& s = stored->state;
    s = imva::JPGCropStripState{};
    s.pFirst = stored->images.data();
    s.nChannels = static_cast<int32_t>(page.channels);
    s.nDepth = 8;
    s.nChannelSeq = page.channels == 1 ? 0 : 1;
    s.nResolutionX = s.nResolutionY = static_cast<int32_t>(page.dpi);
    s.nImageWidth = static_cast<int32_t>(page.width);
    // first is now the sum of all rows, so the image height is that of the stored pieces, even if
    // they stop short of the page's end.
    s.nImageHeight = static_cast<int32_t>(first);
    s.nImageWidthStep = static_cast<int32_t>(page.stride());
    s.nImageStripNum = static_cast<int32_t>(rows.size());
    // The crop and output sizes start out as the full image.
    s.nCropRight = s.nDesWidth = s.nImageWidth;
    s.nCropBottom = s.nDesHeight = s.nImageHeight;
    s.nDesWidthStep = s.nImageWidthStep;
}

long StripCall::Run(imva::JPGCropStripState* state) {
    // The previous strip is released here, so its pixels must be used before the next run;
    // clearing des keeps a stale pointer from being freed again.
    if (des) imva::FreeMemoryBlock(des);
    des = nullptr;
    result = imva::JPGOvrJpegCropStrip(threads, doCrop, fixed, inputJpeg, state, outputJpeg, stripHeight, quality,
                                       &des, &desSize, desSeq, pad, &stripRows, &desWidth, &desHeight, &desStride,
                                       &status);
    return result;
}

StripCall::~StripCall() {
    if (des) imva::FreeMemoryBlock(des);
}

// Every run gets the same state, which carries the progress between strips. limit bounds the loop
// should the status never stop asking for more.
Handout HandOut(StripCall call, imva::JPGCropStripState* state, int limit) {
    Handout h;
    for (int i = 0; i < limit; ++i) {
        h.result = call.Run(state);
        if (h.result != 0) break;
        h.statuses.push_back(call.status);
        h.rows.push_back(call.stripRows);
        h.width = call.desWidth;
        if (call.stripRows > 0 && call.outputJpeg) {
            const Decoded d = DecodeJpeg(call.des, call.desSize, state->nChannels == 1);
            EXPECT_TRUE(d.ok);
            EXPECT_EQ(d.height, call.stripRows);
            EXPECT_EQ(d.width, call.desWidth);
            h.channels = d.channels;
            h.pixels.insert(h.pixels.end(), d.pixels.begin(), d.pixels.end());
        } else if (call.stripRows > 0) {
            // Channels follow from the line pitch, 7440 / 2480 = 3, which assumes lines without
            // padding; the insert below copies whole strides.
            h.channels = call.desStride / call.desWidth;
            h.pixels.insert(h.pixels.end(), call.des, call.des + call.desStride * call.stripRows);
        }
        /* -1036: more strips follow; a first call may also finish the page. */
        if (call.status != -1036) break;
    }
    return h;
}

}  // namespace croptest
