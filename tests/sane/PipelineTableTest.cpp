/* Tables of the backend's rules through scanimage and the test driver: the
 * brightness and contrast curve, the scan resolution of descreening, the
 * halftone kinds, preview, blank-page removal, the sheet numbers of duplex
 * multi-feeds and the document colour curve. Each expected value is worked
 * out here from the rule it checks, with cases on each side of the rule's
 * boundaries. */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "EmulatedScanner.h"
#include "SaneEnv.h"
#include "SaneFrontEnd.h"
#include "ScanExpect.h"

using namespace vexo_test;

namespace {

const char kNet[] = "vexo_adv:netscan:2E4B:2C73";

/* scanimage --batch from the test driver's feeder of `sides` sides. */
struct Batch {
    int status = -1;
    std::string err;
    std::vector<PnmImage> pages;
};

Batch Scan(SaneEnv& env, int sides, const std::string& fault, const std::string& args) {
    env.Driver("sides", std::to_string(sides));
    if (!fault.empty()) env.Driver("fault", fault);
    Batch b;
    std::string out;
    b.status = env.Scanimage(std::string("-d ") + kNet + " --autocropdeskew=no " + args + " --batch=page%d.pnm", &out,
                             &b.err, "SANE_DEBUG_VEXO_ADV=3");
    for (int k = 1; FileExists(env.Root() + "/page" + std::to_string(k) + ".pnm"); ++k)
        b.pages.push_back(ReadPnm(env.Root() + "/page" + std::to_string(k) + ".pnm"));
    return b;
}

/* The side of the job a grey page of the test driver shows, by the band
 * that names it (read through the default curve); -1 for none. */
int SideOf(const PnmImage& page) {
    for (uint32_t side = 0; side < 16; ++side)
        if (!page.data.empty() && page.data[0] == Gamma18(uint8_t(side * 16))) return int(side);
    return -1;
}

/* The backend's tone curve: contrast, then brightness, then the gamma. */
uint8_t Curve(int brightness, int contrast, int gamma, int i) {
    int t = i;
    const int c = contrast;
    if (c < 0) t = (i * (2 * c + 255)) / 255 - c;
    else if (c > 0 && c <= 127) t = i < c ? 0 : i >= 255 - c ? 255 : (i - c) * 255 / (255 - 2 * c);
    else if (c >= 128) t = i < c ? 0 : 255;
    if (brightness != 0) t = std::min(255, std::max(0, t + brightness));
    if (gamma == 0) return 0;
    return uint8_t(std::pow(double(float(t) / 255.0f), double(100.0f / float(gamma))) * 255.0 + 0.5);
}

/* A brightness or contrast option in percent as the curve takes it. */
int Level(int percent) { return int(double(percent) * 127 / 100); }

/* Brightness and contrast of a grey page: the curve with both, then the
 * default gamma of 1.8. The levels are the percentages scaled to 127,
 * truncated; contrast below, at and above 0 takes each branch of the curve. */
TEST(SanePipelineTables, BrightnessAndContrast) {
    const struct { int brightness, contrast; } cases[] = {
        {0, 0},   {1, 0},   {-1, 0},  {50, 0},  {-50, 0},  {99, 0},    {100, 0}, {-100, 0},
        {0, 1},   {0, -1},  {0, 60},  {0, -60}, {0, 100},  {0, -100},  {40, -40}, {-30, 70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("brightness " + std::to_string(c.brightness) + ", contrast " + std::to_string(c.contrast));
        SaneEnv env;
        const Batch b = Scan(env, 1, "",
                             "--source 'ADF Front' --mode Gray --gray_doc_type Normal --resolution 150 --brightness " +
                                 std::to_string(c.brightness) + " --contrast " + std::to_string(c.contrast));
        ASSERT_EQ(b.status, 0) << b.err;
        ASSERT_EQ(b.pages.size(), 1u);
        const PnmImage& p = b.pages[0];
        ASSERT_EQ(p.data.size(), size_t(p.width) * p.height);
        uint8_t table[256];
        for (int i = 0; i < 256; ++i) table[i] = Curve(0, 0, 180, Curve(Level(c.brightness), Level(c.contrast), 100, i));
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                ASSERT_EQ(p.data[size_t(y) * p.width + x], table[stubdrv::PatternValue(x, y, 0, 0)]) << x << "," << y;
    }
}

/* Descreening scans at 300 dpi below 300 dpi asked for and at 600 dpi from
 * 300 on; without it the scan resolution is the one asked for, at most 600. */
TEST(SanePipelineTables, DescreenScanResolution) {
    const struct { int dpi; bool descreen; unsigned scan; } cases[] = {
        {75, false, 75},   {299, false, 299}, {300, false, 300}, {600, false, 600}, {601, false, 600},
        {75, true, 300},   {299, true, 300},  {300, true, 600},  {600, true, 600},  {601, true, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " dpi, descreen " + (c.descreen ? "on" : "off"));
        SaneEnv env;
        const Batch b = Scan(env, 1, "",
                             "--source 'ADF Front' --mode Gray --gray_doc_type Normal -x 20 -y 20 --resolution " + std::to_string(c.dpi) +
                                 " --descreen=" + (c.descreen ? "yes" : "no"));
        ASSERT_EQ(b.status, 0) << b.err;
        EXPECT_NE(env.DriverLog().find("OvrSetParameter XRes=" + std::to_string(c.scan) + " "), std::string::npos)
            << env.DriverLog();
        EXPECT_EQ(b.pages.size(), 1u);
    }
}

/* The halftone kinds of a device with eight halftone patterns, numbered as
 * the patterns (entry k - 1 for "Halftone k"): "Halftone 1" to "Halftone 4"
 * are the patterns 0 to 3, "Halftone 5" to "Halftone 8" all pattern 4, and
 * "Diffusion" the error diffusion. A pixel above its threshold is white. */
TEST(SanePipelineTables, HalftoneKinds) {
    static const int d[8] = {3, 16, 6, 20, 10, 23, 0, 13};
    static const int p0[2][8] = {{127, 201, 174, 147, 120, 46, 73, 100}, {103, 83, 56, 110, 137, 157, 184, 130}};
    static const int p3row0[8] = {127, 46, 154, 26, 134, 53, 161, 19};
    static const int tile4[4][4] = {{124, 137, 97, 110}, {29, 151, 83, 16}, {43, 164, 70, 56}, {191, 178, 218, 205}};
    /* The threshold of a pixel, or -1 where the pattern is not fixed here. */
    const struct {
        const char* kind;
        int (*threshold)(int x, int y);
    } cases[] = {
        {"Halftone 1", [](int x, int y) { return y % 8 < 2 ? p0[y % 8][x % 8] : -1; }},
        {"Halftone 2", [](int x, int y) { return 16 + 27 * ((y % 8 + 4) % 8) + d[x % 8]; }},
        {"Halftone 3", [](int x, int y) { return 16 + 27 * ((x % 8 + 4) % 8) + d[y % 8]; }},
        {"Halftone 4", [](int x, int y) { return y % 8 == 0 ? p3row0[x % 8] : y % 8 == 4 ? p3row0[(x + 4) % 8] : -1; }},
        {"Halftone 5", [](int x, int y) { return tile4[y % 4][x % 4]; }},
        {"Halftone 8", [](int x, int y) { return tile4[y % 4][x % 4]; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        SaneEnv env;
        env.Driver("halftones", "8");
        const Batch b =
            Scan(env, 1, "", std::string("--source 'ADF Front' --mode Lineart --resolution 150 --binarization '") +
                                 c.kind + "'");
        ASSERT_EQ(b.status, 0) << b.err;
        ASSERT_EQ(b.pages.size(), 1u);
        const PnmImage& p = b.pages[0];
        ASSERT_EQ(p.depth, 1);
        const size_t bpl = (size_t(p.width) + 7) / 8;
        size_t checked = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const int t = c.threshold(x, y);
                if (t < 0) continue;
                const bool black = p.data[y * bpl + x / 8] & (0x80 >> (x % 8));
                ASSERT_EQ(black, stubdrv::PatternValue(x, y, 0, 0) <= t) << x << "," << y << " threshold " << t;
                ++checked;
            }
        EXPECT_GT(checked, size_t(p.width) * p.height / 5);
    }
    /* Error diffusion: left to right, top to bottom, 7/16 to the right, 3/16,
     * 5/16 and 1/16 to the row below, each share truncated and clamped. */
    SaneEnv env;
    env.Driver("halftones", "8");
    const Batch b = Scan(env, 1, "", "--source 'ADF Front' --mode Lineart --resolution 150 --binarization Diffusion");
    ASSERT_EQ(b.status, 0) << b.err;
    ASSERT_EQ(b.pages.size(), 1u);
    const PnmImage& p = b.pages[0];
    const int W = p.width, H = p.height;
    std::vector<int> v(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) v[size_t(y) * W + x] = stubdrv::PatternValue(x, y, 0, 0);
    const auto add = [&](int x, int y, int e) {
        if (x < 0 || x >= W || y >= H) return;
        int& n = v[size_t(y) * W + x];
        n = std::min(255, std::max(0, n + e));
    };
    const size_t bpl = (size_t(W) + 7) / 8;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int pv = v[size_t(y) * W + x];
            const int nv = pv >= 128 ? 255 : 0;
            const int e = pv - nv;
            add(x + 1, y, e * 7 / 16);
            add(x - 1, y + 1, e * 3 / 16);
            add(x, y + 1, e * 5 / 16);
            add(x + 1, y + 1, e / 16);
            const bool black = p.data[y * bpl + x / 8] & (0x80 >> (x % 8));
            ASSERT_EQ(black, nv == 0) << "diffusion at " << x << "," << y;
        }
}

/* Preview reads one page and ends the batch, simplex or duplex. */
TEST(SanePipelineTables, PreviewScansOnePage) {
    const struct { const char* source; int sides; bool preview; size_t pages; } cases[] = {
        {"ADF Front", 3, false, 3}, {"ADF Front", 3, true, 1}, {"ADF Duplex", 4, false, 4}, {"ADF Duplex", 4, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + (c.preview ? ", preview" : ""));
        SaneEnv env;
        const Batch b = Scan(env, c.sides, "",
                             std::string("--source '") + c.source + "' --mode Gray --gray_doc_type Normal --resolution 150 --preview=" +
                                 (c.preview ? "yes" : "no"));
        ASSERT_EQ(b.status, 0) << b.err;
        EXPECT_EQ(b.pages.size(), c.pages);
        EXPECT_NE(b.err.find("Document feeder out of documents"), std::string::npos) << b.err;
        for (size_t k = 0; k < b.pages.size(); ++k) EXPECT_EQ(SideOf(b.pages[k]), int(k));
    }
}

/* Blank-page removal drops the blank pages (all white here) and numbers
 * them in the logs by the page count of the job, blank pages included; the
 * image library gets the threshold, or the image size in kilobytes rounded
 * to a tenth and times 1024 (the option moves in steps of 0.0999908). */
TEST(SanePipelineTables, BlankPageRemoval) {
    const struct {
        const char* source;
        int sides;
        const char* blank;
        bool removal;
        std::vector<int> sidesOut;
        const char* log;
    } cases[] = {
        {"ADF Front", 3, "blank@1", true, {0, 2}, "Blank Page Number: [ 2 ]\nBlankPageCount: 1\nJobScanPages: 2\n"},
        {"ADF Front", 3, "blank@0,blank@2", true, {1},
         "Blank Page Number: [ 1 ]\nBlank Page Number: [ 3 ]\nBlankPageCount: 2\nJobScanPages: 1\n"},
        {"ADF Duplex", 4, "blank@1", true, {0, 2, 3}, "Blank Page Number: [ 2 ]\nBlankPageCount: 1\nJobScanPages: 3\n"},
        {"ADF Front", 3, "blank@1", false, {0, -1, 2}, "JobScanPages: 3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + ", " + c.blank + (c.removal ? ", removal" : ""));
        SaneEnv env;
        const Batch b = Scan(env, c.sides, c.blank,
                             std::string("--source '") + c.source + "' --mode Gray --gray_doc_type Normal --resolution 150 --blank-page-removal=" +
                                 (c.removal ? "yes" : "no"));
        ASSERT_EQ(b.status, 0) << b.err;
        std::vector<int> sides;
        for (const PnmImage& p : b.pages) sides.push_back(SideOf(p));
        EXPECT_EQ(sides, c.sidesOut);
        EXPECT_EQ(ReadFile(env.Home() + "/BlankPage_vexo_adv.log"), c.log);
        if (c.removal) {
            EXPECT_NE(b.err.find("(mode 0, threshold 50, image size 3072)"), std::string::npos);
        }
    }
    const struct { const char* args; const char* call; } parameters[] = {
        {"--blank-page-threshold 0", "(mode 0, threshold 0,"},
        {"--blank-page-threshold 100", "(mode 0, threshold 100,"},
        {"--blank-page-removal-mode 'Image Size' --blank-page-image-size 0.5", "(mode 1, threshold 50, image size 512)"},
        {"--blank-page-removal-mode 'Image Size' --blank-page-image-size 3", "(mode 1, threshold 50, image size 3072)"},
        {"--blank-page-removal-mode 'Image Size' --blank-page-image-size 3.1", "(mode 1, threshold 50, image size 3174)"},
        {"--blank-page-removal-mode 'Image Size' --blank-page-image-size 10", "(mode 1, threshold 50, image size 10240)"},
    };
    /* Whether the library then finds the test driver's page blank is its own affair. */
    for (const auto& c : parameters) {
        SCOPED_TRACE(c.args);
        SaneEnv env;
        const Batch b = Scan(env, 1, "",
                             std::string("--source 'ADF Front' --mode Gray --gray_doc_type Normal --resolution 150 --blank-page-removal=yes ") +
                                 c.args);
        EXPECT_NE(b.err.find(std::string("Imva_BlankPageDetection") + c.call), std::string::npos) << b.err;
    }
}

/* A multi-feed that the settings let pass is logged with the page number,
 * for a duplex job the sheet number: half the sides read so far plus one,
 * rounded up. */
TEST(SanePipelineTables, MultiFeedPageAndSheetNumbers) {
    const struct { const char* source; int sides; int side; int number; } cases[] = {
        {"ADF Duplex", 6, 0, 1}, {"ADF Duplex", 6, 1, 1}, {"ADF Duplex", 6, 2, 2}, {"ADF Duplex", 6, 3, 2},
        {"ADF Duplex", 6, 4, 3}, {"ADF Front", 3, 0, 1},  {"ADF Front", 3, 1, 2},  {"ADF Front", 3, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + ", side " + std::to_string(c.side));
        SaneEnv env;
        const Batch b = Scan(env, c.sides, "multifeed@" + std::to_string(c.side),
                             std::string("--source '") + c.source + "' --mode Gray --gray_doc_type Normal --resolution 150 --ultrasonic Enable");
        ASSERT_EQ(b.status, 0) << b.err;
        EXPECT_EQ(b.pages.size(), size_t(c.sides));
        EXPECT_EQ(ReadFile(env.Home() + "/MultiFeed_vexo_adv.log"),
                  "Multi-Feed Page Number: " + std::to_string(c.number) + "\nMulti-Feed Count: 1\n");
    }
}

/* Opens the stub's scanner for colour pages at 150 dpi from `source`, without the crop. */
void OpenColour(SaneFrontEnd& fe, const char* source) {
    ASSERT_EQ(fe.Open(kNet), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.Set("source", source), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.Set("mode", "Color"), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.SetWord("resolution", 150), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.SetWord("autocropdeskew", SANE_FALSE), SANE_STATUS_GOOD);
}

/* Two jobs on one handle, each of two pages with its second side blank and
 * removed: each job logs its own blank page, counts and pages (when its
 * cancel is taken, at the next call), and says once that its Photo matching
 * has no profile. */
TEST(SanePipelineTables, EachJobOnAHandleCountsAndSaysAfresh) {
    SaneEnv env;
    env.Driver("sides", "12");
    env.Driver("fault", "blank@1");
    env.Apply();
    SaneFrontEnd fe;
    OpenColour(fe, "ADF Front");
    ASSERT_EQ(fe.Set("color-match-type", "Photo"), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.SetWord("blank-page-removal", SANE_TRUE), SANE_STATUS_GOOD);
    for (int job = 0; job < 2; ++job) {
        SCOPED_TRACE("job " + std::to_string(job + 1));
        testing::internal::CaptureStderr();
        SANE_Status end;
        EXPECT_EQ(fe.Batch(&end, 2).size(), 2u);
        EXPECT_EQ(end, SANE_STATUS_GOOD);
        SANE_Parameters params;
        EXPECT_EQ(sane_get_parameters(fe.handle(), &params), SANE_STATUS_GOOD);
        const std::string err = testing::internal::GetCapturedStderr();
        size_t told = 0;
        for (size_t at = err.find("colour matching Photo: no ICC profile "); at != std::string::npos;
             at = err.find("colour matching Photo: no ICC profile ", at + 1))
            ++told;
        EXPECT_EQ(told, 1u) << err;
        EXPECT_EQ(ReadFile(env.Home() + "/BlankPage_vexo_adv.log"),
                  "Blank Page Number: [ 2 ]\nBlankPageCount: 1\nJobScanPages: 2\n");
    }
}

/* A job cancelled between the output formats of a page (colour, gray and
 * line art of each side): the next job on the handle starts at a new page,
 * with its first format. */
TEST(SanePipelineTables, AJobCancelledBetweenTheFormatsOfAPageLeavesNoneForTheNext) {
    SaneEnv env;
    env.Driver("sides", "6");
    env.Apply();
    SaneFrontEnd fe;
    OpenColour(fe, "ADF Front");
    ASSERT_EQ(fe.Set("multistream-list", "Color + Gray + BW"), SANE_STATUS_GOOD);
    for (int job = 0; job < 2; ++job) {
        SCOPED_TRACE("job " + std::to_string(job + 1));
        Page page;
        ASSERT_EQ(fe.ScanOne(&page), SANE_STATUS_GOOD);
        EXPECT_EQ(page.params.format, SANE_FRAME_RGB);
        EXPECT_EQ(page.params.depth, 8);
        sane_cancel(fe.handle());
    }
}

/* A job of rear sides only starts at a rear side: each of its pages, the
 * first too, gives every output format of the rear side. */
TEST(SanePipelineTables, EveryPageOfARearJobGivesEveryFormat) {
    SaneEnv env;
    env.Driver("sides", "2");
    env.Apply();
    SaneFrontEnd fe;
    OpenColour(fe, "ADF Back");
    ASSERT_EQ(fe.Set("multistream-list", "Color + Gray + BW"), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.Set("binarization", "Fixed Processing"), SANE_STATUS_GOOD);
    SANE_Status end;
    const std::vector<Page> pages = fe.Batch(&end);
    EXPECT_EQ(end, SANE_STATUS_NO_DOCS);
    ASSERT_EQ(pages.size(), 6u);
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].params.format, i % 3 == 0 ? SANE_FRAME_RGB : SANE_FRAME_GRAY) << i;
        EXPECT_EQ(pages[i].params.depth, i % 3 == 2 ? 1 : 8) << i;
    }
}

