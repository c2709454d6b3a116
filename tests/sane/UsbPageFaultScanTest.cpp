/* A USB scanner that lies about the end of a page, through scanimage, the
 * backend and the low-level driver under the emulator: an end of page with
 * no data or with more valid bytes than were asked for, and a page that
 * never ends. Each ends the batch with an I/O error within the guard, and
 * the pages of the sheets before it are kept. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "EmulatedScanner.h"

using namespace vexo_test;

namespace {

struct LieCase {
    const char* model;   /* CRm140 sends raster pages, CRm140J JPEG pages the driver decodes */
    const char* fault;   /* on the second sheet of a feeder of three */
    const char* source;
    const char* mode;
    int dpi;
    bool crop = true; /* the default; without it a window of 100 x 120 mm */
};

struct Run {
    int status = -1; /* scanimage's exit status; 124 or 137 when it had to be stopped */
    std::string err;
};

/* scanimage's batch with the default crop: a scanimage still running after
 * `guard` seconds gets a TERM, and a KILL 10 s later. */
Run Batch(EmulatedScanner& scanner, const LieCase& c, int guard) {
    const std::string root = scanner.env.Root();
    scanner.Shell(std::string("--model ") + c.model + " --feeder 3 --fault " + c.fault,
                  "timeout -k 10 " + std::to_string(guard) + " $RT scanimage -d \"$1\" --source '" + c.source +
                      "' --mode " + c.mode + " --resolution " + std::to_string(c.dpi) +
                      (c.crop ? "" : " --autocropdeskew=no -x 100 -y 120") + " --batch=page%d.pnm 2>scanimage.err\necho $? >scanimage.status");
    Run run;
    if (FileExists(root + "/scanimage.status")) run.status = std::atoi(ReadFile(root + "/scanimage.status").c_str());
    if (FileExists(root + "/scanimage.err")) run.err = ReadFile(root + "/scanimage.err");
    return run;
}

/* The batch ends with an I/O error after the pages of the first sheet, each
 * a cropped letter sheet or the window, and hands out nothing of the lying
 * one. */
