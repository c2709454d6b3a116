#include "EmulatedScanner.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace vexo_test {

namespace {

constexpr char kUnderEmulator[] = "VEXO_UNDER_EMULATOR";

/* The backend's default curve, gamma 1.8, on every 8-bit page whose front
 * end sets no gamma table. */
uint8_t DefaultGamma(uint8_t v) {
    return uint8_t(std::pow(double(float(v) / 255.0f), double(100.0f / 180.0f)) * 255 + 0.5);
}

std::string UsbEmulator(const std::string& args) {
    return std::string(VEXO_SCANNER_EMU) + " --model CRm140 " + args + " -- ";
}

/* The network front writes the scanner service's device file into the home
 * folder and runs the command with HOME set to it. The scanner sends the
 * front page of a duplex sheet, then its rear page (duplex transfer mode 4),
 * an arrangement that carries JPEG sides. */
std::string NetworkEmulator(const std::string& home, const std::string& args, const std::string& model = "") {
    return std::string(VEXO_SCANNER_EMU) + " --generation 2 --front net --duplex-mode 4 " +
           (model.empty() ? "" : "--model " + model + " ") + "--home '" + home + "' " + args + " -- ";
}

}  // namespace

std::string RuntimeFirst() {
    if (std::string(SANITIZER_RUNTIME).empty()) return "";
    return "sh -c 'LD_PRELOAD=" SANITIZER_RUNTIME ":$LD_PRELOAD exec \"$@\"' sh ";
}

EmulatedScanner::EmulatedScanner(Link link, const std::string& model) : link_(link) {
    if (link == Link::Usb) {
        env.UseDriver(OVRLLD_SO_PATH, "CRm140");
    } else {
        if (model == kEarlierModel) {
            /* The earlier build of the library, on the emulator's model of it. */
            env.UseDriver(OVRDRV_EARLIER_SO_PATH, model, "2D2A");
            emulatorModel_ = model;
        } else {
            env.UseDriver(model == "CZfr" ? OVRDRV_JPEG_SO_PATH : OVRDRV_SO_PATH, model, "2D2B");
        }
        /* In a child under the emulator: the device file it wrote in its home folder. */
        const char* home = std::getenv("HOME");
        const std::string file = "/Documents/Nuvik/Nuvik.json";
        if (std::getenv(kUnderEmulator) && home && FileExists(home + file))
            WriteFile(env.Home() + file, ReadFile(home + file));
    }
    WriteDriverSettings();
}

void EmulatedScanner::RawPages() {
    raw_ = true;
    WriteDriverSettings();
}

void EmulatedScanner::KeepDriverLog() {
    logFolder_ = env.Root() + "/driver-log";
    RunCommand("mkdir -p -m 700 '" + logFolder_ + "'");
    WriteDriverSettings();
}

std::string EmulatedScanner::DriverLog() const {
    const std::string file = logFolder_ + "/OvrDrv.txt";
    return !logFolder_.empty() && FileExists(file) ? ReadFile(file) : "";
}

/* The drivers' debug settings; VEXO_TEST_DRIVER_LOG=FOLDER (the user's own,
 * mode 0700, as every debug folder must be) keeps the driver's debug log of
 * a run there (unless the test keeps it). */
void EmulatedScanner::WriteDriverSettings() {
    const char* log = !logFolder_.empty() ? logFolder_.c_str() : std::getenv("VEXO_TEST_DRIVER_LOG");
    if (!log && !raw_) return;
    std::string text = log ? std::string("DebugLevel 5\nSavePath ") + log + "/\n" : "";
    if (raw_) text += "LLDScanRealRaw 1\n";
    const std::string dir = env.Root() + "/sysroot/tmp/DrvLog";
    RunCommand("mkdir -p -m 700 '" + dir + "'");
    WriteFile(dir + "/Debug.conf", text);
    RunCommand("chmod 600 '" + dir + "/Debug.conf'");
}

std::string EmulatedScanner::Emulator(const std::string& args) const {
    return link_ == Link::Usb ? UsbEmulator(args) : NetworkEmulator(env.Home(), args, emulatorModel_);
}

