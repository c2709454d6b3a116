/* libtiff's CCITT T.6 strip encoder writing into memory (TIFFClientOpen),
 * the reference coder of the benchmarks. */
#ifndef BP_BENCH_LIBTIFF_G4_H
#define BP_BENCH_LIBTIFF_G4_H

#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace benchg4 {

// Stands in for the disk file: pos is the one offset that Read, Write and Seek share, and it may
// lie past the end of data.
struct MemoryFile {
    std::vector<uint8_t> data;
    toff_t pos = 0;
};

inline tsize_t Read(thandle_t h, tdata_t buf, tsize_t n) {
    auto* f = static_cast<MemoryFile*>(h);
    // Signed on purpose: with pos past the end, left goes negative and the read returns 0 instead
    // of wrapping to a huge count.
    const tsize_t left = tsize_t(f->data.size()) - tsize_t(f->pos);
    const tsize_t k = n < left ? n : left;
    if (k <= 0) return 0;
    memcpy(buf, f->data.data() + f->pos, size_t(k));
    f->pos += toff_t(k);
    return k;
}
inline tsize_t Write(thandle_t h, tdata_t buf, tsize_t n) {
    auto* f = static_cast<MemoryFile*>(h);
    // Grows only when the write passes the end, so rewriting earlier bytes keeps what follows; a
    // gap left by a seek is filled with zeros.
    if (f->pos + toff_t(n) > f->data.size()) f->data.resize(size_t(f->pos) + size_t(n));
    memcpy(f->data.data() + f->pos, buf, size_t(n));
    f->pos += toff_t(n);
    return n;
}
inline toff_t Seek(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<MemoryFile*>(h);
    f->pos = whence == SEEK_SET ? off : whence == SEEK_CUR ? f->pos + off : f->data.size() + off;
    return f->pos;
}
inline int Close(thandle_t) { return 0; }
inline toff_t Size(thandle_t h) { return static_cast<MemoryFile*>(h)->data.size(); }
// Returning 0 tells libtiff that mapping is unavailable, so it falls back to Read and Seek.
inline int Map(thandle_t, tdata_t*, toff_t*) { return 0; }
inline void Unmap(thandle_t, tdata_t, toff_t) {}

/* Codes rows of ceil(w / 8) bytes, 0 bits white (the encoder may change
 * them), and returns the strip's byte count. */
inline uint64_t Encode(uint8_t* rows, int w, int h, MemoryFile& file) {
    // Clearing keeps the vector's capacity, so repeated runs can reuse the memory.
    file.data.clear();
    file.pos = 0;
    TIFF* tif = TIFFClientOpen("memory", "w", &file, Read, Write, Seek, Close, Size, Map, Unmap);
    if (!tif) return 0;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // One strip holds the whole page, hence strip 0 below and counts[0] as the full coded size.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
    TIFFWriteEncodedStrip(tif, 0, rows, tmsize_t(size_t(h) * size_t((w + 7) / 8)));
    uint64_t* counts = nullptr;
    TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts);
    // Copied before TIFFClose, since the array belongs to tif.
    const uint64_t bytes = counts ? counts[0] : 0;
    TIFFClose(tif);
    return bytes;
}

}  // namespace benchg4

#endif
