/*
 * Makes strip images, encodes them with TurboJPEG and takes JPEG streams apart for the strip
 * tests. An image can be cut into separately encoded strips, and their decoded rows stacked again
 * for comparison with a joined stream. Pixels are checked through TurboJPEG or the djpeg tool. The
 * segment helpers all rest on HeaderMarkers, which walks the header up to the start of scan;
 * restart codes and entropy data are then searched from that position.
 */
#include "StripWriterSupport.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "TempDir.h"

namespace strip_test {

namespace {

int PixelFormat(int channels) { return channels == 1 ? TJPF_GRAY : TJPF_RGB; }

// Owns a TurboJPEG handle, so that it is destroyed on every return and throw. A copy would destroy
// the same handle twice, so pass the inner h instead.
struct Handle {
    explicit Handle(tjhandle h) : h(h) {
        if (!h) throw std::runtime_error("tjInit failed");
    }
    ~Handle() { tjDestroy(h); }
    tjhandle h;
};

// Big-endian: bytes 0x01 0x0A give 266. Reading past the end throws through at().
size_t Word(const Bytes& b, size_t pos) { return (size_t{b.at(pos)} << 8) | b.at(pos + 1); }

/* Position after the SOS segment, or 0. */
size_t ScanStart(const Bytes& jpeg) {
    for (const Marker& m : HeaderMarkers(jpeg)) {
        if (m.code == 0xDA) return m.pos + m.length;
    }
    return 0;
}

Raster ReadPnm(const std::string& data) {
    Raster r;
    std::istringstream in(data);
    std::string magic;
    int maxValue = 0;
    in >> magic >> r.width >> r.height >> maxValue;
    // Any failure gives a blank Raster rather than an exception, so RunDjpeg can still return the
    // tool's status and messages.
    if (!in || (magic != "P5" && magic != "P6") || maxValue != 255) return Raster{};
    in.get();
    r.channels = magic == "P5" ? 1 : 3;
    r.pixels.resize(size_t(r.width) * r.height * r.channels);
    in.read(reinterpret_cast<char*>(r.pixels.data()), std::streamsize(r.pixels.size()));
    if (!in) return Raster{};
    return r;
}

}  // namespace

Raster MakeImage(int width, int height, int channels, bool noisy) {
    Raster r{width, height, channels, Bytes(size_t(width) * height * channels)};
    // The fixed seed makes the noise the same on each call, so pictures of equal parameters are
    // identical.
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &r.pixels[(size_t(y) * width + x) * channels];
            // Tiles of 24 by 20 pixels are inverted along every fifth diagonal, which adds hard
            // edges to the smooth ramps.
            const bool box = (x / 24 + y / 20) % 5 == 0;
            for (int c = 0; c < channels; ++c) {
                // Each channel has its own slope. At x = 10, y = 5 channel 0 is 30 + 30 = 60, and
                // 195 inside an inverted tile.
                int v = (x * (c + 1) * 3 + y * (3 - c) * 2) % 256;
                if (box) v = 255 - v;
                if (noisy) {
                    seed = seed * 1103515245u + 12345u;
                    // The top byte is used because the low bits of such a generator repeat after
                    // short periods.
                    v = (v + int(seed >> 24)) & 0xFF;
                }
                p[c] = uint8_t(v);
            }
        }
    }
    return r;
}

Bytes EncodeStrip(const Raster& image, int firstRow, int rows, int subsamp, int quality) {
    Handle tj(tjInitCompress());
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int pitch = image.width * image.channels;
    // The strip is read in place from its first row, so firstRow + rows must not exceed the image
    // height.
    if (tjCompress2(tj.h, image.pixels.data() + size_t(firstRow) * pitch, image.width, pitch, rows,
                    PixelFormat(image.channels), &out, &size, subsamp, quality, 0) != 0) {
        throw std::runtime_error(tjGetErrorStr2(tj.h));
    }
    Bytes jpeg(out, out + size);
    tjFree(out);
    return jpeg;
}

std::vector<Bytes> EncodeStrips(const Raster& image, int stripRows, int subsamp, int quality) {
    std::vector<Bytes> strips;
    // The last strip takes what is left: 50 rows in strips of 16 give 16, 16, 16 and 2. stripRows
    // must be positive or the loop does not advance.
    for (int y = 0; y < image.height; y += stripRows) {
        strips.push_back(EncodeStrip(image, y, std::min(stripRows, image.height - y), subsamp, quality));
    }
    return strips;
}