/* With the crop on, the network scanner is asked to reach past the area on
 * each edge by its own overscan there: the emulated model's differ on every
 * edge (150, 120, 60 and 90 in its profile at the top, bottom, left and
 * right), asked for in steps of its 600 dpi with the flag 0x8000 of a reach
 * outwards. The driver's log of the scan parameters. */
TEST(SanePipelineTables, TheCropsOverscanIsTheScannersOwnOnEachEdge) {
    EmulatedScanner scanner(Link::Network);
    scanner.KeepDriverLog();
    std::string err;
    ASSERT_EQ(scanner.Scanimage("--feeder 1", "--source 'ADF Front' --mode Gray --resolution 100 --autocropdeskew=yes "
                                              "--batch=page%d.pnm",
                                &err),
              0)
        << err;
    const std::string log = scanner.DriverLog();
    const struct {
        const char* edge;
        int tune;
    } edges[] = {{"Top", 0x8000 | 300}, {"Bottom", 0x8000 | 240}, {"Left", 0x8000 | 120}, {"Right", 0x8000 | 180}};
    for (const auto& e : edges) {
        const std::string line = std::string("AP.ScanParameter.TuneScanLength") + e.edge + " = " + std::to_string(e.tune);
        EXPECT_NE(log.find(line + "\r\n"), std::string::npos) << line << "\n" << log;
    }
}

