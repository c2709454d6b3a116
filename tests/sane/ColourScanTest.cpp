/* scanimage through the backend from the emulated scanner, with the image
 * library's colour features: gray pages in the document mode (also the
 * emulator's text page of flat levels), custom-colour
 * dropout of a form's ruling in Gray and Lineart, filled margins, and the
 * automatic colour decision. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "EmulatedScanner.h"
#include "ScanGenerator.h"

using namespace vexo_test;

namespace {

constexpr int kDpi = 150;
constexpr double kDocWidth = 4.0, kDocHeight = 5.0;
const std::string kArea = " --resolution 150 --autocropdeskew=no -x 127 -y 152 --batch=page%d.pnm";

/* Gray level (8-bit) or whiteness (lineart) of a page pixel. */
int Level(const PnmImage& p, int x, int y) {
    if (p.depth == 1) return (p.data[size_t(y) * ((p.width + 7) / 8) + size_t(x / 8)] >> (7 - x % 8)) & 1 ? 0 : 255;
    const uint8_t* px = &p.data[(size_t(y) * p.width + x) * p.channels];
    return p.channels == 1 ? px[0] : (3 * px[0] + 6 * px[1] + px[2]) / 10;
}

/* The document point under a page pixel: the document is centred on the
 * scanned area, turned by `angle` degrees about its centre. */
void ToDocument(const PnmImage& p, int x, int y, double* u, double* v, double angle = 0) {
    const double dx = (x + 0.5) / kDpi - double(p.width) / kDpi / 2, dy = (y + 0.5) / kDpi - double(p.height) / kDpi / 2;
    const double c = std::cos(angle * M_PI / 180), s = std::sin(angle * M_PI / 180);
    *u = dx * c - dy * s + kDocWidth / 2;
    *v = dx * s + dy * c + kDocHeight / 2;
}

/* Share of the form's ruling pixels (away from their edges) that come out at least 250. */
double RulingWhite(const PnmImage& p) {
    scangen::PageSpec spec;
    spec.docWidth = kDocWidth, spec.docHeight = kDocHeight, spec.content = scangen::Content::Form;
    size_t n = 0, white = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            double u, v;
            ToDocument(p, x, y, &u, &v);
            const double d = 0.5 / kDpi;
            if (!(scangen::OnFormRuling(spec, u, v - d) && scangen::OnFormRuling(spec, u, v + d))) continue;
            if (scangen::OnFormStamp(spec, u, v) || scangen::InkOf(spec, u, v) > 0) continue;
            ++n;
            white += Level(p, x, y) >= 250;
        }
    return n ? double(white) / double(n) : 0;
}

/* Share of the form's stamp pixels (away from its edges and the ink) that
 * come out at least 250, and share of the pixels on the stamp or within two
 * pixels of it that come out black (below 128). */
struct StampLeft {
    double white = 0, black = 0;
};
StampLeft Stamp(const PnmImage& p) {
    scangen::PageSpec spec;
    spec.docWidth = kDocWidth, spec.docHeight = kDocHeight, spec.content = scangen::Content::Form;
    size_t n = 0, white = 0, all = 0, black = 0;
    StampLeft left;
    const double d = 2.0 / kDpi;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            double u, v;
            ToDocument(p, x, y, &u, &v);
            if (scangen::InkOf(spec, u, v) > 0) continue;
            bool near = false, inside = true;
            for (double du : {-d, 0.0, d})
                for (double dv : {-d, 0.0, d}) {
                    const bool on = scangen::OnFormStamp(spec, u + du, v + dv);
                    near |= on, inside &= on;
                }
            if (!near) continue;
            ++all;
            black += Level(p, x, y) < 128;
            if (!inside) continue;
            ++n;
            white += Level(p, x, y) >= 250;
        }
    left.white = n ? double(white) / double(n) : 0;
    left.black = all ? double(black) / double(all) : 0;
    return left;
}

