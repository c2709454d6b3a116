/* The exported JPEG encoder and decoder, through the built library, with the
 * system libjpeg beside it or without it. */
#include <turbojpeg.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ImvaRecords.h"
#include "RawPageRecord.h"
#include "LoadedLibrary.h"
#include "TempDir.h"

using vexo_test::ReadFile;
using vexo_test::TempDir;
using vexo_test::WriteFile;

namespace {

using InitFn = long (*)(const char*);
using TermFn = long (*)();
using CodecFn = long (*)(const uint8_t*, uint8_t**, NIDATA*, unsigned long*, long*);
using ExifFn = long (*)(const uint8_t*, uint8_t**, NIDATA*, void*, unsigned long*, long*);
using FreeFn = long (*)(void*);

enum class Jpeg { kOwnCodec, kSystemLibrary, kFaultyLibrary };

/* The library in a temporary folder, initialised with or without a libjpeg
 * laid beside it as "libjpeg-turbo.so". */
class JpegLibrary {
public:
    // The settings file and the link are laid before Load and InitializeLib, so they are in place
    // whichever of the two steps looks for them. DEBUGPATH points at the folder that Log and
    // Dumped read.
    explicit JpegLibrary(Jpeg jpeg, const std::string& debugLevel = "3") : lib_(dir_.path()) {
        WriteFile(dir_.file("Imvara.ini"),
                  "[Imvara]\nDEBUGLEVEL=" + debugLevel + "\nDEBUGPATH=" + dir_.file("logs") + "\n");
        if (jpeg == Jpeg::kSystemLibrary)
            std::filesystem::create_symlink(vexo_test::SystemLibJpeg(), dir_.file("libjpeg-turbo.so"));
#ifdef FAKE_LIBJPEG_PATH
        if (jpeg == Jpeg::kFaultyLibrary) std::filesystem::create_symlink(FAKE_LIBJPEG_PATH, dir_.file("libjpeg-turbo.so"));
#endif
        lib_.Load();
        encode = lib_.Get<CodecFn>("JpegEncoder");
        decode = lib_.Get<CodecFn>("JpegDecoder");
        encodeExif = lib_.Get<ExifFn>("JpegEncoderEXIF");
        decodeExif = lib_.Get<ExifFn>("JpegDecoderEXIF");
        free = lib_.Get<FreeFn>("FreeMemory");
        EXPECT_EQ(lib_.Get<InitFn>("InitializeLib")("test"), 0);
    }
    // Runs before the members are destroyed, so TerminateLib is called while lib_ still holds the
    // library.
    ~JpegLibrary() { lib_.Get<TermFn>("TerminateLib")(); }
    std::string Log() const { return ReadFile(dir_.file("logs/DebugLog.Log")); }
    bool Dumped(const std::string& name) const { return std::filesystem::exists(dir_.file("logs/" + name)); }

