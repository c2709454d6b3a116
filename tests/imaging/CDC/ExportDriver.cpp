/*
 * Calls the crop library's exported functions the way a scanning program would, and checks what
 * comes back. A generated page becomes a scan, which is fed in strips or handed over whole
 * together with a filled-in record; the messages, the angle and a private copy of the output image
 * are gathered in one result. The checks then compare that result with the geometry the page was
 * generated from. The library is initialised on construction and terminated on destruction, so its
 * state carries over between the calls made on one object.
 */
#include "ExportDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "LoadedLibrary.h"
#include "TempDir.h"

namespace cdctest {

using Cont = long (*)(const uint8_t*, uint8_t**, NIDATA*, LDOCUMENTINFO*, long*, long*);
using ContImage = long (*)(const uint8_t*, uint8_t**, NIDATA*, const uint8_t*, long*, long);
using OneCallFn = long (*)(const uint8_t*, uint8_t**, NIDATA*, LDOCUMENTINFO*, long*);
using MergeFn = long (*)(const uint8_t*, uint8_t**, NIDATA*, const uint8_t*, long*);
using FreeFn = long (*)(void*);
using InitFn = long (*)(const char*);
using TermFn = long (*)();
using IniPathFn = void (*)(const char*);
using DebugFn = long (*)(uint32_t, const char*);

// The order of the first two members matters: the library is built from the directory's path, and
// it is destroyed before the directory is.
struct CropLibrary::Impl {
    vexo_test::TempDir dir;
    vexo_test::LoadedLibrary lib{dir.path()};
    Cont cont = nullptr;
    ContImage image = nullptr;
    OneCallFn oneCall = nullptr;
    OneCallFn switchBackground = nullptr;
    MergeFn merge = nullptr;
    FreeFn freeMemory = nullptr;
    InitFn init = nullptr;
    TermFn term = nullptr;
};

// The page's stride is not carried over. Later code takes width * channels as the row length, so
// the page's rows must be unpadded.
Scan FromPage(const scangen::Page& page, int dpi) {
    Scan s;
    s.width = page.width;
    s.height = page.height;
    s.channels = page.channels;
    s.dpi = dpi;
    s.pixels = page.pixels;
    return s;
}

// Stacks the pages top to bottom as one long feed: heights of 900 and 960 give 1860 rows. Width
// and channels come from the first page, so the list must not be empty and the pages must agree in
// both.
Scan Concatenate(const std::vector<scangen::Page>& pages, int dpi) {
    Scan s = FromPage(pages.front(), dpi);
    for (size_t i = 1; i < pages.size(); ++i) {
        s.pixels.insert(s.pixels.end(), pages[i].pixels.begin(), pages[i].pixels.end());
        s.height += pages[i].height;
    }
    return s;
}

// The settings file is written and closed before the library is loaded, and its folder is set
// before the library is initialised. An empty text writes no file.
CropLibrary::CropLibrary(const std::string& iniText) : impl_(new Impl) {
    if (!iniText.empty()) std::ofstream(impl_->dir.path() + "/Imvara.ini") << iniText;
    impl_->lib.Load();
    impl_->cont = impl_->lib.Get<Cont>("DeskewCropCont");
    impl_->image = impl_->lib.Get<ContImage>("GetDeskewCropContImage");
    impl_->oneCall = impl_->lib.Get<OneCallFn>("DeskewCrop");
    impl_->switchBackground = impl_->lib.Get<OneCallFn>("SwitchBackground");
    impl_->merge = impl_->lib.Get<MergeFn>("Merge2Side");
    impl_->freeMemory = impl_->lib.Get<FreeFn>("FreeMemory");
    impl_->init = impl_->lib.Get<InitFn>("InitializeLib");
    impl_->term = impl_->lib.Get<TermFn>("TerminateLib");
    impl_->lib.Get<IniPathFn>("SetImvaraINIPath")(impl_->dir.path().c_str());
    Initialize();
}

CropLibrary::~CropLibrary() { Terminate(); }

long CropLibrary::Initialize() { return impl_->init("crop tests"); }
long CropLibrary::Terminate() { return impl_->term(); }

long CropLibrary::Debug(uint32_t word, const std::string& folder) {
    return impl_->lib.Get<DebugFn>("SetDebugMode")(word, folder.c_str());
}

long CropLibrary::Reset() {
    NIDATA ni{};
    long status = 0, lines = 0;
    return impl_->cont(nullptr, nullptr, &ni, nullptr, &status, &lines);
}

// Line stays zero here; each calling method fills it in with the rows it passes. One channel gives
// mode 2, three give 4, any other number 8.
NIDATA CropLibrary::Record(const Scan& scan, uint8_t scanType, uint16_t curPages) const {
    NIDATA ni{};
    // Eight characters are copied, without the string's terminator.
    memcpy(ni.Model, "2A592E4B", 8);
    ni.InImage.ScanType = scanType;
    ni.InImage.ScanMode = scan.channels == 1 ? 2 : scan.channels == 3 ? 4 : 8;
    ni.InImage.BitsPerPixel = uint8_t(scan.channels * 8);
    ni.InImage.SamplePerPixel = uint8_t(scan.channels);
    ni.InImage.Pixel = uint32_t(scan.width);
    ni.InImage.BytesPerLine = uint32_t(scan.width * scan.channels);
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(scan.dpi);
    ni.InImage.CurPages = curPages;
    ni.InImage.BackgroundColor = 128;
    ni.OutImage.AutoCrop = 0x11;
    ni.OutImage.Rotate = 1;
    ni.OutImage.OutMode = ni.InImage.ScanMode;
    ni.OutImage.Gray.BackgroundColor = 255;
    ni.OutImage.Color.BackgroundColorR = ni.OutImage.Color.BackgroundColorG = ni.OutImage.Color.BackgroundColorB = 255;
    return ni;
}

/* The output image of a call, copied out of the library's buffer. */
void CropLibrary::TakeImage(Document* d, uint8_t* out, const NIDATA& ni, int channels) {
    d->width = int(ni.OutImage.ImageWidth);
    d->height = int(ni.OutImage.ImageHeight);
    d->channels = channels;
    // Without a buffer the size from the record is still kept, but the image stays empty.
    if (!out) return;
    d->image.assign(out, out + size_t(d->width) * d->height * channels);
    // The buffer came from the library, so it goes back through the library's own release
    // function, after the copy.
    impl_->freeMemory(out);
}

// Two calls per strip: the first examines it and says how many more rows it wants, the second gets
// those rows and returns the image. The caller must go on after the consumed rows, not after the
// strip.
Document CropLibrary::Feed(const Scan& scan, int first, int lines, NIDATA* ni, int* consumed) {
    Document d;
    const size_t stride = size_t(scan.width) * scan.channels;
    const uint8_t* src = scan.pixels.data() + size_t(first) * stride;
    ni->InImage.Line = uint32_t(lines);
    LDOCUMENTINFO info{};
    uint8_t* unused = nullptr;
    d.msg = impl_->cont(src, &unused, ni, &info, &d.status, &d.requestLines);
    d.angle = info.fSkewedAngle;
    d.badColumns = info.wBadPixelsCount;
    *consumed = lines;
    // No image is fetched after a message or a non-zero status, and only the strip itself counts
    // as consumed.
    if (d.msg != 0 || d.status != 0) return d;
    const int after = scan.height - (first + lines);
    // The request is limited to the rows left: with 1000 rows, a strip of 800 and a request of
    // 300, 200 are passed and 1000 consumed.
    const long req = std::min<long>(d.requestLines, after > 0 ? after : 0);
    uint8_t* out = nullptr;
    d.readMsg = impl_->image(src, &out, ni, req > 0 ? src + size_t(lines) * stride : nullptr, &d.readStatus, req);
    *consumed = lines + int(req);
    TakeImage(&d, out, *ni, scan.channels);
    return d;
}

// A strip starts where the previous call stopped reading. With 1000 rows and strips of 400 and
// 300, a first call that takes 50 extra rows makes the second strip start at row 450 and a last
// one at 750. Rows beyond the list go in as one strip.
std::vector<Document> CropLibrary::FeedStrips(const Scan& scan, const std::vector<int>& strips, uint8_t scanType,
                                              uint8_t autoCrop) {
    std::vector<Document> docs;
    int pos = 0;
    uint16_t page = 1;
    for (size_t i = 0; pos < scan.height; ++i) {
        const int lines = i < strips.size() ? std::min(strips[i], scan.height - pos) : scan.height - pos;
        NIDATA ni = Record(scan, scanType, page++);
        ni.OutImage.AutoCrop = autoCrop;
        int used = 0;
        docs.push_back(Feed(scan, pos, lines, &ni, &used));
        pos += used;
    }
    return docs;
}

namespace {

// The output buffer is left to the caller, which must copy and release it with TakeImage.
Document WholeScan(long (*call)(const uint8_t*, uint8_t**, NIDATA*, LDOCUMENTINFO*, long*), const Scan& scan,
                   NIDATA* ni, uint8_t** out) {
    Document d;
    ni->InImage.Line = uint32_t(scan.height);
    LDOCUMENTINFO info{};
    d.msg = call(scan.pixels.data(), out, ni, &info, &d.status);
    d.angle = info.fSkewedAngle;
    return d;
}

}  // namespace

Document CropLibrary::SwitchBackground(const Scan& scan, NIDATA* ni) {
    uint8_t* out = nullptr;
    Document d = WholeScan(impl_->switchBackground, scan, ni, &out);
    TakeImage(&d, out, *ni, scan.channels);
    return d;
}

Document CropLibrary::OneCall(const Scan& scan, NIDATA* ni) {
    uint8_t* out = nullptr;
    Document d = WholeScan(impl_->oneCall, scan, ni, &out);
    TakeImage(&d, out, *ni, scan.channels);
    return d;
}

Document CropLibrary::Merge(const Scan& front, const Scan& rear, NIDATA* ni) {
    Document d;
    // The record carries one height, the front's; the rear's is not passed.
    ni->InImage.Line = uint32_t(front.height);
    uint8_t* out = nullptr;
    /* Two empty scans make the reset call: no images and no output. */
    uint8_t** dst = front.pixels.empty() && rear.pixels.empty() ? nullptr : &out;
    d.msg = impl_->merge(front.pixels.data(), dst, ni, rear.pixels.data(), &d.status);
    TakeImage(&d, out, *ni, front.channels);
    return d;
}

// Averages the centres of the pixels whose first channel is below 80, in a square of 2r + 1 pixels
// clipped to the image. Other dark content in the square shifts the result. When nothing is dark,
// cx and cy are not written.
bool DarkCentroid(const Document& d, double x, double y, int r, double* cx, double* cy) {
    double sx = 0, sy = 0, n = 0;
    for (int yy = int(y) - r; yy <= int(y) + r; ++yy)
        for (int xx = int(x) - r; xx <= int(x) + r; ++xx) {
            if (xx < 0 || yy < 0 || xx >= d.width || yy >= d.height) continue;
            const uint8_t* p = d.image.data() + (size_t(yy) * d.width + xx) * d.channels;
            if (p[0] < 80) sx += xx + 0.5, sy += yy + 0.5, n += 1;
        }
    if (n < 1) return false;
    *cx = sx / n;
    *cy = sy / n;
    return true;
}

// The largest distance in pixels between a mark and its expected place, searched within 0.15 inch
// (30 pixels at 200 dpi). A mark not found gives 1e9, which exceeds any sensible tolerance.
double FiducialError(const Document& d, const scangen::Truth& truth, int dpi) {
    double worst = 0;
    for (const scangen::Point& f : truth.fiducialsOut) {
        double cx, cy;
        if (!DarkCentroid(d, f.x, f.y, int(0.15 * dpi), &cx, &cy)) return 1e9;
        worst = std::max(worst, std::hypot(cx - f.x, cy - f.y));
    }
    return worst;
}

scangen::PageSpec A5(double angle, scangen::Backing backing, int dpi, int channels) {
    scangen::PageSpec s;
    s.angle = angle;
    s.backing = backing;
    s.dpi = dpi;
    s.channels = channels;
    s.docWidth = 5.83;
    s.docHeight = 8.27;
    s.scanWidth = 7.4;
    s.scanHeight = 9.6;
    s.centreX = 3.7;
    s.centreY = 4.7;
    return s;
}

/* The engine measures the angle in steps of 0.1 degree. The box lies 0.02
 * inch inside the document on every side; the shadow cut of the top and
 * bottom borders may take up to two more samples (0.02 inch) each, so the
 * height may be up to 0.04 inch short. Tolerances in inches. */
constexpr double kAngleTolerance = 0.2;
constexpr double kWidthTolerance = 0.03;
constexpr double kHeightTolerance = 0.05;
constexpr double kFiducialTolerance = 0.04;

// The slack, in inches, widens the width and mark tolerances but not the height's. At 200 dpi and
// no slack they are 6, 8 and 10 pixels for width, marks and height. A failed first check returns
// from this function only; the calling test goes on.
void ExpectDocument(const Document& d, const scangen::PageSpec& spec, const std::string& what, double slack) {
    const scangen::Truth t = scangen::Ground(spec);
    ASSERT_TRUE(d.found()) << what << ": msg " << d.msg << " status " << d.status << " read " << d.readMsg;
    // A straight page must report exactly zero. Otherwise the sign is reversed: a page turned by 2
    // degrees must report -2, within 0.2.
    if (spec.angle == 0)
        EXPECT_EQ(d.angle, 0.0f) << what;
    else
        EXPECT_NEAR(d.angle, -spec.angle, kAngleTolerance) << what;
    EXPECT_NEAR(d.width, t.expectedWidth, (kWidthTolerance + slack) * spec.dpi) << what;
    EXPECT_NEAR(d.height, t.expectedHeight, kHeightTolerance * spec.dpi) << what;
    EXPECT_LT(FiducialError(d, t, spec.dpi), (kFiducialTolerance + slack) * spec.dpi) << what;
}

}  // namespace cdctest
