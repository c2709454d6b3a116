/* Strip coder, stream side: parsing into ids, stream information, the EXIF
 * writer (checked with exiftool) and the EXIF reader on crafted segments. */
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DecoderSupport.h"
#include "FrontSupport.h"
#include "JPG/JPG.h"
#include "JPG/JPGImageIds.h"
#include "JPG/JPGJfif.h"
#include "JPG/JPGStripStream.h"

using namespace imva;
using fronttest::Bytes;

namespace {

class StripStream : public fronttest::CleanIds {};

struct Info {
    int64_t v[10] = {};
};

// Calls the parser in its information-only mode, the fourth argument being 1. The null id is
// allowed in this mode; with 0 there, a null id is a wrong argument.
int ParseInfoOnly(const Bytes& jpeg, Info* info) {
    int64_t* v = info->v;
    return ImvaJPGWriteJFIF(nullptr, jpeg.data(), jpeg.size(), 1, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                            &v[7], &v[8], &v[9]);
}

// Builds a marker segment. The big-endian length counts its own two bytes and the body but not the
// marker: a DQT body of 65 bytes gives 67, written 0x00 0x43. The body may have up to 65533 bytes
// before the length field wraps.
Bytes Seg(uint8_t marker, const Bytes& body) {
    Bytes s = {0xFF, marker, uint8_t((body.size() + 2) >> 8), uint8_t(body.size() + 2)};
    s.insert(s.end(), body.begin(), body.end());
    return s;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const Bytes kSOI = {0xFF, 0xD8};
const Bytes kEOI = {0xFF, 0xD9};
// Version 1.01 with density in dots per inch, 100 by 100, and no thumbnail.
const Bytes kAPP0 = Seg(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 1, 0, 100, 0, 100, 0, 0});
const Bytes kDQT = Seg(0xDB, Bytes(65, 1));

EXIFImageInfo Texts(const std::string& software, const std::string& artist) {
    // Clearing the record first closes texts shorter than their field with zeros and leaves no
    // stray bytes in the rest of it.
    EXIFImageInfo e;
    memset(&e, 0, sizeof e);
    strncpy(e.Software, software.c_str(), sizeof e.Software);
    strncpy(e.Artist, artist.c_str(), sizeof e.Artist);
    return e;
}

/* The APP1 segment the writer makes for `e`. */
Bytes App1(const EXIFImageInfo& e) {
    // The buffer has the largest size an EXIF segment may take; the writer reports the bytes it
    // used and the rest is cut off, so the result can be placed in an expected stream as it is.
    Bytes b(kJpgMaxEXIFAPP1Size);
    uint32_t n = 0;
    EXPECT_EQ(jpgWriteEXIFAPP1(&e, b.data(), &n), JPGMsg_Ok);
    b.resize(n);
    return b;
}

/* A hand-made EXIF APP1: byte order, entries (tag, count, offset) and a
 * data area placed right after the entry table. */
Bytes ExifSegment(bool big, const std::vector<std::array<uint32_t, 3>>& entries, const Bytes& data) {
    Bytes body = {'E', 'x', 'i', 'f', 0, 0};
    auto w16 = [&](uint32_t v) {
        if (big) body.insert(body.end(), {uint8_t(v >> 8), uint8_t(v)});
        else body.insert(body.end(), {uint8_t(v), uint8_t(v >> 8)});
    };
    auto w32 = [&](uint32_t v) {
        if (big) body.insert(body.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
        else body.insert(body.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    };
    const Bytes order = big ? Bytes{'M', 'M', 0, 0x2A} : Bytes{'I', 'I', 0x2A, 0};
    body.insert(body.end(), order.begin(), order.end());
    // The first directory follows the 8-byte TIFF header directly: 4 bytes of order mark and 4 for
    // this offset.
    w32(8);
    w16(uint32_t(entries.size()));
    for (const auto& e : entries) {
        w16(e[0]);
        w16(2);
        w32(e[1]);
        w32(e[2]);
    }
    // Offset 0 says there is no further directory. These 4 bytes are part of DataOffset's sum.
    w32(0);
    body.insert(body.end(), data.begin(), data.end());
    return Seg(0xE1, body);
}

/* Offset (from the TIFF header) of the data area of ExifSegment. */
uint32_t DataOffset(size_t entries) { return uint32_t(8 + 2 + 12 * entries + 4); }

TEST_F(StripStream, InfoOnlyReportsTheStream) {
    const cv::Mat image = jpgtest::MakePhotoLike(203, 157, true, 1);
    const Bytes jpeg =
        fronttest::WithDensity(jpgtest::EncodeCjpeg(image, "-quality 80 -sample 2x2 -restart 1"), 1, 200, 150);
    Info info;
    ASSERT_EQ(ParseInfoOnly(jpeg, &info), JPGMsg_Ok);
    /* bits, width, height, x, y, MCUs, segments, MCUs per segment, MCU size */
    const int64_t expected[10] = {24, 203, 157, 200, 150, 13 * 10, 10, 13, 16, 16};
    // 203 pixels need 13 MCUs of 16 and 157 lines need 10, so there are 130 MCUs; a restart after
    // each row makes 10 segments of 13.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(info.v[i], expected[i]) << "output " << i;
    EXPECT_EQ(fronttest::IdsInUse(), 0);

    const Bytes gray = jpgtest::EncodeCjpeg(jpgtest::MakePhotoLike(100, 100, false, 2), "-quality 80");
    ASSERT_EQ(ParseInfoOnly(gray, &info), JPGMsg_Ok);
    // The density is copied from the result and so is not tested here. 100 pixels round up to 13
    // blocks each way; without an interval the data are one segment and the MCUs per segment are
    // 0.
    const int64_t grayExpected[10] = {8, 100, 100, info.v[3], info.v[4], 13 * 13, 1, 0, 8, 8};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(info.v[i], grayExpected[i]) << "gray output " << i;
}

TEST_F(StripStream, ParseOpensAnIdAndReportsItsInformation) {
    const Bytes jpeg = jpgtest::EncodeCjpeg(jpgtest::MakePhotoLike(64, 48, true, 3), "-sample 2x1");
    int held = 0;
    ASSERT_EQ(jpgAssignImageId(&held), JPGMsg_Ok);
    int id = held;
    int64_t bits = 0, width = 0, height = 0, mcuW = 0, mcuH = 0;
    ASSERT_EQ(ImvaJPGWriteJFIF(&id, jpeg.data(), jpeg.size(), 0, &bits, &width, &height, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr),
              JPGMsg_Ok);
    EXPECT_EQ(id, held) << "the caller's former id is released and drawn again";
    ASSERT_NE(jpegId[id], nullptr);
    EXPECT_EQ(jpegId[id]->pECSCurrent, jpegId[id]->pECSFirst);
    // Cleared so that the second report cannot pass on values left by the parse.
    bits = width = height = 0;
    ASSERT_EQ(ImvaJPGGetJFIFInfo(&id, &bits, &width, &height, nullptr, nullptr, nullptr, nullptr, nullptr, &mcuW,
                                 &mcuH),
              JPGMsg_Ok);
    EXPECT_EQ(bits, 24);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    EXPECT_EQ(mcuW, 16);
    EXPECT_EQ(mcuH, 8);
    // A null width is refused, while the null outputs for density and segment counts in the call
    // above were accepted.
    EXPECT_EQ(ImvaJPGGetJFIFInfo(&id, &bits, nullptr, &height, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr),
              JPGMsg_WrongArg);
    EXPECT_NE(jpegId[id], nullptr) << "a failed report leaves the image open";
    ImvaJPGResetJpeg(&id);

    // 0 stands for no image and 9 for an id nothing was opened under; the two get different codes.
    int zero = 0, freeId = 9;
    EXPECT_EQ(ImvaJPGGetJFIFInfo(&zero, &bits, &width, &height, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr),
              JPGMsg_WrongSequence);
    EXPECT_EQ(ImvaJPGGetJFIFInfo(&freeId, &bits, &width, &height, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr),
              JPGMsg_WrongArg);
}

TEST_F(StripStream, ParseFailuresReleaseOnlyWhenOpening) {
    const Bytes notJpeg = {'P', '6', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 1, 2, 3};
    int held = 0;
    ASSERT_EQ(jpgAssignImageId(&held), JPGMsg_Ok);
    int id = held;
    int64_t bits = 0, width = 0, height = 0;
    EXPECT_EQ(ImvaJPGWriteJFIF(&id, notJpeg.data(), notJpeg.size(), 1, &bits, &width, &height, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr),
              JPGMsg_DamagedStream);
    EXPECT_EQ(id, held) << "information only leaves the id alone";
    // Same bytes, opening this time: the failure costs the caller the id it held, and the variable
    // is set to 0.
    EXPECT_EQ(ImvaJPGWriteJFIF(&id, notJpeg.data(), notJpeg.size(), 0, &bits, &width, &height, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr),
              JPGMsg_DamagedStream);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(ImvaJPGWriteJFIF(nullptr, notJpeg.data(), notJpeg.size(), 0, &bits, &width, &height, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr),
              JPGMsg_WrongArg);
    EXPECT_EQ(ImvaJPGWriteJFIF(&id, nullptr, 10, 0, &bits, &width, &height, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr),
              JPGMsg_WrongArg);
    EXPECT_EQ(ImvaJPGWriteJFIF(&id, notJpeg.data(), 0, 1, &bits, &width, &height, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr),
              JPGMsg_WrongArg);
}

TEST_F(StripStream, ExifWriterPlacesTheSegment) {
    const EXIFImageInfo e = Texts("Scanner Suite 4.2", "Front Desk");
    // The expected segments come from the writer's own jpgWriteEXIFAPP1, so this test is about
    // position; what the texts look like to another reader is checked with exiftool below.
    const Bytes app1 = App1(e);
    const Bytes oldApp1 = App1(Texts("old", "old"));
    const Bytes adobe = Seg(0xEE, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 0});
    /* A thumbnail inside an old APP1 carries SOI and APP0 bytes of its own. */
    const Bytes thumbApp1 = Seg(0xE1, Join({{'E', 'x', 'i', 'f', 0, 0}, kSOI, kAPP0, {1, 2, 3}, kEOI}));
    // Taken together the cases fix the place: behind APP0 or APP14, else behind SOI, and an APP1
    // standing right at that place gives way. An APP1 ahead of APP0 is not at that place and
    // stays, and the SOI and APP0 inside its body must not be taken for the file's own.
    struct Case {
        const char* name;
        Bytes source, expected;
    } const cases[] = {
        {"APP0 APP1 replaced", Join({kSOI, kAPP0, oldApp1, kDQT, kEOI}), Join({kSOI, kAPP0, app1, kDQT, kEOI})},
        {"after APP0", Join({kSOI, kAPP0, kDQT, kEOI}), Join({kSOI, kAPP0, app1, kDQT, kEOI})},
        {"after APP14", Join({kSOI, adobe, kDQT, kEOI}), Join({kSOI, adobe, app1, kDQT, kEOI})},
        {"no APP0: after SOI, old APP1 left out", Join({kSOI, oldApp1, kDQT, kEOI}), Join({kSOI, app1, kDQT, kEOI})},
        {"APP1 with a thumbnail", Join({kSOI, thumbApp1, kAPP0, kDQT, kEOI}),
         Join({kSOI, thumbApp1, kAPP0, app1, kDQT, kEOI})},
        {"bytes before SOI kept", Join({{0x00, 0x11}, kSOI, kAPP0, kDQT, kEOI}),
         Join({{0x00, 0x11}, kSOI, kAPP0, app1, kDQT, kEOI})},
    };
    for (const Case& c : cases) {
        Bytes out(c.source.size() + kJpgMaxEXIFAPP1Size, 0xCC);
        uint64_t size = 0;
        ASSERT_EQ(ImvaJPGWriteEXIFImageInfo(&e, c.source.data(), c.source.size(), out.data(), &size, out.size()),
                  JPGMsg_Ok)
            << c.name;
        out.resize(size);
        EXPECT_EQ(out, c.expected) << c.name;
        /* In place, the same result. */
        Bytes inPlace = c.source;
        // The buffer grows but the source size passed on stays the old one. As source and
        // destination overlap, the bytes behind the insertion point have to move up before the
        // segment is written over them.
        inPlace.resize(c.source.size() + kJpgMaxEXIFAPP1Size);
        ASSERT_EQ(ImvaJPGWriteEXIFImageInfo(&e, inPlace.data(), c.source.size(), inPlace.data(), &size,
                                            inPlace.size()),
                  JPGMsg_Ok)
            << c.name;
        inPlace.resize(size);
        EXPECT_EQ(inPlace, c.expected) << c.name << " in place";
    }
}

TEST_F(StripStream, ExifWriterFailuresAndPlainCopy) {
    const EXIFImageInfo e = Texts("S", "A");
    const Bytes source = Join({kSOI, kAPP0, kDQT, kEOI});
    Bytes out(source.size() + kJpgMaxEXIFAPP1Size);
    uint64_t size = 123;
    ASSERT_EQ(ImvaJPGWriteEXIFImageInfo(nullptr, source.data(), source.size(), out.data(), &size, out.size()),
              JPGMsg_Ok);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + long(size)), source);