    // Streams and pages that these calls hand out are given back through the library's own free,
    // not the C one.
    CodecFn encode, decode;
    ExifFn encodeExif, decodeExif;
    FreeFn free;

private:
    // Declared before lib_, whose constructor takes its path. Members are destroyed in reverse
    // order, so the folder outlives the library object.
    TempDir dir_;
    vexo_test::LoadedLibrary lib_;
};

/* A page with smooth shading and sharp dark marks. */
std::vector<uint8_t> Page(int width, int height, int channels) {
    std::vector<uint8_t> page(size_t(width) * height * channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                // Cells of 12 x 9 pixels are marked where column plus row is a multiple of 7,
                // giving diagonal runs, and only the first 8 pixels of a cell are dark. In row 0
                // the marks start at x = 0 and 84; one row down, at x = 72.
                const bool mark = (x / 12 + y / 9) % 7 == 0 && (x % 12) < 8;
                // No value wraps in its byte: marks run from 20 to 40, and the shading from 180 -
                // 29 = 151 up to 180 + 39 + 20 = 239.
                page[(size_t(y) * width + x) * channels + c] =
                    mark ? uint8_t(20 + 10 * c) : uint8_t(180 + (x * 40 / width) + c * 10 - (y * 30 / height));
            }
    return page;
}

// Peak signal-to-noise ratio in decibels, over as many bytes as a holds, so b must have at least
// that many. A mean squared error of 65.025 gives 65025 / 65.025 = 1000, hence 30 dB. Equal pages
// return 99, since the formula would divide by zero.
double Psnr(const std::vector<uint8_t>& a, const uint8_t* b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * double(a[i] - b[i]);
    const double mse = sum / double(a.size());
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

/* Decodes with libjpeg-turbo, the independent reference. */
std::vector<uint8_t> TurboDecode(const uint8_t* stream, unsigned long size, int channels, int* w, int* h,
                                 int flags = 0) {
    tjhandle tj = tjInitDecompress();
    int sub = 0, space = 0;
    // The header must be read first: it sets the width and height from which the output buffer is
    // sized. EXPECT is used because ASSERT only works in functions that return void.
    EXPECT_EQ(tjDecompressHeader3(tj, stream, size, w, h, &sub, &space), 0) << tjGetErrorStr2(tj);
    std::vector<uint8_t> out(size_t(*w) * *h * channels);
    // A pitch of 0 means rows without padding, the layout Page builds, so the result can be
    // compared byte by byte.
    EXPECT_EQ(tjDecompress2(tj, stream, size, out.data(), *w, 0, *h, channels == 1 ? TJPF_GRAY : TJPF_RGB, flags), 0)
        << tjGetErrorStr2(tj);
    tjDestroy(tj);
    return out;
}

// Holds no state; each test builds its own JpegLibrary from the parameter.
class JpegCodec : public ::testing::TestWithParam<Jpeg> {};

}  // namespace

TEST_P(JpegCodec, RoundTripGrayAndColour) {
    JpegLibrary lib(GetParam());
    for (int bits : {8, 24}) {
        const int channels = bits / 8, width = 301, height = 203;
        // Neither side is a multiple of 8 (301 = 37 * 8 + 5, 203 = 25 * 8 + 3), so the blocks at
        // the right and bottom edges are only partly covered by the page.
        const std::vector<uint8_t> page = Page(width, height, channels);
        NIDATA ni = RawPage(width, height, bits, 0x1C);
        uint8_t* stream = nullptr;
        unsigned long size = 0;
        // Starts at 1 so that the zero expected below proves the call wrote it.
        long status = 1;
        ASSERT_EQ(lib.encode(page.data(), &stream, &ni, &size, &status), 0) << bits;
        EXPECT_EQ(status, 0);
        ASSERT_NE(stream, nullptr);
        // The unary plus passes a plain value instead of a reference to the record's field, and
        // widens small integers so that a failure prints them as numbers.
        EXPECT_EQ(+ni.OutImage.ImageWidth, uint32_t(width));
        EXPECT_EQ(+ni.OutImage.ImageHeight, uint32_t(height));
        EXPECT_EQ(+ni.OutImage.OutMode & 0x80, 0x80);
        int w = 0, h = 0;
        const std::vector<uint8_t> reference = TurboDecode(stream, size, channels, &w, &h);
        ASSERT_EQ(w, width);
        ASSERT_EQ(h, height);
        EXPECT_GT(Psnr(page, reference.data()), 30.0) << bits;

        // The record starts zeroed, so the size, depth and resolution checked after the call can
        // only have been filled in by the decoder.
        NIDATA out{};
        out.OutImage.OutMode = bits == 8 ? 0x02 : 0x04;
        uint8_t* raw = nullptr;
        ASSERT_EQ(lib.decode(stream, &raw, &out, &size, &status), 0);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(+out.InImage.Pixel, uint32_t(width));
        EXPECT_EQ(+out.InImage.Line, uint32_t(height));
        EXPECT_EQ(+out.InImage.BitsPerPixel, bits);
        EXPECT_EQ(+out.InImage.SamplePerPixel, channels);
        EXPECT_EQ(+out.InImage.XRes, 300);
        EXPECT_EQ(+out.InImage.ScanMode & 0x7F, bits == 8 ? 0x02 : 0x04);
        /* Each decoder agrees with TurboJPEG decoding the same way: libjpeg's
         * default decode, or the own decoder's fast IDCT with replicated
         * chroma (its colour conversion rounds at most a level apart). */
        const bool own = GetParam() == Jpeg::kOwnCodec;
        const std::vector<uint8_t> same =
            own ? TurboDecode(stream, size, channels, &w, &h, TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE) : reference;
        int worst = 0;
        for (size_t i = 0; i < same.size(); ++i) worst = std::max(worst, std::abs(int(same[i]) - int(raw[i])));
        EXPECT_LE(worst, own && bits == 24 ? 1 : 0) << bits;
        lib.free(raw);
        lib.free(stream);
    }
    const std::string log = lib.Log();
    // Ties the run to its path: the load message must appear with the system library and be absent
    // without it, and neither path may have switched codecs midway.
    EXPECT_EQ(log.find("Load libjpeg library success.") != std::string::npos, GetParam() == Jpeg::kSystemLibrary);
    EXPECT_EQ(log.find("Turn to use OvrJpeg"), std::string::npos);
}

TEST_P(JpegCodec, StripsOfFortyEightLines) {
    JpegLibrary lib(GetParam());
    const std::vector<uint8_t> page = Page(160, 100, 1);
    NIDATA ni = RawPage(160, 100, 8, 0x0F);
    uint8_t* stream = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(lib.encode(page.data(), &stream, &ni, &size, nullptr), 0);

    NIDATA out{};
    out.OutImage.OutMode = 0x02;
    uint8_t* whole = nullptr;
    ASSERT_EQ(lib.decode(stream, &whole, &out, &size, nullptr), 0);
    // One record serves all the strips, because its InternalUse field carries the decoder's state
    // from call to call. A fresh record for each strip would lose it.
    NIDATA strips{};
    strips.OutImage.OutMode = 0x02;
    std::vector<uint8_t> joined;
    for (int posY = 0; posY < 100; posY += 48) {
        strips.OutImage.Jpeg.JPEGDecodePosY = uint16_t(posY);
        strips.OutImage.Jpeg.JPEGDecodeLines = 48;
        uint8_t* strip = nullptr;
        long status = 1;
        ASSERT_EQ(lib.decode(stream, &strip, &strips, &size, &status), 0) << posY;
        EXPECT_EQ(status, 0);
        const size_t lines = std::min(48, 100 - posY);
        joined.insert(joined.end(), strip, strip + lines * 160);
        lib.free(strip);
        // InternalUse stays set while lines remain and is cleared by the last strip: 48 and 96 are
        // below 100, 144 is not.
        EXPECT_EQ(+strips.OutImage.InternalUse != 0, posY + 48 < 100) << posY;
    }
    EXPECT_EQ(0, memcmp(joined.data(), whole, joined.size()));
    lib.free(whole);
    lib.free(stream);
}

// The faulty library is left out, as it has its own test. The names give test titles such as
// Paths/JpegCodec.StripsOfFortyEightLines/OwnCodec.
INSTANTIATE_TEST_SUITE_P(Paths, JpegCodec, ::testing::Values(Jpeg::kOwnCodec, Jpeg::kSystemLibrary),
                         [](const auto& info) { return info.param == Jpeg::kOwnCodec ? "OwnCodec" : "LibJpeg"; });

TEST(JpegCodecErrors, RefusedArguments) {
    JpegLibrary lib(Jpeg::kOwnCodec);
    const std::vector<uint8_t> page = Page(32, 32, 1);
    // Each case changes one field of a record that is otherwise accepted, so the refusal can be
    // put down to that field. The returned result and the status are separate codes, and both are
    // checked.
    struct Case {
        const char* name;
        void (*change)(NIDATA&);
        long result, status;
    } cases[] = {
        {"gray compression not JPEG", [](NIDATA& n) { n.OutImage.Gray.Compression = 1; }, -4003, -1006},
        {"16 bits", [](NIDATA& n) { n.InImage.BitsPerPixel = 16; }, -4002, -1014},
        {"1 bit", [](NIDATA& n) { n.InImage.BitsPerPixel = 1; }, -4002, -1014},
        {"black-and-white kind", [](NIDATA& n) { n.InImage.ScanMode = 1; }, -4003, -1006},
    };
    for (const Case& c : cases) {
        NIDATA ni = RawPage(32, 32, 8, 0x0F);
        c.change(ni);
        uint8_t* stream = nullptr;
        unsigned long size = 7;
        long status = 0;
        EXPECT_EQ(lib.encode(page.data(), &stream, &ni, &size, &status), c.result) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(stream, nullptr) << c.name;
    }
    long status = 0;
    unsigned long size = 0;
    // A page without a record is an error, whereas null page and null output together with a
    // record make a reset call, tested in ResetCallsAndDecodeLineRules.
    EXPECT_EQ(lib.encode(page.data(), nullptr, nullptr, &size, &status), -4003);
    EXPECT_EQ(status, -1013);
    NIDATA ni = RawPage(32, 32, 8, 0x0F);
    uint8_t* stream = nullptr;
    EXPECT_EQ(lib.encode(nullptr, &stream, &ni, &size, &status), -4007);
    EXPECT_EQ(status, -1018);
}

TEST(JpegCodecErrors, AnEncodeTheOwnCodecRefusesStillReportsThePage) {
    JpegLibrary lib(Jpeg::kOwnCodec);
    const std::vector<uint8_t> page = Page(32, 16, 1);
    /* Sampling 4 (quality bits 4 to 6) is not one the encoder knows. */
    NIDATA ni = RawPage(32, 16, 8, 0x4F);
    uint8_t* stream = nullptr;
    // Not zero beforehand, so the zero expected below shows that the refused call cleared it.
    unsigned long size = 7;
    long status = 0;
    EXPECT_EQ(lib.encode(page.data(), &stream, &ni, &size, &status), -4003);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(+ni.OutImage.ImageWidth, 32u);
    EXPECT_EQ(+ni.OutImage.ImageHeight, 16u);
    // The 0x80 bit that a successful encode sets, together with the gray mode 0x02, appears even
    // though no stream was made.
    EXPECT_EQ(+ni.OutImage.OutMode, 0x82);
}

TEST(JpegCodecDumps, InputStreamsOfUnnumberedPagesAreNumberedAfterTheLastDump) {
    JpegLibrary lib(Jpeg::kOwnCodec, "0x40000001");
    const std::vector<uint8_t> page = Page(32, 16, 1);
    NIDATA raw = RawPage(32, 16, 8, 0x0F);
    uint8_t* stream = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(lib.encode(page.data(), &stream, &raw, &size, nullptr), 0);
    // A page number of 0 counts as unnumbered and takes the number after the last dump: 0, 0, 7, 0
    // become 0000, 0001, 0007, 0008. The record is new each time, so the count must live in the
    // library.
    for (uint16_t curPages : {0, 0, 7, 0}) {
        NIDATA info{};
        info.InImage.CurPages = curPages;
        long status = 0;
        // With no output pointer the decoder hands out no page, yet the input stream is still
        // dumped.
        EXPECT_EQ(lib.decode(stream, nullptr, &info, &size, &status), 0);
    }
    for (const char* name : {"ImvaJpegDE_0000_pSrc.jpg", "ImvaJpegDE_0001_pSrc.jpg", "ImvaJpegDE_0007_pSrc.jpg",
                             "ImvaJpegDE_0008_pSrc.jpg"})
        EXPECT_TRUE(lib.Dumped(name)) << name;
    EXPECT_FALSE(lib.Dumped("ImvaJpegDE_0002_pSrc.jpg"));
    lib.free(stream);
}

TEST(JpegCodecErrors, ResetCallsAndDecodeLineRules) {
    JpegLibrary lib(Jpeg::kOwnCodec);
    NIDATA ni{};
    unsigned long size = 0;
    long status = 0;
    // With page and output both null, the value in size decides: 0 is refused, 1 is accepted as a
    // reset. The decoder likewise takes 1, and refuses a null size pointer.
    EXPECT_EQ(lib.encode(nullptr, nullptr, &ni, &size, &status), -4000);
    EXPECT_EQ(status, -1015);
    size = 1;
    EXPECT_EQ(lib.encode(nullptr, nullptr, &ni, &size, &status), 0);
    EXPECT_EQ(lib.decode(nullptr, nullptr, &ni, &size, &status), 0);
    EXPECT_EQ(lib.decode(nullptr, nullptr, &ni, nullptr, &status), -4003);

    const std::vector<uint8_t> page = Page(64, 64, 1);
    NIDATA in = RawPage(64, 64, 8, 0x0F);
    uint8_t* stream = nullptr;
    ASSERT_EQ(lib.encode(page.data(), &stream, &in, &size, nullptr), 0);
    struct Case {
        uint16_t posY, lines;
    } refused[] = {{0, 8}, {32, 0}, {16, 20}};
    for (const Case& c : refused) {
        NIDATA out{};
        out.OutImage.Jpeg.JPEGDecodePosY = c.posY;
        out.OutImage.Jpeg.JPEGDecodeLines = c.lines;
        uint8_t* raw = nullptr;
        EXPECT_EQ(lib.decode(stream, &raw, &out, &size, &status), -4003) << c.posY << "/" << c.lines;
        EXPECT_EQ(status, -1007);
        EXPECT_EQ(raw, nullptr);
    }
    NIDATA info{};
    // A null output pointer asks for the page's description alone, so the fields below are filled
    // without any buffer to free.
    EXPECT_EQ(lib.decode(stream, nullptr, &info, &size, &status), 0);
    EXPECT_EQ(+info.InImage.Pixel, 64u);
    EXPECT_EQ(+info.InImage.Line, 64u);
    EXPECT_EQ(+info.InImage.BitsPerPixel, 8);
    EXPECT_EQ(+info.InImage.BytesPerLine, 64u);
    lib.free(stream);
}

TEST(JpegCodecErrors, DamagedStreamsNeverPassAsClean) {
    for (Jpeg jpeg : {Jpeg::kOwnCodec, Jpeg::kSystemLibrary}) {
        JpegLibrary lib(jpeg);
        const std::vector<uint8_t> page = Page(128, 128, 3);
        NIDATA in = RawPage(128, 128, 24, 0x1F);
        uint8_t* stream = nullptr;
        unsigned long size = 0;
        ASSERT_EQ(lib.encode(page.data(), &stream, &in, &size, nullptr), 0);
        std::vector<uint8_t> truncated(stream, stream + size / 2);
        unsigned long cut = truncated.size();
        NIDATA out{};
        out.OutImage.OutMode = 0x04;
        uint8_t* raw = nullptr;
        long status = 0;
        const long result = lib.decode(truncated.data(), &raw, &out, &cut, &status);
        // Either sign of trouble will do, a negative result or a non-zero status, because a
        // decoder may still hand out the part of the page it could read.
        EXPECT_TRUE(result < 0 || status != 0) << "a truncated stream decoded as clean";
        lib.free(raw);
        // Lacks the FF D8 that opens a JPEG stream, so here a negative result is required, not
        // just a warning status.
        std::vector<uint8_t> garbage(200, 0xAB);
        unsigned long garbageSize = garbage.size();
        raw = nullptr;
        EXPECT_LT(lib.decode(garbage.data(), &raw, &out, &garbageSize, &status), 0);
        EXPECT_EQ(raw, nullptr);
        lib.free(stream);
    }
}

/* The stream of a 64 x 64 page whose frame header claims 4096 x 16 pixels:
 * the entropy data run out long before the frame is filled. */
std::vector<uint8_t> FrameLargerThanItsData(JpegLibrary& lib, int bits) {
    const std::vector<uint8_t> page = Page(64, 64, bits / 8);
    NIDATA in = RawPage(64, 64, bits, 0x1F);
    uint8_t* stream = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(lib.encode(page.data(), &stream, &in, &size, nullptr), 0);
    std::vector<uint8_t> bytes(stream, stream + size);
    lib.free(stream);
    // Looks for FF C0, the baseline frame header. After the marker come two length bytes and one
    // precision byte, so the height is at i + 5 and the width at i + 7, high byte first. The
    // claimed frame has 65536 pixels, 16 times the 4096 that were encoded.
    for (size_t i = 0; i + 8 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 5] = 0, bytes[i + 6] = 16;       /* lines */
            bytes[i + 7] = 4096 >> 8, bytes[i + 8] = 0; /* pixels */
            return bytes;
        }
    ADD_FAILURE() << "no frame header";
    return bytes;
}

