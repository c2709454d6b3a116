/* The field transform: items, codes, lengths, pairs, order and byte count
 * filled from hand-set reading areas. */
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/ImvaMemory.h"
#include "mrd/MRDContext.h"

using namespace imva;

namespace {

// Fills a context's reading areas by hand, runs MRDInfoTransform on them and compares the items,
// field pairs, name parts and buffers with expected values. Ctx holds the context and the result,
// while small builders write characters, certain fields, candidate strings and name words into the
// area that belongs to the context's kind. Several tests flatten the result into "code:text"
// strings to check content and order at once. The allocation tests put in their own allocator just
// before the transform and take it out right after.
MRDCharResult Char(char c) {
    MRDCharResult r{};
    r.character = uint8_t(c);
    r.candChars[0] = uint8_t(c);
    r.candCount = 1;
    return r;
}

// The first candidate is also the recognised character: "XY" gives character X with candidates X
// and Y and a count of 2.
MRDCharResult Choices(const std::string& cands) {
    MRDCharResult r = Char(cands[0]);
    for (size_t i = 0; i < cands.size(); ++i) r.candChars[i] = uint8_t(cands[i]);
    r.candCount = uint32_t(cands.size());
    return r;
}

/* A certain field holding the text (its check digit, if any, last). */
void Certain(MRDFieldRead& f, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) f.chars[i] = Char(text[i]);
    f.certain = 1;
}

/* Candidate strings of n characters; the cells come from the library's
 * allocator so that MRDContextFree releases them. */
void Candidates(MRDFieldRead& f, const std::vector<std::string>& strings) {
    // The first string sets the length for all, so the list must not be empty and the strings must
    // be equally long.
    const size_t n = strings[0].size();
    f.cells = static_cast<MRDCandidateCell*>(
        AllocateMemory(nullptr, uint32_t(strings.size() * n * sizeof(MRDCandidateCell)), kAllocZero));
    for (size_t k = 0; k < strings.size(); ++k)
        for (size_t i = 0; i < n; ++i) f.cells[k * n + i].character = uint8_t(strings[k][i]);
    f.candidateCount = int32_t(strings.size());
}

// Holds the context and the result of one transform. The destructor releases the buffers of both,
// so a test that leaves early through a failed ASSERT still gives them back. The kind is set after
// the clear so that the clear cannot overwrite it.
struct Ctx {
    std::unique_ptr<MRDContext> c{new MRDContext};
    MRDResult r{};
    Ctx(uint32_t kind) {
        MRDContextClear(c.get());
        c->kind = kind;
    }
    ~Ctx() {
        MRDFreeMemory(&r);
        MRDContextFree(c.get());
    }
    /* The name words over the area's name results, from words of results. */
    template <class Area>
    void Name(Area& a, const std::vector<std::vector<MRDCharResult>>& words) {
        // One position runs through all words, so their characters lie back to back in the area
        // and each word points at its own start: ERIKSSON, ANNA and MARIA begin at 0, 8 and 12. An
        // empty word gets count 0 and points at where the next one starts.
        int pos = 0;
        a.nameWordCount = int32_t(words.size());
        for (size_t w = 0; w < words.size(); ++w) {
            a.nameWords[w].count = int32_t(words[w].size());
            a.nameWords[w].first = &a.name[pos];
            for (const MRDCharResult& cr : words[w]) a.name[pos++] = cr;
        }
    }
};

std::vector<MRDCharResult> Word(const std::string& s) {
    std::vector<MRDCharResult> v;
    for (char ch : s) v.push_back(Char(ch));
    return v;
}

// Takes Length characters rather than stopping at the NUL, so a wrong length shows up in the
// comparison.
std::string Text(const MRDResultItem& it) { return std::string(it.Text, it.Length); }

/* The items as "code:text", in emission order. */
std::vector<std::string> Items(const MRDResult& r, uint32_t count) {
    // The count comes from the caller and must not exceed the items the result holds, as there is
    // no other bound here.
    std::vector<std::string> v;
    for (uint32_t i = 0; i < count; ++i) v.push_back(std::to_string(r.Items[i].FieldCode) + ":" + Text(r.Items[i]));
    return v;
}

