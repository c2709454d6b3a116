/*
 * Turns one shared portrait into 1024-byte records, and brings decoded records and BMP files into
 * the same top-down RGB layout for comparison byte by byte. PortraitSpec feeds RecordOf, which
 * assembles the stream and then masks it; Mutated alters a copy of a finished record. On success
 * WelkorPicture yields 38556 bytes, as BmpPicture does, ready for MaxDifference.
 */
#include "DevicePhotos.h"

#include <algorithm>
#include <cstdlib>

#include "Welkor.h"

namespace device_test {

const welkor_enc::Portrait& TestPortrait() {
    static const welkor_enc::Portrait portrait = welkor_enc::MakePortrait();
    return portrait;
}

welkor_enc::StreamSpec PortraitSpec(bool grey, int levels, bool shape, bool flat) {
    welkor_enc::PhotoOptions options;
    options.grey = grey;
    options.levels = levels;
    const welkor_enc::Portrait& p = TestPortrait();
    // A copy, so that a flat background does not leak into the portrait that later calls share.
    welkor_enc::Shape outline = p.shape;
    if (flat) {
        outline.corners = false;
        const uint8_t colour[3] = {40, 90, 160};
        std::copy(colour, colour + 3, outline.background);
    }
    welkor_enc::StreamSpec spec = welkor_enc::EncodePicture(p.picture, shape ? &outline : nullptr, options);
    spec.data_length = welkor_enc::MaxDataLength(spec);
    return spec;
}

Record RecordOf(welkor_enc::StreamSpec spec) { return welkor_enc::MaskMessage(welkor_enc::AssembleStream(spec)); }

Record PortraitRecord(bool grey, int levels, bool flat) { return RecordOf(PortraitSpec(grey, levels, true, flat)); }

Record Mutated(const Record& base, std::mt19937& rng, bool whole) {
    Record record = base;
    const int flips = 1 + int(rng() % 40);
    // Offsets run from 10 to 1023. Draws can repeat an offset or the old value, so fewer bytes may
    // change than flips.
    for (int i = 0; i < flips; ++i) record[10 + rng() % 1014] = uint8_t(rng());
    if (whole)
        for (int i = 10; i < 1024; ++i) record[i] = uint8_t(rng());
    return record;
}

std::vector<uint8_t> WelkorPicture(const Record& record) {
    Record copy = record;
    std::vector<uint8_t> out(102 * 126 * 3);
    if (unpack(reinterpret_cast<char*>(copy.data()), reinterpret_cast<char*>(out.data()), 498) != 1) return {};
    std::vector<uint8_t> top(out.size());
    for (int r = 0; r < 126; ++r) std::copy_n(out.begin() + (125 - r) * 306, 306, top.begin() + r * 306);
    return top;
}

std::vector<uint8_t> BmpPicture(const uint8_t* bmp) {
    std::vector<uint8_t> rgb(102 * 126 * 3);
    // Rows are stored bottom up as B, G, R, padded from 306 to 308 bytes: r = 0 starts at 54 + 125
    // * 308 = 38554.
    for (int r = 0; r < 126; ++r)
        for (int c = 0; c < 102; ++c)
            for (int k = 0; k < 3; ++k) rgb[(r * 102 + c) * 3 + k] = bmp[54 + (125 - r) * 308 + c * 3 + 2 - k];
    return rgb;
}

int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int* count) {
    // 256 exceeds any byte difference, so unequal sizes stand out; count then covers only the
    // common length.
    int most = a.size() == b.size() ? 0 : 256, n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int d = std::abs(int(a[i]) - int(b[i]));
        n += d != 0;
        if (d > most) most = d;
    }
    if (count) *count = n;
    return most;
}

}  // namespace device_test