void ExpectFirstSheetKept(EmulatedScanner& scanner, const LieCase& c, const Run& run) {
    const int pages = std::string(c.source) == "ADF Duplex" ? 2 : 1;
    EXPECT_EQ(run.status, SANE_STATUS_IO_ERROR) << run.err;
    EXPECT_NE(run.err.find("sane_start: Error during device I/O"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Batch terminated, " + std::to_string(pages) + " page"), std::string::npos) << run.err;
    const double width = c.crop ? 8.5 : 100 / 25.4, height = c.crop ? 11 : 120 / 25.4;
    for (int k = 1; k <= pages; ++k) {
        const PnmImage page = ReadPnm(scanner.env.Root() + "/page" + std::to_string(k) + ".pnm");
        EXPECT_NEAR(page.height, height * c.dpi, 0.05 * height * c.dpi) << "page " << k;
        EXPECT_NEAR(page.width, width * c.dpi, 0.05 * width * c.dpi) << "page " << k;
    }
    EXPECT_FALSE(FileExists(scanner.env.Root() + "/page" + std::to_string(pages + 1) + ".pnm"));
}

/* guard: ten times and more what a case takes on a quiet machine. */
void ExpectEachLieEndsTheBatch(const LieCase* cases, size_t count, int guard) {
    for (size_t i = 0; i < count; ++i) {
        const LieCase& c = cases[i];
        SCOPED_TRACE(std::string(c.model) + " " + c.fault + " " + c.source + " " + c.mode + " " +
                     std::to_string(c.dpi) + (c.crop ? "" : " without crop"));
        EmulatedScanner scanner;
        ExpectFirstSheetKept(scanner, c, Batch(scanner, c, guard));
    }
}

/* The end of page on the first image READ of a sheet, with no valid bytes:
 * a page of no lines, neither one of the crop's whole feeder range nor a
 * blank window. */
TEST(SaneUsbPageFaults, AnEndOfPageWithNoDataIsAnError) {
    const LieCase cases[] = {
        {"CRm140", "check:0,80,04,0@op=28/00,sheet=2", "ADF Duplex", "Color", 100},
        {"CRm140", "check:0,80,04,0@op=28/00,sheet=2", "ADF Front", "Gray", 200},
        {"CRm140", "check:0,80,04,0@op=28/00,sheet=2", "ADF Front", "Gray", 200, false},
    };
    ExpectEachLieEndsTheBatch(cases, sizeof cases / sizeof cases[0], 120);
}

/* The same end of page on the first, second or third image READ of the
 * sheet, on both models, and a start of page (ASCQ 0A) with no valid bytes:
 * one rule, the I/O error at that sheet (the raw page was once a strip of
 * the blocks before the mark, with success). */
TEST(SaneUsbPageFaults, AnEndOfPageWithNoDataOnAnyReadOfThePageIsAnError) {
    const LieCase cases[] = {
        {"CRm140", "check:0,80,04,0@op=28/00,k=1,sheet=2", "ADF Front", "Gray", 200},
        {"CRm140", "check:0,80,04,0@op=28/00,k=2,sheet=2", "ADF Front", "Gray", 200},
        {"CRm140", "check:0,80,04,0@op=28/00,k=3,sheet=2", "ADF Front", "Gray", 200},
        {"CRm140", "check:0,80,04,0@op=28/00,k=2,sheet=2", "ADF Duplex", "Color", 100},
        {"CRm140J", "check:0,80,04,0@op=28/00,k=1,sheet=2", "ADF Front", "Gray", 200},
        {"CRm140J", "check:0,80,04,0@op=28/00,k=2,sheet=2", "ADF Front", "Gray", 200},
        {"CRm140J", "check:0,80,04,0@op=28/00,k=3,sheet=2", "ADF Front", "Gray", 200},
        {"CRm140", "check:0,80,0A,0@op=28/00,k=2,sheet=2", "ADF Front", "Gray", 200},
        {"CRm140J", "check:0,80,0A,0@op=28/00,k=2,sheet=2", "ADF Front", "Gray", 200},
    };
    ExpectEachLieEndsTheBatch(cases, sizeof cases / sizeof cases[0], 120);
}

/* The JPEG model's driver ends the job with its threads whatever the page
 * left in their pipes: no valid bytes, or more than were asked for. */
TEST(SaneUsbPageFaults, AJpegPageEndWithoutItsDataEndsTheJob) {
    const LieCase cases[] = {
        {"CRm140J", "check:0,80,04,0@op=28/00,sheet=2", "ADF Duplex", "Color", 100},
        {"CRm140J", "check:0,80,04,80000000@op=28/00,sheet=2", "ADF Duplex", "Color", 100},
        {"CRm140J", "check:0,80,04,0@op=28/00,sheet=2", "ADF Front", "Gray", 200},
    };
    ExpectEachLieEndsTheBatch(cases, sizeof cases / sizeof cases[0], 120);
}

/* A page whose scanner answers GOOD to every READ is an error on both
 * models, raw and JPEG, once it has filled the crop's whole feeder range
 * (218 inches) without its end (the raw page was once handed out as a page
 * of 218 inches and the batch went on). */
TEST(SaneUsbPageFaults, APageThatNeverEndsIsAnError) {
    const LieCase cases[] = {
        {"CRm140", "endless@op=28/00,sheet=2", "ADF Front", "Gray", 200},
        {"CRm140", "endless@op=28/00,sheet=2", "ADF Duplex", "Color", 100},
        {"CRm140J", "endless@op=28/00,sheet=2", "ADF Front", "Gray", 200},
        {"CRm140J", "endless@op=28/00,sheet=2", "ADF Duplex", "Color", 100},
        /* Without crop a window of 120 mm: the page that goes on past it
         * is an error too, not a window-length page. */
        {"CRm140", "endless@op=28/00,sheet=2", "ADF Front", "Gray", 200, false},
        {"CRm140J", "endless@op=28/00,sheet=2", "ADF Front", "Gray", 200, false},
    };
    ExpectEachLieEndsTheBatch(cases, sizeof cases / sizeof cases[0], 400);
}

}  // namespace