/* A fully certain TD3 passport: the ICAO specimen's second line. */
void FillPassport(Ctx& t) {
    MRDPassportArea& a = t.c->passport;
    Certain(a.issuingState, "UTO");
    // The tenth character, 6, is the check digit: the item for this field leaves it out, the
    // rebuilt line keeps it.
    Certain(a.documentNumber, "L898902C36");
    Certain(a.nationality, "UTO");
    Certain(a.birthDate, "7408122");
    a.sex = Char('F');
    a.sexCertain = 1;
    Certain(a.expiryDate, "1204159");
    Certain(a.personalNumber, "ZE184226B<<<<<1");
    a.composite = Char('0');
    t.Name(a, {Word("ERIKSSON"), Word("ANNA"), Word("MARIA")});
    a.compositeCount = 1;
    // A choice of -1 means that the rebuilt line takes the field as recognised instead of one of
    // its candidate strings.
    for (int32_t& v : a.compositeChoices[0]) v = -1;
}

TEST(InfoTransform, PassportFillsEveryPairInOrder) {
    Ctx t(kMRDFormPassport);
    FillPassport(t);
    ASSERT_EQ(MRDInfoTransform(t.c.get(), &t.r), 0);
    // The unary plus hands the macro a copy of the value instead of a reference to the member.
    EXPECT_EQ(+t.r.FormKind, kMRDFormPassport);
    EXPECT_EQ(t.c->itemCount, 11u);
    /* 3+8+4+5+9+3+6+1+6+14+44 characters and 11 NULs */
    EXPECT_EQ(t.c->totalChars, 103u + 11u);
    const std::vector<std::string> want = {"101:UTO",       "102:ERIKSSON", "102:ANNA",   "102:MARIA",
                                           "103:L898902C3", "104:UTO",      "105:740812", "106:F",
                                           "107:120415",    "108:ZE184226B<<<<<",
                                           "109:L898902C36UTO7408122F1204159ZE184226B<<<<<10"};
    EXPECT_EQ(Items(t.r, 11), want);
    /* Each text is NUL-terminated and they follow each other in Characters. */
    size_t at = 0;
    // The offset grows by the length plus one for the NUL: "UTO" is at 0, so ERIKSSON must be at 4
    // and ANNA at 13.
    for (uint32_t i = 0; i < 11; ++i) {
        EXPECT_EQ(+t.r.Items[i].Text, t.r.Characters + at);
        EXPECT_EQ(+t.r.Items[i].Text[t.r.Items[i].Length], '\0');
        at += t.r.Items[i].Length + 1;
    }
    EXPECT_EQ(at, t.c->totalChars);
    /* pairs: Name 0, DocumentNumber 1, BirthDate 2, Sex 3, ExpiryDate 4, IssuingState 5, Nationality 6,
       CardOptionalData 7, OptionalData 8, CardDocumentNumber 9, CheckedLine 10 */
    const struct { int pair; uint32_t count; int item; } pairs[] = {
        {1, 1, 4}, {2, 1, 6}, {3, 1, 7}, {4, 1, 8}, {5, 1, 0}, {6, 1, 5}, {8, 1, 9}, {10, 1, 10}};
    for (auto p : pairs) {
        EXPECT_EQ(+t.r.Fields[p.pair].Count, p.count) << p.pair;
        EXPECT_EQ(+t.r.Fields[p.pair].Entries, &t.r.Items[p.item]) << p.pair;
    }
    EXPECT_EQ(+t.r.Fields[7].Count, 0u);
    EXPECT_EQ(+t.r.Fields[7].Entries, nullptr);
    EXPECT_EQ(+t.r.Fields[9].Entries, nullptr);
    // Pair 0 differs from the others: its entries are name parts, one for each word, and each part
    // points on to its items. The words begin at item 1 because the issuing state is item 0.
    ASSERT_EQ(+t.r.Fields[0].Count, 3u);
    ASSERT_EQ(+t.r.Fields[0].Entries, +t.r.NameParts);
    for (int w = 0; w < 3; ++w) {
        EXPECT_EQ(+t.r.NameParts[w].Count, 1u);
        EXPECT_EQ(+t.r.NameParts[w].First, &t.r.Items[1 + w]);
    }
}