    // Set back to a known value, because the check that follows is that a failure leaves it alone.
    size = 123;
    const Bytes noSoi = Join({kAPP0, kDQT});
    EXPECT_EQ(ImvaJPGWriteEXIFImageInfo(&e, noSoi.data(), noSoi.size(), out.data(), &size, out.size()),
              JPGMsg_DamagedStream);
    EXPECT_EQ(size, 123u) << "no size on failure";
    // The source has no APP1 to drop, so the result is exactly the source plus the new segment.
    // One byte less is refused before anything is written; exactly this size is enough.
    const size_t needed = source.size() + App1(e).size();
    Bytes exact(needed, 0xCC);
    EXPECT_EQ(ImvaJPGWriteEXIFImageInfo(&e, source.data(), source.size(), exact.data(), &size, needed - 1),
              JPGMsg_WrongArg);
    EXPECT_EQ(exact, Bytes(needed, 0xCC)) << "a short destination is not written";
    EXPECT_EQ(ImvaJPGWriteEXIFImageInfo(&e, source.data(), source.size(), exact.data(), &size, needed), JPGMsg_Ok);
    EXPECT_EQ(size, needed);
    EXPECT_EQ(ImvaJPGWriteEXIFImageInfo(&e, nullptr, 4, out.data(), &size, out.size()), JPGMsg_WrongArg);
    EXPECT_EQ(ImvaJPGWriteEXIFImageInfo(&e, source.data(), 0, out.data(), &size, out.size()), JPGMsg_WrongArg);
    EXPECT_EQ(ImvaJPGWriteEXIFImageInfo(&e, source.data(), source.size(), out.data(), nullptr, out.size()),
              JPGMsg_WrongArg);
}

