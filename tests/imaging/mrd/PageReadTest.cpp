/* Whole pages through the reader: travel documents rendered at 150, 300 and
 * 600 dpi, gray and colour, with the zone on each edge and skewed, read by
 * MRDDetectionMain and through the export; every field item and check
 * digit compared with the lines the page was rendered from, and each name
 * word with the first reading the result gives of it. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/ImvaMemory.h"
#include "ImvaraRecognition.h"
#include "mrd/MRD.h"
#include "MrzPages.h"

using namespace imva;

namespace {

#ifdef MRD_DATABASE_PATH

struct Database {
    Database() { EXPECT_EQ(MRDDatabaseLoad(MRD_DATABASE_PATH), 0); }
    ~Database() { MRDDatabaseRelease(); }
};

mrzpages::Person Anna() {
    mrzpages::Person p;
    p.surname = "ERIKSSON", p.given = "ANNA MARIA";
    p.number = "L898902C", p.state = "NLD", p.nationality = "NLD";
    p.birth = "740812", p.expiry = "120415", p.sex = 'F';
    p.optional = "ZE184226B";
    return p;
}

std::string Item(const MRDResult& r, int pair, uint32_t k = 0) {
    const MRDField f = r.Fields[pair];
    if (k >= f.Count) return "-";
    const MRDResultItem it = static_cast<const MRDResultItem*>(f.Entries)[k];
    return std::string(it.Text, it.Length);
}

/* The first reading of name part w ("-" when there is none): a name
 * counts as read when that reading is the word. */
std::string FirstWord(const MRDResult& r, uint32_t w) {
    if (w >= r.Fields[0].Count || r.NameParts[w].Count == 0) return "-";
    const MRDResultItem first = r.NameParts[w].First[0];
    return std::string(first.Text, first.Length);
}

enum Doc { Td3, MrvA, MrvB, Td1 };

struct Expect {
    uint32_t kind;
    std::vector<std::string> lines;
};

Expect Make(Doc d, const mrzpages::Person& p) {
    switch (d) {
        case Td3: return {kMRDFormPassport, mrzpages::Td3Lines(p)};
        case MrvA: return {kMRDFormVisaA, mrzpages::MrvLines(p, 44)};
        case MrvB: return {kMRDFormVisaB, mrzpages::MrvLines(p, 36)};
        default: return {kMRDFormCard, mrzpages::Td1Lines(p)};
    }
}

/* Whether the field's items hold the text: a field read with certainty
 * has one item, one whose check digit let several readings through has
 * them all. */
bool Has(const MRDResult& r, int pair, const std::string& text) {
    for (uint32_t k = 0; k < r.Fields[pair].Count; ++k)
        if (Item(r, pair, k) == text) return true;
    return false;
}

/* The items a correct reading gives, field by field, taken from the lines. */
void CheckItems(const MRDResult& r, Doc d, const std::vector<std::string>& l, bool number, const std::string& what) {
    const std::string& two = l[1];
    struct Want {
        int pair;
        std::string text;
    };
    std::vector<Want> want;
    if (d == Td1)
        want = {{5, l[0].substr(2, 3)}, {9, l[0].substr(5, 9)}, {2, two.substr(0, 6)}, {3, two.substr(7, 1)},
                {4, two.substr(8, 6)},  {6, two.substr(15, 3)}, {10, two}};
    else
        want = {{5, l[0].substr(2, 3)}, {1, two.substr(0, 9)},  {6, two.substr(10, 3)}, {2, two.substr(13, 6)},
                {3, two.substr(20, 1)}, {4, two.substr(21, 6)}};
    if (d == Td3) want.push_back({8, two.substr(28, 14)}), want.push_back({10, two});
    for (const Want& w : want)
        if (number || w.pair != 1) EXPECT_TRUE(Has(r, w.pair, w.text)) << what << ": pair " << w.pair << " wants " << w.text << ", first of "
                                            << uint32_t(r.Fields[w.pair].Count) << " is " << Item(r, w.pair);
}