/* Share of the document's text bars (ink) that come out below `level` (dark: 128). */
double InkDark(const PnmImage& p, int level = 128) {
    scangen::PageSpec spec;
    spec.docWidth = kDocWidth, spec.docHeight = kDocHeight, spec.content = scangen::Content::Form;
    size_t n = 0, dark = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            double u, v;
            ToDocument(p, x, y, &u, &v);
            const double d = 1.0 / kDpi;
            if (!(scangen::InkOf(spec, u - d, v - d) > 0 && scangen::InkOf(spec, u + d, v + d) > 0)) continue;
            ++n;
            dark += Level(p, x, y) < level;
        }
    return n ? double(dark) / double(n) : 0;
}

/* The level below which a share of the page's pixels lies. */
int Percentile(const PnmImage& p, double share) {
    std::vector<int> levels;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) levels.push_back(Level(p, x, y));
    std::nth_element(levels.begin(), levels.begin() + long(share * (levels.size() - 1)), levels.end());
    return levels[size_t(share * (levels.size() - 1))];
}

PnmImage ScanOne(const std::string& document, const std::string& options, std::string* err) {
    EmulatedScanner scanner;
    if (scanner.Scanimage("--feeder 1 --document " + document, "--source 'ADF Front'" + options + kArea, err) != 0)
        return PnmImage{};
    return ReadPnm(scanner.env.Root() + "/page1.pnm");
}

const std::string kForm = "content=form,width=4,height=5";
const std::string kBars = "width=4,height=5";

TEST(ColourScan, GrayPagesAreStretchedInTheDocumentMode) {
    std::string err;
    const PnmImage document = ScanOne(kBars, " --mode Gray --gray_doc_type Document", &err);
    ASSERT_GT(document.width, 0) << err;
    const PnmImage normal = ScanOne(kBars, " --mode Gray --gray_doc_type Normal", &err);
    ASSERT_GT(normal.width, 0) << err;
    /* The paper (most of the page) turns white; the ink stays dark. */
    EXPECT_GE(Percentile(document, 0.5), 254);
    EXPECT_LE(Percentile(normal, 0.5), 248);
    EXPECT_LE(Percentile(document, 0.01), 60);
}

/* The emulator's own text page (paper and print each one flat level) with
 * the crop on, as a user scans it: the document mode whitens the paper and
 * keeps the print where the source page has it. */
TEST(ColourScan, TheTextPageOfFlatLevelsKeepsItsPrintInTheDocumentMode) {
    EmulatedScanner scanner;
    std::string err;
    ASSERT_EQ(scanner.Scanimage("--feeder 1", "--source 'ADF Front' --mode Gray --resolution 150 --batch=page%d.pnm",
                                &err),
              0)
        << err;
    const PnmImage page = ReadPnm(scanner.env.Root() + "/page1.pnm");
    ASSERT_GT(page.width, 0) << err;
    vexo_emu::PageGeometry g;
    g.bytesPerLine = uint32_t(page.width);
    g.lines = uint32_t(page.height);
    g.xres = g.yres = kDpi;
    vexo_emu::PageSource source(g, 0);
    std::vector<uint8_t> sheet;
    source.Read(size_t(source.size()), sheet);
    const auto darkIn = [](const std::vector<uint8_t>& v) {
        return double(std::count_if(v.begin(), v.end(), [](uint8_t l) { return l < 128; }));
    };
    const double pixels = double(page.width) * page.height, ink = darkIn(sheet), dark = darkIn(page.data);
    EXPECT_GE(Percentile(page, 0.5), 254);
    EXPECT_GT(ink / pixels, 0.05);
    EXPECT_NEAR(dark / pixels, ink / pixels, 0.01);
}

