/* The driver's JPEG-only build of the image library: its reference-counted
 * start and end, version text, debug mode and libjpeg lookup, and the
 * pass-through crop-deskew and edge cleanup. */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FreshProcess.h"
#include "core/ImvaDebug.h"
#include "ImvaraJpegOnly.h"
#include "JPG/JPG.h"
#include "TempDir.h"

using Bytes = std::vector<uint8_t>;
using vexo_test::TempDir;

// InitializeLib, InitializeLibEx and InitializeLibEx2 raise one shared count, and each
// TerminateLib lowers it by one. Three starts give 3, two ends leave 1, the third reaches 0, and a
// further end stays at 0 instead of going negative.
TEST(JpegOnlyLifecycle, NestedPairsOnlyCount) {
    EXPECT_EQ(ovrshared::GetInitializeStatus(), 0);
    /* Without initialisation the full reset runs and the count stays 0. */
    EXPECT_EQ(TerminateLib(), 0);
    EXPECT_EQ(ovrshared::GetInitializeStatus(), 0);
    EXPECT_EQ(InitializeLib("test"), 0);
    EXPECT_EQ(InitializeLibEx("test", nullptr), 0);
    EXPECT_EQ(InitializeLibEx2("test", "vid_0000&pid_0000", 1, nullptr, nullptr), 0);
    EXPECT_EQ(ovrshared::GetInitializeStatus(), 3);
    EXPECT_EQ(TerminateLib(), 0);
    EXPECT_EQ(TerminateLib(), 0);
    EXPECT_EQ(ovrshared::GetInitializeStatus(), 1);
    EXPECT_EQ(TerminateLib(), 0);
    EXPECT_EQ(ovrshared::GetInitializeStatus(), 0);
    EXPECT_EQ(TerminateLib(), 0);
    EXPECT_EQ(ovrshared::GetInitializeStatus(), 0);
}

// The library is started twice. The first start finds no debug folder set and falls back to word 0
// and "/tmp/"; the second comes after SetDebugMode and must keep the folder given there.
TEST(JpegOnlyLifecycle, FirstStartSetsTheDebugDefaultsOnlyWhenNoneWereGiven) {
    if (vexo_test::RunInAFreshProcess()) return;  // a debug folder once given stays for the process
    ASSERT_EQ(InitializeLib("test"), 0);
    EXPECT_EQ(imva::ImvaDebugWord(), 0u);
    EXPECT_STREQ(imva::ImvaDebugFolder(), "/tmp/");
    ASSERT_EQ(TerminateLib(), 0);
    TempDir dir;
    // Word 0 with a folder still counts as given settings, so the start that follows must not put
    // "/tmp/" back.
    ASSERT_EQ(SetDebugMode(0, dir.path().c_str()), 0);
    ASSERT_EQ(InitializeLib("test"), 0);
    EXPECT_EQ(std::string(imva::ImvaDebugFolder()), dir.path() + "/");
    EXPECT_EQ(TerminateLib(), 0);
}

TEST(JpegOnlyLifecycle, NeverLoadsLibJpegFromTheCurrentDirectory) {
    // Loading by soname lets the system's search find the library, and dladdr on one of its
    // symbols then gives the path of the file really mapped. The links below therefore point at a
    // loadable libjpeg, so a result of "not loaded" cannot come from a broken file.
    void* system = dlopen("libjpeg.so.62", RTLD_NOW);
    Dl_info info{};
    ASSERT_TRUE(system && dladdr(dlsym(system, "jpeg_std_error"), &info) && info.dli_fname);
    TempDir dir;
    std::filesystem::create_symlink(info.dli_fname, dir.file("libjpeg-turbo.so"));
    std::filesystem::create_symlink(info.dli_fname, dir.file("libjpeg.so"));
    // The working directory belongs to the whole process. The checks made after the change are
    // EXPECTs, which do not leave the test, so the chdir back is reached even when one of them
    // fails.
    const std::string before = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_EQ(InitializeLib("test"), 0);
    EXPECT_EQ(imva::jpgImvaIsLibJPEGLoaded(), 0);
    /* Not found beside the driver: the codec's own coder does the work. */
    EXPECT_EQ(imva::jpgDoRunLibJPEG(0), 0);
    EXPECT_EQ(TerminateLib(), 0);
    ASSERT_EQ(chdir(before.c_str()), 0);
}