TEST(InfoTransform, CandidatesPriorityAndRebuiltLineChoices) {
    Ctx t(kMRDFormPassport);
    FillPassport(t);
    MRDPassportArea& a = t.c->passport;
    /* Not certain, three strings: three items; certain with candidates: one. */
    a.documentNumber.certain = 0;
    Candidates(a.documentNumber, {"L898902C3", "L8989O2C3", "L898902G3"});
    // The nationality stays certain, so these strings give no items of their own, but a rebuilt
    // line can still pick one: YYY appears in the third.
    Candidates(a.nationality, {"XXX", "YYY"});
    /* Single candidate: only string 0, however many there are. */
    a.birthDate.certain = 0;
    a.birthDate.singleCandidate = 1;
    Candidates(a.birthDate, {"740813", "740814"});
    /* Neither flag nor candidates: nothing. */
    a.expiryDate.certain = 0;
    a.sexCertain = 0;
    a.compositeCount = 3;
    // Each row describes one rebuilt line. Column 0 picks the document number, column 1 the
    // nationality and column 2 the birth date, as an index into that field's candidates. The row
    // {2, 1, 1} gives L898902G3, YYY and 740814, each number and date followed by its recognised
    // check digit.
    const int32_t choices[3][5] = {{-1, -1, -1, -1, -1}, {0, -1, 0, -1, -1}, {2, 1, 1, -1, -1}};
    memcpy(a.compositeChoices, choices, sizeof choices);
    ASSERT_EQ(MRDInfoTransform(t.c.get(), &t.r), 0);
    // 1 state, 3 names, 3 numbers, 1 nationality, 1 birth date, 1 personal number and 3 lines make
    // 13; the expiry date and the sex add none.
    ASSERT_EQ(t.c->itemCount, 13u);
    const std::vector<std::string> want = {
        "101:UTO", "102:ERIKSSON", "102:ANNA", "102:MARIA", "103:L898902C3", "103:L8989O2C3", "103:L898902G3",
        "104:UTO", "105:740813", "108:ZE184226B<<<<<",
        /* the check digits, the sex and the composite are always the recognised ones */
        "109:L898902C36UTO7408122F1204159ZE184226B<<<<<10",
        "109:L898902C36UTO7408132F1204159ZE184226B<<<<<10",
        "109:L898902G36YYY7408142F1204159ZE184226B<<<<<10"};
    std::vector<std::string> got = Items(t.r, 13);
    EXPECT_EQ(got, want);
    EXPECT_EQ(+t.r.Fields[1].Count, 3u);
    EXPECT_EQ(+t.r.Fields[1].Entries, &t.r.Items[4]);
    EXPECT_EQ(+t.r.Fields[2].Count, 1u);
    EXPECT_EQ(+t.r.Fields[3].Count, 0u);
    EXPECT_EQ(+t.r.Fields[3].Entries, nullptr);
    EXPECT_EQ(+t.r.Fields[4].Count, 0u);
    EXPECT_EQ(+t.r.Fields[4].Entries, nullptr);
    EXPECT_EQ(+t.r.Fields[10].Count, 3u);
}