TEST(ColourScan, ACustomColourIsDroppedFromGrayAndLineartPages) {
    /* Custom makes the advanced switch read-only, so it is set first. */
    const std::string custom = " --adv-color-dropout=yes --color-dropout Custom --color-dropout-custom-color-red 225"
                               " --color-dropout-custom-color-green 60 --color-dropout-custom-color-blue 55";
    for (const std::string mode : {"Gray", "Lineart"}) {
        std::string err;
        const PnmImage plain = ScanOne(kForm, " --mode " + mode, &err);
        ASSERT_GT(plain.width, 0) << mode << " " << err;
        const PnmImage dropped = ScanOne(kForm, " --mode " + mode + custom, &err);
        ASSERT_GT(dropped.width, 0) << mode << " " << err;
        EXPECT_EQ(dropped.depth, mode == "Gray" ? 8 : 1);
        EXPECT_LT(RulingWhite(plain), 0.05) << mode;
        EXPECT_GE(RulingWhite(dropped), 0.95) << mode;
        /* The text stays dark. In Gray the backend hands over a page whose
         * paper its document curve has brightened to 255: the stretch must
         * not take its highlight from the ink. */
        EXPECT_LE(Percentile(dropped, 0.005), 60) << mode;
        EXPECT_GE(InkDark(dropped), 0.95) << mode;
        printf("%s: ruling white %.1f %%, text dark %.1f %% (without dropout: ruling white %.1f %%)\n", mode.c_str(),
               100 * RulingWhite(dropped), 100 * InkDark(dropped), 100 * RulingWhite(plain));
    }
}

/* The automatic dropout of every colour in `colours`, in Gray and Lineart,
 * fast ("Normal") and quality, on a form ruled in `own` (with the form's red
 * stamp): the own colour removes the ruling in both modes, the automatic
 * choice in quality mode, another colour leaves it. The text stays dark in
 * Lineart; in Gray the second pass's dark shades of blue and green (8, 30,
 * 80 and 10, 80, 10) lie near the gray text (about 100 here) and lighten it
 * to about 125-140, so there it must only stay clearly below the white
 * paper. The automatic choice drops the one colour that leads the page's
 * colours: in quality mode the ruling's, with the stamp only when that is
 * red too. In fast mode it looks for colours only below the page's document
 * threshold, which this form's wide print puts under the print itself: it
 * finds none and makes a gray stretch, which leaves the red and the blue
 * ruling (the light green one fades in Lineart). */
void DropoutTable(const std::string& own, const std::vector<std::string>& colours) {
    std::string lower = own;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    const std::string form = kForm + ",ruling=" + lower;
    for (const std::string mode : {"Gray", "Lineart"})
        for (const std::string& colour : colours)
            for (const std::string speed : {"Normal", "Quality"}) {
                std::string err;
                const std::string what = own + " ruling, " + mode + " " + colour + " " + speed;
                const PnmImage dropped = ScanOne(form,
                                                 " --mode " + mode + " --adv-color-dropout=yes --color-dropout " +
                                                     colour + " --adv-color-dropout-mode " + speed,
                                                 &err);
                ASSERT_GT(dropped.width, 0) << what << " " << err;
                EXPECT_EQ(dropped.depth, mode == "Gray" ? 8 : 1);
                const StampLeft stamp = Stamp(dropped);
                printf("%-36s ruling white %5.1f %%, stamp white %5.1f %%, text dark %5.1f %%, below 200 %5.1f %%\n",
                       what.c_str(), 100 * RulingWhite(dropped), 100 * stamp.white, 100 * InkDark(dropped),
                       100 * InkDark(dropped, 200));
                const bool quality = speed == "Quality";
                if (colour == own || (colour == "Auto" && quality)) {
                    EXPECT_GE(RulingWhite(dropped), 0.95) << what;
                    EXPECT_GE(InkDark(dropped, mode == "Gray" && own != "Red" ? 200 : 128), 0.95) << what;
                }
                if (colour != own && colour != "Auto") EXPECT_LT(RulingWhite(dropped), 0.5) << what;
                if (colour == "Auto" && quality) {
                    if (own == "Red")
                        EXPECT_GE(stamp.white, 0.95) << what;
                    else
                        EXPECT_LT(stamp.white, 0.5) << what;
                }
                if (colour == "Auto" && !quality && own != "Green") EXPECT_LT(RulingWhite(dropped), 0.5) << what;
            }
}

TEST(ColourScan, TheAutomaticDropoutRemovesRedRulingAndKeepsTheText) {
    DropoutTable("Red", {"Red", "Green", "Blue", "Auto"});
}

TEST(ColourScan, TheAutomaticDropoutRemovesGreenRulingAndKeepsTheText) {
    DropoutTable("Green", {"Green", "Red", "Auto"});
}

