/* An emulated scanner behind a private SANE installation with a real driver:
 * the USB scanner of the first protocol generation (CRm140) through the
 * low-level driver, or the network scanner of the second generation
 * (CSentrelD110 on the direct network link over 127.0.0.1) through the
 * driver interface library. scanimage runs under the scanner emulator, or
 * the calling test runs again in a child process under it. The pages it
 * writes are checked against the emulator's own source pages. */
#ifndef VEXO_TEST_EMULATEDSCANNER_H
#define VEXO_TEST_EMULATEDSCANNER_H

#include <cstdint>
#include <string>
#include <vector>

#include "PageSource.h"
#include "SaneEnv.h"
#include "SaneFrontEnd.h"

namespace vexo_test {

enum class Link { Usb, Network };

/* The model of the earlier build of the driver interface library. */
constexpr const char* kEarlierModel = "CRm120_DPI200with300X200";

class EmulatedScanner {
public:
    /* model: the driver model of the network scanner, "CSentrelD110" (the
     * driver takes JPEG from the scanner and hands out raster pages), "CZfr"
     * (JPEG pages reach the backend) or kEarlierModel (the earlier build of
     * the library on the emulator's model of it); ignored for USB. */
    explicit EmulatedScanner(Link link = Link::Usb, const std::string& model = "CSentrelD110");
    /* scanimage -d <the emulated scanner> ARGS under the emulator with its
     * arguments (feeder, faults); standard error into *err; the exit status. */
    int Scanimage(const std::string& emulatorArgs, const std::string& args, std::string* err);
    /* scanimage's Ctrl-C: scanimage -d <the scanner> ARGS runs under the
     * emulator with its arguments and gets SIGINT once the shell condition
     * WHEN holds in the folder it writes to; once it has ended, scanimage
     * AGAIN runs in that folder's "again" folder, under the same emulator. */
    struct CtrlCRun {
        int status = -1;      /* 137: still running 120 s after its start, and killed */
        double seconds = -1;  /* from the signal to scanimage's end */
        int againStatus = -1;
        std::string err, againErr;
    };
    CtrlCRun CtrlC(const std::string& emulatorArgs, const std::string& args, const std::string& when,
                   const std::string& again);
    /* The shell lines in the test's folder under the emulator with its
     * arguments: $1 is the scanner's SANE name, $RT the prefix that runs an
     * instrumented front end (as RuntimeFirst() does). The exit status. */
    int Shell(const std::string& emulatorArgs, const std::string& lines);
    /* The scanner's SANE name, from scanimage -L under the emulator. */
    std::string DeviceName();
    /* Has the driver interface library scan raw pages instead of taking
     * JPEG from the scanner (its debug setting "LLDScanRealRaw"). */
    void RawPages();
    /* Has the driver write its debug log into the test's folder, and reads it. */
    void KeepDriverLog();
    std::string DriverLog() const;
    /* The emulator command with its arguments, up to and with "--". */
    std::string Emulator(const std::string& args) const;
    SaneEnv env;

private:
    void WriteDriverSettings();
    Link link_;
    std::string emulatorModel_;  // the emulator's --model, when not its default
    bool raw_ = false;
    std::string logFolder_;  // the driver's debug log, when kept
    std::string name_;
};

/* The prefix of an uninstrumented command under the emulator that puts the
 * sanitizer runtime of an instrumented backend before the emulator's own
 * preload library (and not into the instrumented emulator); empty without
 * sanitizers. */
std::string RuntimeFirst();

/* The sheets the emulator fed in a run, from its --stats file (every
 * connection's); -1 without the file. */
int SheetsFed(const std::string& statsFile);

/* A page image as scanimage writes it (P4, P5 or P6). */
struct PnmImage {
    int width = 0, height = 0;
    int channels = 1;  /* 3 for colour */
    int depth = 8;     /* 1 for lineart: 1 = black, leftmost pixel in the top bit */
    std::vector<uint8_t> data;
};
PnmImage ReadPnm(const std::string& path);
/* The centroid of the pixels darker than 80 (the first channel) within r
 * pixels of (x, y); false when there are none. */
bool DarkCentroid(const PnmImage& page, double x, double y, int r, double* cx, double* cy);

/* True when the page is the emulator's source page of that sheet and side
 * at dpi after the steps of the pipeline that are on by default: exact, the
 * default gamma curve on 8-bit pages and the threshold of lineart; else a
 * page the driver scaled from another scan resolution, whose ink must lie
 * where the source has it but for the blended edges of the marks. */
bool IsSourcePage(const PnmImage& page, int dpi, unsigned sheet, vexo_emu::Side side, bool exact,
                  std::string* why = nullptr);
/* The sheet of sheets first..last (from 0) whose front the page is, as
 * IsSourcePage tells it (not exact); -1 when it is none of them. */
int SheetOf(const PnmImage& page, int dpi, int first, int last);
/* The same as a test expectation. */
void ExpectSourcePage(const PnmImage& page, int dpi, unsigned sheet, vexo_emu::Side side, bool exact);

/* A batch from the feeder through scanimage, checked page by page. */
struct BatchCase {
    const char* source;
    const char* mode;
    int dpi;
    int sheets;
    bool exact;  /* the pages are the source's bytes; else only its ink is checked */
};
/* Scans the batch from a feeder of c.sheets sheets and expects every page in
 * page order (page k is side k % 2 of sheet k / 2 when duplex, else the
 * front of sheet k), the end on an empty feeder and the counter logs.
 * emulatorArgs: more arguments of the emulator (a duplex transfer mode). */
void ExpectBatch(EmulatedScanner& scanner, const BatchCase& c, const std::string& emulatorArgs = "");

/* A gray simplex batch at 150 dpi that the emulator's fault ends: the pages
 * before it in order, then scanimage's text of the SANE status. */
void ExpectFaultEndsTheBatch(EmulatedScanner& scanner, const std::string& emulatorArgs, int pages, const char* end);

/* The page is one of the sheets after the first of a feeder of `sheets`
 * (the page after a cancel: the sheet the cancel stopped is ejected). */
void ExpectALaterSheet(const std::string& path, int dpi, int sheets);

/* A front end stopped in the middle of a batch from a feeder of `sheets`
 * (its pages STOPPED1.pnm ... in root), then the next batch to the end of
 * the feeder (its pages NEXT1.pnm ..., its standard error `err`): the
 * stopped one fed the sheets of its pages, and perhaps the one it was
 * reading and the one scanned ahead, at least one, wherever the stop
 * landed; the next batch scans every sheet after those, in order, and the
 * emulator fed each sheet once (its --stats file). */
void ExpectTheNextBatchScansTheRest(const std::string& root, const std::string& stopped, const std::string& next,
                                    const std::string& err, int sheets, int dpi, const std::string& stats);

/* Ctrl-C after the first page of a gray batch at 150 dpi ends it as
 * cancelled with that page written and at most two sheets fed without a
 * page (the one scanimage was taking and the one scanned ahead), and the
 * scanner scans the rest. */
void ExpectCtrlCEndsTheBatchAndTheScannerScansAgain(EmulatedScanner& scanner);

/* Opens the scanner for a gray page of 100 x 120 mm at 300 dpi, not cropped. */
void OpenSmallPage(SaneFrontEnd& fe, const char* source);
/* In the test's own process under the emulator (a feeder of 10 sheets):
 * cancel in the middle of a page ends the job's threads, and the next job
 * scans one of the sheets still in the feeder. */
void ExpectCancelLeavesTheDeviceUsable(EmulatedScanner& scanner);

/* In the test's own process under the emulator (a feeder of `sheets`): a
 * progress timer's thread asks for the parameters every 2 ms while the
 * reading thread reads a duplex batch; no call is refused and every page
 * arrives whole, in page order. */
void ExpectAProgressTimerLeavesTheBatchWhole(EmulatedScanner& scanner, int sheets);

/* True in a child process that runs the current test under the emulator
 * with the arguments; elsewhere it starts that child, expects it to pass and
 * gives false. */
bool InEmulatorChild(const std::string& emulatorArgs, Link link = Link::Usb);

}  // namespace vexo_test

#endif
