/*
 * Checks the TIFF writer and reader from three sides. Written files go to the command-line tools
 * tiffdump and tiffinfo, so that a mistake shared by writer and reader still shows. Other cases
 * feed written files back through LoadTiffFile. Big-endian, multi-strip, compressed and damaged
 * files are put together byte by byte with BuildTiff, whose offsets must agree with ExtraOffset.
 * Files go to the fixture's temporary folder, and pixels from a successful load are given back
 * with FreeMemoryBlock.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "TempDir.h"

using vexo_test::FileExists;
using vexo_test::ReadFile;
using vexo_test::RunCommand;
using vexo_test::TempDir;
using vexo_test::WriteFile;

namespace {

std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
    // The standard fixes the output of mt19937 for a given seed, so a failing case sees the same
    // bytes on every run and platform.
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

/* The first lineBytes bytes of every line, lines bpl apart. */
std::string Lines(const std::vector<uint8_t>& image, int height, int bpl, int lineBytes) {
    std::string out;
    // Drops the padding between lines: with height 6, bpl 3 and lineBytes 2 it takes bytes 0-1,
    // 3-4, 6-7 and so on, 12 of the 18. lineBytes must not exceed bpl, or the last line would read
    // past the image.
    for (int y = 0; y < height; ++y) out.append(reinterpret_cast<const char*>(&image[y * bpl]), lineBytes);
    return out;
}

/* The bytes libtiff decodes, from the hex dump that follows "Strip 0:". */
std::string StripBytes(const std::string& tiffinfo) {
    // The 8 is the length of "Strip 0:". The marker has to be in the text, and the hex bytes must
    // be the last thing after it: stoi throws on a word that is not a number. A second strip's
    // heading would break this too, so it suits single-strip files.
    std::istringstream in(tiffinfo.substr(tiffinfo.find("Strip 0:") + 8));
    std::string out, tok;
    while (in >> tok) out.push_back(static_cast<char>(std::stoi(tok, nullptr, 16)));
    return out;
}

/* Resets the process-wide debug word that some cases switch on. */
class TiffFixture : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the debug folder is unset while the
    // temporary folder it may point to still exists.
    void TearDown() override { imva::DebugVarInitilize(0, ""); }
    // googletest builds a new fixture object for each test, so file names may repeat between tests
    // without meeting.
    TempDir dir;
};

using TiffWriter = TiffFixture;
using TiffReader = TiffFixture;

}  // namespace