bool Decode(const Bytes& jpeg, int channels, Raster* out, std::string* message) {
    Handle tj(tjInitDecompress());
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.h, jpeg.data(), jpeg.size(), &width, &height, &subsamp, &colorspace) != 0) {
        *message = tjGetErrorStr2(tj.h);
        return false;
    }
    out->width = width;
    out->height = height;
    out->channels = channels;
    out->pixels.assign(size_t(width) * height * channels, 0);
    /* Warnings (corrupt data, premature end) also make the call fail. */
    if (tjDecompress2(tj.h, jpeg.data(), jpeg.size(), out->pixels.data(), width, width * channels, height,
                      PixelFormat(channels), TJFLAG_FASTUPSAMPLE) != 0) {
        *message = tjGetErrorStr2(tj.h);
        return false;
    }
    return true;
}

Raster DecodeStacked(const std::vector<Bytes>& strips, int channels) {
    Raster all;
    for (const Bytes& s : strips) {
        Raster part;
        std::string message;
        if (!Decode(s, channels, &part, &message)) throw std::runtime_error(message);
        // The width of the last strip stands for the whole, so all strips must be equally wide.
        all.width = part.width;
        all.channels = channels;
        all.height += part.height;
        all.pixels.insert(all.pixels.end(), part.pixels.begin(), part.pixels.end());
    }
    return all;
}

DjpegRun RunDjpeg(const Bytes& jpeg) {
    vexo_test::TempDir dir;
    const std::string in = dir.file("in.jpg"), out = dir.file("out.pnm"), err = dir.file("err.txt");
    vexo_test::WriteFile(in, std::string(jpeg.begin(), jpeg.end()));
    DjpegRun run;
    vexo_test::RunCommand("djpeg -nosmooth -outfile '" + out + "' '" + in + "' 2>'" + err + "'", &run.status);
    run.messages = vexo_test::ReadFile(err);
    run.image = ReadPnm(vexo_test::ReadFile(out));
    return run;
}

std::vector<Marker> HeaderMarkers(const Bytes& jpeg) {
    std::vector<Marker> markers;
    if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return markers;
    // SOI has no length field, so its entry is made by hand with a length of 2.
    markers.push_back({0xD8, 0, 2});
    size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
        // The stored length covers the whole segment: a length field of 16 gives 18 with the
        // marker.
        const Marker m{jpeg[pos + 1], pos, 2 + Word(jpeg, pos + 2)};
        markers.push_back(m);
        // Entropy-coded data follows SOS and cannot be walked by segment lengths.
        if (m.code == 0xDA) break;
        pos += m.length;
    }
    return markers;
}

std::vector<uint8_t> HeaderCodes(const Bytes& jpeg) {
    std::vector<uint8_t> codes;
    for (const Marker& m : HeaderMarkers(jpeg)) codes.push_back(m.code);
    return codes;
}

Bytes SegmentBytes(const Bytes& jpeg, uint8_t code, int n) {
    for (const Marker& m : HeaderMarkers(jpeg)) {
        // n drops only on a matching code, so 0 selects the first such segment.
        if (m.code == code && n-- == 0) return Bytes(jpeg.begin() + long(m.pos), jpeg.begin() + long(m.pos + m.length));
    }
    return {};
}

std::vector<uint8_t> RestartCodes(const Bytes& jpeg) {
    std::vector<uint8_t> codes;
    const size_t start = ScanStart(jpeg);
    for (size_t i = start; start && i + 1 < jpeg.size(); ++i) {
        // In scan data a 0xFF data byte is followed by a stuffed 0x00, so these pairs are real
        // restart markers.
        if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xD0 && jpeg[i + 1] <= 0xD7) codes.push_back(jpeg[i + 1]);
    }
    return codes;
}

Bytes EntropyData(const Bytes& jpeg) {
    const size_t start = ScanStart(jpeg);
    // The stream must end exactly with EOI, which is left out of the result; restart markers stay
    // in.
    if (!start || jpeg.size() < start + 2 || jpeg[jpeg.size() - 2] != 0xFF || jpeg.back() != 0xD9) {
        throw std::runtime_error("no scan data");
    }
    return Bytes(jpeg.begin() + long(start), jpeg.end() - 2);
}

Bytes QuantTable(const Bytes& jpeg, int id) {
    for (int n = 0;; ++n) {
        const Bytes dqt = SegmentBytes(jpeg, 0xDB, n);
        if (dqt.empty()) throw std::runtime_error("no such quantisation table");
        // Tables start after the marker and length, at 4 and then 69. The whole first byte is
        // compared, so only 8-bit tables, whose upper four bits are zero, match an id.
        for (size_t pos = 4; pos + 65 <= dqt.size(); pos += 65) {
            if (dqt[pos] == id) return Bytes(dqt.begin() + long(pos) + 1, dqt.begin() + long(pos) + 65);
        }
    }
}

Bytes InsertAfterSOI(const Bytes& jpeg, const Bytes& segment) {
    // The stream needs at least its two SOI bytes, and the segment must bring its own marker and
    // length.
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

}  // namespace strip_test