// The result is the number of version characters copied: the length asked for, held between 0 and
// 9. With length 4 the buffer gets "1.2." and byte 4 is still 0x5A, so a caller cannot rely on a
// terminator unless it asks for more than nine bytes.
TEST(JpegOnlyVersion, CopiesAtMostNineCharactersAndNoTerminatorWhenShort) {
    struct Case {
        long length;
        long result;
        std::string text;
    };
    for (const Case& c : {Case{4, 4, "1.2."}, Case{9, 9, "1.2.152.0"}, Case{20, 9, "1.2.152.0"},
                          Case{1, 1, "1"}, Case{0, 0, ""}, Case{-3, 0, ""}}) {
        uint8_t buffer[24];
        // A filler other than zero tells bytes the call has zeroed from bytes it left alone. For
        // length 20, bytes 9 to 19 must be 0 and 20 to 23 still 0x5A; for -3 all 24 keep the
        // filler.
        memset(buffer, 0x5A, sizeof buffer);
        EXPECT_EQ(GetImvaraVersion(c.length, buffer), c.result) << c.length;
        // The string is built with an explicit size because the buffer may hold no terminator.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), c.text.size()), c.text) << c.length;
        /* The buffer is zeroed up to its length; nothing beyond it is touched. */
        for (long i = long(c.text.size()); i < 24; ++i)
            EXPECT_EQ(buffer[i], i < c.length ? 0 : 0x5A) << c.length << " at " << i;
    }
    EXPECT_EQ(GetImvaraVersion(20, nullptr), 0);
}

TEST(JpegOnlyDebugMode, FolderGetsItsSlashAndIsCreatedOwnerOnlyWithAWord) {
    TempDir dir;
    struct Case {
        uint32_t word;
        std::string folder;
        std::string stored;
        // Whether the folder must exist after the call: with word 3 it is created, with word 0 its
        // name is only stored.
        bool created;
    };
    const std::string a = dir.file("a"), b = dir.file("b"), c = dir.file("c");
    // The third case already ends in a slash and must not get a second one. An empty folder is
    // stored as "./" and creates nothing, whatever the word.
    for (const Case& k : {Case{3, a, a + "/", true}, Case{0, b, b + "/", false}, Case{3, c + "/", c + "/", true},
                          Case{3, "", "./", false}, Case{0, "", "./", false}}) {
        EXPECT_EQ(SetDebugMode(k.word, k.folder.c_str()), 0);
        EXPECT_EQ(imva::ImvaDebugWord(), k.word) << k.folder;
        EXPECT_EQ(std::string(imva::ImvaDebugFolder()), k.stored);
        struct stat st;
        const bool exists = !k.folder.empty() && stat(k.folder.c_str(), &st) == 0;
        EXPECT_EQ(exists, k.created) << k.folder;
        if (exists) {
            EXPECT_EQ(st.st_mode & 0777, 0700u) << k.folder;
        }
    }
    /* An existing folder is no error. */
    EXPECT_EQ(SetDebugMode(3, a.c_str()), 0);
    /* A folder too long for the 256-byte buffer is cut and still ends in '/'. */
    const std::string longFolder(400, 'x');
    EXPECT_EQ(SetDebugMode(0, longFolder.c_str()), 0);
    // 254 characters, the slash and the terminating zero fill the 256 bytes exactly.
    EXPECT_EQ(std::string(imva::ImvaDebugFolder()), std::string(254, 'x') + "/");
    // The debug word and folder outlive the test, so they are set back to 0 and "./" for whatever
    // runs next in this process.
    SetDebugMode(0, "");
}

namespace {

// Fields not set here stay zero, so AutoCrop is off until a test sets it. OutMode keeps only bit
// 0x02 of the scan mode: gray pages get 2, the colour modes 0x04, 0x08 and 0x10 get 0.
NIDATA Page(uint8_t scanMode, uint8_t bits, uint32_t pixel, uint32_t line, uint32_t bytesPerLine) {
    NIDATA ni{};
    ni.InImage.ScanMode = scanMode;
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.Pixel = pixel;
    ni.InImage.Line = line;
    ni.InImage.BytesPerLine = bytesPerLine;
    ni.OutImage.OutMode = scanMode & 0x02;
    return ni;
}

}  // namespace

