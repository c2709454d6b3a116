/* Loading of the run-time libjpeg, and the error exit and warning hooks
 * driven by the fault-injecting stand-in library. */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "JPG/JPG.h"
#include "LibJpegTestSupport.h"

using namespace imva;

namespace {

// Snapshot of the 18 entry points as plain addresses, so that a whole table can be compared in one
// step. It holds the values at the time of the call and has to be taken again after each load or
// unload.
std::vector<void*> FunctionTable() {
    return {reinterpret_cast<void*>(LibJPEG_jpeg_std_error),        reinterpret_cast<void*>(LibJPEG_jpeg_CreateCompress),
            reinterpret_cast<void*>(LibJPEG_jpeg_stdio_dest),       reinterpret_cast<void*>(LibJPEG_jpeg_set_defaults),
            reinterpret_cast<void*>(LibJPEG_jpeg_set_quality),      reinterpret_cast<void*>(LibJPEG_jpeg_start_compress),
            reinterpret_cast<void*>(LibJPEG_jpeg_write_scanlines),  reinterpret_cast<void*>(LibJPEG_jpeg_finish_compress),
            reinterpret_cast<void*>(LibJPEG_jpeg_destroy_compress), reinterpret_cast<void*>(LibJPEG_jpeg_CreateDecompress),
            reinterpret_cast<void*>(LibJPEG_jpeg_stdio_src),        reinterpret_cast<void*>(LibJPEG_jpeg_read_header),
            reinterpret_cast<void*>(LibJPEG_jpeg_start_decompress), reinterpret_cast<void*>(LibJPEG_jpeg_read_scanlines),
            reinterpret_cast<void*>(LibJPEG_jpeg_finish_decompress), reinterpret_cast<void*>(LibJPEG_jpeg_destroy_decompress),
            reinterpret_cast<void*>(LibJPEG_jpeg_mem_dest),         reinterpret_cast<void*>(LibJPEG_jpeg_mem_src)};
}

/* Runs the test body with the log at level 7 in a temporary folder and no library loaded. */
class LibJpegBinding : public ::testing::Test {
protected:
    void SetUp() override {
        DebugVarInitilize(7, logs_.path().c_str());
        // Coders are reset before the library is unloaded, here and in TearDown, because
        // destroying a libjpeg object needs the library's own destroy functions.
        jpgReset(nullptr, 1);
        jpgLibJPEGFreeLibrary();
    }
    void TearDown() override {
        jpgReset(nullptr, 1);
        jpgLibJPEGFreeLibrary();
        // Logging is switched off while logs_ still exists; the member is destroyed only after
        // TearDown.
        DebugVarInitilize(0, "");
    }
    std::string Log() const { return vexo_test::ReadFile(logs_.file("DebugLog.Log")); }
    vexo_test::TempDir logs_;
};

}  // namespace

