/* Scans through Debian's dll and scanimage, the backend and the earlier
 * build of the driver interface library, on the emulator's model of it
 * (CRm120_DPI200with300X200 on the direct network link): listed beside a
 * scanner of the later build, which the same backend process serves, and
 * batches in page order against the emulator's own source pages. */
#include <gtest/gtest.h>

#include <string>

#include "EmulatedScanner.h"
#include "SaneFrontEnd.h"

using namespace vexo_test;

/* The earlier build's network scanner and the later build's USB scanner
 * (the second generation under umockdev) in one list. */
TEST(SaneEarlierBuild, ListedBesideAScannerOfTheLaterBuild) {
    EmulatedScanner net(Link::Network, kEarlierModel);
    net.env.AddDriver(OVRDRV_SO_PATH, "CSentrelD110", "2D2B");
    const std::string both = std::string(VEXO_SCANNER_EMU) + " --generation 2 --front usb -- " + net.Emulator("");
    const std::string list = RunCommand(net.env.Prefix(false) + " " + both + RuntimeFirst() + "scanimage -L 2>&1");
    EXPECT_NE(list.find("`vexo_adv:netscan:0638:2D2A' is a VEXO Rm120 Document Scanner"), std::string::npos) << list;
    EXPECT_NE(list.find("`vexo_adv:Vexo G series:0638:2D2B:"), std::string::npos) << list;
}

/* Raw pages (the driver's debug setting) arrive exact after the default
 * gamma; at 200 dpi the model scans 300 x 200 and scales. */
TEST(SaneEarlierBuild, SimplexAndDuplexBatches) {
    for (const BatchCase& c : {BatchCase{"ADF Front", "Gray", 300, 2, true}, BatchCase{"ADF Duplex", "Color", 300, 2, true},
                               BatchCase{"ADF Duplex", "Gray", 200, 2, false}}) {
        SCOPED_TRACE(std::string(c.source) + " " + c.mode + " " + std::to_string(c.dpi));
        EmulatedScanner scanner(Link::Network, kEarlierModel);
        scanner.RawPages();
        ExpectBatch(scanner, c, "--duplex-mode 7");
        if (::testing::Test::HasFailure()) return;
    }
}

/* The model's own transfer form: JPEG sides the driver decodes. */
TEST(SaneEarlierBuild, JpegSidesDecodedByTheDriver) {
    EmulatedScanner scanner(Link::Network, kEarlierModel);
    ExpectBatch(scanner, BatchCase{"ADF Duplex", "Color", 300, 2, false}, "--duplex-mode 4");
}