TEST_F(TiffWriter, LibtiffReadsBackWidthSizesAndPixels) {
    // writtenWidth and lineBytes are what must end up in the file. When bpl is too short for the
    // width, the width shrinks to what a line holds: 10 colour pixels need 30 bytes, bpl 24 holds
    // 24 / 3 = 8. When bpl is longer, the padding is left out: 7 colour pixels take 21 of 22
    // bytes.
    struct Case {
        const char* name;
        int width, height, bpl, bits, samples;
        int writtenWidth, lineBytes;
    } cases[] = {
        {"gray_padded", 10, 5, 12, 8, 1, 10, 10},
        {"gray_narrow_lines", 20, 4, 16, 8, 1, 16, 16},
        {"bw_odd_width", 13, 6, 2, 1, 1, 13, 2},
        {"bw_padded", 13, 6, 3, 1, 1, 13, 2},
        {"color_padded", 7, 3, 22, 24, 3, 7, 21},
        {"color_narrow_lines", 10, 3, 24, 24, 3, 8, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".tif");
        // The padding is random as well, so padding bytes that slip into the file change the
        // comparison below.
        const auto image = RandomBytes(static_cast<size_t>(c.bpl) * c.height, c.width);
        imva::SaveTiffFile(image.data(), c.width, c.height, c.bpl, c.bits, c.samples, 300, 200, path.c_str());

        const bool color = c.bits == 24;
        const std::string dump = RunCommand("tiffdump '" + path + "' 2>&1");
        // Searched as substrings of tiffdump's text, so type and count of each entry are pinned
        // along with its value. For gray_padded the strip byte count is 10 * 5 = 50. The two
        // resolutions differ so that swapping them would show.
        const std::string expectTags[] = {
            "Magic: 0x4949 <little-endian>",
            "SubFileType (254) LONG (4) 1<0>",
            "ImageWidth (256) LONG (4) 1<" + std::to_string(c.writtenWidth) + ">",
            "ImageLength (257) LONG (4) 1<" + std::to_string(c.height) + ">",
            color ? "BitsPerSample (258) SHORT (3) 3<8 8 8>" : "BitsPerSample (258) SHORT (3) 1<" + std::to_string(c.bits) + ">",
            "Compression (259) SHORT (3) 1<1>",
            std::string("Photometric (262) SHORT (3) 1<") + (color ? "2>" : "1>"),
            "StripOffsets (273) LONG (4) 1<168>",
            "SamplesPerPixel (277) SHORT (3) 1<" + std::to_string(c.samples) + ">",
            "StripByteCounts (279) LONG (4) 1<" + std::to_string(c.lineBytes * c.height) + ">",
            "XResolution (282) RATIONAL (5) 1<300>",
            "YResolution (283) RATIONAL (5) 1<200>",
        };
        for (const std::string& tag : expectTags) EXPECT_NE(dump.find(tag), std::string::npos) << tag << "\n" << dump;

        // Starts at a failing value, so the check below passes only if RunCommand stores a real
        // exit status of 0.
        int status = -1;
        const std::string info = RunCommand("tiffinfo -d '" + path + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << info;
        // The command sends stderr to stdout, so libtiff's complaints are in the same text as the
        // dump and can be searched for here.
        EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
        // Without its first letter the word matches both "Error" and "error".
        EXPECT_EQ(info.find("rror"), std::string::npos) << info;
        EXPECT_NE(info.find(color ? "RGB color" : "min-is-black"), std::string::npos) << info;

        const std::string expected = Lines(image, c.height, c.bpl, c.lineBytes);
        // The pixels are compared twice: here as libtiff decodes them, below as raw bytes of the
        // file, which also pins where they start.
        EXPECT_EQ(StripBytes(info), expected);
        const std::string file = ReadFile(path);
        // Pixels start at byte 168 for gray, black-and-white and colour alike, and nothing follows
        // them: gray_padded gives 168 + 50 = 218 bytes. This has to be an ASSERT, because
        // substr(168) throws on a shorter file.
        ASSERT_EQ(file.size(), 168u + expected.size());
        EXPECT_EQ(file.substr(168), expected);
    }
}

TEST_F(TiffWriter, RefusesBadArgumentsAndWritesNothing) {
    // 64 bytes cover the largest case, 8 bytes a line times 4 lines, so a writer that wrongly
    // accepted one would still read inside the array.
    const uint8_t pixels[64] = {};
    // Each row spoils one thing. 16_bits, for instance, has a bpl of 8, which is right for 4
    // pixels of two bytes, so only the depth is left to refuse.
    struct Case {
        const char* name;
        const uint8_t* image;
        int width, height, bpl, bits, samples;
        long result;
    } cases[] = {
        {"null_image", nullptr, 4, 4, 4, 8, 1, ERR_BADVALUE},
        {"zero_width", pixels, 0, 4, 4, 8, 1, ERR_BADVALUE},
        {"negative_height", pixels, 4, -1, 4, 8, 1, ERR_BADVALUE},
        {"zero_bpl", pixels, 4, 4, 0, 8, 1, ERR_BADVALUE},
        {"two_samples", pixels, 4, 4, 4, 8, 2, ERR_NOTSUPPORT},
        {"16_bits", pixels, 4, 4, 8, 16, 1, ERR_NOTSUPPORT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".tif");
        EXPECT_EQ(imva::SaveTiffFile2(c.image, c.width, c.height, c.bpl, c.bits, c.samples, 200, 200, path.c_str()),
                  c.result);
        // The second entry point gets the same arguments, but only its effect on the disk is
        // checked; the FileExists below covers both calls.
        imva::SaveTiffFile(c.image, c.width, c.height, c.bpl, c.bits, c.samples, 200, 200, path.c_str());
        EXPECT_FALSE(FileExists(path));
    }
}

TEST_F(TiffWriter, ImageKindsMapToBitsAndSamples) {
    // 108 bytes is 4 lines of 27, the exact size for 9 colour pixels a line. The 1-bit and 8-bit
    // kinds use the same 27-byte lines and see the rest as padding.
    const auto image = RandomBytes(3 * 9 * 4, 3);
    struct Case {
        int kind;
        int bits, samples;
    } cases[] = {{1, 1, 1}, {2, 8, 1}, {4, 24, 3}};
    for (const Case& c : cases) {
        for (int second = 0; second < 2; ++second) {
            SCOPED_TRACE("kind " + std::to_string(c.kind) + (second ? " SaveTiffImage2" : " SaveTiffImage"));
            // One name serves all six rounds, so the writer must replace an existing file;
            // otherwise the next kind would read back the bits of the previous one.
            const std::string path = dir.file("kind.tif");
            const long r = second ? imva::SaveTiffImage2(image.data(), 9, 4, 27, c.kind, 150, path.c_str())
                                  : imva::SaveTiffImage(image.data(), 9, 4, 27, c.kind, 150, path.c_str());
            EXPECT_EQ(r, 0);
            NIDATA ni{};
            uint8_t* data = nullptr;
            ASSERT_EQ(imva::LoadTiffFile(path.c_str(), &ni, &data), 0);
            EXPECT_EQ(ni.InImage.BitsPerPixel, c.bits);
            EXPECT_EQ(ni.InImage.SamplePerPixel, c.samples);
            // The plus makes a promoted copy of the value, so the macro, which takes its arguments
            // by reference, does not bind to the record's field itself.
            EXPECT_EQ(+ni.InImage.XRes, 150);
            EXPECT_EQ(+ni.InImage.YRes, 150);
            imva::FreeMemoryBlock(data);
        }
    }
    const std::string bad = dir.file("bad.tif");
    // Kinds 3 and 8 lie between and above the accepted 1, 2 and 4. Each function gets one of them,
    // and neither may create the file.
    EXPECT_EQ(imva::SaveTiffImage(image.data(), 9, 4, 27, 3, 150, bad.c_str()), ERR_BADVALUE);
    EXPECT_EQ(imva::SaveTiffImage2(image.data(), 9, 4, 27, 8, 150, bad.c_str()), ERR_BADVALUE);
    EXPECT_FALSE(FileExists(bad));
}

TEST_F(TiffWriter, DumpsAreOwnerOnlyAndNeverFollowSymlinks) {
    const uint8_t pixels[16] = {1, 2, 3};
    const std::string path = dir.file("dump.tif");
    ASSERT_EQ(imva::SaveTiffFile2(pixels, 4, 4, 4, 8, 1, 200, 200, path.c_str()), 0);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask removes the file type from st_mode. The comparison is exact, so a read bit for the
    // group or others fails it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    /* A planted link is refused, the failure is logged and still reports 0. */
    imva::DebugVarInitilize(1, dir.path().c_str());
    const std::string target = dir.file("target.txt");
    const std::string link = dir.file("link.tif");
    WriteFile(target, "keep");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(imva::SaveTiffFile2(pixels, 4, 4, 4, 8, 1, 200, 200, link.c_str()), 0);
    // Had the writer gone through the link, the target would now hold TIFF bytes instead of its
    // text.
    EXPECT_EQ(ReadFile(target), "keep");
    const std::string log = ReadFile(dir.file("DebugLog.Log"));
    // What stands between "[tiff.c:" and the closing bracket is left open, hence two separate
    // searches. The message must name the link that was passed, not its target.
    EXPECT_NE(log.find("[tiff.c:"), std::string::npos) << log;
    EXPECT_NE(log.find("] Save tiff file \"" + link + "\" failed.\n"), std::string::npos) << log;
}

TEST_F(TiffReader, ReadsBackWhatTheWriterWrites) {
    // Every bpl is longer than a line needs, 4 for 3, 13 for 11 and 28 for 27 bytes, while
    // bytesPerLine is the packed length the reader must return. scanMode takes the same values 1,
    // 2 and 4 that SaveTiffImage accepts as kind.
    struct Case {
        int bits, samples, width, height, bpl;
        int scanMode, bytesPerLine;
    } cases[] = {
        {1, 1, 21, 7, 4, 1, 3},
        {8, 1, 11, 5, 13, 2, 11},
        {24, 3, 9, 6, 28, 4, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bit");
        const std::string path = dir.file("round.tif");
        const auto image = RandomBytes(static_cast<size_t>(c.bpl) * c.height, c.bits);
        imva::SaveTiffFile(image.data(), c.width, c.height, c.bpl, c.bits, c.samples, 300, 600, path.c_str());
        NIDATA ni{};
        uint8_t* data = nullptr;
        ASSERT_EQ(imva::LoadTiffFile(path.c_str(), &ni, &data), 0);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(+ni.InImage.Pixel, static_cast<uint32_t>(c.width));
        EXPECT_EQ(+ni.InImage.Line, static_cast<uint32_t>(c.height));
        EXPECT_EQ(ni.InImage.BitsPerPixel, c.bits);
        EXPECT_EQ(ni.InImage.SamplePerPixel, c.samples);
        EXPECT_EQ(ni.InImage.ScanMode, c.scanMode);
        EXPECT_EQ(+ni.InImage.BytesPerLine, static_cast<uint32_t>(c.bytesPerLine));
        EXPECT_EQ(+ni.InImage.XRes, 300);
        EXPECT_EQ(+ni.InImage.YRes, 600);
        // The loaded lines lie back to back, so the block is compared as one run against the
        // source with its padding cut out.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), c.bytesPerLine * c.height),
                  Lines(image, c.height, c.bpl, c.bytesPerLine));
        imva::FreeMemoryBlock(data);
    }
}

namespace {

/* Hand-made TIFF files: header, one directory at offset 8, then `extra`
 * starting at ExtraOffset(n) for n entries. */
struct Tag {
    // value is either the value itself or the file offset of the values. Nothing here tells them
    // apart: whoever fills the table must pass an offset when the values exceed four bytes.
    uint16_t tag, type;
    uint32_t count, value;
};

constexpr uint16_t kShort = 3, kLong = 4, kRational = 5;

// 8 bytes of header, 2 for the entry count, 12 per entry and 4 for the offset of the next
// directory: 8 entries give 8 + 2 + 96 + 4 = 110. The argument must equal the number of tags
// passed to BuildTiff, or every offset based on it is wrong.
uint32_t ExtraOffset(size_t entries) { return static_cast<uint32_t>(8 + 2 + 12 * entries + 4); }

struct Writer {
    bool big;
    std::string out;
    void U16(uint16_t v) {
        out.push_back(static_cast<char>(big ? v >> 8 : v & 0xFF));
        out.push_back(static_cast<char>(big ? v & 0xFF : v >> 8));
    }
    void U32(uint32_t v) {
        // Big-endian takes the shifts 24, 16, 8, 0 and little-endian 0, 8, 16, 24, so 110 becomes
        // 00 00 00 6E or 6E 00 00 00.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (big ? 24 - 8 * i : 8 * i)));
    }
};

// Entries are written in the order given and without checks, which lets the cases below describe
// damaged files.
std::string BuildTiff(bool big, const std::vector<Tag>& tags, const std::string& extra) {
    Writer w{big, big ? "MM" : "II"};
    w.U16(42);
    w.U32(8);
    w.U16(static_cast<uint16_t>(tags.size()));
    for (const Tag& t : tags) {
        w.U16(t.tag);
        w.U16(t.type);
        w.U32(t.count);
        // A single short sits in the first two bytes of the four-byte value field. In a big-endian
        // file 3 must be 00 03 00 00; written through U32 it would be 00 00 00 03 and read as 0.
        if (t.type == kShort && t.count == 1) {
            w.U16(static_cast<uint16_t>(t.value));
            w.U16(0);
        } else {
            w.U32(t.value);
        }
    }
    // A next-directory offset of 0 ends the chain.
    w.U32(0);
    return w.out + extra;
}

std::string Words32(bool big, std::initializer_list<uint32_t> values) {
    Writer w{big, ""};
    for (uint32_t v : values) w.U32(v);
    return w.out;
}

/* An 8-bit gray file of width x height whose only strip holds `data`. */
std::string GrayTiff(uint32_t width, uint32_t height, uint16_t compression, const std::string& data,
                     uint32_t stripOffset = 0, uint32_t stripBytes = 0) {
    // The 8 is the number of entries in the table below and has to change with it. For stripOffset
    // and stripBytes, 0 stands for the true value, so a real 0 cannot be asked for.
    const uint32_t start = ExtraOffset(8);
    return BuildTiff(false,
                     {{256, kLong, 1, width},
                      {257, kLong, 1, height},
                      {258, kShort, 1, 8},
                      {259, kShort, 1, compression},
                      {262, kShort, 1, 1},
                      {273, kLong, 1, stripOffset ? stripOffset : start},
                      {277, kShort, 1, 1},
                      {279, kLong, 1, stripBytes ? stripBytes : static_cast<uint32_t>(data.size())}},
                     data);
}

}  // namespace

TEST_F(TiffReader, ReadsBigEndianFilesWithShortSizes) {
    const std::vector<Tag> tags = {
        {256, kShort, 1, 3}, {257, kShort, 1, 2}, {258, kShort, 1, 8},
        {259, kShort, 1, 1}, {273, kLong, 1, 0},  {279, kLong, 1, 6},
        {282, kRational, 1, 0}, {283, kRational, 1, 0},
    };
    // The offsets depend on the number of tags, so they are filled in afterwards by index: 4 is
    // the strip, 6 and 7 the resolutions. With 8 tags the pixels start at 110, and the two
    // fractions at 116 and 124, right after the 6 pixel bytes.
    const uint32_t start = ExtraOffset(tags.size());
    std::vector<Tag> fixed = tags;
    fixed[4].value = start;
    fixed[6].value = start + 6;
    fixed[7].value = start + 14;
    const std::string pixels = "\x01\x02\x03\x04\x05\x06";
    const std::string path = dir.file("mm.tif");
    // The four words are two fractions: 600 / 2 = 300 for XRes and 7 / 0 for YRes.
    WriteFile(path, BuildTiff(true, fixed, pixels + Words32(true, {600, 2, 7, 0})));

    NIDATA ni{};
    uint8_t* data = nullptr;
    ASSERT_EQ(imva::LoadTiffFile(path.c_str(), &ni, &data), 0);
    EXPECT_EQ(+ni.InImage.Pixel, 3u);
    EXPECT_EQ(+ni.InImage.Line, 2u);
    EXPECT_EQ(ni.InImage.BitsPerPixel, 8);
    EXPECT_EQ(+ni.InImage.XRes, 300);
    EXPECT_EQ(+ni.InImage.YRes, 0) << "a zero denominator gives 0";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 6), pixels);
    imva::FreeMemoryBlock(data);
}