TEST(InfoTransform, NameWordCombinationsFirstCharacterFastest) {
    Ctx t(kMRDFormVisaB);
    MRDVisaArea& a = t.c->visa;
    // The length of the optional data depends on the visa, so the context has to carry it; here it
    // covers the 8 characters set below.
    a.optionalLength = 8;
    Certain(a.optionalData, "AB12<<<<");
    /* XP YP XQ YQ XR YR; a word with a character of no candidate gives
       nothing; a word of no characters one empty item. */
    MRDCharResult none = Char('?');
    // Char has set a count of 1, and taking it back leaves a position with nothing to choose from.
    none.candCount = 0;
    // The first word has 2 x 3 = 6 combinations. The first position changes fastest, so item 1 is
    // YP and item 2 is XQ.
    t.Name(a, {{Choices("XY"), Choices("PQR")}, {Char('A'), none}, {}, Word("BO")});
    ASSERT_EQ(MRDInfoTransform(t.c.get(), &t.r), 0);
    const std::vector<std::string> want = {"202:XP", "202:YP", "202:XQ", "202:YQ", "202:XR",
                                           "202:YR", "202:",   "202:BO", "208:AB12<<<<"};
    ASSERT_EQ(t.c->itemCount, want.size());
    EXPECT_EQ(Items(t.r, 9), want);
    // Six texts of two characters and a NUL, the lone NUL of the empty word, BO with its NUL and
    // eight optional characters with theirs: 31.
    EXPECT_EQ(t.c->totalChars, 6u * 3 + 1 + 3 + 9);
    EXPECT_EQ(+t.r.FormKind, kMRDFormVisaB);
    ASSERT_EQ(+t.r.Fields[0].Count, 4u);
    // The word without items still points at item 6, where its items would have begun, so it
    // shares that start with the empty word after it.
    const uint32_t counts[] = {6, 0, 1, 1};
    const int firsts[] = {0, 6, 6, 7};
    for (int w = 0; w < 4; ++w) {
        EXPECT_EQ(+t.r.NameParts[w].Count, counts[w]) << w;
        EXPECT_EQ(+t.r.NameParts[w].First, &t.r.Items[firsts[w]]) << w;
    }
    EXPECT_EQ(+t.r.Fields[8].Count, 1u);
    EXPECT_EQ(+t.r.Fields[8].Entries, &t.r.Items[8]);
}

TEST(InfoTransform, NameWordOverTheCapGivesFirstCandidatesOnly) {
    /* 2^12 = 4096 combinations are given in full; 2^13 only as the word of
       first candidates. */
    for (int n : {12, 13}) {
        Ctx t(kMRDFormVisaA);
        t.c->visa.optionalLength = 16;
        // Each position offers K and H, so n positions have 2^n combinations.
        t.Name(t.c->visa, {std::vector<MRDCharResult>(size_t(n), Choices("KH"))});
        ASSERT_EQ(MRDInfoTransform(t.c.get(), &t.r), 0);
        const uint32_t items = n == 12 ? 4096u : 1u;
        EXPECT_EQ(t.c->itemCount, items);
        EXPECT_EQ(+t.r.NameParts[0].Count, items);
        // The last of the 4096 items has the second candidate everywhere, which is all H; over the
        // cap the only item is all K.
        EXPECT_EQ(Text(t.r.Items[items - 1]), std::string(size_t(n), n == 12 ? 'H' : 'K'));
    }
}

TEST(InfoTransform, CardOrderAndRebuiltLine) {
    Ctx t(kMRDFormCard);
    MRDCardArea& a = t.c->card;
    Certain(a.issuingState, "UTO");
    Certain(a.documentNumber, "D231458907");
    Certain(a.firstOptional, "<<<<<<<<<<<<<<<");
    Certain(a.birthDate, "7408122");
    a.sex = Char('F');
    a.sexCertain = 1;
    Certain(a.expiryDate, "1204159");
    Certain(a.nationality, "UTO");
    Certain(a.secondOptional, "<<<<<<<<<<<");
    a.composite = Char('6');
    a.compositeCount = 1;
    for (int32_t& v : a.compositeChoices[0]) v = -1;
    // On a card the names come after the rebuilt line, not before the document number as on a
    // passport.
    t.Name(a, {Word("ERIKSSON"), Word("ANNA")});
    ASSERT_EQ(MRDInfoTransform(t.c.get(), &t.r), 0);
    const std::vector<std::string> want = {
        "301:UTO",    "302:D23145890",   "303:<<<<<<<<<<<<<<<",
        "304:740812", "305:F",           "306:120415",
        "307:UTO",    "308:<<<<<<<<<<<", "309:7408122F1204159UTO<<<<<<<<<<<6",
        "310:ERIKSSON", "310:ANNA"};
    ASSERT_EQ(t.c->itemCount, want.size());
    EXPECT_EQ(Items(t.r, 11), want);
    // The rebuilt line counts 30: birth date and digit 7, sex 1, expiry date and digit 7,
    // nationality 3, optional data 11, composite 1.
    EXPECT_EQ(t.c->totalChars, 3u + 9 + 15 + 6 + 1 + 6 + 3 + 11 + 30 + 8 + 4 + 11);
    // A card's number goes to pair 9 and its first optional data to pair 7; pair 1, which a
    // passport uses for its number, stays empty.
    EXPECT_EQ(+t.r.Fields[9].Entries, &t.r.Items[1]);
    EXPECT_EQ(+t.r.Fields[7].Entries, &t.r.Items[2]);
    EXPECT_EQ(+t.r.Fields[1].Count, 0u);
}

