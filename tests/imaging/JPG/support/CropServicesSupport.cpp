/*
 * Adapts the codec's encoder and decoder to the NIDATA calling convention. Both functions meet in
 * ni->InImage: a decode writes the page geometry there, and an encode reads its geometry from
 * there.
 */
#include "CropServicesSupport.h"

#include <algorithm>

#include "core/ImvaFrame.h"
#include "JPG/JPG.h"

namespace cropservices {

using namespace imva;

long OwnEncoder(const uint8_t* src, uint8_t** des, NIDATA* ni, unsigned long* size, long* status) {
    auto& in = ni->InImage;
    const bool gray = in.BitsPerPixel == 8;
    const long quality = gray ? ni->OutImage.Gray.JPEGQuality : ni->OutImage.Color.JPEGQuality;
    // Gray input always passes sequence 0, while colour input is raised to at least 1 when
    // ScanMode maps to something lower.
    const long seq = gray ? 0 : std::max(1, ImvaChannelSequence(in.ScanMode));
    const long r = jpgEncoder(src, des, 0, quality, in.BitsPerPixel, seq, in.Pixel, in.Line, in.BytesPerLine, in.XRes,
                              in.YRes, size, status);
    if (r >= 0) ni->OutImage.OutMode |= in.ScanMode | 0x80;
    return r;
}

long OwnDecoder(const uint8_t* src, uint8_t** des, NIDATA* ni, unsigned long* size, long* status) {
    // Null src together with null des is a release request. It returns before size or status is
    // touched.
    if (!src && !des) {
        jpgReset(&ni->OutImage.InternalUse, 0);
        return 0;
    }
    long bits = 0, w = 0, h = 0, bpl = 0, xr = 0, yr = 0;
    const long r = jpgDecoder(&ni->OutImage.InternalUse, src, des, *size, ni->OutImage.Jpeg.JPEGDecodePosY,
                              ni->OutImage.Jpeg.JPEGDecodeLines, ImvaChannelSequence(ni->OutImage.OutMode), &bits, &w,
                              &h, &bpl, &xr, &yr, status);
    // A failed decode leaves InImage and the output dimensions as they were.
    if (r < 0) return r;
    auto& in = ni->InImage;
    in.BitsPerPixel = uint8_t(bits);
    in.SamplePerPixel = uint8_t(bits / 8);
    in.Pixel = uint32_t(w);
    in.Line = uint32_t(h);
    in.BytesPerLine = uint32_t(bpl);
    in.XRes = uint16_t(xr);
    in.YRes = uint16_t(yr);
    ni->OutImage.ImageWidth = uint32_t(w);
    ni->OutImage.ImageHeight = uint32_t(h);
    return r;
}

}  // namespace cropservices