std::string EmulatedScanner::DeviceName() {
    if (!name_.empty()) return name_;
    /* The network scanner's name is its ids (no bus numbers): no listing needed. */
    if (link_ == Link::Network)
        return name_ = emulatorModel_ == kEarlierModel ? "vexo_adv:netscan:0638:2D2A" : "vexo_adv:netscan:0638:2D2B";
    const std::string list = RunCommand(env.Prefix(false) + " " + Emulator("") + RuntimeFirst() + "scanimage -L 2>/dev/null");
    const std::string tag =
        link_ == Link::Usb ? "device `vexo_adv:Vexo G series:0638:2C73:" : "device `vexo_adv:netscan:0638:2D2B";
    const size_t at = list.find(tag);
    if (at != std::string::npos) name_ = list.substr(at + 8, list.find('\'', at) - at - 8);
    return name_;
}

int EmulatedScanner::Scanimage(const std::string& emulatorArgs, const std::string& args, std::string* err) {
    const std::string name = DeviceName();
    if (name.empty()) {
        *err = "scanimage -L lists no emulated scanner";
        return -1;
    }
    const std::string errFile = env.Root() + "/scanimage.err";
    int status = 0;
    RunCommand("cd '" + env.Root() + "' && " + env.Prefix(false) + " " + Emulator(emulatorArgs) + RuntimeFirst() + "timeout 300 scanimage -d '" +
                   name + "' " + args + " 2>'" + errFile + "'",
               &status);
    *err = ReadFile(errFile);
    return status;
}

int EmulatedScanner::Shell(const std::string& emulatorArgs, const std::string& lines) {
    const std::string script = env.Root() + "/shell.sh", rt = env.Root() + "/rt";
    WriteFile(rt, std::string(SANITIZER_RUNTIME).empty()
                      ? "exec \"$@\"\n"
                      : "LD_PRELOAD=\"" SANITIZER_RUNTIME "${LD_PRELOAD:+:$LD_PRELOAD}\" exec \"$@\"\n");
    WriteFile(script, "cd \"$(dirname \"$0\")\"\nRT='sh " + rt + "'\n" + lines + "\n");
    int status = 0;
    RunCommand("cd '" + env.Root() + "' && " + env.Prefix(false) + " " + Emulator(emulatorArgs) + "sh '" + script +
                   "' '" + DeviceName() + "'",
               &status);
    return status;
}

int SheetsFed(const std::string& statsFile) {
    if (!FileExists(statsFile)) return -1;
    std::istringstream in(ReadFile(statsFile));
    int total = 0;
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(": ");
        if (colon != std::string::npos) total += std::atoi(line.c_str() + colon + 2);
    }
    return total;
}

EmulatedScanner::CtrlCRun EmulatedScanner::CtrlC(const std::string& emulatorArgs, const std::string& args,
                                                 const std::string& when, const std::string& again) {
    CtrlCRun run;
    const std::string name = DeviceName();
    if (name.empty()) {
        run.err = "scanimage -L lists no emulated scanner";
        return run;
    }
    /* timeout hands the signal on to scanimage alone (not to its process
     * group, which would give scanimage a second one: its handler then exits
     * at once), whose handler calls sane_cancel; a scanimage that has not
     * ended 120 s later is killed. */
    const std::string script = env.Root() + "/ctrlc.sh";
    WriteFile(script, "cd \"$(dirname \"$0\")\"\n"
                      "SANE_DEBUG_VEXO_ADV=3 timeout --foreground -s KILL 120 " + RuntimeFirst() + "scanimage -d \"$1\" " + args +
                          " >ctrlc.out 2>ctrlc.err &\n"
                      "pid=$!\n"
                      "i=0\n"
                      "until " + when + "; do i=$((i + 1)); [ $i -gt 6000 ] && break; sleep 0.01; done\n"
                      "date +%s.%N >ctrlc.t0; kill -INT $pid\n"
                      "wait $pid\n"
                      "echo $? >ctrlc.status; date +%s.%N >ctrlc.t1\n"
                      "mkdir -p again && cd again\n"
                      "timeout 300 " + RuntimeFirst() + "scanimage -d \"$1\" " + again + " >again.out 2>again.err\n"
                      "echo $? >again.status\n");
    RunCommand("cd '" + env.Root() + "' && " + env.Prefix(false) + " " + Emulator(emulatorArgs) + "sh '" + script +
               "' '" + name + "'");
    const auto number = [](const std::string& path) { return FileExists(path) ? std::atoi(ReadFile(path).c_str()) : -1; };
    run.status = number(env.Root() + "/ctrlc.status");
    if (FileExists(env.Root() + "/ctrlc.t1"))
        run.seconds = std::atof(ReadFile(env.Root() + "/ctrlc.t1").c_str()) -
                      std::atof(ReadFile(env.Root() + "/ctrlc.t0").c_str());
    run.againStatus = number(env.Root() + "/again/again.status");
    run.err = FileExists(env.Root() + "/ctrlc.err") ? ReadFile(env.Root() + "/ctrlc.err") : "";
    run.againErr = FileExists(env.Root() + "/again/again.err") ? ReadFile(env.Root() + "/again/again.err") : "";
    return run;
}

