/* Scans from the emulated network scanner (the second protocol generation on
 * the direct network link over 127.0.0.1) through Debian's dll and
 * scanimage, the backend and the real driver interface library: the device
 * list beside the USB scanner, batches of every mode and side in page order
 * against the emulator's own source pages, JPEG pages the backend decodes,
 * cancel, and the faults that end a batch. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EmulatedScanner.h"
#include "PageSource.h"
#include "SaneFrontEnd.h"

using namespace vexo_test;

namespace {

std::string ListedName(const std::string& list, const std::string& start) {
    const std::string tag = "device `" + start;
    const size_t at = list.find(tag);
    if (at == std::string::npos) return "";
    return list.substr(at + 8, list.find('\'', at) - at - 8);
}

/* The USB scanner of the low-level driver and the network scanner of the
 * driver interface library in one list, each under a name of its own, and
 * each name opens its own scanner. */
TEST(SaneNetworkScan, ListedBesideTheUsbScannerUnderNamesOfTheirOwn) {
    EmulatedScanner net(Link::Network);
    net.env.AddDriver(OVRLLD_SO_PATH, "CRm140", "2C73");
    const std::string both = std::string(VEXO_SCANNER_EMU) + " --model CRm140 -- " + net.Emulator("");
    const std::string list = RunCommand(net.env.Prefix(false) + " " + both + RuntimeFirst() + "scanimage -L 2>&1");
    const std::string usb = ListedName(list, "vexo_adv:Vexo G series:0638:2C73:");
    const std::string network = ListedName(list, "vexo_adv:netscan:0638:2D2B");
    ASSERT_FALSE(usb.empty()) << list;
    ASSERT_FALSE(network.empty()) << list;
    EXPECT_NE(usb, network);
    EXPECT_NE(list.find("`vexo_adv:netscan:0638:2D2B' is a VEXO Sentrel D110 Document Scanner"), std::string::npos)
        << list;
}

/* The option table through the driver interface library: the feeder
 * sources of a scanner without a flatbed, the first of them the default
 * with its scan area, and the scanner's own NVM values. */
TEST(SaneNetworkScan, TheOptionTableShowsTheNetworkScannersAbilities) {
    EmulatedScanner net(Link::Network);
    std::string err;
    int status = 0;
    const std::string out =
        RunCommand(net.env.Prefix(false) + " " + net.Emulator("") + RuntimeFirst() +
                       "scanimage -A -d vexo_adv:netscan:0638:2D2B 2>&1",
                   &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("--source ADF Duplex|ADF Front|ADF Back|Merge Two Sides [ADF Duplex]"), std::string::npos)
        << out;
    EXPECT_NE(out.find("-x 0..215.901mm"), std::string::npos) << out;  /* 8.5 inch feeder width, on the step */
    EXPECT_NE(out.find("--serial-number <string> [D110EMU0001]"), std::string::npos) << out;
    EXPECT_NE(out.find("--long-paper-scan[=(yes|no)] [no]"), std::string::npos) << out;
}

/* Image reads (READ of data type 0) in an emulator's command log. */
size_t ImageReads(const std::string& log) {
    size_t n = 0;
    for (size_t at = log.find(" A8EAA90000"); at != std::string::npos; at = log.find(" A8EAA90000", at + 1)) ++n;
    return n;
}

/* A USB scanner of the same model, with another serial number, beside the
 * network one: the driver finds the USB one first, yet the network scanner
 * is listed (its serial number confirmed) and its name scans from it. */
TEST(SaneNetworkScan, TheNetworkNameScansFromTheNetworkScannerBesideAUsbOneOfTheSameModel) {
    EmulatedScanner net(Link::Network);
    const std::string usbLog = net.env.Root() + "/usb.log", netLog = net.env.Root() + "/net.log";
    const std::string both = std::string(VEXO_SCANNER_EMU) + " --generation 2 --front usb --serial D110USB0002 --log '" +
                             usbLog + "' -- " + net.Emulator("--feeder 1 --log '" + netLog + "'");
    const std::string list = RunCommand(net.env.Prefix(false) + " " + both + RuntimeFirst() + "scanimage -L 2>&1");
    EXPECT_NE(list.find("`vexo_adv:netscan:0638:2D2B'"), std::string::npos) << list;
    EXPECT_NE(list.find("`vexo_adv:Vexo G series:0638:2D2B:"), std::string::npos) << list;
    int status = 0;
    const std::string out = RunCommand("cd '" + net.env.Root() + "' && " + net.env.Prefix(false) + " " + both +
                                           RuntimeFirst() +
                                           "scanimage -d vexo_adv:netscan:0638:2D2B --source 'ADF Front' --mode Gray "
                                           "--resolution 150 -x 100 -y 120 --autocropdeskew=no --batch=page%d.pnm 2>&1",
                                       &status);
    EXPECT_NE(out.find("Batch terminated, 1 page scanned"), std::string::npos) << out;
    EXPECT_GT(ImageReads(ReadFile(netLog)), 0u) << out;
    EXPECT_EQ(ImageReads(ReadFile(usbLog)), 0u);
    ExpectSourcePage(ReadPnm(net.env.Root() + "/page1.pnm"), 150, 0, vexo_emu::Side::Front, false);
}