/* exiftool reads what the writer wrote, and the reader reads what exiftool
 * wrote, in both byte orders. */
TEST_F(StripStream, ExifTextsAgreeWithExiftool) {
    const Bytes jpeg = jpgtest::EncodeTurbo(jpgtest::MakePhotoLike(32, 32, true, 4), 0, 85);
    const EXIFImageInfo e = Texts("Capture Suite 7.1 (build 2203)", "Scan Station 12");
    Bytes out(jpeg.size() + kJpgMaxEXIFAPP1Size);
    uint64_t size = 0;
    ASSERT_EQ(ImvaJPGWriteEXIFImageInfo(&e, jpeg.data(), jpeg.size(), out.data(), &size, out.size()), JPGMsg_Ok);
    out.resize(size);
    EXPECT_EQ(fronttest::ExiftoolTag(out, "Software"), e.Software);
    EXPECT_EQ(fronttest::ExiftoolTag(out, "Artist"), e.Artist);

    for (const char* order : {"MM", "II"}) {
        const Bytes tagged = fronttest::ExiftoolWrite(
            jpeg, std::string("-ExifByteOrder=") + order + " -Software='Editor Build 99' -Artist='Night Shift Team'");
        EXIFImageInfo read;
        // Filled with a nonzero byte, so the strings can end where expected just because the
        // reader writes the closing zeros.
        memset(&read, 0x5A, sizeof read);
        ASSERT_EQ(ImvaJPGReadEXIFImageInfo(&read, tagged.data(), tagged.size()), JPGMsg_Ok) << order;
        EXPECT_STREQ(read.Software, "Editor Build 99") << order;
        EXPECT_STREQ(read.Artist, "Night Shift Team") << order;
    }
}