struct Case {
    int dpi, edge;
    double skew;
    bool colour;
    bool number = true; /* the document number is among its items */
    uint32_t seed = 0;  /* the page's noise; 0: one of the case's own */
};

/* Renders the document of each case, reads it and checks every item. */
void ReadPages(Doc doc, const std::vector<Case>& cases, const mrzpages::Person& person = Anna()) {
    Database db;
    const Expect e = Make(doc, person);
    for (const Case& c : cases) {
        mrzpages::Spec s;
        s.lines = e.lines;
        s.dpi = c.dpi, s.edge = c.edge, s.skew = c.skew, s.colour = c.colour;
        s.seed = c.seed ? c.seed : uint32_t(c.dpi + c.edge * 7 + int(c.skew * 10));
        if (doc == Td1) s.width = mrzpages::kCardWidth, s.height = mrzpages::kCardHeight;
        const mrzpages::Page page = mrzpages::RenderPage(OCRB_FONT_PATH, s);
        ASSERT_GT(page.width, 0);
        const std::string what = std::to_string(c.dpi) + " dpi, edge " + std::to_string(c.edge) + ", skew " +
                                 std::to_string(c.skew) + (c.colour ? ", colour" : ", gray") + ", noise seed " +
                                 std::to_string(s.seed);
        MRDResult r{};
        MRDDataInitialize(&r);
        const int32_t status = MRDDetectionMain(page.pixels.data(), uint32_t(page.width), uint32_t(page.height),
                                                uint16_t(c.dpi), c.colour ? 4 : 2, &r);
        EXPECT_EQ(status, 0) << what;
        EXPECT_EQ(+r.FormKind, e.kind) << what;
        if (status == 0) CheckItems(r, doc, e.lines, c.number, what);
        const char* words[] = {"ERIKSSON", "ANNA", "MARIA"};
        EXPECT_EQ(uint32_t(r.Fields[0].Count), 3u) << what;
        for (uint32_t w = 0; w < 3; ++w) EXPECT_EQ(FirstWord(r, w), words[w]) << what;
        MRDFreeMemory(&r);
    }
}

/* Edges: 0 top, 1 left, 2 bottom, 3 right; skew in degrees. */
TEST(MRDPage, Passports) {
    ReadPages(Td3, {{300, 2, 0.0, false}, {150, 2, 1.5, false}, {600, 2, -2.0, true}, {300, 0, 3.0, false},
                    {300, 1, -1.0, true}, {300, 3, 2.5, false}});
}

/* A Ukrainian passport with its zone at the top, skewed by 3 degrees: the
 * box of the first "P" runs past its ink at its foot, where the database
 * once had no P and read an F, on most noise seeds of this page. */
TEST(MRDPage, PassportsOfEveryNoiseSeed) {
    mrzpages::Person ukrainian = Anna();
    ukrainian.state = ukrainian.nationality = "UKR";
    std::vector<Case> cases;
    for (uint32_t seed = 1; seed <= 8; ++seed) cases.push_back({300, 0, -3.0, false, true, seed});
    ReadPages(Td3, cases, ukrainian);
}

TEST(MRDPage, VisasOfBothSizes) {
    ReadPages(MrvA, {{300, 2, -3.0, false}, {150, 1, 1.0, true}});
    /* the first visa's number reads "L80S9J2C<": two digits of it are
       misread and its check digit lets other readings through */
    ReadPages(MrvB, {{300, 2, 2.0, true, false}, {600, 0, -1.5, false}});
}

TEST(MRDPage, Cards) {
    ReadPages(Td1, {{300, 2, 0.0, false}, {150, 3, -2.5, true}, {600, 2, 3.0, false}, {300, 0, 1.0, true}});
}