PnmImage ReadPnm(const std::string& path) {
    PnmImage img;
    if (!FileExists(path)) return img;
    const std::string file = ReadFile(path);
    std::istringstream in(file);
    std::string magic, line;
    std::getline(in, magic);
    while (in.peek() == '#') std::getline(in, line);
    int maxval = 1;
    in >> img.width >> img.height;
    if (magic != "P4") in >> maxval;
    in.get();
    if (!in || maxval != (magic == "P4" ? 1 : 255)) return PnmImage{};
    img.channels = magic == "P6" ? 3 : 1;
    img.depth = magic == "P4" ? 1 : 8;
    img.data.assign(file.begin() + long(in.tellg()), file.end());
    return img;
}

bool DarkCentroid(const PnmImage& page, double x, double y, int r, double* cx, double* cy) {
    double sx = 0, sy = 0, n = 0;
    for (int yy = int(y) - r; yy <= int(y) + r; ++yy)
        for (int xx = int(x) - r; xx <= int(x) + r; ++xx) {
            if (xx < 0 || yy < 0 || xx >= page.width || yy >= page.height) continue;
            if (page.data[(size_t(yy) * page.width + xx) * page.channels] < 80) sx += xx + 0.5, sy += yy + 0.5, n += 1;
        }
    if (n < 1) return false;
    *cx = sx / n, *cy = sy / n;
    return true;
}

bool IsSourcePage(const PnmImage& page, int dpi, unsigned sheet, vexo_emu::Side side, bool exact, std::string* why) {
    std::ostringstream w;
    const size_t bpl = page.depth == 1 ? (size_t(page.width) + 7) / 8 : size_t(page.width) * page.channels;
    if (page.width == 0 || page.data.size() != bpl * page.height) {
        w << "page of " << page.width << "x" << page.height << " with " << page.data.size() << " bytes";
        if (why) *why = w.str();
        return false;
    }
    vexo_emu::PageGeometry g;
    g.format = page.channels == 3 ? vexo_emu::PixelFormat::Rgb24 : vexo_emu::PixelFormat::Gray8;
    g.bytesPerLine = uint32_t(page.width * page.channels);
    g.lines = uint32_t(page.height);
    g.xres = g.yres = uint16_t(dpi);
    vexo_emu::PageSource source(g, sheet, side);
    std::vector<uint8_t> expected;
    source.Read(size_t(source.size()), expected);
    const auto value = [&](int x, int y, int c) {
        return page.depth == 1 ? (page.data[y * bpl + x / 8] & (0x80 >> (x % 8)) ? 0 : 255)
                               : page.data[y * bpl + size_t(x) * page.channels + c];
    };
    size_t inkDiffers = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const uint8_t* want = &expected[(size_t(y) * page.width + x) * page.channels];
            if (!exact || page.depth == 1) {
                inkDiffers += (value(x, y, 0) < 128) != (want[0] < 128);
                continue;
            }
            for (int c = 0; c < page.channels; ++c)
                if (value(x, y, c) != DefaultGamma(want[c])) {
                    w << "differs at " << x << "," << y << " channel " << c << ": source " << int(want[c])
                      << ", page " << value(x, y, c);
                    if (why) *why = w.str();
                    return false;
                }
        }
    /* Scaled pages: the ink lies where the source has it, but for the
     * pixels that scaling blends at the edges of the marks. Black-and-white
     * pages come from the image library's dynamic threshold, which judges
     * each pixel by its neighbourhood: a few edge pixels of the marks may
     * fall the other way than at the fixed middle level. */
    const double tolerance = page.depth == 1 ? 0.005 : exact ? 0 : 0.02;
    const double share = double(inkDiffers) / (double(page.width) * page.height);
    if (share > tolerance) w << "ink differs on " << share * 100 << "% of the page";
    if (why) *why = w.str();
    return w.str().empty();
}

