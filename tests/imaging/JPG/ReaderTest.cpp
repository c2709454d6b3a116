/* Stream reader: markers, tables, resolution, restart splitting and hostile
 * headers. */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DecoderSupport.h"
#include "JPG/JPG.h"
#include "JPG/JPGJfif.h"
#include "JPG/JPGReader.h"

using jpgtest::Bytes;

namespace {

// Feeds the stream reader with samples from EncodeCjpeg, many of them patched at single bytes, and
// checks the status and the fields it fills in. Parsed holds one parse: the constructor prepares
// the info and reads the stream, and the destructor resets it. FindMarker, Segment, InsertAfterSOI
// and Exif find the places to patch and build the segments to insert. Two tests also decode a
// patched stream and compare it with the plain one. A temporary Parsed dies with its expression,
// so tests that walk the segment list keep a named one.
struct Parsed {
    imva::JFIFINFO info;
    int status;
    explicit Parsed(const Bytes& b, int infoOnly = 0) {
        // Zeroed first, so the reset never meets indeterminate pointers.
        memset(&info, 0, sizeof info);
        imva::jpgResetJpeg(&info);
        status = imva::jpgReadJFIFInfo(&info, b.data(), static_cast<uint32_t>(b.size()), infoOnly);
    }
    // Runs after a failed parse too. A copy of this object would share the pointers in info and
    // reset them a second time, so it must not be copied.
    ~Parsed() { imva::jpgResetJpeg(&info); }
    std::vector<const imva::JPGECS*> Segments() const {
        // The pointers still belong to info and are valid only as long as this object lives.
        std::vector<const imva::JPGECS*> v;
        for (const imva::JPGECS* e = info.pECSFirst; e; e = e->pNext) v.push_back(e);
        return v;
    }
};

// The default 64 x 48 is a whole number of MCUs at each sampling used here, and a later test
// recognises a parsed frame by the width 64.
Bytes Sample(const std::string& args, bool colour = true, int w = 64, int h = 48) {
    return jpgtest::EncodeCjpeg(jpgtest::MakePhotoLike(w, h, colour, 3), args);
}

/* Offset of the first header marker FF code (before the scan data). */
size_t FindMarker(const Bytes& b, uint8_t code) {
    // Starts behind SOI and steps from segment to segment. The length counts its own two bytes but
    // not the marker, so an APP0 of length 16 at offset 2 leads to 2 + 2 + 16 = 20.
    size_t p = 2;
    // The four bytes needed are the marker and its length, so the step below never reads past the
    // end.
    while (p + 4 <= b.size() && b[p] == 0xFF) {
        if (b[p + 1] == code) return p;
        // Entropy data follows SOS, where an FF need not begin a segment. SOS itself can still be
        // found, as the match is tested first.
        if (b[p + 1] == 0xDA) break;
        p += 2 + ((b[p + 2] << 8) | b[p + 3]);
    }
    return std::string::npos;
}

Bytes Segment(uint8_t code, const Bytes& body) {
    // The length is written high byte first and includes its own two bytes: a body of 3200 gives
    // 3202, or 0C 82. A body may have at most 65533 bytes.
    Bytes s = {0xFF, code, static_cast<uint8_t>((body.size() + 2) >> 8), static_cast<uint8_t>(body.size() + 2)};
    s.insert(s.end(), body.begin(), body.end());
    return s;
}

// Works on a copy, so the caller's sample stays usable. Offsets found in the sample do not fit the
// result, as everything behind SOI has moved.
Bytes InsertAfterSOI(Bytes b, const Bytes& segment) {
    b.insert(b.begin() + 2, segment.begin(), segment.end());
    return b;
}

// Builds an APP1 segment whose directory has two entries, tag 282 for the horizontal and 283 for
// the vertical resolution. The vertical value is twice the horizontal one, so swapped axes are
// noticed.
Bytes Exif(bool motorola, uint32_t num, uint32_t den) {
    auto put16 = [&](Bytes& v, uint32_t x) {
        if (motorola) v.push_back(uint8_t(x >> 8)), v.push_back(uint8_t(x));
        else v.push_back(uint8_t(x)), v.push_back(uint8_t(x >> 8));
    };
    auto put32 = [&](Bytes& v, uint32_t x) {
        if (motorola) { put16(v, x >> 16); put16(v, x & 0xFFFF); }
        else { put16(v, x & 0xFFFF); put16(v, x >> 16); }
    };
    Bytes t = motorola ? Bytes{'M', 'M', 0, 0x2A} : Bytes{'I', 'I', 0x2A, 0};
    put32(t, 8);
    put16(t, 2);
    // Offset of the first rational from the TIFF header: 8 for the header, 2 for the count, 2 x 12
    // for the entries and 4 for the link to the next directory make 38. The second rational is at
    // 46.
    const uint32_t data = 8 + 2 + 2 * 12 + 4;
    for (uint16_t tag : {282, 283}) {
        put16(t, tag);
        // Type 5 is a rational of two 32-bit numbers. Its 8 bytes do not fit the 4-byte value
        // field, which therefore holds an offset.
        put16(t, 5);
        put32(t, 1);
        put32(t, data + (tag == 283 ? 8 : 0));
    }
    put32(t, 0);
    put32(t, num), put32(t, den);
    put32(t, num * 2), put32(t, den);
    // These six bytes come before the TIFF header and are not counted by the offsets inside it.
    Bytes body = {'E', 'x', 'i', 'f', 0, 0};
    body.insert(body.end(), t.begin(), t.end());
    return Segment(0xE1, body);
}

TEST(Reader, FrameAndSamplingFields) {
    const struct {
        const char* args;
        bool colour;
        int mcuW, mcuH;
    } cases[] = {
        {"-sample 2x2", true, 16, 16}, {"-sample 2x1", true, 16, 8}, {"-sample 1x2", true, 8, 16},
        {"-sample 1x1", true, 8, 8},   {"-grayscale", true, 8, 8},
    };
    for (const auto& c : cases) {
        Parsed p(Sample(c.args, c.colour, 50, 30));
        ASSERT_EQ(p.status, imva::JPGMsg_Ok) << c.args;
        EXPECT_EQ(p.info.nWidth, 50);
        EXPECT_EQ(p.info.nHeight, 30);
        // 192 is 0xC0, the marker code of a baseline frame.
        EXPECT_EQ(p.info.nFrameType, 192);
        // The MCU is 8 pixels times the luma factor on each axis, so 2x1 gives 16 x 8.
        EXPECT_EQ(p.info.nMCUWidth, c.mcuW) << c.args;
        EXPECT_EQ(p.info.nMCUHeight, c.mcuH) << c.args;
        if (p.info.nComponents == 3) {
            EXPECT_EQ(p.info.byHUpsample[0], 1);
            // Luma has factor 1 and chroma the MCU side divided by 8: 2 at a width of 16, 1 at a
            // width of 8.
            EXPECT_EQ(p.info.byHUpsample[1], c.mcuW / 8);
            EXPECT_EQ(p.info.byVUpsample[2], c.mcuH / 8);
        }
        EXPECT_NE(p.info.pZeroPosition, nullptr);
        EXPECT_EQ(p.info.pECSCurrent, p.info.pECSFirst);
    }
}

TEST(Reader, RestartMarkersSplitSegments) {
    const Bytes b = Sample("-sample 2x2 -restart 1B", true, 64, 48); /* 4 x 3 MCUs, 12 intervals */
    Parsed p(b);
    ASSERT_EQ(p.status, imva::JPGMsg_Ok);
    EXPECT_EQ(p.info.nDRI, 1);
    const auto segs = p.Segments();
    EXPECT_EQ(p.info.nECSCount, 12);
    ASSERT_EQ(segs.size(), 12u);
    /* Entropy bytes: stream between SOS header and EOI, minus RST markers and stuffing. */
    const size_t sos = FindMarker(b, 0xDA);
    size_t start = sos + 2 + ((b[sos + 2] << 8) | b[sos + 3]);
    size_t rst = 0, stuffed = 0;
    // The bound leaves out the two bytes of EOI, whose FF is neither stuffing nor a restart.
    for (size_t i = start; i + 1 < b.size() - 2; ++i)
        if (b[i] == 0xFF) {
            if (b[i + 1] == 0) ++stuffed;
            else if (b[i + 1] >= 0xD0 && b[i + 1] <= 0xD7) ++rst;
        }
    // Restart markers stand only between intervals, so 12 intervals have 11.
    EXPECT_EQ(rst, 11u);
    size_t total = 0;
    for (const auto* e : segs) {
        EXPECT_GT(e->ulSize, 0u);
        total += e->ulSize;
    }
    // ulSize counts bytes after unstuffing: each restart marker takes off 2 bytes and each stuffed
    // FF 00 takes off 1.
    EXPECT_EQ(total, (b.size() - 2 - start) - 2 * rst - stuffed);
}

// Valid streams of a coding that is not handled must give NotSupport and not DamagedStream, so a
// caller can tell the two apart.
TEST(Reader, UnsupportedFramesAndInfoOnly) {
    Parsed progressive(Sample("-progressive"));
    EXPECT_EQ(progressive.status, imva::JPGMsg_NotSupport);
    Parsed arithmetic(Sample("-arithmetic"));
    EXPECT_EQ(arithmetic.status, imva::JPGMsg_NotSupport);
    /* Header only while libjpeg is in use: the frame is reported. */
    Parsed info(Sample("-progressive", true, 40, 20), 1);
    EXPECT_EQ(info.status, imva::JPGMsg_Ok);
    // 194 is 0xC2, the marker code of a progressive frame.
    EXPECT_EQ(info.info.nFrameType, 194);
    EXPECT_EQ(info.info.nWidth, 40);
    EXPECT_EQ(info.info.nHeight, 20);
}

TEST(Reader, Resolution) {
    Bytes jfif = Sample("-sample 2x2");
    const size_t app0 = FindMarker(jfif, 0xE0);
    ASSERT_NE(app0, std::string::npos);
    // The segment body starts at app0 + 4. Five bytes of identifier and two of version put the
    // unit at body offset 7, followed by the two 16-bit densities.
    jfif[app0 + 4 + 7] = 2; /* dots per cm */
    jfif[app0 + 4 + 8] = 0, jfif[app0 + 4 + 9] = 118;
    jfif[app0 + 4 + 10] = 0, jfif[app0 + 4 + 11] = 59;
    Parsed cm(jfif);
    // 118 x 2.54 = 299.72 and 59 x 2.54 = 149.86 are rounded; cutting them off would give 299 and
    // 149.
    EXPECT_EQ(cm.info.nResolutionX, 300);
    EXPECT_EQ(cm.info.nResolutionY, 150);

    // EXIF values are cut off and not rounded: 601 / 2 = 300.5 reads as 300, while the doubled
    // 1202 / 2 is 601. With a denominator of 0 the numerator counts alone, giving 7 and 14.
    const struct {
        bool motorola;
        uint32_t num, den;
        int x, y;
    } exif[] = {{false, 300, 1, 300, 600}, {true, 300, 1, 300, 600}, {false, 7, 0, 7, 14}, {true, 601, 2, 300, 601}};
    for (const auto& e : exif) {
        /* APP1 after APP0: the later one sets the resolution. */
        Bytes b = Sample("-sample 2x2");
        // First byte behind APP0: 4 bytes of marker and length, then the length less its own 2. A
        // length of 16 gives app0 + 18.
        const size_t after = FindMarker(b, 0xE0) + 4 + ((b[FindMarker(b, 0xE0) + 2] << 8) | b[FindMarker(b, 0xE0) + 3]) - 2;
        const Bytes seg = Exif(e.motorola, e.num, e.den);
        b.insert(b.begin() + static_cast<long>(after), seg.begin(), seg.end());
        Parsed p(b);
        EXPECT_EQ(p.status, imva::JPGMsg_Ok);
        EXPECT_EQ(p.info.nResolutionX, e.x);
        EXPECT_EQ(p.info.nResolutionY, e.y);
    }
}

/* An EXIF directory must leave room for its 16-bit entry count inside the
 * segment. The segment after it is a comment laid out so that a reader
 * that went past the EXIF segment would find a resolution entry there
 * (tag 282 pointing at the rational 123 / 1 inside the EXIF data). */
TEST(Reader, ExifDirectoryCountMustLieInsideTheSegment) {
    auto stream = [](uint32_t ifdBack, bool withExif) {
        Bytes t = {'M', 'M', 0, 0x2A};
        // 8 bytes of header, 8 for the rational and 1 spare. One byte back puts the directory at
        // 16, where only half of the 2-byte count fits; zero back puts it at 17, the very end.
        const uint32_t tiffLen = 8 + 8 + 1;
        const uint32_t ifd = tiffLen - ifdBack;
        for (int k = 3; k >= 0; --k) t.push_back(uint8_t(ifd >> (8 * k)));
        for (uint8_t v : {0, 0, 0, 123, 0, 0, 0, 1, 0}) t.push_back(v);
        Bytes exif = {'E', 'x', 'i', 'f', 0, 0};
        exif.insert(exif.end(), t.begin(), t.end());
        // With the directory at 16, a count read across the border would be 00 FF, that is 255
        // entries or 3060 bytes, which this body is long enough to cover.
        Bytes comment(3200, 0);
        const uint8_t entry[12] = {0x01, 0x1A, 0, 5, 0, 0, 0, 1, 0, 0, 0, 8};
        // Counted from the TIFF header the comment body starts at 17 + 4 = 21, so this entry lies
        // at 30. That is where the second entry of a directory at 16 would start: 16 + 2 + 12.
        std::copy(entry, entry + 12, comment.begin() + 9);
        Bytes b = Sample("-sample 2x2");
        const size_t app0 = FindMarker(b, 0xE0);
        const size_t after = app0 + 2 + ((b[app0 + 2] << 8) | b[app0 + 3]);
        Bytes segs = withExif ? Segment(0xE1, exif) : Bytes{};
        const Bytes com = Segment(0xFE, comment);
        segs.insert(segs.end(), com.begin(), com.end());
        b.insert(b.begin() + static_cast<long>(after), segs.begin(), segs.end());
        return b;
    };
    // The stream without EXIF supplies the expected value. It must differ from 123, or the
    // comparison below would prove nothing.
    const int plain = Parsed(stream(1, false)).info.nResolutionX;
    ASSERT_NE(plain, 123);
    for (uint32_t back : {1u, 0u}) {
        Parsed p(stream(back, true));
        EXPECT_EQ(p.info.nResolutionX, plain) << "directory " << back << " byte(s) before the end";
    }
}

// Components stored as RGB must be flagged so that no YCbCr conversion is applied to them; the
// usual colour stream leaves the flag at 0.
TEST(Reader, AdobeTransformFlag) {
    Parsed rgb(Sample("-rgb"));
    ASSERT_EQ(rgb.status, imva::JPGMsg_Ok);
    EXPECT_EQ(rgb.info.nNoColorTransform, 1);
    Parsed ycc(Sample("-sample 2x2"));
    EXPECT_EQ(ycc.info.nNoColorTransform, 0);
}

TEST(Reader, TolerantCases) {
    // Each variant below departs from this stream outside the scan data, so the parse must still
    // succeed. The restart marker is inserted as two bytes only, since it has no length field.
    const Bytes good = Sample("-sample 2x1");
    /* No EOI after complete data. */
    Bytes noEoi(good.begin(), good.end() - 2);
    EXPECT_EQ(Parsed(noEoi).status, imva::JPGMsg_Ok);
    /* Foreign APP1 (XMP) is skipped. */
    Bytes xmpBody = {'h', 't', 't', 'p', ':', '/', '/', 'n', 's', 0, 'x'};
    EXPECT_EQ(Parsed(InsertAfterSOI(good, Segment(0xE1, xmpBody))).status, imva::JPGMsg_Ok);
    /* A COM text with FF bytes that are not markers of interest. */
    EXPECT_EQ(Parsed(InsertAfterSOI(good, Segment(0xFE, {'a', 0xFF, 0x01, 0xFF, 0xFF, 'b'}))).status,
              imva::JPGMsg_Ok);
    /* A restart marker before the scan is ignored. */
    EXPECT_EQ(Parsed(InsertAfterSOI(good, {0xFF, 0xD3})).status, imva::JPGMsg_Ok);
}

// DamagedStream is expected for bytes that contradict the format or the stream's size, NotSupport
// for a header that asks for something the decoder does not handle.
TEST(Reader, DamagedAndHostileHeaders) {
    const Bytes good = Sample("-sample 2x2");
    const size_t dqt = FindMarker(good, 0xDB);
    const size_t dht = FindMarker(good, 0xC4);
    // Offsets from the marker: precision at 4, height at 5, width at 7, component count at 9, then
    // the first component's id, sampling and quantisation table at 10, 11 and 12.
    const size_t sof = FindMarker(good, 0xC0);
    // The component count is at offset 4 and three pairs of id and table byte follow from 5.
    // Offset 6 is thus the first table byte and 12 the spectral end.
    const size_t sos = FindMarker(good, 0xDA);
    ASSERT_NE(dqt, std::string::npos);
    ASSERT_NE(dht, std::string::npos);
    auto patched = [&](size_t at, uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    Bytes noSos(good.begin(), good.begin() + static_cast<long>(sos));
    noSos.push_back(0xFF), noSos.push_back(0xD9);
    Bytes soiApp0(good.begin(), good.begin() + static_cast<long>(FindMarker(good, 0xE0) + 18));
    Bytes longSegment = good;
    // A high byte of 0xFF makes the length at least 65280, more than this small sample holds.
    longSegment[dqt + 2] = 0xFF;
    Bytes shortLength = patched(dqt + 3, 1);
    shortLength[dqt + 2] = 0;
    Bytes overrun = good; /* DHT counts: three codes of length 1 */
    // The 16 counts start at offset 5, behind the class byte. Only two codes of length 1 exist, so
    // a third has no bit pattern.
    overrun[dht + 5] = 3;
    Bytes over256 = good;
    // 16 x 17 = 272 symbols, more than the 256 values a byte can name.
    for (int i = 0; i < 16; ++i) over256[dht + 5 + i] = 17;
    Bytes huge = patched(sof + 5, 0xFF);
    huge[sof + 6] = 0xFF, huge[sof + 7] = 0xFF, huge[sof + 8] = 0xFF;
    Bytes large = patched(sof + 5, 0x4E); /* 20000 x 20000 */
    // 0x4E20 is 20000. At 2x2 sampling that makes 1250 x 1250 MCUs, far more than the sample's
    // scan can code.
    large[sof + 6] = 0x20, large[sof + 7] = 0x4E, large[sof + 8] = 0x20;
    // FF D9 inside a comment is expected to fail, whereas the other FF bytes in the comment of
    // TolerantCases are accepted.
    Bytes commentEoi = InsertAfterSOI(good, Segment(0xFE, {'x', 0xFF, 0xD9, 'y'}));
    const struct {
        const char* name;
        Bytes stream;
        int status;
    } cases[] = {
        {"no SOS", noSos, imva::JPGMsg_DamagedStream},
        {"SOI and APP0 only", soiApp0, imva::JPGMsg_DamagedStream},
        {"segment past the end", longSegment, imva::JPGMsg_DamagedStream},
        {"segment length below 2", shortLength, imva::JPGMsg_DamagedStream},
        {"DQT table id 5", patched(dqt + 4, 0x05), imva::JPGMsg_DamagedStream},
        {"16-bit DQT", patched(dqt + 4, 0x10), imva::JPGMsg_NotSupport},
        {"DHT slot 4", patched(dht + 4, 0x04), imva::JPGMsg_DamagedStream},
        {"DHT codes overrun", overrun, imva::JPGMsg_DamagedStream},
        {"DHT counts over 256", over256, imva::JPGMsg_DamagedStream},
        {"SOF precision 12", patched(sof + 4, 12), imva::JPGMsg_NotSupport},
        {"SOF two components", patched(sof + 9, 2), imva::JPGMsg_NotSupport},
        {"SOF sampling 3", patched(sof + 11, 0x31), imva::JPGMsg_NotSupport},
        {"SOF sampling 0", patched(sof + 11, 0x02), imva::JPGMsg_DamagedStream},
        {"SOF quant id 7", patched(sof + 12, 7), imva::JPGMsg_DamagedStream},
        {"SOS table id 9", patched(sos + 6, 0x99), imva::JPGMsg_DamagedStream},
        {"SOS spectral end 62", patched(sos + 4 + 1 + 6 + 1, 62), imva::JPGMsg_NotSupport},
        {"65535 x 65535 x 3 beyond the decodable size", huge, imva::JPGMsg_NotSupport},
        {"20000 x 20000 from a few bytes", large, imva::JPGMsg_DamagedStream},
        {"COM text holding FF D9", commentEoi, imva::JPGMsg_DamagedStream},
        {"garbage", Bytes(100, 0x42), imva::JPGMsg_DamagedStream},
    };
    for (const auto& c : cases) EXPECT_EQ(Parsed(c.stream).status, c.status) << c.name;
    imva::JFIFINFO info;
    memset(&info, 0, sizeof info);
    EXPECT_EQ(imva::jpgReadJFIFInfo(nullptr, good.data(), 10, 0), imva::JPGMsg_WrongArg);
    EXPECT_EQ(imva::jpgReadJFIFInfo(&info, nullptr, 10, 0), imva::JPGMsg_WrongArg);
    EXPECT_EQ(imva::jpgReadJFIFInfo(&info, good.data(), 0, 0), imva::JPGMsg_WrongArg);
}

TEST(Reader, TagSizeScanner) {
    const Bytes b = {0x00, 0xFF, 0xD8, 0xFF, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0xFF, 0xD9};
    // The length starts at 99, so the 0 expected for SOI, which has no length field, must be
    // written by the call.
    uint32_t pos = 0, length = 99;
    EXPECT_EQ(imva::jpgReadJpegTagSize(b.data(), &pos, &length, static_cast<uint32_t>(b.size())), 0xD8);
    EXPECT_EQ(pos, 3u);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(imva::jpgReadJpegTagSize(b.data(), &pos, &length, static_cast<uint32_t>(b.size())), 0xE0);
    // The fill byte FF at offset 3 is skipped. The position stays on the length field and does not
    // move past it.
    EXPECT_EQ(pos, 6u);
    EXPECT_EQ(length, 16u);
    // Set by hand, because a step over the 16 bytes announced would leave this 11-byte buffer.
    pos = 8;
    EXPECT_EQ(imva::jpgReadJpegTagSize(b.data(), &pos, &length, static_cast<uint32_t>(b.size())), 0xD9);
    // The call before consumed the last marker, so no further one is found.
    EXPECT_EQ(imva::jpgReadJpegTagSize(b.data(), &pos, &length, static_cast<uint32_t>(b.size())), -1);
    EXPECT_EQ(imva::jpgReadJpegTagSize(nullptr, &pos, &length, 4), -1);
}

}  // namespace

namespace {

/* Answers decided before a segment's length is read, the shortest DHT table,
 * and an EXIF TIFF header without a valid byte-order mark ending the read. */
TEST(Reader, FrameRefusalsTableRoomAndExifByteOrder) {
    const Bytes good = Sample("-sample 2x2");
    /* An arithmetic frame marker whose length runs past the end. */
    EXPECT_EQ(Parsed(InsertAfterSOI(good, {0xFF, 0xC9, 0xFF, 0xFF})).status, imva::JPGMsg_NotSupport);
    /* The scan of a progressive frame with a length past the end. */
    Bytes progressive = Sample("-progressive");
    const size_t sos = FindMarker(progressive, 0xDA);
    ASSERT_NE(sos, std::string::npos);
    progressive[sos + 2] = 0xFF, progressive[sos + 3] = 0xFF;
    EXPECT_EQ(Parsed(progressive).status, imva::JPGMsg_NotSupport);

    /* A DHT table needs 17 bytes after its class byte: 16 counts of 0 at the
     * segment's end are refused, with one value byte they are read. */
    const size_t dht = FindMarker(good, 0xC4);
    ASSERT_NE(dht, std::string::npos);
    // Appends a table at the end of the first DHT segment, dht + 2 + len, and raises the length to
    // match, so the reader takes it as part of that segment.
    auto withTable = [&](const Bytes& table) {
        Bytes b = good;
        const size_t len = (b[dht + 2] << 8) | b[dht + 3];
        b.insert(b.begin() + static_cast<long>(dht + 2 + len), table.begin(), table.end());
        b[dht + 2] = uint8_t((len + table.size()) >> 8), b[dht + 3] = uint8_t(len + table.size());
        return b;
    };
    // Class byte 0x13 means an AC table in slot 3, the highest slot that is accepted.
    Bytes empty = {0x13};
    empty.resize(17, 0);
    EXPECT_EQ(Parsed(withTable(empty)).status, imva::JPGMsg_DamagedStream);
    Bytes one = {0x13, 1};
    // Class byte, a count of 1 for length 1 and 15 zero counts make 17 bytes; the value pushed
    // next is the 18th and belongs to the one code.
    one.resize(17, 0);
    one.push_back(0);
    EXPECT_EQ(Parsed(withTable(one)).status, imva::JPGMsg_Ok);

    const struct {
        const char* name;
        Bytes tiff;
        int status;
        bool frameRead;
    } exif[] = {
        {"mark XX", {'X', 'X', 0, 0x2A, 0, 0, 0, 8}, imva::JPGMsg_DamagedStream, false},
        {"II with 00 2A", {'I', 'I', 0, 0x2A, 8, 0, 0, 0}, imva::JPGMsg_DamagedStream, false},
        {"MM with 2A 00", {'M', 'M', 0x2A, 0, 0, 0, 0, 8}, imva::JPGMsg_DamagedStream, false},
        {"two bytes", {'M', 'M'}, imva::JPGMsg_DamagedStream, false},
        {"directory outside", {'M', 'M', 0, 0x2A, 0, 0, 1, 0}, imva::JPGMsg_Ok, true},
    };
    for (const auto& e : exif) {
        Bytes body = {'E', 'x', 'i', 'f', 0, 0};
        body.insert(body.end(), e.tiff.begin(), e.tiff.end());
        Parsed p(InsertAfterSOI(good, Segment(0xE1, body)));
        EXPECT_EQ(p.status, e.status) << e.name;
        // The EXIF segment comes before SOF, so the width is 64 only when the read went on behind
        // it. A directory offset of 256 lies outside the data and is passed over, while a bad
        // byte-order mark stops the read.
        EXPECT_EQ(p.info.nWidth == 64, e.frameRead) << e.name;
    }
}

/* A one-component frame codes one block per MCU whatever sampling factors
 * it declares: a gray stream marked 2x2 decodes as the 1x1 one. */
TEST(Reader, GrayFrameWithSamplingTwoDecodesBlockByBlock) {
    // 45 x 37 pixels are 6 x 5 = 30 blocks. Grouped in 16 x 16 MCUs they would be 3 x 3 x 4 = 36,
    // so a reader that obeyed the factors would run out of data.
    const Bytes plain = Sample("-grayscale", false, 45, 37);
    Bytes marked = plain;
    const size_t sof = FindMarker(marked, 0xC0);
    ASSERT_NE(sof, std::string::npos);
    // Makes sure that the byte about to be patched is the sampling byte, with 1 x 1 in its two
    // halves.
    ASSERT_EQ(marked[sof + 11], 0x11);
    marked[sof + 11] = 0x22;
    Parsed p(marked);
    ASSERT_EQ(p.status, imva::JPGMsg_Ok);
    EXPECT_EQ(p.info.nMCUWidth, 8);
    EXPECT_EQ(p.info.nMCUHeight, 8);
    const jpgtest::OwnDecode want = jpgtest::DecodeOwn(plain, 1, 0);
    const jpgtest::OwnDecode got = jpgtest::DecodeOwn(marked, 1, 0);
    ASSERT_EQ(got.decodeStatus, imva::JPGMsg_Ok);
    // The entropy data is the same in both streams, so the pixels must agree exactly.
    EXPECT_EQ(jpgtest::MaxDiff(got.image, want.image), 0);
}

}  // namespace

namespace {

/* A second scan replaces the first one's data, which is freed with it (a
 * leak under the sanitizer otherwise); the image decodes from the second. */
TEST(Reader, ASecondScanReplacesTheFirstOnesData) {
    const Bytes one = Sample("-grayscale", false, 40, 24);
    const size_t sos = FindMarker(one, 0xDA);
    ASSERT_NE(sos, std::string::npos);
    /* The scan ends at a DNL segment (24 lines); the same scan follows. */
    Bytes twice(one.begin(), one.end() - 2);
    for (uint8_t b : {0xFF, 0xDC, 0x00, 0x04, 0x00, 0x18}) twice.push_back(b);
    // Copies from SOS to the end, EOI included, as the first part was cut before its own. The
    // tables are not repeated; those read ahead of the first scan serve the second.
    twice.insert(twice.end(), one.begin() + long(sos), one.end());
    Parsed p(twice);
    ASSERT_EQ(p.status, imva::JPGMsg_Ok);
    // The count is 1 and not 2: the segment of the first scan has left the list.
    EXPECT_EQ(p.info.nECSCount, 1);
    const jpgtest::OwnDecode first = jpgtest::DecodeOwn(one, 1, 0);
    const jpgtest::OwnDecode replaced = jpgtest::DecodeOwn(twice, 1, 0);
    ASSERT_EQ(replaced.decodeStatus, imva::JPGMsg_Ok);
    EXPECT_EQ(jpgtest::MaxDiff(replaced.image, first.image), 0);
}

}  // namespace