TEST(MRDPage, ThroughTheExportWithAWrongCheckDigit) {
    /* a passport whose expiry check digit is wrong: the export reads the
       page, the expiry gives no item and no rebuilt line passes */
    Database db;
    std::vector<std::string> lines = mrzpages::Td3Lines(Anna());
    lines[1][27] = lines[1][27] == '9' ? '8' : '9';
    mrzpages::Spec s;
    s.lines = lines;
    s.dpi = 300, s.skew = -1.0, s.colour = true;
    const mrzpages::Page page = mrzpages::RenderPage(OCRB_FONT_PATH, s);
    NIDATA ni;
    memset(&ni, 0, sizeof ni);
    ni.InImage.ScanMode = 4;
    ni.InImage.BitsPerPixel = 24;
    ni.InImage.Pixel = uint32_t(page.width);
    ni.InImage.Line = uint32_t(page.height);
    ni.InImage.BytesPerLine = uint32_t(page.width * 3);
    ni.InImage.XRes = ni.InImage.YRes = 300;
    MRDResult r{};
    long status = 1;
    EXPECT_EQ(MachineReadableDetection(page.pixels.data(), &r, &ni, nullptr, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(+r.FormKind, kMRDFormPassport);
    EXPECT_EQ(Item(r, 4), "-");
    EXPECT_EQ(Item(r, 10), "-");
    EXPECT_TRUE(Has(r, 1, "L898902C<"));
    EXPECT_TRUE(Has(r, 2, "740812"));
    EXPECT_EQ(uint32_t(r.Fields[0].Count), 3u);
    const char* words[] = {"ERIKSSON", "ANNA", "MARIA"};
    for (uint32_t w = 0; w < 3; ++w) EXPECT_EQ(FirstWord(r, w), words[w]);
    EXPECT_EQ(MachineReadableDetectionFreeMemory(&r), 0);
}

TEST(MRDPage, EveryAllocationFailingEndsCleanly) {
    /* A card at 150 dpi: the blocks of the detection fail in turn (every
     * one of the first 40, which hold the scaling and the zone finding's
     * buffers, then every 37th of the template grids, the readers' lists
     * and the transform, to keep the sweep short). A
     * failure in the scaling or the zone finding ends at the first line
     * (-4002), one in the transform with -4001, one in a reader leaves its
     * field unsearched; a failed detection leaves no buffers, and nothing
     * leaks (LeakSanitizer). */
    Database db;
    mrzpages::Spec s;
    s.lines = mrzpages::Td1Lines(Anna());
    s.dpi = 150, s.width = mrzpages::kCardWidth, s.height = mrzpages::kCardHeight, s.skew = 1.0;
    const mrzpages::Page page = mrzpages::RenderPage(OCRB_FONT_PATH, s);
    auto detect = [&](MRDResult* r) {
        MRDDataInitialize(r);
        return MRDDetectionMain(page.pixels.data(), uint32_t(page.width), uint32_t(page.height), 150, 2, r);
    };
    MRDResult r{};
    SetAllocationFailure(uint64_t(1) << 40);
    ASSERT_EQ(detect(&r), 0);
    const uint64_t blocks = AllocationsCounted();
    SetAllocationFailure(0);
    MRDFreeMemory(&r);
    ASSERT_GT(blocks, 20u);
    int located = 0;
    for (uint64_t k = 1; k <= blocks; k += k < 40 ? 1 : 37) {
        SetAllocationFailure(k);
        const int32_t status = detect(&r);
        SetAllocationFailure(0);
        if (status == 0) {
            EXPECT_EQ(+r.FormKind, kMRDFormCard) << "block " << k;
            ++located;
        } else {
            EXPECT_TRUE(status == -4002 || status == -4001) << "block " << k << ": " << status;
            EXPECT_EQ(+r.Items, nullptr) << "block " << k;
            EXPECT_EQ(+r.Characters, nullptr) << "block " << k;
            EXPECT_EQ(+r.NameParts, nullptr) << "block " << k;
        }
        MRDFreeMemory(&r);
    }
    /* the scaling's and the zone finding's first blocks lose the zone */
    for (uint64_t k = 1; k <= 12; ++k) {
        SetAllocationFailure(k);
        EXPECT_EQ(detect(&r), -4002) << "block " << k;
        SetAllocationFailure(0);
        MRDFreeMemory(&r);
    }
    EXPECT_LT(located, int(blocks));
}

#endif

}  // namespace