/* One Software entry, but an entry count of 40 and the stream ending with
 * the segment: the entries after the first run past the stream. */
Bytes EntriesPastTheEnd(const Bytes& data) {
    Bytes s = Join({kSOI, ExifSegment(true, {{0x131, uint32_t(data.size()), DataOffset(1)}}, data)});
    // Index 21 is the low byte of the big-endian entry count: 2 bytes of SOI, 4 of marker and
    // length, 6 of Exif identifier, 8 of TIFF header, then the high byte. The count turns from 1
    // into 40, a table of 480 bytes.
    s[2 + 4 + 6 + 8 + 1] = 40;
    return s;
}

TEST_F(StripStream, ExifReaderCases) {
    const std::string text = "Scan Software";
    const Bytes data(text.begin(), text.end());
    const uint32_t at1 = DataOffset(1);
    // The text sits at offset 26, right behind a one-entry directory. TIFF keeps values of up to 4
    // bytes in the entry itself; in the inline case the value 0x41424300 taken as an offset lies
    // far past the stream, and the field comes back empty. When later entries run past the stream,
    // the text already read stays.
    struct Case {
        const char* name;
        Bytes stream;
        int rc;
        const char* software; /* nullptr: untouched */
    } const cases[] = {
        {"big-endian", Join({kSOI, ExifSegment(true, {{0x131, 13, at1}}, data), kEOI}), JPGMsg_Ok, "Scan Software"},
        {"little-endian", Join({kSOI, ExifSegment(false, {{0x131, 13, at1}}, data), kEOI}), JPGMsg_Ok,
         "Scan Software"},
        {"no APP1", Join({kSOI, kAPP0, kEOI}), JPGMsg_Ok, nullptr},
        {"APP1 below 18 bytes", Join({kSOI, Seg(0xE1, {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 0x2A}), kEOI}),
         JPGMsg_Ok, nullptr},
        {"unknown TIFF order",
         Join({kSOI, Seg(0xE1, {'E', 'x', 'i', 'f', 0, 0, 'X', 'X', 0, 0x2A, 0, 0, 0, 8, 0, 0, 0, 0}), kEOI}),
         JPGMsg_Ok, nullptr},
        {"other tags stepped over", Join({kSOI, ExifSegment(true, {{0x10F, 13, at1}}, data), kEOI}), JPGMsg_Ok,
         nullptr},
        {"short text stored inline", Join({kSOI, ExifSegment(true, {{0x131, 4, 0x41424300}}, {}), kEOI}),
         JPGMsg_DamagedStream, ""},
        {"text past the stream", Join({kSOI, ExifSegment(true, {{0x131, 4000, at1}}, data), kEOI}),
         JPGMsg_DamagedStream, ""},
        {"entries past the stream", EntriesPastTheEnd(data), JPGMsg_DamagedStream, "Scan Software"},
        {"no SOI", ExifSegment(true, {{0x131, 13, at1}}, data), JPGMsg_DamagedStream, nullptr},
    };
    for (const Case& c : cases) {
        EXIFImageInfo read;
        memset(&read, 'z', sizeof read);
        // A field full of 'z' with a closing zero reads as 255 letters, which is how an untouched
        // field is recognised.
        read.Software[255] = read.Artist[255] = 0;
        EXPECT_EQ(ImvaJPGReadEXIFImageInfo(&read, c.stream.data(), c.stream.size()), c.rc) << c.name;
        EXPECT_STREQ(read.Software, c.software ? c.software : std::string(255, 'z').c_str()) << c.name;
        EXPECT_EQ(read.Artist, std::string(255, 'z')) << c.name;
    }
}