/* A job cancelled between the documents of a multi-crop page: the next job
 * scans the bed again and starts at its first document, and the documents
 * left of the first page are freed. */
TEST(SanePipelineTables, AJobCancelledBetweenTheDocumentsOfAPageLeavesNoneForTheNext) {
    if (!InEmulatorChild("--document angle=3,width=3.4,height=2.2,x=2.2,y=1.8,backing=dark "
                         "--also-document angle=-5,width=2.6,height=3.6,x=5.8,y=2.7,backing=dark"))
        return;
    EmulatedScanner scanner;
    scanner.env.Apply();
    SaneFrontEnd fe;
    ASSERT_EQ(fe.Open(""), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.Set("source", "Flatbed"), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.Set("mode", "Gray"), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.SetWord("resolution", 150), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.SetWord("autocropdeskew", SANE_TRUE), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.SetWord("flatbed-multi-crop", SANE_TRUE), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.SetWord("br-x", SANE_FIX(200)), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.SetWord("br-y", SANE_FIX(250)), SANE_STATUS_GOOD);
    Page first, again;
    ASSERT_EQ(fe.ScanOne(&first), SANE_STATUS_GOOD);
    sane_cancel(fe.handle());
    ASSERT_EQ(fe.ScanOne(&again), SANE_STATUS_GOOD);
    sane_cancel(fe.handle());
    EXPECT_EQ(again.params.pixels_per_line, first.params.pixels_per_line);
    EXPECT_EQ(again.params.lines, first.params.lines);
    fe.Close();
}