TEST(ColourScan, TheAutomaticDropoutRemovesBlueRulingAndKeepsTheText) {
    DropoutTable("Blue", {"Blue", "Auto"});
}

/* Share of the inside of a form's gray print (its text bars, at level 45,
 * at least 2 pixels from their edges; not the near-black marks) that comes
 * out darker than 128, on the form of sheet `sheet` (its seed) turned by
 * `angle`. */
double PrintInsideDark(const PnmImage& p, unsigned sheet, double angle) {
    scangen::PageSpec spec;
    spec.docWidth = kDocWidth, spec.docHeight = kDocHeight, spec.content = scangen::Content::Form;
    spec.seed += sheet;
    size_t n = 0, dark = 0;
    const double d = 2.0 / kDpi;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            double u, v;
            ToDocument(p, x, y, &u, &v, angle);
            bool inside = true;
            for (double du : {-d, 0.0, d})
                for (double dv : {-d, 0.0, d}) inside &= scangen::InkOf(spec, u + du, v + dv) > 20;
            if (!inside) continue;
            ++n;
            dark += Level(p, x, y) < 128;
        }
    return n ? double(dark) / double(n) : 0;
}

/* The automatic dropout in quality mode on sheets of the red-ruled form fed
 * a little askew, the crop off: the print's blended edges spread its
 * distances from the drop colours over a range, and the first falling run of
 * four bins among them was taken for the white point, high up under the
 * print's own distance, which then came out light gray, and in Lineart
 * hollow (its outline only). The white point stays in the lower half of the
 * black point's range: the print stays dark inside on both scanners. */
TEST(ColourScan, TheAutomaticDropoutKeepsTheInsideOfAskewPrintDark) {
    constexpr int kSheets = 3;
    for (const double angle : {3.0, 0.5})
        for (const Link link : {Link::Usb, Link::Network})
            for (const std::string mode : {"Lineart", "Gray"}) {
                char what[64];
                snprintf(what, sizeof what, "%s, %s, %.1f degrees", link == Link::Usb ? "USB" : "network", mode.c_str(),
                         angle);
                EmulatedScanner scanner(link);
                std::string err;
                ASSERT_EQ(scanner.Scanimage("--feeder " + std::to_string(kSheets) + " --document " + kForm +
                                                ",ruling=red,angle=" + std::to_string(angle),
                                            "--source 'ADF Front' --mode " + mode +
                                                " --color-dropout Auto --adv-color-dropout-mode Quality" + kArea,
                                            &err),
                          0)
                    << what << " " << err;
                for (unsigned sheet = 0; sheet < kSheets; ++sheet) {
                    const PnmImage page =
                        ReadPnm(scanner.env.Root() + "/page" + std::to_string(sheet + 1) + ".pnm");
                    ASSERT_GT(page.width, 0) << what;
                    const double dark = PrintInsideDark(page, sheet, angle);
                    printf("%-28s sheet %u: gray print inside dark %5.1f %%\n", what, sheet + 1, 100 * dark);
                    EXPECT_GE(dark, 0.9) << what << ", sheet " << sheet + 1;
                }
            }
}

/* Auto (and Custom) turn the advanced switch on and make it read-only, so
 * the switch given after them is refused; the texts of both options say so
 * (scanimage's help leaves a read-only option out), and the switch given
 * before them is taken. */