/* A count above the field keeps 255 bytes and the zero; the next field and
 * the rest of the record are not touched. */
TEST_F(StripStream, ExifReaderNeverOverrunsAField) {
    const Bytes long1000(1000, 'L');
    const Bytes stream = Join({kSOI, ExifSegment(true, {{0x131, 1000, DataOffset(2)}, {0x13B, 1000, DataOffset(2)}},
                                                 long1000),
                               kEOI});
    // `guard` lies behind the record, so a write past the record's end changes a 'g' the test can
    // see.
    struct Guarded {
        EXIFImageInfo info;
        char guard[16];
    } g;
    memset(&g, 'g', sizeof g);
    ASSERT_EQ(ImvaJPGReadEXIFImageInfo(&g.info, stream.data(), stream.size()), JPGMsg_Ok);
    EXPECT_EQ(std::string(g.info.Software), std::string(255, 'L'));
    EXPECT_EQ(std::string(g.info.Artist), std::string(255, 'L'));
    EXPECT_EQ(std::string(g.guard, 16), std::string(16, 'g'));

    /* A 256-character text written and read back. */
    EXIFImageInfo full;
    // All 256 bytes are set and no zero closes the text, so the field's size is the one limit the
    // writer has. Reading back gives 255 characters, as the last byte of a field is kept for the
    // zero.
    memset(full.Software, 'S', sizeof full.Software);
    memset(full.Artist, 'A', sizeof full.Artist);
    const Bytes jpeg = Join({kSOI, kAPP0, kDQT, kEOI});
    Bytes out(jpeg.size() + kJpgMaxEXIFAPP1Size);
    uint64_t size = 0;
    ASSERT_EQ(ImvaJPGWriteEXIFImageInfo(&full, jpeg.data(), jpeg.size(), out.data(), &size, out.size()), JPGMsg_Ok);
    memset(&g, 'g', sizeof g);
    ASSERT_EQ(ImvaJPGReadEXIFImageInfo(&g.info, out.data(), size), JPGMsg_Ok);
    EXPECT_EQ(std::string(g.info.Software), std::string(255, 'S'));
    EXPECT_EQ(std::string(g.info.Artist), std::string(255, 'A'));
    EXPECT_EQ(std::string(g.guard, 16), std::string(16, 'g'));
}

}  // namespace