TEST(JpegCodecErrors, DataShorterThanItsFrameFailsAndHandsNothingOut) {
    for (Jpeg jpeg : {Jpeg::kOwnCodec, Jpeg::kSystemLibrary})
        for (int bits : {8, 24}) {
            // Names the failing combination: "0 24" is the own codec with a colour page.
            SCOPED_TRACE(std::to_string(int(jpeg)) + " " + std::to_string(bits));
            JpegLibrary lib(jpeg);
            std::vector<uint8_t> stream = FrameLargerThanItsData(lib, bits);
            unsigned long size = stream.size();
            NIDATA out{};
            out.OutImage.OutMode = bits == 8 ? 0x02 : 0x04;
            uint8_t* raw = nullptr;
            long status = 0;
            EXPECT_EQ(lib.decode(stream.data(), &raw, &out, &size, &status), -4005);
            EXPECT_EQ(status, -1007);
            EXPECT_EQ(raw, nullptr);
            EXPECT_EQ(+out.OutImage.InternalUse, 0) << "no decoder left open";
            /* Into a buffer of the caller's, which stays the caller's. */
            std::vector<uint8_t> mine(4096 * 16 * 3);
            // A pointer that is already set makes the decoder use the caller's buffer, sized here
            // for three channels. After the failure it must be unchanged, neither cleared nor
            // replaced.
            uint8_t* given = mine.data();
            NIDATA again{};
            again.OutImage.OutMode = out.OutImage.OutMode;
            status = 0;
            EXPECT_EQ(lib.decode(stream.data(), &given, &again, &size, &status), -4005);
            EXPECT_EQ(status, -1007);
            EXPECT_EQ(given, mine.data());
        }
}