TEST(ColourScan, TheAutomaticDropoutSetsTheAdvancedSwitchItself) {
    EmulatedScanner scanner;
    std::string err;
    EXPECT_NE(scanner.Scanimage("--feeder 1", " --mode Lineart --color-dropout Auto --adv-color-dropout=yes" + kArea,
                                &err),
              0);
    EXPECT_NE(err.find("attempted to set readonly option adv-color-dropout"), std::string::npos) << err;
    /* the text scanimage shows under an option */
    auto text = [&](const std::string& options, const std::string& option) {
        EXPECT_EQ(scanner.Scanimage("", options + " --help >help.txt", &err), 0) << err;
        const std::string help = ReadFile(scanner.env.Root() + "/help.txt");
        const size_t at = help.find("--" + option + " "), bracket = help.find("--" + option + "[");
        const size_t from = std::min(at, bracket);
        if (from == std::string::npos) return std::string();
        /* its lines joined: scanimage wraps a long text */
        std::string joined;
        for (char c : help.substr(from, help.find("\n    --", from + 2) - from))
            if (!std::isspace(static_cast<unsigned char>(c)) || (!joined.empty() && joined.back() != ' '))
                joined += std::isspace(static_cast<unsigned char>(c)) ? ' ' : c;
        return joined;
    };
    EXPECT_NE(text(" --mode Lineart --color-dropout Auto", "color-dropout")
                  .find("Auto and Custom turn the advanced color dropout on and make its option read-only"),
              std::string::npos);
    EXPECT_NE(text(" --mode Lineart", "adv-color-dropout").find("The Auto and Custom color dropouts turn it on"),
              std::string::npos);
    EXPECT_EQ(scanner.Scanimage("--feeder 1", " --mode Lineart --adv-color-dropout=yes --color-dropout Auto" + kArea,
                                &err),
              0)
        << err;
}

/* The scanner's red filter in Lineart: the stamp's red (205) lies 41 levels
 * below the paper's (246). The dynamic threshold keeps a step of at least
 * twice its sensitivity as an edge, so at the default sensitivity of 20 the
 * stamp's outline stays black, at 25 it goes; the image library's red
 * dropout removes the stamp whole. */
TEST(ColourScan, TheRedFilterLeavesTheStampsOutlineToTheThresholdsEdges) {
    struct Case {
        const char* options;
        bool outline;
    } cases[] = {
        {" --color-dropout Red", true},
        {" --color-dropout Red --binarization-value 25", false},
        {" --adv-color-dropout=yes --color-dropout Red", false},
    };
    for (const Case& c : cases) {
        std::string err;
        const PnmImage page = ScanOne(kForm, std::string(" --mode Lineart") + c.options, &err);
        ASSERT_GT(page.width, 0) << c.options << " " << err;
        const StampLeft stamp = Stamp(page);
        printf("%-48s stamp and its edge black %5.1f %%, ruling white %5.1f %%\n", c.options, 100 * stamp.black,
               100 * RulingWhite(page));
        if (c.outline)
            EXPECT_GT(stamp.black, 0.2) << c.options;
        else
            EXPECT_LT(stamp.black, 0.05) << c.options;
        EXPECT_GE(RulingWhite(page), 0.95) << c.options;
    }
}

/* The document's plain paper, away from its edges, the ruling, the stamp
 * and the ink: the pixels' offsets in the page. */
std::vector<size_t> PaperPixels(const PnmImage& p) {
    scangen::PageSpec spec;
    spec.docWidth = kDocWidth, spec.docHeight = kDocHeight, spec.content = scangen::Content::Form;
    std::vector<size_t> at;
    const double d = 2.0 / kDpi;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            double u, v;
            ToDocument(p, x, y, &u, &v);
            if (u < 0.2 || v < 0.2 || u > kDocWidth - 0.2 || v > kDocHeight - 0.2) continue;
            bool near = false;
            for (double du : {-d, 0.0, d})
                for (double dv : {-d, 0.0, d})
                    near |= scangen::OnFormRuling(spec, u + du, v + dv) || scangen::OnFormStamp(spec, u + du, v + dv) ||
                            scangen::InkOf(spec, u + du, v + dv) > 0;
            if (!near) at.push_back((size_t(y) * p.width + x) * p.channels);
        }
    return at;
}

/* Share of the paper pixels of one colour. */
double PaperShare(const PnmImage& p, const uint8_t* rgb) {
    const std::vector<size_t> at = PaperPixels(p);
    size_t same = 0;
    for (size_t o : at) same += std::equal(rgb, rgb + 3, p.data.begin() + long(o));
    return at.empty() ? 0 : double(same) / double(at.size());
}