TEST(JpegOnlyPassThrough, DeskewCropPlacesThePageAsThePositionTableSays) {
    struct Case {
        const char* name;
        NIDATA ni;
        Bytes input;
        uint32_t width, height;  /* canvas; 0 = fixed-size bit clear */
        uint8_t gray, r, g, b;
        Bytes expected;
    };
    // A page is centred across the canvas and starts at its top line. Four gray pixels on a canvas
    // of 8 start at column (8 - 4) / 2 = 2, and the third line is all background. With 6 pixels on
    // a canvas of 2 the cut starts at pixel 2, giving 3 and 4. An odd rest rounds down: one pixel
    // on a canvas of 2 sits at column 0.
    const std::vector<Case> cases = {
        {"gray, padded lines, size kept", Page(0x02, 8, 3, 2, 4), {1, 2, 3, 99, 4, 5, 6, 99}, 0, 0, 0, 0, 0, 0,
         {1, 2, 3, 4, 5, 6}},
        {"rgb keeps its byte order", Page(0x04, 24, 2, 1, 6), {1, 2, 3, 4, 5, 6}, 0, 0, 0, 0, 0, 0,
         {1, 2, 3, 4, 5, 6}},
        {"four bytes 0x10 copied whole", Page(0x10, 32, 1, 2, 4), {1, 2, 3, 4, 5, 6, 7, 8}, 0, 0, 0, 0, 0, 0,
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"four bytes 0x08 copied whole", Page(0x08, 32, 2, 1, 8), {1, 2, 3, 4, 5, 6, 7, 8}, 0, 0, 0, 0, 0, 0,
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"gray centred at the top", Page(0x02, 8, 4, 2, 4), {1, 2, 3, 4, 5, 6, 7, 8}, 8, 3, 9, 0, 0, 0,
         {9, 9, 1, 2, 3, 4, 9, 9, 9, 9, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
        {"rgb centred on its background", Page(0x04, 24, 2, 1, 6), {10, 11, 12, 20, 21, 22}, 4, 2, 0, 1, 2, 3,
         {1, 2, 3, 10, 11, 12, 20, 21, 22, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}},
        {"narrower canvas takes the middle", Page(0x02, 8, 6, 2, 6), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 2,
         1, 0, 0, 0, 0, {3, 4}},
        {"0x10 background puts zero first", Page(0x10, 32, 1, 1, 4), {40, 41, 42, 43}, 3, 1, 0, 5, 6, 7,
         {0, 5, 6, 7, 40, 41, 42, 43, 0, 5, 6, 7}},
        {"0x08 background puts zero last", Page(0x08, 32, 1, 1, 4), {40, 41, 42, 43}, 2, 1, 0, 5, 6, 7,
         {40, 41, 42, 43, 5, 6, 7, 0}},
    };
    // Each case is taken by value because the call writes the resulting size back into its NIDATA.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        if (c.width) {
            c.ni.OutImage.AutoCrop = 0x04;
            c.ni.OutImage.ImageWidth = c.width;
            c.ni.OutImage.ImageHeight = c.height;
        } else {
            // 77 is a wrong size on purpose: without the fixed-size bit the call must replace it
            // with the input's own size.
            c.ni.OutImage.ImageWidth = c.ni.OutImage.ImageHeight = 77;
        }
        c.ni.OutImage.Gray.BackgroundColor = c.gray;
        c.ni.OutImage.Color.BackgroundColorR = c.r;
        c.ni.OutImage.Color.BackgroundColorG = c.g;
        c.ni.OutImage.Color.BackgroundColorB = c.b;
        LDOCUMENTINFO info;
        // Filling the record with 0xFF first proves that the zeros checked below were written by
        // the call.
        memset(&info, 0xFF, sizeof info);
        uint8_t* out = nullptr;
        long status = 1;
        ASSERT_EQ(DeskewCrop(c.input.data(), &out, &c.ni, &info, &status), 0);
        EXPECT_EQ(status, 0);
        const uint32_t width = c.width ? c.width : c.ni.InImage.Pixel;
        const uint32_t height = c.height ? c.height : c.ni.InImage.Line;
        // The unary plus passes the macro a copy of the field's value instead of a reference to
        // the field.
        EXPECT_EQ(+c.ni.OutImage.ImageWidth, width);
        EXPECT_EQ(+c.ni.OutImage.ImageHeight, height);
        EXPECT_EQ(+info.fSkewedAngle, 0.0f);
        EXPECT_EQ(+info.wBadPixelsCount, 0);
        EXPECT_EQ(std::count(info.Reserved, info.Reserved + sizeof info.Reserved, 0), long(sizeof info.Reserved));
        ASSERT_TRUE(out);
        EXPECT_EQ(Bytes(out, out + c.expected.size()), c.expected);
        // The output pointer went in as null, so the call allocated the buffer and the caller has
        // to release it.
        FreeMemory(out);
    }
}