/* Colour matching "Document", the default, puts the document curve on
 * every byte of every colour page, front and rear; "None" leaves the scan's
 * bytes. Both go through the default gamma of 1.8 afterwards. */
TEST(SanePipelineTables, DocumentCurveOnEveryColourPage) {
    for (const char* match : {"Document", "None"}) {
        SCOPED_TRACE(match);
        SaneEnv env;
        const Batch b = Scan(env, 4, "",
                             std::string("--source 'ADF Duplex' --mode Color --resolution 150 --color-match-type ") +
                                 match);
        ASSERT_EQ(b.status, 0) << b.err;
        ASSERT_EQ(b.pages.size(), 4u);
        const bool curve = std::string(match) == "Document";
        for (uint32_t side = 0; side < 4; ++side) {
            const PnmImage& p = b.pages[side];
            ASSERT_EQ(p.channels, 3);
            ASSERT_EQ(p.data.size(), size_t(p.width) * 3 * p.height);
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x)
                    for (int ch = 0; ch < 3; ++ch) {
                        const uint8_t v = stubdrv::PatternValue(x, y, side, ch);
                        ASSERT_EQ(p.data[(size_t(y) * p.width + x) * 3 + ch], Gamma18(curve ? DocumentCurve(v) : v))
                            << "side " << side << " at " << x << "," << y << " channel " << ch;
                    }
        }
    }
}

}  // namespace

