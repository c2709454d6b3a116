/* Helpers for the strip writer tests: test images, strips coded and decoded
 * by TurboJPEG, a djpeg run, and a look at the markers of a JPEG stream. */
#ifndef STRIP_WRITER_SUPPORT_H
#define STRIP_WRITER_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

namespace strip_test {

using Bytes = std::vector<uint8_t>;

struct Raster {
    int width = 0;
    int height = 0;
    int channels = 0;
    Bytes pixels;
};

/* Smooth gradients with a few sharp shapes; noisy adds pseudo-random
 * texture (large coded size). */
Raster MakeImage(int width, int height, int channels, bool noisy = false);

/* Rows [firstRow, firstRow + rows) coded as one JPEG file; subsamp is a
 * TJSAMP_ value (TJSAMP_GRAY for one channel). */
Bytes EncodeStrip(const Raster& image, int firstRow, int rows, int subsamp, int quality = 85);
/* The image coded as strips of stripRows rows (the last one shorter). */
std::vector<Bytes> EncodeStrips(const Raster& image, int stripRows, int subsamp, int quality = 85);

/* Decodes with fast upsampling, so that strips decode alike alone and
 * joined. False with the library's text on any error or warning. */
bool Decode(const Bytes& jpeg, int channels, Raster* out, std::string* message);
/* The decodes of the strips one below the other. */
Raster DecodeStacked(const std::vector<Bytes>& strips, int channels);

struct DjpegRun {
    int status = -1;
    std::string messages;  /* everything djpeg wrote to stderr */
    Raster image;
};
DjpegRun RunDjpeg(const Bytes& jpeg);

struct Marker {
    uint8_t code;
    size_t pos;     /* of the FF */
    size_t length;  /* of the whole segment, marker included */
};
/* Segments from SOI up to and including SOS. */
std::vector<Marker> HeaderMarkers(const Bytes& jpeg);
/* The codes of the header segments, in order. */
std::vector<uint8_t> HeaderCodes(const Bytes& jpeg);
/* The n-th segment of the code, marker included; empty when missing. */
Bytes SegmentBytes(const Bytes& jpeg, uint8_t code, int n = 0);
/* RSTn codes (0xD0..0xD7) met in the entropy-coded data, in order. */
std::vector<uint8_t> RestartCodes(const Bytes& jpeg);
/* The entropy-coded data between the SOS segment and EOI. */
Bytes EntropyData(const Bytes& jpeg);
/* The 64 values of a DQT table of the stream, in stream (zig-zag) order. */
Bytes QuantTable(const Bytes& jpeg, int id);
/* The stream with the segment inserted right after SOI. */
Bytes InsertAfterSOI(const Bytes& jpeg, const Bytes& segment);

}  // namespace strip_test

#endif