TEST(LibJpegBindingName, NeedsFourteenBytes) {
    // The name has 13 characters and needs 14 bytes with its terminator. At size 13 the call fails
    // and leaves an empty string, while at size 0 not even a terminator may be written, so the "#"
    // put there beforehand survives.
    struct Case {
        long size;
        int result;
        const char* text;
    } const cases[] = {{14, 1, "libjpeg.so.62"}, {64, 1, "libjpeg.so.62"}, {13, 0, ""}, {1, 0, ""}, {0, 0, "#"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        char buffer[64] = "#";
        EXPECT_EQ(jpgLibJPEGGetLibraryFileName(buffer, c.size), c.result);
        EXPECT_STREQ(buffer, c.text);
    }
    EXPECT_EQ(jpgLibJPEGGetLibraryFileName(nullptr, 64), 0);
}

TEST_F(LibJpegBinding, LoadsTheSystemLibraryOnceAndUnloads) {
    const ljtest::LibraryFolder system(ljtest::SystemLibJpegPath());
    system.Load();
    ASSERT_EQ(jpgImvaIsLibJPEGLoaded(), 1);
    // Kept for the comparison after the second load: the same addresses show that no pointer was
    // bound anew.
    const std::vector<void*> table = FunctionTable();
    for (size_t i = 0; i < table.size(); ++i) EXPECT_NE(table[i], nullptr) << i;
    EXPECT_NE(Log().find("Load libjpeg library success. " + system.path()), std::string::npos);

    /* A second load changes nothing, whatever it names. */
    void* handle = jpgLibJPEGHandle;
    const ljtest::LibraryFolder incomplete(FAKE_LIBJPEG_NOMEM_PATH);
    incomplete.Load();
    EXPECT_EQ(jpgLibJPEGHandle, handle);
    EXPECT_EQ(FunctionTable(), table);
    // Starts at -1 so that the 0 checked below must have been written by the call.
    long status = -1;
    EXPECT_EQ(jpgLibJPEGLoadLibrary(nullptr, &status), 0);
    EXPECT_EQ(status, 0);

    jpgLibJPEGFreeLibrary();
    EXPECT_EQ(jpgImvaIsLibJPEGLoaded(), 0);
    for (void* f : FunctionTable()) EXPECT_EQ(f, nullptr);
}

// A load that finds no file still returns 0 with status 0, just like a load when the library is
// already there. Only jpgImvaIsLibJPEGLoaded and the log tell the two apart.
TEST_F(LibJpegBinding, MissingFileLoadsNothing) {
    long status = -1;
    EXPECT_EQ(jpgLibJPEGLoadLibrary((logs_.path() + "/libjpeg-turbo.so").c_str(), &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(jpgImvaIsLibJPEGLoaded(), 0);
    EXPECT_NE(Log().find("Warning!!Load libjpeg library failed! " + logs_.path() + "/libjpeg-turbo.so"),
              std::string::npos);
}

TEST_F(LibJpegBinding, LibraryWithoutMemoryManagersIsClosedAndEveryStageRefuses) {
    // An argument of 0 reads the switch. The value is compared again after the failed load, which
    // must not turn libjpeg off by itself.
    const int switchBefore = jpgDoRunLibJPEG(0);
    const ljtest::LibraryFolder incomplete(FAKE_LIBJPEG_NOMEM_PATH);
    incomplete.Load();
    EXPECT_EQ(jpgImvaIsLibJPEGLoaded(), 0);
    // A partly filled table would let a stage call through a null pointer later, so the functions
    // that were found have to be dropped too.
    for (void* f : FunctionTable()) EXPECT_EQ(f, nullptr);
    EXPECT_NE(Log().find("Warning!!Load libjpeg functions failed! " + incomplete.path()), std::string::npos);
    EXPECT_EQ(jpgDoRunLibJPEG(0), switchBefore);

    // A real 8 by 8 stream and a buffer of 64 pixels of 3 bytes, so that the refusals below come
    // from the absent library and not from bad arguments.
    const std::vector<uint8_t> stream = ljtest::ReferenceEncode(ljtest::RgbPicture(8, 8), 8, 8, false);
    uint8_t rows[64 * 3] = {};
    uint8_t* buffer = rows;
    unsigned long size = 0;
    long bits = 0;
    // Wraps the seven stages, whose parameters differ, into one signature of id and status so that
    // a single loop can check them all.
    struct Stage {
        const char* name;
        std::function<long(uint8_t*, long*)> call;
    };
    const Stage stages[] = {
        {"encoder initialise", [&](uint8_t* id, long* st) { return jpgLibJPEGEncoderInitialize(id, 0x0F, 1, 24, 8, 8, 300, 300, st); }},
        {"encoder write", [&](uint8_t* id, long* st) { return jpgLibJPEGEncoderWriteStrip(id, rows, 8, 24, st); }},
        {"encoder finish", [&](uint8_t* id, long* st) { return jpgLibJPEGEncoderFinish(id, &buffer, &size, st); }},
        {"decoder initialise", [&](uint8_t* id, long* st) {
             return jpgLibJPEGDecoderInitialize(id, stream.data(), stream.size(), 1, &bits, nullptr, nullptr, nullptr,
                                                nullptr, st);
         }},
        {"decoder read", [&](uint8_t* id, long* st) { return jpgLibJPEGDecoderReadStrip(id, &buffer, 8, 24, st); }},
        {"decoder finish", [&](uint8_t* id, long* st) { return jpgLibJPEGDecoderFinish(id, st); }},
        {"image information", [&](uint8_t* id, long* st) {
             return jpgLibJPEGDecoderGetImageInfo(id, stream.data(), stream.size(), &bits, nullptr, nullptr, nullptr,
                                                  nullptr, st);
         }},
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.name);
        // A nonzero id, as the write, read and finish stages would get from a caller with an open
        // coder. The check for the library has to answer before the id matters.
        uint8_t id = 1;
        long status = 0;
        EXPECT_EQ(stage.call(&id, &status), -4005);
        EXPECT_EQ(status, -1015);
    }
    EXPECT_NE(Log().find("Error!!LibJPEG isn't loaded."), std::string::npos);
}

namespace {

using LibJpegFaults = ljtest::FakeLibJpegFixture;

// What an initialise call gave back. The id stays 0 unless the call opens a coder, so a failed
// opening can be checked through it.
struct Opened {
    long result = 0, status = 0;
    uint8_t id = 0;
};

// Opens a 16 by 16 image of 24 bits, which makes rows of 16 * 3 = 48 bytes, the stride the writing
// tests pass.
Opened OpenEncoder() {
    Opened o;
    o.result = jpgLibJPEGEncoderInitialize(&o.id, 0x0F, 1, 24, 16, 16, 300, 300, &o.status);
    return o;
}

Opened OpenDecoder(const std::vector<uint8_t>& stream) {
    Opened o;
    o.result = jpgLibJPEGDecoderInitialize(&o.id, stream.data(), stream.size(), 1, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, &o.status);
    return o;
}

// Looks at the slot table itself, because an id set back to 0 does not prove that its slot was
// freed.
bool NoCoderOpen() {
    for (int k = 1; k < kJpgCoderSlots; ++k)
        if (nljCoderType[k] != kJpgCoderFree) return false;
    return true;
}

}  // namespace

TEST_F(LibJpegFaults, ErrorsDuringSetUpRecordTheTablesCodes) {
    const std::vector<uint8_t> stream = ljtest::ReferenceEncode(ljtest::RgbPicture(16, 16), 16, 16, false);
    // A fault names its kind, the libjpeg function and the message code; an optional fourth part
    // picks the call on which it strikes. So "error:jpeg_CreateCompress:21" fails the first call
    // with code 21 and is expected to give -4004 with status -1015.
    struct Case {
        const char* fault;
        bool encoder;
        long result, status;
    } const cases[] = {
        {"error:jpeg_CreateCompress:21", true, -4004, -1015},   /* structure size mismatch */
        {"error:jpeg_CreateCompress:12", true, -4002, -1014},
        {"error:jpeg_mem_dest:54", true, -4005, -1015},
        {"error:jpeg_set_defaults:9", true, -4003, -1015},
        {"error:jpeg_set_quality:125", true, -4003, -1015},
        {"error:jpeg_start_compress:71", true, -4005, -1007},   /* a code the table leaves unrecorded */
        {"error:jpeg_CreateDecompress:21", false, -4004, -1015},
        {"error:jpeg_read_header:25", false, -4002, -1014},
        {"error:jpeg_start_decompress:67", false, -4005, -1007}, /* status alone: the call is lost */
    };
    const int switchBefore = jpgDoRunLibJPEG(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Set before opening, since all the functions named in the table run inside the initialise
        // calls.
        SetFault(c.fault);
        const Opened o = c.encoder ? OpenEncoder() : OpenDecoder(stream);
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.id, 0);
        EXPECT_TRUE(NoCoderOpen());
        /* The library stays in use: the next coder works. */
        SetFault("");
        // Opening the same kind of coder again shows that the error left neither a taken slot nor
        // a disabled library behind.
        Opened next = c.encoder ? OpenEncoder() : OpenDecoder(stream);
        EXPECT_EQ(next.result, 0);
        // Without this release the coder would stay open and NoCoderOpen would fail in the next
        // case.
        jpgReset(&next.id, 0);
    }
    // The log grows over all the cases, so the message from a code 21 case is still found here.
    EXPECT_NE(Log().find("Warning/Error!!libjpeg Code=21, Msg="), std::string::npos);
    /* Turning libjpeg off is the caller's decision, never a stage's. */
    EXPECT_EQ(jpgImvaIsLibJPEGLoaded(), 1);
    EXPECT_EQ(jpgDoRunLibJPEG(0), switchBefore);
}

TEST_F(LibJpegFaults, ErrorWhileWritingReleasesTheCoder) {
    const std::vector<uint8_t> rgb = ljtest::RgbPicture(16, 16);
    Opened o = OpenEncoder();
    ASSERT_EQ(o.result, 0);
    // Armed only after the encoder is open. The last part lets two calls of jpeg_write_scanlines
    // pass and fails the third, so the error meets a coder in the middle of its work.
    SetFault("error:jpeg_write_scanlines:20:3");
    long status = 0;
    EXPECT_EQ(jpgLibJPEGEncoderWriteStrip(&o.id, rgb.data(), 16, 48, &status), -4005);
    EXPECT_EQ(status, -1015);
    EXPECT_EQ(o.id, 0);
    EXPECT_TRUE(NoCoderOpen());
}

TEST_F(LibJpegFaults, WarningWhileWritingIsReportedAndWritingGoesOn) {
    const std::vector<uint8_t> rgb = ljtest::RgbPicture(16, 16);
    Opened o = OpenEncoder();
    ASSERT_EQ(o.result, 0);
    SetFault("warn:jpeg_write_scanlines:127:2");
    long status = 0;
    EXPECT_EQ(jpgLibJPEGEncoderWriteStrip(&o.id, rgb.data(), 16, 48, &status), 0);
    // A warning shows in the status alone: the result stays 0 and the id stays valid, whereas an
    // error in the same function gives -4005 and takes the id away.
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(o.id, 1);
    // All 16 rows are counted, including the one that raised the warning.
    EXPECT_EQ(lljImagePosY[1], 16);
    uint8_t* out = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(jpgLibJPEGEncoderFinish(&o.id, &out, &size, &status), 0);
    // The finish reports its own status; the -1007 of the strip before is not carried over.
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(ljtest::ReferenceDecode(out, size, false).ok);
    // The finished stream is a block the caller owns and has to free.
    FreeMemoryBlock(out);
}

TEST_F(LibJpegFaults, InterruptedFinishDeliversNothing) {
    const std::vector<uint8_t> rgb = ljtest::RgbPicture(16, 16);
    Opened o = OpenEncoder();
    long status = 0;
    ASSERT_EQ(jpgLibJPEGEncoderWriteStrip(&o.id, rgb.data(), 16, 48, &status), 0);
    SetFault("error:jpeg_finish_compress:67");
    uint8_t* out = nullptr;
    // An arbitrary nonzero value: finding it again below proves that a failed finish leaves the
    // caller's size untouched, which a start at 0 could not show.
    unsigned long size = 55;
    EXPECT_EQ(jpgLibJPEGEncoderFinish(&o.id, &out, &size, &status), -4005);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(size, 55u);
    EXPECT_EQ(o.id, 0);
    EXPECT_TRUE(NoCoderOpen());
}

TEST_F(LibJpegFaults, ReadingErrorsAndWarnings) {
    const int w = 16, h = 16;
    const std::vector<uint8_t> stream = ljtest::ReferenceEncode(ljtest::RgbPicture(w, h), w, h, false);
    const ljtest::Decoded reference = ljtest::ReferenceDecode(stream.data(), stream.size(), false);
    long status = 0;

    /* A warning on the second row: every row is delivered, with status -1007. */
    Opened o = OpenDecoder(stream);
    ASSERT_EQ(o.result, 0);
    SetFault("warn:jpeg_read_scanlines:118:2");
    // The caller's own buffer, large enough for the whole image, so all rows can be compared with
    // the reference at once.
    std::vector<uint8_t> rows(w * h * 3);
    uint8_t* buffer = rows.data();
    EXPECT_EQ(jpgLibJPEGDecoderReadStrip(&o.id, &buffer, h, w * 3, &status), 0);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(o.id, 1);
    EXPECT_EQ(rows, reference.pixels);
    // Closes the first decoder, so that the second half starts with a free slot and NoCoderOpen at
    // the end speaks for the failed decoder alone.
    EXPECT_EQ(jpgLibJPEGDecoderFinish(&o.id, &status), 0);

    /* An error on the fourth row: the call fails, the block it allocated is
     * gone and the coder is released. */
    SetFault("");
    o = OpenDecoder(stream);
    ASSERT_EQ(o.result, 0);
    // Armed after the opening, which needs a library without faults; three rows are read before
    // the fourth fails.
    SetFault("error:jpeg_read_scanlines:22:4");
    // A null pointer makes the call allocate the block itself. On failure the pointer has to be
    // null again, or the caller would hold a block that has been freed.
    buffer = nullptr;
    EXPECT_EQ(jpgLibJPEGDecoderReadStrip(&o.id, &buffer, h, w * 3, &status), -4005);
    EXPECT_EQ(status, -1015);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(o.id, 0);
    EXPECT_TRUE(NoCoderOpen());
}

TEST_F(LibJpegFaults, StatusAloneAtFinishLetsTheDecoderClose) {
    const std::vector<uint8_t> stream = ljtest::ReferenceEncode(ljtest::RgbPicture(16, 16), 16, 16, false);
    Opened o = OpenDecoder(stream);
    ASSERT_EQ(o.result, 0);
    std::vector<uint8_t> rows(16 * 16 * 3);
    uint8_t* buffer = rows.data();
    long status = 0;
    // All rows are read first, because libjpeg raises an error of its own when a decode is
    // finished with rows still missing.
    ASSERT_EQ(jpgLibJPEGDecoderReadStrip(&o.id, &buffer, 16, 48, &status), 0);
    SetFault("error:jpeg_finish_decompress:116");
    // The rows are already with the caller, so an error at this point costs nothing: the result is
    // 0 and only the status tells of it. An encoder interrupted at its finish returns -4005
    // instead, as its stream is incomplete.
    EXPECT_EQ(jpgLibJPEGDecoderFinish(&o.id, &status), 0);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(o.id, 0);
    EXPECT_TRUE(NoCoderOpen());
}