TEST(JpegCodecExif, TextsWrittenAndReadBack) {
    JpegLibrary lib(Jpeg::kOwnCodec);
    const std::vector<uint8_t> page = Page(48, 32, 3);
    NIDATA in = RawPage(48, 32, 24, 0x0F);
    // Two texts of 256 bytes each, terminator included. The second is the longest that fits: 255
    // letters, then the zero left by the initialiser.
    char info[512] = {};
    strcpy(info, "Vexo capture 1.0");
    memset(info + 256, 'A', 255);
    uint8_t* stream = nullptr;
    unsigned long size = 0;
    long status = 0;
    ASSERT_EQ(lib.encodeExif(page.data(), &stream, &in, info, &size, &status), 0);
    char back[512];
    // Filled with letters rather than zeros, so the strings compare equal only if the decoder
    // writes the terminators itself.
    memset(back, 'x', sizeof back);
    NIDATA out{};
    out.OutImage.OutMode = 0x04;
    uint8_t* raw = nullptr;
    ASSERT_EQ(lib.decodeExif(stream, &raw, &out, back, &size, &status), 0);
    EXPECT_STREQ(back, "Vexo capture 1.0");
    EXPECT_EQ(std::string(back + 256), std::string(255, 'A'));
    lib.free(raw);
    lib.free(stream);
}

