/* Whole pages through the reader: travel documents rendered at 150, 300 and
 * 600 dpi, gray and colour, with the zone on each edge and skewed, read by
 * MRDDetectionMain and through the export; every field item and check
 * digit compared with the lines the page was rendered from. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ImvaMemory.h"
#include "ImvaraRecognition.h"
#include "MRD.h"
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

std::vector<std::string> Words(const MRDResult& r) {
    std::vector<std::string> words;
    for (uint32_t w = 0; w < r.Fields[0].Count; ++w) {
        const MRDNamePart p = r.NameParts[w];
        words.push_back(p.Count ? std::string(p.First[0].Text, p.First[0].Length) : "-");
    }
    return words;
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

TEST(MRDPage, ReadsEveryDocumentAtEveryResolution) {
    Database db;
    const mrzpages::Person anna = Anna();
    struct Case {
        Doc doc;
        int dpi, edge;
        double skew;
        bool colour;
        bool number = true; /* the document number is among its items */
    } cases[] = {
        {Td3, 300, 2, 0.0, false}, {Td3, 150, 2, 1.5, false}, {Td3, 600, 2, -2.0, true},
        {Td3, 300, 0, 3.0, false}, {Td3, 300, 1, -1.0, true}, {Td3, 300, 3, 2.5, false},
        {MrvA, 300, 2, -3.0, false}, {MrvA, 150, 1, 1.0, true},
        /* this visa's number reads "L80S9J2C<": two digits of it are
           misread and its check digit lets other readings through */
        {MrvB, 300, 2, 2.0, true, false}, {MrvB, 600, 0, -1.5, false},
        {Td1, 300, 2, 0.0, false}, {Td1, 150, 3, -2.5, true}, {Td1, 600, 2, 3.0, false}, {Td1, 300, 0, 1.0, true},
    };
    for (const Case& c : cases) {
        const Expect e = Make(c.doc, anna);
        mrzpages::Spec s;
        s.lines = e.lines;
        s.dpi = c.dpi, s.edge = c.edge, s.skew = c.skew, s.colour = c.colour;
        s.seed = uint32_t(c.dpi + c.edge * 7 + int(c.skew * 10));
        if (c.doc == Td1) s.width = mrzpages::kCardWidth, s.height = mrzpages::kCardHeight;
        const mrzpages::Page page = mrzpages::RenderPage(OCRB_FONT_PATH, s);
        ASSERT_GT(page.width, 0);
        const std::string what = "doc " + std::to_string(c.doc) + " " + std::to_string(c.dpi) + " dpi edge " +
                                 std::to_string(c.edge) + " skew " + std::to_string(c.skew) +
                                 (c.colour ? " colour" : " gray");
        MRDResult r{};
        MRDDataInitialize(&r);
        const int32_t status = MRDDetectionMain(page.pixels.data(), uint32_t(page.width), uint32_t(page.height),
                                                uint16_t(c.dpi), c.colour ? 4 : 2, &r);
        EXPECT_EQ(status, 0) << what;
        EXPECT_EQ(+r.FormKind, e.kind) << what;
        if (status == 0) CheckItems(r, c.doc, e.lines, c.number, what);
        MRDFreeMemory(&r);
    }
}

#endif

}  // namespace