/* An allocator that refuses its n-th request. */
int gRefuse = -1, gCalls = 0;
// Refused requests are counted too, so a refusal happens once and later requests succeed. With
// gRefuse at 0 the very first request fails.
void* Refusing(size_t size) { return gCalls++ == gRefuse ? nullptr : malloc(size); }
// Memory comes from malloc, so the other three functions must belong to the same heap: free,
// realloc and malloc_usable_size.
size_t Usable(void* p) { return malloc_usable_size(p); }

TEST(InfoTransform, AllocationFailureLeavesNoBuffers) {
    /* Characters, Items and the name-part array in turn. */
    for (int refuse = 0; refuse < 3; ++refuse) {
        Ctx t(kMRDFormPassport);
        FillPassport(t);
        // The counter starts again in each round; otherwise the second round would already be past
        // the request it has to refuse.
        gCalls = 0, gRefuse = refuse;
        ASSERT_EQ(SetAllocFunctions(Refusing, free, realloc, Usable), 1);
        const int32_t status = MRDInfoTransform(t.c.get(), &t.r);
        // The allocator is taken out before the checks, so a failing check cannot leave it in
        // place for later tests.
        SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(status, -4001) << refuse;
        // The kind is filled in even when the transform fails; only the buffers and the fields
        // that point into them are left empty.
        EXPECT_EQ(+t.r.FormKind, kMRDFormPassport);
        EXPECT_EQ(+t.r.Items, nullptr);
        EXPECT_EQ(+t.r.Characters, nullptr);
        EXPECT_EQ(+t.r.NameParts, nullptr);
        for (const MRDField& f : t.r.Fields) {
            EXPECT_EQ(+f.Count, 0u);
            EXPECT_EQ(+f.Entries, nullptr);
        }
    }
}

TEST(InfoTransform, NothingReadAllocatesNothing) {
    /* A passport with no field, sex, name word or rebuilt line to emit
     * succeeds with no buffers, even where a caller's allocator would refuse
     * the empty blocks. */
    Ctx t(kMRDFormPassport);
    // The first request would be refused, so a status of 0 already means that no needed block was
    // asked for; the counter shows that none was asked for at all.
    gCalls = 0, gRefuse = 0;
    ASSERT_EQ(SetAllocFunctions(Refusing, free, realloc, Usable), 1);
    const int32_t status = MRDInfoTransform(t.c.get(), &t.r);
    SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(gCalls, 0);
    EXPECT_EQ(+t.r.FormKind, kMRDFormPassport);
    EXPECT_EQ(+t.r.Items, nullptr);
    EXPECT_EQ(+t.r.Characters, nullptr);
}

TEST(InfoTransform, OtherKindGivesNothing) {
    // A kind without a reading area is not an error: the status is 0 and both counts stay 0.
    Ctx t(0);
    EXPECT_EQ(MRDInfoTransform(t.c.get(), &t.r), 0);
    EXPECT_EQ(+t.r.Items, nullptr);
    EXPECT_EQ(+t.r.Characters, nullptr);
    EXPECT_EQ(t.c->itemCount, 0u);
    EXPECT_EQ(t.c->totalChars, 0u);
}

}  // namespace