TEST_F(TiffReader, ReadsAllStripsInOrder) {
    /* 4 x 3 gray in two strips; the second strip lies before the first. */
    const uint32_t start = ExtraOffset(6);
    // The two lists take 16 bytes from 86 on, so "IJKL" lands at 102 and "ABCDEFGH" at 106. The
    // offsets are listed as 106, 102 with counts 8 and 4, that is two lines and then one. A reader
    // going by file position would return IJKL first.
    const std::string lists = Words32(false, {start + 16 + 4, start + 16}) + Words32(false, {8, 4});
    const std::string path = dir.file("strips.tif");
    WriteFile(path, BuildTiff(false,
                              {{256, kLong, 1, 4},
                               {257, kLong, 1, 3},
                               {258, kShort, 1, 8},
                               {273, kLong, 2, start},
                               {278, kLong, 1, 2},
                               {279, kLong, 2, start + 8}},
                              lists + "IJKL" + "ABCDEFGH"));
    NIDATA ni{};
    uint8_t* data = nullptr;
    ASSERT_EQ(imva::LoadTiffFile(path.c_str(), &ni, &data), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 12), "ABCDEFGHIJKL");
    imva::FreeMemoryBlock(data);
}

TEST_F(TiffReader, RefusesCompressedFiles) {
    for (uint16_t compression : {2, 5, 7, 8, 32773}) {
        SCOPED_TRACE(compression);
        const std::string path = dir.file("packed.tif");
        // The strip has the right length for 4 x 2, so the compression value is the only thing
        // that sets this file apart from a readable one.
        WriteFile(path, GrayTiff(4, 2, compression, "12345678"));
        NIDATA ni{};
        uint8_t* data = nullptr;
        // Each capture has to be closed by GetCapturedStdout before the next round opens another.
        // The check in between is an EXPECT so that a failure cannot leave the loop with the
        // capture open.
        testing::internal::CaptureStdout();
        EXPECT_EQ(imva::LoadTiffFile(path.c_str(), &ni, &data), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Not support compression format.\n");
        EXPECT_EQ(data, nullptr);
    }
}

/* The sum of three sample sizes is the pixel size; it must fit the record's
 * byte: 85 + 85 + 85 = 255 is read, 86 + 85 + 85 = 256 is refused. */
TEST_F(TiffReader, PixelSizesUpTo255Bits) {
    const struct {
        uint16_t first;
        long result;
    } cases[] = {{85, 0}, {86, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // Three little-endian shorts of which only the low bytes are set. At 6 bytes they do not
        // fit the entry's value field, so they lie at offset 62 and the pixels follow at 68.
        std::string bits(6, '\0');
        bits[0] = char(c.first), bits[2] = bits[4] = char(85);
        const std::string file = BuildTiff(false,
                                           {{256, kLong, 1, 2}, {257, kLong, 1, 1}, {258, kShort, 3, ExtraOffset(4)},
                                            {273, kLong, 1, ExtraOffset(4) + 6}},
                                           bits + std::string(65, 'p'));
        const std::string path = dir.file("wide.tif");
        WriteFile(path, file);
        NIDATA ni{};
        uint8_t* data = nullptr;
        EXPECT_EQ(imva::LoadTiffFile(path.c_str(), &ni, &data), c.result);
        if (c.result == 0) {
            EXPECT_EQ(+ni.InImage.BitsPerPixel, 255u);
            EXPECT_EQ(+ni.InImage.SamplePerPixel, 3u);
            // 2 pixels of 255 bits are 510 bits, rounded up to 64 bytes. The 86 case needs 512
            // bits, also 64 bytes, and the file holds 65, so that refusal comes from the pixel
            // size and not from missing data.
            EXPECT_EQ(+ni.InImage.BytesPerLine, 64u);
        }
        imva::FreeMemoryBlock(data);
    }
}

TEST_F(TiffReader, RefusesMalformedAndHostileHeaders) {
    const std::string good = GrayTiff(4, 2, 1, "12345678");
    const uint32_t start = ExtraOffset(8);
    std::string badMagic = good;
    // Byte 2 is the low byte of the 42 that follows the byte order mark.
    badMagic[2] = 43;
    std::string hugeCount = good;
    // Bytes 8 and 9 are the entry count, now 0x7FFF = 32767 entries of 12 bytes each.
    hugeCount[8] = '\xFF';
    hugeCount[9] = '\x7F';
    std::string farDirectory = good;
    // Byte 7 is the high byte of the directory offset, which turns 8 into 0x10000008.
    farDirectory[7] = '\x10';
    // The rows aim at separate checks. width_1 has the 8 bytes that 1 x 8 needs, so only the width
    // is wrong. size_over_32_bits is 65536 * 65536 = 2^32, which a 32-bit product would turn into
    // 0. strip_runs_past_end starts 4 bytes late, leaving 4 of the 8 it claims.
    struct Case {
        const char* name;
        std::string file;
    } cases[] = {
        {"short_header", "II*\0"},
        {"byte_order_mark", "XX" + good.substr(2)},
        {"magic_number", badMagic},
        {"directory_beyond_file", farDirectory},
        {"entries_beyond_file", hugeCount},
        {"width_1", GrayTiff(1, 8, 1, "12345678")},
        {"huge_sizes", BuildTiff(false,
                                 {{256, kLong, 1, 0xFFFFFFFF}, {257, kLong, 1, 0xFFFFFFFF},
                                  {258, kShort, 3, ExtraOffset(5)}, {273, kLong, 1, ExtraOffset(5) + 6},
                                  {279, kLong, 1, 0xFFFFFFFF}},
                                 std::string("\x08\0\x08\0\x08\0", 6) + "data")},
        {"size_over_32_bits", GrayTiff(0x10000, 0x10000, 1, "12345678", 0, 0xFFFFFFFF)},
        {"size_beyond_file_data", GrayTiff(1000, 1000, 1, "12345678", 0, 1000000)},
        {"strip_offset_beyond_file", GrayTiff(4, 2, 1, "12345678", 1u << 30, 8)},
        {"strip_runs_past_end", GrayTiff(4, 2, 1, "12345678", start + 4, 8)},
        {"strip_count_past_end", GrayTiff(4, 2, 1, "12345678", 0, 1000)},
        {"strips_shorter_than_image", GrayTiff(4, 2, 1, "12345678", 0, 4)},
        {"no_strip_offsets", BuildTiff(false, {{256, kLong, 1, 4}, {257, kLong, 1, 2}, {258, kShort, 1, 8}},
                                       "12345678")},
        {"several_strips_without_counts",
         BuildTiff(false, {{256, kLong, 1, 4}, {257, kLong, 1, 2}, {258, kShort, 1, 8},
                           {273, kLong, 2, ExtraOffset(4)}},
                   Words32(false, {ExtraOffset(4) + 8, ExtraOffset(4) + 12}) + "12345678")},
        {"bits_list_beyond_file", BuildTiff(false, {{256, kLong, 1, 4}, {257, kLong, 1, 2},
                                                    {258, kShort, 3, 1u << 30}, {273, kLong, 1, ExtraOffset(4)}},
                                            "12345678")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".tif");
        WriteFile(path, c.file);
        NIDATA ni{};
        // 77 is no width in the table, so a reader that fills the record before it has finished
        // checking is caught.
        ni.InImage.Pixel = 77;
        uint8_t* data = nullptr;
        EXPECT_EQ(imva::LoadTiffFile(path.c_str(), &ni, &data), -1);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(+ni.InImage.Pixel, 77u) << "the description is left alone";
    }
    NIDATA ni{};
    uint8_t* data = nullptr;
    EXPECT_EQ(imva::LoadTiffFile(dir.file("missing.tif").c_str(), &ni, &data), -1);
    /* The good file of the table really is readable. */
    WriteFile(dir.file("good.tif"), good);
    ASSERT_EQ(imva::LoadTiffFile(dir.file("good.tif").c_str(), &ni, &data), 0);
    imva::FreeMemoryBlock(data);
}