TEST(ColourScan, BackgroundProcessingKeepsTheTextAndPaintsThePaper) {
    std::string err;
    const PnmImage plain = ScanOne(kForm, " --mode Color", &err);
    ASSERT_GT(plain.width, 0) << err;
    const uint8_t white[3] = {255, 255, 255};
    /* The backend's colour curve already leaves this paper flat white: smoothing keeps it so. */
    const PnmImage smooth = ScanOne(kForm, " --mode Color --background-processing Smooth", &err);
    ASSERT_GT(smooth.width, 0) << err;
    const PnmImage removed =
        ScanOne(kForm,
                " --mode Color --background-processing Removal --background-processing-setting Custom"
                " --background-processing-fillcolor-r 90 --background-processing-fillcolor-g 120"
                " --background-processing-fillcolor-b 150",
                &err);
    ASSERT_GT(removed.width, 0) << err;
    /* The backend's colour curve runs after the background step, so the
     * fill arrives brightened: the paper is one colour, not white. */
    const std::vector<size_t> paper = PaperPixels(removed);
    const uint8_t* middle = &removed.data[paper[paper.size() / 2]];
    const uint8_t painted[3] = {middle[0], middle[1], middle[2]};
    EXPECT_FALSE(std::equal(painted, painted + 3, white));
    EXPECT_LT(painted[0], painted[2]) << "the fill's blue above its red";
    printf("paper white: plain %.1f %%, smoothed %.1f %%; removal: paper (%d, %d, %d) on %.1f %%; text dark %.1f / %.1f %%\n",
           100 * PaperShare(plain, white), 100 * PaperShare(smooth, white), painted[0], painted[1], painted[2],
           100 * PaperShare(removed, painted),
           100 * InkDark(smooth), 100 * InkDark(removed));
    EXPECT_GE(PaperShare(smooth, white), PaperShare(plain, white) - 0.01);
    EXPECT_GE(PaperShare(removed, painted), 0.9);
    EXPECT_GE(InkDark(smooth), 0.95);
    EXPECT_GE(InkDark(removed), 0.95);
}

TEST(ColourScan, EdgeCleanupFillsTheMargins) {
    std::string err;
    const std::string doc = "width=4,height=5,backing=dark";
    const PnmImage raw = ScanOne(doc, " --mode Gray --gray_doc_type Normal", &err);
    ASSERT_GT(raw.width, 0) << err;
    const PnmImage filled = ScanOne(doc, " --mode Gray --gray_doc_type Normal --edge-cleanup=yes --edge-cleanup-range 5", &err);
    ASSERT_GT(filled.width, 0) << err;
    const int range = int(kDpi * 5 / 25.4);
    /* The dark backing at the page's edges turns white within the range and stays dark beyond it. */
    for (int y : {range + 3, filled.height / 2, filled.height - range - 4}) {
        EXPECT_LT(Level(raw, 1, y), 80);
        EXPECT_EQ(Level(filled, 1, y), 255) << y;
        EXPECT_EQ(Level(filled, range - 1, y), 255) << y;
        EXPECT_EQ(Level(filled, filled.width - range, y), 255) << y;
        EXPECT_LT(Level(filled, range + 2, y), 80) << y;
    }
    for (int x : {range + 2, filled.width / 2}) {
        EXPECT_LT(Level(raw, x, 1), 80);
        EXPECT_EQ(Level(filled, x, 1), 255);
        EXPECT_EQ(Level(filled, x, filled.height - 2), 255);
        EXPECT_LT(Level(filled, x, range + 2), 80);
    }
}

TEST(ColourScan, AutomaticColourDetectionKeepsColourAndConvertsTheRest) {
    std::string err;
    const std::string mode = " --mode 'Auto Color Detection' --auto-color-front-noncolor-mode ";
    const PnmImage form = ScanOne(kForm, mode + "Gray", &err);
    ASSERT_GT(form.width, 0) << err;
    EXPECT_EQ(form.channels, 3) << "a stamped form is colour";
    const PnmImage gray = ScanOne(kBars, mode + "Gray", &err);
    ASSERT_GT(gray.width, 0) << err;
    EXPECT_EQ(gray.channels, 1);
    EXPECT_EQ(gray.depth, 8);
    const PnmImage bw = ScanOne(kBars, mode + "BW", &err);
    ASSERT_GT(bw.width, 0) << err;
    EXPECT_EQ(bw.depth, 1);
}

}  // namespace