// The page moves right by (4 - 2) / 2 = 1 byte within its own buffer. Writing the background 9 to
// byte 0 would destroy pixel 1 before it is moved, hence the copy. The buffer must have room for
// the canvas, 4 bytes here, not just for the 2 of the page.
TEST(JpegOnlyPassThrough, InPlaceWorksFromACopyOfTheInput) {
    NIDATA ni = Page(0x02, 8, 2, 1, 2);
    ni.OutImage.AutoCrop = 0x04;
    ni.OutImage.ImageWidth = 4;
    ni.OutImage.ImageHeight = 1;
    ni.OutImage.Gray.BackgroundColor = 9;
    Bytes buffer = {1, 2, 0, 0};
    uint8_t* out = buffer.data();
    long status = 1;
    ASSERT_EQ(GetDeskewCropContImage(buffer.data(), &out, &ni, nullptr, &status, 0), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, buffer.data());
    EXPECT_EQ(buffer, (Bytes{9, 1, 2, 9}));
}

TEST(JpegOnlyPassThrough, BadArgumentsAndEmptyWork) {
    long status = 0;
    long request = 5;
    // Without a NIDATA the call is refused, and the request value is still reset from 5 to 0.
    EXPECT_EQ(DeskewCropCont(nullptr, nullptr, nullptr, nullptr, &status, &request), -4003);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(request, 0);
    struct Case {
        uint32_t width, height;
        long result, status;
    };
    // With the fixed-size bit set, one zero dimension is enough for a refusal by all three entry
    // points. The 5 by 5 canvas is accepted, even by DeskewCropCont with neither input nor output.
    for (const Case& c : {Case{5, 0, -4003, -1007}, Case{0, 5, -4003, -1007}, Case{5, 5, 0, 0}}) {
        NIDATA ni = Page(0x02, 8, 2, 2, 2);
        ni.OutImage.AutoCrop = 0x04;
        ni.OutImage.ImageWidth = c.width;
        ni.OutImage.ImageHeight = c.height;
        status = 1;
        EXPECT_EQ(DeskewCropCont(nullptr, nullptr, &ni, nullptr, &status, nullptr), c.result) << c.width;
        EXPECT_EQ(status, c.status);
        status = 1;
        const Bytes page(4, 1);
        uint8_t* out = nullptr;
        EXPECT_EQ(GetDeskewCropContImage(page.data(), &out, &ni, nullptr, &status, 0), c.result) << c.width;
        EXPECT_EQ(status, c.status);
        FreeMemory(out);
        status = 1;
        out = nullptr;
        EXPECT_EQ(DeskewCrop(page.data(), &out, &ni, nullptr, &status), c.result) << c.width;
        EXPECT_EQ(status, c.status);
        // A refused call leaves the output pointer null, so the FreeMemory below also runs on null
        // in the first two cases.
        EXPECT_EQ(out != nullptr, c.result == 0);
        FreeMemory(out);
    }
    /* No input or no output pointer: nothing done, no error. */
    NIDATA ni = Page(0x02, 8, 2, 2, 2);
    uint8_t* out = nullptr;
    status = 1;
    EXPECT_EQ(GetDeskewCropContImage(nullptr, &out, &ni, nullptr, &status, 0), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, nullptr);
    const Bytes page(4, 1);
    status = 1;
    EXPECT_EQ(GetDeskewCropContImage(page.data(), nullptr, &ni, nullptr, &status, 0), 0);
    EXPECT_EQ(status, 0);
}

// Each line has 2 * 3 = 6 bytes of pixels and 2 of padding; the copy drops the padding, so 16
// input bytes become 12. The size of 99 set beforehand must be replaced by the page's own.
TEST(JpegOnlyPassThrough, EdgeCleanupCopiesThePage) {
    NIDATA ni = Page(0x04, 24, 2, 2, 8);
    ni.OutImage.ImageWidth = ni.OutImage.ImageHeight = 99;
    const Bytes page = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    uint8_t* out = nullptr;
    long status = 1;
    ASSERT_EQ(EdgeCleanup(page.data(), &out, &ni, nullptr, &status), 0);
    EXPECT_EQ(status, 0);
    const uint32_t width = ni.OutImage.ImageWidth, height = ni.OutImage.ImageHeight;
    EXPECT_EQ(width, 2u);
    EXPECT_EQ(height, 2u);
    ASSERT_TRUE(out);
    EXPECT_EQ(Bytes(out, out + 12), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    FreeMemory(out);
    /* In place: nothing to do. */
    Bytes same = page;
    // An output pointer equal to the input selects the in-place path, where even the padding bytes
    // must stay as they are.
    out = same.data();
    EXPECT_EQ(INT_EdgeCleanup(same.data(), &out, &ni, nullptr, &status), 0);
    EXPECT_EQ(same, page);
    status = 1;
    EXPECT_EQ(INT_EdgeCleanup(page.data(), &out, nullptr, nullptr, &status), -4003);
    EXPECT_EQ(status, -1007);
}
