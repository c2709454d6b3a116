/* What the backend's page pipeline moves of each output image, from its log
 * (debug level 3) through scanimage and the test driver serving a generated
 * page: the copies of page bytes between the transfer buffer and the front
 * end's reads, on the roads that take the most steps (colour duplex with the
 * crop-deskew, gray, line art with the crop-deskew and the blank-page test,
 * several formats of one side, the two sides merged, a page split in two).
 * A copy that comes back into the pipeline fails here, and so does a clear
 * of the transfer block that goes uncounted or counts to the wrong image. */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "EmulatedScanner.h"
#include "GeneratedPage.h"
#include "SaneEnv.h"

using namespace vexo_test;

namespace {

const char kNet[] = "vexo_adv:netscan:2E4B:2C73";

struct Traffic {
    unsigned copies = 0;
    unsigned long long copied = 0, cleared = 0, read = 0;
};

/* The "page traffic" lines of the log, one an output image. */
std::vector<Traffic> TrafficOf(const std::string& log) {
    std::vector<Traffic> lines;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find("page traffic: ");
        Traffic t;
        if (at != std::string::npos &&
            sscanf(line.c_str() + at, "page traffic: %u copies of %llu bytes, %llu bytes cleared, %llu bytes read",
                   &t.copies, &t.copied, &t.cleared, &t.read) == 4)
            lines.push_back(t);
    }
    return lines;
}

struct Road {
    const char* what;
    int sides;
    const char* args;
    std::vector<unsigned> copies; /* of each output image, in order */
    /* Whether each output image takes a new page from the reader, whose
     * transfer block is cleared for it, or is made from a page taken before. */
    std::vector<bool> newPage;
};

}  // namespace

TEST(SanePageTraffic, CopiesOfEachOutputImage) {
    const Road roads[] = {
        {"colour duplex, crop-deskew", 2, "--source 'ADF Duplex' --mode Color --autocropdeskew=yes", {0, 0},
         {true, true}},
        {"gray", 1, "--source 'ADF Front' --mode Gray --autocropdeskew=no", {0}, {true}},
        {"line art, crop-deskew, blank-page test", 1,
         "--source 'ADF Front' --mode Lineart --bg-setting 'Black Background' --autocropdeskew=yes "
         "--blank-page-removal=yes",
         {0},
         {true}},
        {"colour, gray and line art of one side", 1,
         "--source 'ADF Front' --mode Color --autocropdeskew=no --multistream-list 'Color + Gray + BW' "
         "--binarization 'Fixed Processing'",
         {1, 1, 0},
         {true, false, false}},
        {"two sides merged", 2, "--source 'Merge Two Sides' --mode Gray", {0}, {true}},
        {"split in two", 1, "--source 'ADF Front' --mode Gray --autocropdeskew=no --split-image Vertical", {0, 0},
         {true, false}},
    };
    for (const Road& r : roads) {
        SCOPED_TRACE(r.what);
        SaneEnv env;
        int w = 0, h = 0;
        ASSERT_TRUE(WriteGeneratedPage(env.Root() + "/source.ppm", scangen::Backing::Dark, &w, &h));
        env.Driver("page_file", env.Root() + "/source.ppm");
        env.Driver("width", std::to_string(w));
        env.Driver("length", std::to_string(h));
        env.Driver("sides", std::to_string(r.sides));
        std::string out, err;
        const int status = env.Scanimage(std::string("-d ") + kNet + " --resolution 150 " + r.args +
                                             " --format=pnm --batch=" + env.Root() + "/page%d.pnm",
                                         &out, &err, "SANE_DEBUG_VEXO_ADV=3");
        ASSERT_EQ(status, 0) << err;
        const std::vector<Traffic> traffic = TrafficOf(err);
        ASSERT_EQ(traffic.size(), r.copies.size()) << err;
        for (size_t i = 0; i < traffic.size(); ++i) {
            const Traffic& t = traffic[i];
            printf("%s, image %zu: %u copies of %llu bytes, %llu cleared, %llu read\n", r.what, i + 1, t.copies,
                   t.copied, t.cleared, t.read);
            EXPECT_EQ(t.copies, r.copies[i]) << "image " << i + 1;
            /* The front end reads each image once, whole. */
            const PnmImage page = ReadPnm(env.Root() + "/page" + std::to_string(i + 1) + ".pnm");
            EXPECT_EQ(t.read, page.data.size()) << "image " << i + 1;
            /* The reader clears the whole transfer block of each page it
             * takes, at least the bytes the image was made from. */
            if (r.newPage[i])
                EXPECT_GE(t.cleared, t.read) << "image " << i + 1;
            else
                EXPECT_EQ(t.cleared, 0u) << "image " << i + 1;
        }
    }
}

/* The crop on the USB scanner: the transfer block starts at the 100 mm asked
 * for and grows with the A4 sheet in two steps of 10 MiB (colour at 300 dpi,
 * a page of more than 10 MiB), and the clear of all it grew by counts too. */
TEST(SanePageTraffic, AGrownTransferBlockCountsItsWholeClear) {
    setenv("SANE_DEBUG_VEXO_ADV", "3", 1);
    EmulatedScanner scanner(Link::Usb);
    std::string err;
    const int status = scanner.Scanimage(
        "--feeder 1", "--source 'ADF Front' --mode Color --resolution 300 -y 100 --autocropdeskew=yes --batch=page%d.pnm",
        &err);
    unsetenv("SANE_DEBUG_VEXO_ADV");
    ASSERT_EQ(status, 0) << err;
    const std::vector<Traffic> traffic = TrafficOf(err);
    ASSERT_EQ(traffic.size(), 1u) << err;
    const PnmImage page = ReadPnm(scanner.env.Root() + "/page1.pnm");
    printf("%u copies of %llu bytes, %llu cleared, %llu read; page %d x %d\n", traffic[0].copies, traffic[0].copied,
           traffic[0].cleared, traffic[0].read, page.width, page.height);
    ASSERT_GT(page.data.size(), 10u << 20) << "the page is larger than a step of the block";
    EXPECT_EQ(traffic[0].read, page.data.size());
    EXPECT_GE(traffic[0].cleared, traffic[0].read);
}
