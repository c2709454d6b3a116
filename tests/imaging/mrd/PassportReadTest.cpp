/* The passport readers on a rendered two-line zone whose character boxes
 * are known: form detection, reading through the built database, the
 * checks, the searches and the field transform into MRDResult. */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/ImvaMemory.h"
#include "mrd/MRDContext.h"
#include "mrd/MRDPassport.h"
#include "mrd/MRDRead.h"
#include "mrd/MRDVisa.h"

using namespace imva;

namespace {

// The characters are weighted 7, 3, 1 in turn and the last digit of the total is kept, with A to Z
// worth 10 to 35 and the filler 0: 740812 gives 49 + 12 + 0 + 56 + 3 + 2 = 122, so 2. L898902C3
// and L898902C< differ only in a last character of weight 1, hence 6 against 3. A character
// outside the zone's alphabet, such as ?, gives -1 instead of a digit.
TEST(MRDCheckDigit, IcaoWorkedValues) {
    const struct { const char* text; int sum; } cases[] = {
        {"L898902C3", 6}, {"740812", 2}, {"120415", 9}, {"ZE184226B<<<<<", 1}, {"<<<<<<<<<<<<<<", 0},
        {"D23145890", 7}, {"L898902C<", 3}, {"A?", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(MRDCheckSum(reinterpret_cast<const uint8_t*>(c.text), int(strlen(c.text))), c.sum) << c.text;
}

// The three characters must match a table entry as they stand: D<<, one letter padded with
// fillers, is refused, and so is the specimen state UTO. The zones read through Flow below name
// NLD, which the table holds.
TEST(MRDCountryTable, CodesAndNonCodes) {
    for (const char* code : {"ABW", "NLD", "ZWE", "D<<", "UTO", "XXX", "EUE", "ZAR", "GGY", "AAA", "ZZZ", "NLO"}) {
        const std::string s = code;
        const bool want = s == "ABW" || s == "NLD" || s == "ZWE" || s == "XXX" || s == "EUE" || s == "ZAR" ||
                          s == "GGY";
        EXPECT_EQ(MRDIsCountryCode(reinterpret_cast<const uint8_t*>(code)), want) << code;
    }
}

// The added 0 brings one vote of its own, so the five votes for O become five of six. O stays the
// leading character, but single drops to 0 because there is now a second candidate to choose from.
TEST(MRDCompleteZero, OReadByAllFiveGetsZeroWithOneVote) {
    MRDCharResult r{};
    r.character = 'O', r.cls = 25, r.confidence = 1, r.single = 1;
    r.candChars[0] = 'O', r.candClasses[0] = 25, r.candShares[0] = 1, r.candVotes[0] = 5, r.candCount = 1;
    MRDCompleteZero(&r);
    ASSERT_EQ(r.candCount, 2u);
    EXPECT_EQ(r.candChars[1], '0');
    EXPECT_EQ(r.candClasses[1], 1u);
    EXPECT_DOUBLE_EQ(r.candShares[0], 5.0 / 6);
    EXPECT_DOUBLE_EQ(r.candShares[1], 1.0 / 6);
    EXPECT_EQ(r.character, 'O');
    EXPECT_EQ(r.single, 0);
    /* Both present, or neither: unchanged. */
    MRDCharResult s{};
    // An A alone is neither O nor 0, so no candidate is added.
    s.candChars[0] = 'A', s.candCount = 1, s.candVotes[0] = 5;
    MRDCompleteZero(&s);
    EXPECT_EQ(s.candCount, 1u);
}

TEST(MRDCardComposite, SumCoversTheDocumentNumberOfTheFirstLine) {
    /* The ICAO specimen card: composite 6 over both lines; a changed
       document number changes the sum. */
    const char* one = "I<UTOD231458907<<<<<<<<<<<<<<<";
    const char* two = "7408122F1204159UTO<<<<<<<<<<<6";
    // The last digit of the document number goes from 0 to 1 at a position of weight 1, which
    // moves the sum from 6 to 7.
    const char* other = "I<UTOD231458917<<<<<<<<<<<<<<<";
    EXPECT_EQ(MRDCardCompositeSum(reinterpret_cast<const uint8_t*>(one), reinterpret_cast<const uint8_t*>(two)), 6);
    EXPECT_NE(MRDCardCompositeSum(reinterpret_cast<const uint8_t*>(other), reinterpret_cast<const uint8_t*>(two)), 6);
}

#ifdef MRD_DATABASE_PATH

/* A zone window of two rendered lines with the boxes of their characters. */
struct Zone {
    int w = 0, h = 200;
    std::vector<uint8_t> grey;
    // Indexed by line, then by character position. Render sets just the four edges; the width,
    // height and centre of a box stay 0.
    std::vector<MRDCharBox> boxes[3];
    int lines = 0;
};

// Draws the lines at a fixed pitch and records the box of each character's dark pixels. There may
// be at most three lines of 44 characters, in a size whose glyphs stay inside the strip, because
// pixels are written straight to their computed positions.
Zone Render(FT_Face face, const std::vector<std::string>& lines, int pixels, int pitch, uint32_t seed) {
    Zone z;
    z.lines = int(lines.size());
    // Room for 44 cells and a margin of 20 on both sides, whatever the line length: 1272 columns
    // at pitch 28. Lines of 36 or 30 characters leave paper on the right.
    z.w = pitch * 44 + 40;
    z.grey.assign(size_t(z.w) * z.h, 235);
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels));
    for (int l = 0; l < z.lines; ++l) {
        // Baselines 50, 110, 170 for three lines and 70, 140 for two, so both layouts fit the 200
        // rows.
        const int base = z.lines == 3 ? 50 + l * 60 : 70 + l * 70;
        for (size_t i = 0; i < lines[l].size(); ++i) {
            FT_Load_Char(face, FT_ULong(lines[l][i]), FT_LOAD_RENDER);
            const FT_GlyphSlot g = face->glyph;
            const int x0 = 20 + int(i) * pitch + g->bitmap_left, y0 = base - g->bitmap_top;
            MRDCharBox b{};
            // An inverted box, so that the first dark pixel sets all four edges through min and
            // max.
            b.left = z.w, b.top = z.h, b.right = -1, b.bottom = -1;
            for (unsigned r = 0; r < g->bitmap.rows; ++r)
                for (unsigned c = 0; c < g->bitmap.width; ++c) {
                    const int ink = g->bitmap.buffer[r * g->bitmap.pitch + c], x = x0 + int(c), y = y0 + int(r);
                    uint8_t& p = z.grey[size_t(y) * z.w + x];
                    // Full coverage gives 235 - 210 = 25. Taking the minimum keeps the darker
                    // value where the bitmaps of neighbours overlap.
                    p = uint8_t(std::min<int>(p, 235 - ink * 210 / 255));
                    // The fainter antialiased rim is drawn but does not widen the box.
                    if (ink >= 128)
                        b.left = std::min(b.left, x), b.top = std::min(b.top, y), b.right = std::max(b.right, x),
                        b.bottom = std::max(b.bottom, y);
                }
            z.boxes[l].push_back(b);
        }
    }
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(-12, 12);
    // The noise comes after the boxes are measured, so it cannot move them: paper ends up at 223
    // to 247 and full ink at 13 to 37.
    for (auto& p : z.grey) p = uint8_t(std::clamp(p + d(rng), 0, 255));
    return z;
}

// Holds the database and the font for one test. The database is loaded and released without a
// handle, so it is shared state; a Reader has to be declared before the Flow that reads through
// it, and is then destroyed after it.
struct Reader {
    FT_Library lib;
    FT_Face face;
    Reader() {
        EXPECT_EQ(MRDDatabaseLoad(MRD_DATABASE_PATH), 0);
        EXPECT_EQ(FT_Init_FreeType(&lib), 0);
        EXPECT_EQ(FT_New_Face(lib, OCRB_FONT_PATH, 0, &face), 0);
    }
    ~Reader() {
        // The face goes before the library that owns it.
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
        MRDDatabaseRelease();
    }
};

/* Runs the passport flow on the zone; the boxes stay the test's. */
struct Flow {
    std::unique_ptr<MRDContext> c{new MRDContext};
    MRDResult r{};
    int32_t kind = 0, status = 0;
    // Stands in for the zone location: it fills the context's lines from the known boxes and calls
    // MRDReadZone directly. The context must be cleared before its lines are set.
    Flow(Zone& z) {
        MRDContextClear(c.get());
        for (int l = 0; l < z.lines; ++l) {
            MRDLine& line = c->lines[l];
            line.count = int32_t(z.boxes[l].size());
            line.boxes = static_cast<MRDCharBox*>(
                AllocateMemory(nullptr, uint32_t(line.count * sizeof(MRDCharBox)), kAllocZero));
            std::copy(z.boxes[l].begin(), z.boxes[l].end(), line.boxes);
            // An empty line gets first and last -1, the mark of a line that was not found.
            line.first = line.count ? 0 : -1, line.last = line.count - 1;
        }
        status = MRDReadZone(z.grey.data(), z.w, z.h, z.lines == 3, c.get(), &r);
        // A failure puts its negative status into kind, so a test can compare one value against
        // either a form or -4002.
        kind = status == 0 ? int32_t(c->kind) : status;
    }
    // Frees what the result and the context hold; the context object itself goes afterwards with
    // its unique_ptr.
    ~Flow() {
        MRDFreeMemory(&r);
        MRDContextFree(c.get());
    }
    // Returns "-" when the field has no k-th entry. That character does not occur in a zone, so it
    // cannot be mistaken for a reading. The text is taken by its length, without relying on a
    // terminator.
    std::string Item(int pair, uint32_t k = 0) const {
        const MRDField f = r.Fields[pair];
        if (k >= f.Count) return "-";
        const MRDResultItem it = static_cast<const MRDResultItem*>(f.Entries)[k];
        return std::string(it.Text, it.Length);
    }
};

TEST(PassportRead, RenderedZoneFillsResult) {
    Reader reader;
    const std::vector<std::string> lines = {"P<NLDERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<",
                                  "L898902C36NLD7408122F1204159ZE184226B<<<<<10"};
    // Pitches 25 and 31, the second truncated from 31.67.
    for (int pixels : {30, 38}) {
        Zone z = Render(reader.face, lines, pixels, pixels * 5 / 6, uint32_t(pixels));
        Flow run(z);
        ASSERT_EQ(run.kind, int32_t(kMRDFormPassport)) << pixels;
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(std::string(run.c->lines[0].chars, 44), lines[0]) << pixels;
        /* The raw reading may take a 0 of the document number for an O: the
           check digit's search puts it right in the items. */
        EXPECT_EQ(+run.r.FormKind, kMRDFormPassport);
        EXPECT_EQ(run.Item(5), "NLD");
        EXPECT_EQ(run.Item(1), "L898902C3");
        EXPECT_EQ(run.Item(6), "NLD");
        EXPECT_EQ(run.Item(2), "740812");
        EXPECT_EQ(run.Item(3), "F");
        EXPECT_EQ(run.Item(4), "120415");
        // The optional data keeps its trailing fillers, to the full 14 positions.
        EXPECT_EQ(run.Item(8), "ZE184226B<<<<<");
        EXPECT_EQ(run.Item(10), lines[1]);
        ASSERT_EQ(+run.r.Fields[0].Count, 3u);
        // Names are held per word, each with its own list of readings, so they are checked here
        // and not through Item.
        const MRDNamePart* parts = run.r.NameParts;
        const char* words[] = {"ERIKSSON", "ANNA", "MARIA"};
        for (int w = 0; w < 3; ++w) {
            const MRDNamePart p = parts[w];
            /* A letter the networks disagree on gives the word's combinations:
               the rendered word is one of them. */
            ASSERT_GE(p.Count, 1u);
            bool found = false;
            for (uint32_t k = 0; k < p.Count; ++k) {
                const MRDResultItem it = p.First[k];
                found |= std::string(it.Text, it.Length) == words[w];
            }
            EXPECT_TRUE(found) << words[w] << " " << pixels;
        }
    }
}

// The right digits would be 6 for L898902C3 and 9 for 120415. The birth date keeps its correct 2
// and is still delivered, which shows that one failed field does not take the others with it.
TEST(PassportRead, WrongCheckDigitsLeaveTheirFieldsOut) {
    Reader reader;
    /* The document number's check digit 5 and the expiry's 8 are wrong: the
       two fields give no item, and no second line satisfies the composite. */
    const std::vector<std::string> lines = {"P<NLDERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<",
                                  "L898902C35NLD7408122F1204158ZE184226B<<<<<10"};
    Zone z = Render(reader.face, lines, 34, 28, 7);
    Flow run(z);
    ASSERT_EQ(run.kind, int32_t(kMRDFormPassport));
    EXPECT_EQ(run.c->passport.documentNumber.certain, 0);
    EXPECT_EQ(run.c->passport.expiryDate.certain, 0);
    EXPECT_EQ(run.c->passport.birthDate.certain, 1);
    EXPECT_EQ(run.Item(1), "-");
    EXPECT_EQ(run.Item(4), "-");
    EXPECT_EQ(run.Item(10), "-");
    EXPECT_EQ(run.Item(2), "740812");
    EXPECT_EQ(run.c->passport.allCertain, 0);
}

// The first letter and both line lengths decide together: P needs 44 and 44, V takes 44 and 44 or
// 36 and 36. A second line of nothing but fillers is enough, so the form does not depend on what
// the fields say.
TEST(PassportRead, FormDetectionByLetterAndLengths) {
    Reader reader;
    const struct { std::string one, two; int32_t kind; } cases[] = {
        {std::string("P<NLD") + std::string(39, '<'), std::string(44, '<'), kMRDFormPassport},
        {std::string("P<NLD") + std::string(39, '<'), std::string(43, '<'), -4002},
        {std::string("V<NLD") + std::string(39, '<'), std::string(44, '<'), kMRDFormVisaA},
        {std::string("V<NLD") + std::string(31, '<'), std::string(36, '<'), kMRDFormVisaB},
        {std::string("<<NLD") + std::string(39, '<'), std::string(44, '<'), -4002},
        /* a card needs its third line */
        {std::string("I<NLD") + std::string(25, '<'), std::string(30, '<'), -4002},
        /* a line of no characters */
        {std::string("P<NLD") + std::string(39, '<'), std::string(), -4002},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> lines = {c.one, c.two};
        Zone z = Render(reader.face, lines, 34, 28, 3);
        Flow run(z);
        EXPECT_EQ(run.kind, c.kind) << c.one;
        if (c.kind == kMRDFormVisaB) {
            EXPECT_EQ(run.c->visa.lineLength, 36);
            // The name follows the five positions of type and state, 36 - 5 = 31; the optional
            // data follows 28 positions of the second line, 36 - 28 = 8 here and 44 - 28 = 16 for
            // the longer form.
            EXPECT_EQ(run.c->visa.nameLength, 31);
            EXPECT_EQ(run.c->visa.optionalLength, 8);
        }
        if (c.kind == kMRDFormVisaA) {
            EXPECT_EQ(run.c->visa.optionalLength, 16);
        }
    }
}

TEST(MRDDetection, PagesWithoutAZoneEndAtTheFirstLine) {
    Reader reader;
    // Three bytes per pixel, enough for the colour mode 4; the other modes use the same buffer.
    std::vector<uint8_t> page(600 * 400 * 3, 230);
    const struct { uint8_t mode; uint32_t w, h; } cases[] = {{2, 600, 400}, {4, 600, 400}, {3, 600, 400},
                                                            {0x82, 600, 400}, {2, 1, 400}};
    for (const auto& c : cases) {
        MRDResult r{};
        MRDDataInitialize(&r);
        // Modes 3 and 0x82 and the page one column wide are refused by the scaling, while the
        // blank pages in modes 2 and 4 pass it and yield no line. Both ways end in -4002 with the
        // result still empty, so there is nothing to free.
        EXPECT_EQ(MRDDetectionMain(page.data(), c.w, c.h, 300, c.mode, &r), -4002) << int(c.mode);
        EXPECT_EQ(+r.Items, nullptr);
        EXPECT_EQ(+r.Characters, nullptr);
        EXPECT_EQ(+r.FormKind, 0u);
    }
}

TEST(VisaCardRead, RenderedZonesFillResult) {
    Reader reader;
    {
        /* MRV-B: 31 name positions, 8 of optional data. */
        const std::vector<std::string> lines = {"V<NLDERIKSSON<<ANNA<MARIA<<<<<<<<<<<",
                                                "L8988901C4NLD7408122F9612109ZE184226"};
        // The form hangs on the exact length, so a miscounted literal stops the test here.
        ASSERT_EQ(lines[0].size(), 36u);
        ASSERT_EQ(lines[1].size(), 36u);
        Zone z = Render(reader.face, lines, 32, 27, 11);
        Flow run(z);
        ASSERT_EQ(run.kind, int32_t(kMRDFormVisaB));
        EXPECT_EQ(run.Item(5), "NLD");
        EXPECT_EQ(run.Item(1), "L8988901C");
        EXPECT_EQ(run.Item(2), "740812");
        EXPECT_EQ(run.Item(4), "961210");
        /* optional data: every combination of its candidates, the rendered one among them */
        bool found = false;
        // No check digit covers this field, so nothing narrows its candidates down to one reading.
        for (uint32_t k = 0; k < run.r.Fields[8].Count; ++k) found |= run.Item(8, k) == "ZE184226";
        EXPECT_TRUE(found);
        // A visa has no composite check digit to confirm the second line, so the line is not given
        // as an item.
        EXPECT_EQ(run.Item(10), "-");
        const MRDResultItem opt = *static_cast<const MRDResultItem*>(run.r.Fields[8].Entries);
        EXPECT_EQ(+opt.FieldCode, 208u);
    }
    {
        // NLD replaces the specimen's UTO without changing the composite 6, because the sum skips
        // the issuing state and the nationality.
        const std::vector<std::string> lines = {"I<NLDD231458907<<<<<<<<<<<<<<<", "7408122F1204159NLD<<<<<<<<<<<6",
                                                "ERIKSSON<<ANNA<MARIA<<<<<<<<<<"};
        Zone z = Render(reader.face, lines, 32, 27, 13);
        Flow run(z);
        ASSERT_EQ(run.kind, int32_t(kMRDFormCard));
        EXPECT_EQ(run.Item(5), "NLD");
        // A card delivers its document number in pair 9, where the passport and the visa use pair
        // 1.
        EXPECT_EQ(run.Item(9), "D23145890");
        EXPECT_EQ(run.Item(2), "740812");
        EXPECT_EQ(run.Item(4), "120415");
        EXPECT_EQ(run.Item(6), "NLD");
        EXPECT_EQ(run.Item(10), lines[1]);
        EXPECT_EQ(run.c->card.compositeCertain, 1);
        // The three words come from the third line, where a card carries the name.
        EXPECT_EQ(+run.r.Fields[0].Count, 3u);
    }
}

#endif

}  // namespace