#ifdef FAKE_LIBJPEG_PATH
TEST(JpegCodecFallback, LibJpegErrorExitSwitchesToOwnCodecForGood) {
    // Set before the library is loaded, so the fault is already in force when the first encode
    // reaches libjpeg.
    setenv("FAKE_LIBJPEG_FAULT", "error:jpeg_CreateCompress:21", 1);
    JpegLibrary lib(Jpeg::kFaultyLibrary);
    const std::vector<uint8_t> page = Page(64, 48, 3);
    // The first call meets the fault and must still deliver a good stream; the second shows that
    // the own codec stays in use.
    for (int call = 0; call < 2; ++call) {
        NIDATA ni = RawPage(64, 48, 24, 0x0F);
        uint8_t* stream = nullptr;
        unsigned long size = 0;
        long status = 1;
        ASSERT_EQ(lib.encode(page.data(), &stream, &ni, &size, &status), 0) << call;
        EXPECT_EQ(status, 0);
        int w = 0, h = 0;
        EXPECT_GT(Psnr(page, TurboDecode(stream, size, 3, &w, &h).data()), 28.0);
        lib.free(stream);
    }
    const std::string log = lib.Log();
    const std::string turned = "LibJpeg throws exception. Turn to use OvrJpeg.";
    ASSERT_NE(log.find(turned), std::string::npos) << log;
    // Searches again from one character past the first hit. Finding nothing proves that the switch
    // was logged once for the two calls.
    EXPECT_EQ(log.find(turned, log.find(turned) + 1), std::string::npos);
}
#endif