void ExpectSourcePage(const PnmImage& page, int dpi, unsigned sheet, vexo_emu::Side side, bool exact) {
    std::string why;
    EXPECT_TRUE(IsSourcePage(page, dpi, sheet, side, exact, &why))
        << "sheet " << sheet << (side == vexo_emu::Side::Rear ? " rear" : " front") << ": " << why;
}

void ExpectBatch(EmulatedScanner& scanner, const BatchCase& c, const std::string& emulatorArgs) {
    const bool duplex = std::string(c.source) == "ADF Duplex";
    std::string err;
    ASSERT_EQ(scanner.Scanimage("--feeder " + std::to_string(c.sheets) + " " + emulatorArgs,
                                std::string("--source '") + c.source + "' --mode " + c.mode + " --resolution " +
                                    std::to_string(c.dpi) +
                                    (std::string(c.mode) == "Color" ? " --color-match-type=None" : "") +
                                    /* pages compared with the source are not stretched as documents */
                                    (std::string(c.mode) == "Gray" ? " --gray_doc_type Normal" : "") +
                                    " --autocropdeskew=no -x 100 -y 120 --batch=page%d.pnm",
                                &err),
              0)
        << err;
    const int pages = c.sheets * (duplex ? 2 : 1);
    EXPECT_NE(err.find("Batch terminated, " + std::to_string(pages) + " page"), std::string::npos) << err;
    EXPECT_NE(err.find("sane_start: Document feeder out of documents"), std::string::npos) << err;
    for (int k = 0; k < pages; ++k) {
        const PnmImage page = ReadPnm(scanner.env.Root() + "/page" + std::to_string(k + 1) + ".pnm");
        const unsigned sheet = duplex ? k / 2 : k;
        const vexo_emu::Side side = duplex && k % 2 ? vexo_emu::Side::Rear : vexo_emu::Side::Front;
        ExpectSourcePage(page, c.dpi, sheet, side, c.exact);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_FALSE(FileExists(scanner.env.Root() + "/page" + std::to_string(pages + 1) + ".pnm"));
    /* A job without multi-feeds, patch codes or blank pages logs its page count only. */
    EXPECT_EQ(ReadFile(scanner.env.Home() + "/BlankPage_vexo_adv.log"), "JobScanPages: " + std::to_string(pages) + "\n");
    EXPECT_EQ(ReadFile(scanner.env.Home() + "/Additional_Scan_Result.log"),
              "JobScanPages : " + std::to_string(pages) + "\n");
}

void ExpectFaultEndsTheBatch(EmulatedScanner& scanner, const std::string& emulatorArgs, int pages, const char* end) {
    std::string err;
    scanner.Scanimage(emulatorArgs,
                      "--source 'ADF Front' --mode Gray --resolution 150 --autocropdeskew=no -x 100 -y 120 "
                      "--batch=page%d.pnm",
                      &err);
    EXPECT_NE(err.find("Batch terminated, " + std::to_string(pages) + " page"), std::string::npos)
        << emulatorArgs << "\n" << err;
    EXPECT_NE(err.find(std::string("sane_start: ") + end), std::string::npos) << emulatorArgs << "\n" << err;
    for (int k = 0; k < pages && !::testing::Test::HasFailure(); ++k)
        ExpectSourcePage(ReadPnm(scanner.env.Root() + "/page" + std::to_string(k + 1) + ".pnm"), 150, k,
                         vexo_emu::Side::Front, false);
}

namespace {

/* The later sheet (from the second) of a feeder of `sheets` whose front the
 * page is; -1 when it is none of them. */
int LaterSheetOf(const std::string& path, int dpi, int sheets) { return SheetOf(ReadPnm(path), dpi, 1, sheets - 1); }

}  // namespace

int SheetOf(const PnmImage& page, int dpi, int first, int last) {
    for (int k = first; k <= last; ++k)
        if (IsSourcePage(page, dpi, unsigned(k), vexo_emu::Side::Front, false)) return k;
    return -1;
}

void ExpectALaterSheet(const std::string& path, int dpi, int sheets) {
    EXPECT_GE(LaterSheetOf(path, dpi, sheets), 1) << path << " is none of the feeder's later sheets";
}

void ExpectTheNextBatchScansTheRest(const std::string& root, const std::string& stopped, const std::string& next,
                                    const std::string& err, int sheets, int dpi, const std::string& stats) {
    EXPECT_NE(err.find("sane_start: Document feeder out of documents"), std::string::npos) << err;
    const auto count = [&root](const std::string& name) {
        int n = 0;
        while (FileExists(root + "/" + name + std::to_string(n + 1) + ".pnm")) ++n;
        return n;
    };
    const int written = count(stopped), pages = count(next), from = std::max(written, 1);
    ASSERT_GE(pages, 1) << err;
    const int fedBefore = SheetOf(ReadPnm(root + "/" + next + "1.pnm"), dpi, from, from + 2);
    ASSERT_GE(fedBefore, from) << "the next batch's first page is none of the sheets " << from << " to " << from + 2
                               << " (from 0) after the stopped one's pages";
    EXPECT_EQ(pages, sheets - fedBefore);
    for (int k = 1; k < pages; ++k)
        ExpectSourcePage(ReadPnm(root + "/" + next + std::to_string(k + 1) + ".pnm"), dpi, unsigned(fedBefore + k),
                         vexo_emu::Side::Front, false);
    EXPECT_EQ(SheetsFed(stats), sheets) << ReadFile(stats);
}

void ExpectCtrlCEndsTheBatchAndTheScannerScansAgain(EmulatedScanner& scanner) {
    const std::string batch = "--source 'ADF Front' --mode Gray --resolution 150 --autocropdeskew=no -x 100 -y 120 "
                              "--batch=page%d.pnm";
    /* More sheets than the backend reads ahead, so that some are left in the
     * feeder however late the signal arrives on a loaded machine. */
    constexpr int kSheets = 10;
    const auto run = scanner.CtrlC("--feeder " + std::to_string(kSheets), batch, "[ -e page1.pnm ]", batch);
    EXPECT_EQ(run.status, SANE_STATUS_CANCELLED) << run.err;
    EXPECT_NE(run.err.find("Operation was canceled"), std::string::npos) << run.err;
    ExpectSourcePage(ReadPnm(scanner.env.Root() + "/page1.pnm"), 150, 0, vexo_emu::Side::Front, false);
    EXPECT_EQ(run.againStatus, 0) << run.againErr;
    EXPECT_NE(run.againErr.find("sane_start: Document feeder out of documents"), std::string::npos) << run.againErr;
    /* The signal costs the sheet whose page scanimage was taking and the one
     * the backend scanned ahead, no more: the next run starts with the
     * sheet after them. */
    int written = 0;
    while (FileExists(scanner.env.Root() + "/page" + std::to_string(written + 1) + ".pnm")) ++written;
    const int next = LaterSheetOf(scanner.env.Root() + "/again/page1.pnm", 150, kSheets);
    EXPECT_GE(next, written) << "the next run's first page is none of the feeder's later sheets";
    EXPECT_LE(next, written + 2) << written << " pages written";
}

void OpenSmallPage(SaneFrontEnd& fe, const char* source) {
    ASSERT_EQ(fe.Open(""), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.Set("source", source), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.Set("mode", "Gray"), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.Set("gray_doc_type", "Normal"), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.SetWord("resolution", 300), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.SetWord("autocropdeskew", SANE_FALSE), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.SetWord("br-x", SANE_FIX(100)), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.SetWord("br-y", SANE_FIX(120)), SANE_STATUS_GOOD);
}

namespace {

size_t Threads() {
    size_t n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

}  // namespace

void ExpectCancelLeavesTheDeviceUsable(EmulatedScanner& scanner) {
    scanner.env.Apply();
    SaneFrontEnd fe;
    OpenSmallPage(fe, "ADF Front");
    if (::testing::Test::HasFatalFailure()) return;
    /* Jobs of one page first, each read to its end and ended with a cancel,
     * as a front end ends a job of one page: the next start begins a new
     * job at once. The OpenMP runtime's idle workers, which the page copies
     * start and which outlive every job, are then counted among the idle
     * threads; the job's own threads are what the cancel must end. */
    for (int job = 0; job < 2; ++job) {
        Page one;
        ASSERT_EQ(fe.ScanOne(&one), SANE_STATUS_GOOD) << "job " << job;
        EXPECT_EQ(one.data.size(), (size_t)one.params.bytes_per_line * one.params.lines) << "job " << job;
        sane_cancel(fe.handle());
    }
    SANE_Parameters params{};
    ASSERT_EQ(sane_get_parameters(fe.handle(), &params), SANE_STATUS_GOOD); /* the cancelled job's end */
    const size_t idle = Threads();
    ASSERT_EQ(sane_start(fe.handle()), SANE_STATUS_GOOD);
    std::vector<SANE_Byte> buf(1000);
    SANE_Int len = 0;
    ASSERT_EQ(sane_read(fe.handle(), buf.data(), 1000, &len), SANE_STATUS_GOOD);
    sane_cancel(fe.handle());
    EXPECT_EQ(sane_read(fe.handle(), buf.data(), 1000, &len), SANE_STATUS_CANCELLED);
    EXPECT_EQ(len, 0);
    EXPECT_LE(Threads(), idle);
    /* The reader had read ahead (at most its four buffers and one page in
     * the driver): the next job scans one of the sheets still in the feeder. */
    Page p;
    ASSERT_EQ(fe.ScanOne(&p), SANE_STATUS_GOOD);
    const PnmImage page{p.params.pixels_per_line, p.params.lines, 1, 8, p.data};
    int sheet = -1;
    for (unsigned k = 1; k < 10 && sheet < 0; ++k)
        if (IsSourcePage(page, 300, k, vexo_emu::Side::Front, true)) sheet = int(k);
    EXPECT_GE(sheet, 1) << "the page after the cancel is none of the feeder's";
}

void ExpectAProgressTimerLeavesTheBatchWhole(EmulatedScanner& scanner, int sheets) {
    scanner.env.Apply();
    SaneFrontEnd fe;
    OpenSmallPage(fe, "ADF Duplex");
    if (::testing::Test::HasFatalFailure()) return;
    std::atomic<bool> done{false};
    std::atomic<int> refused{0}, asked{0};
    std::thread timer([&] {
        while (!done) {
            SANE_Parameters params{};
            if (sane_get_parameters(fe.handle(), &params) != SANE_STATUS_GOOD) ++refused;
            ++asked;
            usleep(2000);
        }
    });
    SANE_Status end = SANE_STATUS_GOOD;
    const std::vector<Page> pages = fe.Batch(&end);
    done = true;
    timer.join();
    EXPECT_EQ(end, SANE_STATUS_NO_DOCS);
    EXPECT_EQ(refused, 0) << "of " << asked << " parameter calls";
    ASSERT_EQ(pages.size(), 2u * sheets);
    for (size_t k = 0; k < pages.size(); ++k) {
        const Page& p = pages[k];
        ASSERT_EQ(p.data.size(), (size_t)p.params.bytes_per_line * p.params.lines) << "page " << k;
        const PnmImage page{p.params.pixels_per_line, p.params.lines, 1, 8, p.data};
        ExpectSourcePage(page, 300, unsigned(k / 2), k % 2 ? vexo_emu::Side::Rear : vexo_emu::Side::Front, false);
    }
}

bool InEmulatorChild(const std::string& emulatorArgs, Link link) {
    if (std::getenv(kUnderEmulator)) return true;
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    char self[PATH_MAX] = "";
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    EXPECT_GT(n, 0);
    if (n <= 0) return false;
    self[n] = '\0';
    int status = 0;
    const std::string out = RunCommand(
        std::string(kUnderEmulator) +
            "=1 ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0:abort_on_error=1 timeout 600 " +
            (link == Link::Usb ? UsbEmulator(emulatorArgs) : NetworkEmulator("", emulatorArgs)) + "'" + self + "' --gtest_filter=" + info->test_suite_name() + "." + info->name() +
            " 2>&1",
        &status);
    EXPECT_EQ(status, 0) << out;
    return false;
}

}  // namespace vexo_test