TEST(SaneNetworkScan, SimplexGrayLineartAndColourBatches) {
    for (const BatchCase& c : {BatchCase{"ADF Front", "Gray", 300, 3, false}, BatchCase{"ADF Front", "Lineart", 300, 2, false},
                               BatchCase{"ADF Front", "Color", 150, 2, false}}) {
        EmulatedScanner scanner(Link::Network);
        ExpectBatch(scanner, c);
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(SaneNetworkScan, DuplexColourAndGrayBatches) {
    for (const BatchCase& c : {BatchCase{"ADF Duplex", "Color", 300, 2, false}, BatchCase{"ADF Duplex", "Gray", 200, 2, false}}) {
        EmulatedScanner scanner(Link::Network);
        ExpectBatch(scanner, c);
        if (::testing::Test::HasFailure()) return;
    }
}

/* Duplex in every transfer mode the scanner may answer, colour and gray:
 * the driver takes JPEG sides where it can decode them in that mode and raw
 * sides elsewhere; the pages arrive in page order, front first. */
class SaneNetworkDuplexModes : public ::testing::TestWithParam<int> {};

TEST_P(SaneNetworkDuplexModes, DuplexBatchesArriveInPageOrder) {
    for (const BatchCase& c : {BatchCase{"ADF Duplex", "Color", 200, 2, false}, BatchCase{"ADF Duplex", "Gray", 150, 2, false}}) {
        SCOPED_TRACE(c.mode);
        EmulatedScanner scanner(Link::Network);
        ExpectBatch(scanner, c, "--duplex-mode " + std::to_string(GetParam()));
        if (::testing::Test::HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, SaneNetworkDuplexModes, ::testing::Range(0, 8));

/* A scan longer than the sheet, not cropped: the lines below the sheet's end
 * take each side's padding value, which the driver measures on the
 * scanner's background of that side. In mode 1 that background arrives in
 * interleave units longer than its few lines: the rear's lines are the
 * second part of the read, not lost (a rear filled with black). */
TEST(SaneNetworkScan, BelowTheSheetBothSidesTakeTheirBackgroundInTransferMode1) {
    const int dpi = 150, sheetLines = 11 * dpi; /* the emulator's sheets are 11 inches long */
    EmulatedScanner scanner(Link::Network);
    std::string err;
    ASSERT_EQ(scanner.Scanimage("--feeder 1 --duplex-mode 1",
                                "--source 'ADF Duplex' --mode Gray --resolution " + std::to_string(dpi) +
                                    " --autocropdeskew=no -x 50 -y 330 --batch=page%d.pnm",
                                &err),
              0)
        << err;
    int below[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const PnmImage page = ReadPnm(scanner.env.Root() + "/page" + std::to_string(k + 1) + ".pnm");
        ASSERT_GT(page.height, sheetLines + dpi / 2) << k;
        /* the mean of the lines from a quarter inch below the sheet on */
        uint64_t sum = 0, n = 0;
        for (int y = sheetLines + dpi / 4; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x) sum += page.data[size_t(y) * page.width + x], ++n;
        below[k] = int(sum / n);
    }
    EXPECT_GT(below[0], 64);
    EXPECT_NEAR(below[1], below[0], 8) << "front " << below[0] << ", rear " << below[1];
}

/* A model whose driver hands the scanner's JPEG pages to the backend, which decodes them. */
TEST(SaneNetworkScan, JpegPagesDecodedInPageOrder) {
    for (const BatchCase& c : {BatchCase{"ADF Front", "Gray", 300, 3, false}, BatchCase{"ADF Duplex", "Color", 200, 2, false}}) {
        EmulatedScanner scanner(Link::Network, "CZfr");
        ExpectBatch(scanner, c);
        if (::testing::Test::HasFailure()) return;
    }
}

/* Long paper with JPEG pages: the image library's strip-wise JPEG crop
 * turns each page into its raster, the sheet's lines first; with automatic
 * crop on, the page is cut down to the document it finds. */
TEST(SaneNetworkScan, LongPaperJpegPagesGoThroughTheStripWiseCrop) {
    const int dpi = 150, sheetLines = 11 * dpi;  /* the emulator's sheets are 11 inches long */
    for (const char* crop : {"no", "yes"}) {
        SCOPED_TRACE(crop);
        EmulatedScanner scanner(Link::Network, "CZfr");
        std::string err;
        ASSERT_EQ(scanner.Scanimage("--feeder 2",
                                    "--source 'ADF Front' --mode Gray --resolution " + std::to_string(dpi) + " -x 100 "
                                        "--long-paper-scan=yes --autocropdeskew=" + crop + " --batch=page%d.pnm",
                                    &err),
                  0)
            << err;
        EXPECT_NE(err.find("Batch terminated, 2 pages scanned"), std::string::npos) << err;
        for (int k = 0; k < 2 && !::testing::Test::HasFailure(); ++k) {
            PnmImage page = ReadPnm(scanner.env.Root() + "/page" + std::to_string(k + 1) + ".pnm");
            ASSERT_GT(page.width, 0);
            if (std::string(crop) == "yes") {
                /* Cut to the document: no longer than the sheet, no wider than the feeder. */
                EXPECT_LE(page.height, sheetLines);
                EXPECT_GT(page.height, sheetLines / 2);
                EXPECT_LE(page.width, 17 * dpi / 2);
                continue;
            }
            /* The scan's width and the long page's length; the sheet's lines are its source page. */
            EXPECT_EQ(page.width, int(100 / 25.4 * dpi));
            ASSERT_GE(page.height, sheetLines);
            page.height = sheetLines;
            page.data.resize(size_t(page.width) * sheetLines);
            ExpectSourcePage(page, dpi, k, vexo_emu::Side::Front, false);
        }
    }
}

struct FaultCase {
    const char* emulator;  /* feeder and faults */
    bool raw;              /* raw pages from the scanner (else JPEG the driver decodes) */
    int pages;             /* scanned before the end */
    const char* end;       /* scanimage's text of the SANE status */
};

TEST(SaneNetworkScan, AJamAMultiFeedAndAVanishedDeviceEndTheBatch) {
    const FaultCase cases[] = {
        {"--feeder 2,jam:400,1", false, 2, "Document feeder jammed"},
        /* The multi-feed page is not handed out: the device cannot tell it apart. */
        {"--feeder 1,multifeed,1", true, 1, "Document feeder jammed"},
        /* The device leaves the network as the second page is read. */
        {"--feeder 3 --fault vanish@op=A8/0000,k=2", false, 1, "Error during device I/O"},
    };
    for (const FaultCase& c : cases) {
        EmulatedScanner scanner(Link::Network);
        if (c.raw) scanner.RawPages();
        ExpectFaultEndsTheBatch(scanner, c.emulator, c.pages, c.end);
    }
}

/* Ctrl-C in scanimage: its signal handler's sane_cancel ends the batch with
 * SANE_STATUS_CANCELLED (scanimage's exit status), and the scanner scans the
 * sheets still in its feeder. */
TEST(SaneNetworkScan, CtrlCEndsTheBatchAsCancelledAndTheScannerScansAgain) {
    EmulatedScanner scanner(Link::Network);
    ExpectCtrlCEndsTheBatchAndTheScannerScansAgain(scanner);
}

TEST(SaneNetworkScan, CancelStopsTheThreadsAndTheDeviceScansAgain) {
    if (!InEmulatorChild("--feeder 10", Link::Network)) return;
    EmulatedScanner scanner(Link::Network);
    /* Raw pages, so that the page after the cancel tells its sheet exactly. */
    scanner.RawPages();
    ExpectCancelLeavesTheDeviceUsable(scanner);
}

/* A front end's progress timer on its own thread while the pages are read. */
TEST(SaneNetworkScan, AProgressTimersCallsLeaveTheBatchWhole) {
    if (!InEmulatorChild("--feeder 3", Link::Network)) return;
    EmulatedScanner scanner(Link::Network);
    scanner.RawPages();
    ExpectAProgressTimerLeavesTheBatchWhole(scanner, 3);
}

}  // namespace