namespace {

/* An RGB profile with sRGB's primaries and white point and a linear tone curve. */
void WriteLinearProfile(const std::string& path) {
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    ASSERT_TRUE(profile && cmsSaveProfileToFile(profile, path.c_str()));
    cmsCloseProfile(profile);
    cmsFreeToneCurve(linear);
}

/* Photo and Mix colour matching go through the scanner's ICC profile. A job
 * without one, or with a file that is no profile, keeps every page as
 * scanned (the default gamma only) and says so once on the front end's
 * standard error, whatever the log level, naming the file the user must put
 * there; with the profile the pages are converted and nothing is said. */
TEST(SanePipelineTables, AColourMatchWithoutItsProfileSaysSo) {
    enum Profile { kNone, kNotAProfile, kLinear };
    for (const char* match : {"Photo", "Mix"})
        for (const Profile profile : {kNone, kNotAProfile, kLinear}) {
            SCOPED_TRACE(std::string(match) + ", profile " + std::to_string(int(profile)));
            SaneEnv env;
            const std::string path = env.IccDir() + "/StubModel.icc";
            if (profile == kNotAProfile) WriteFile(path, "not a colour profile\n");
            if (profile == kLinear) WriteLinearProfile(path);
            env.Driver("sides", "4");
            std::string out, err;
            ASSERT_EQ(env.Scanimage(std::string("-d ") + kNet +
                                        " --autocropdeskew=no --source 'ADF Duplex' --mode Color --resolution 150 "
                                        "--color-match-type " + match + " --batch=page%d.pnm",
                                    &out, &err),
                      0)
                << err;
            const std::string told = std::string("colour matching ") + match + ": " +
                                     (profile == kNone ? "no ICC profile " : "cannot use the ICC profile ") + path +
                                     ": the colour pages are left as scanned\n";
            size_t count = 0;
            for (size_t at = err.find(told); at != std::string::npos; at = err.find(told, at + 1)) ++count;
            EXPECT_EQ(count, profile == kLinear ? 0u : 1u) << err;
            if (profile == kLinear) EXPECT_EQ(err.find("colour matching"), std::string::npos) << err;
            for (uint32_t side = 0; side < 4; ++side) {
                const PnmImage p = ReadPnm(env.Root() + "/page" + std::to_string(side + 1) + ".pnm");
                ASSERT_EQ(p.channels, 3) << "side " << side;
                size_t same = 0;
                for (int y = 0; y < p.height; ++y)
                    for (int x = 0; x < p.width; ++x)
                        for (int ch = 0; ch < 3; ++ch)
                            same += p.data[(size_t(y) * p.width + x) * 3 + ch] ==
                                    Gamma18(stubdrv::PatternValue(x, y, side, ch));
                if (profile == kLinear) EXPECT_LT(same, p.data.size() / 2) << "side " << side;
                else EXPECT_EQ(same, p.data.size()) << "side " << side;
            }
        }
}

}  // namespace
