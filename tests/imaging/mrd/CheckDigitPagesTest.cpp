/* Passport pages whose check digits take every digit in turn: a page with a
 * wrong check digit is still read, that field left uncertain. Every
 * character of both zone lines must read right on every noise seed, whatever
 * digit stands beside it, and every name word's first reading must be the
 * word; the figures count the name fields with the others. */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/ImvaMemory.h"
#include "mrd/MRD.h"
#include "mrd/MRDContext.h"
#include "mrd/MRDPreprocess.h"
#include "mrd/MRDScale.h"
#include "MrzPages.h"

using namespace imva;

namespace {

#ifdef MRD_DATABASE_PATH

struct Database {
    Database() { EXPECT_EQ(MRDDatabaseLoad(MRD_DATABASE_PATH), 0); }
    ~Database() { MRDDatabaseRelease(); }
};

/* What the detection's own flow reads on a page: its status, the zone
 * lines position by position and the name words' first readings. */
struct Reading {
    int32_t status = -1;
    uint32_t kind = 0;
    std::string lines[2];
    std::vector<std::string> names;
};

Reading Read(const mrzpages::Page& page, uint16_t dpi) {
    Reading out;
    uint8_t* scaled = nullptr;
    uint32_t w = 0, h = 0;
    if (MRDScaleImage(page.pixels.data(), uint32_t(page.width), uint32_t(page.height), dpi, 2, &scaled, &w, &h))
        return out;
    std::unique_ptr<MRDContext> c(new MRDContext);
    MRDContextClear(c.get());
    MRDZoneWindows z{};
    MRDResult r{};
    MRDDataInitialize(&r);
    out.status = MRDPreprocessImage(scaled, int32_t(w), int32_t(h), 2, false, c.get(), &z);
    if (out.status == 0) out.status = MRDReadZone(z.gray, z.width, z.height, false, c.get(), &r);
    if (out.status == 0) {
        out.kind = r.FormKind;
        for (int l = 0; l < 2; ++l)
            out.lines[l].assign(c->lines[l].chars, size_t(c->lines[l].last - c->lines[l].first + 1));
        for (uint32_t k = 0; k < r.Fields[0].Count; ++k) {
            const MRDNamePart p = r.NameParts[k];
            out.names.push_back(p.Count ? std::string(p.First[0].Text, p.First[0].Length) : std::string("-"));
        }
    }
    MRDFreeMemory(&r);
    FreeMemoryBlock(z.gray);
    FreeMemoryBlock(z.binary);
    FreeMemoryBlock(scaled);
    MRDContextFree(c.get());
    return out;
}

struct Holder {
    mrzpages::Person person;
    std::vector<std::string> words;
};

/* A holder whose name and state set R, H, P and F side by side, and one
 * whose name holds every letter. */
std::vector<Holder> Holders() {
    mrzpages::Person martin;
    martin.surname = "MARTIN", martin.given = "SARAH";
    martin.number = "X4RF27B93", martin.state = martin.nationality = "GBR";
    martin.birth = "850316", martin.expiry = "310702", martin.sex = 'F';
    martin.optional = "";
    mrzpages::Person sphinx = martin;
    sphinx.surname = "SPHINX", sphinx.given = "OF BLACK QUARTZ JUDGE MY VOW";
    sphinx.number = "PH0J51WK8", sphinx.state = sphinx.nationality = "UTO", sphinx.sex = 'M';
    sphinx.optional = "QZ7<V6YE";
    return {{martin, {"MARTIN", "SARAH"}}, {sphinx, {"SPHINX", "OF", "BLACK", "QUARTZ", "JUDGE", "MY", "VOW"}}};
}

/* The check digits of the second line: document number, birth, expiry,
 * personal number and the composite. */
constexpr int kCheckPlaces[5] = {9, 19, 27, 42, 43};

/* The page of each noise seed: the zone on every edge, skewed both ways. */
constexpr struct {
    int edge;
    double skew;
} kGeometry[] = {{2, 0.0}, {0, -3.0}, {1, 1.5}, {3, -2.0}, {2, 2.5}, {0, 1.0}, {1, -1.5}, {3, 3.0}};
constexpr uint32_t kSeeds = sizeof kGeometry / sizeof kGeometry[0];

/* One check-digit place and one holder; the figures: pages read, the zone
 * characters read right (the name fields among them) and the name words
 * whose first reading is right. */
class MRDCheckDigits : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(MRDCheckDigits, EveryDigitAtThePlaceReads) {
    Database db;
    const int place = kCheckPlaces[std::get<0>(GetParam())];
    const Holder holder = Holders()[size_t(std::get<1>(GetParam()))];
    int pages = 0, read = 0, characters = 0, right = 0, words = 0, wordsRight = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
            std::vector<std::string> lines = mrzpages::Td3Lines(holder.person);
            lines[1][size_t(place)] = digit;
            mrzpages::Spec s;
            s.lines = lines;
            s.dpi = 300, s.seed = seed;
            s.edge = kGeometry[seed - 1].edge, s.skew = kGeometry[seed - 1].skew;
            const mrzpages::Page page = mrzpages::RenderPage(OCRB_FONT_PATH, s);
            ASSERT_GT(page.width, 0);
            const Reading got = Read(page, 300);
            const std::string what = holder.words[0] + ", " + digit + " at " + std::to_string(place) +
                                     ", noise seed " + std::to_string(seed);
            ++pages;
            characters += 88;
            words += int(holder.words.size());
            if (got.status != 0 || got.kind != kMRDFormPassport) {
                ADD_FAILURE() << what << ": status " << got.status << ", form " << got.kind;
                continue;
            }
            ++read;
            for (int l = 0; l < 2; ++l) {
                for (size_t i = 0; i < lines[size_t(l)].size(); ++i)
                    right += i < got.lines[l].size() && got.lines[l][i] == lines[size_t(l)][i];
                EXPECT_EQ(got.lines[l], lines[size_t(l)]) << what << ": line " << l + 1;
            }
            for (size_t w = 0; w < holder.words.size(); ++w)
                wordsRight += w < got.names.size() && got.names[w] == holder.words[w];
            EXPECT_EQ(got.names, holder.words) << what;
        }
    RecordProperty("pages", std::to_string(read) + "/" + std::to_string(pages));
    RecordProperty("characters", std::to_string(right) + "/" + std::to_string(characters));
    RecordProperty("name_words", std::to_string(wordsRight) + "/" + std::to_string(words));
}

INSTANTIATE_TEST_SUITE_P(PlacesAndHolders, MRDCheckDigits, testing::Combine(testing::Range(0, 5), testing::Range(0, 2)));

#endif

}  // namespace
