/*
 * Turns the boxed characters of a visa or a card into fields, in three passes that must run in
 * order over one MRDContext. The read pass classifies runs of boxes into the cells of each field
 * and cuts the name into words. The check pass sets flags on the fields from check digits, the
 * country test or the agreement of the cells. The search pass builds candidate strings for the
 * fields and sums the outcome up in allCertain. State travels between passes through the context,
 * so each pass relies on the cells and flags left by the one before.
 */
#include <cstring>
#include <initializer_list>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "MRDRead.h"
#include "MRDVisa.h"

namespace imva {
namespace {

constexpr uint32_t kLog = 0x80000001;
#define MRD_LOG(fmt, ...) ::imva::MDBG(kLog, "", "", "[%s:%d] " fmt, "MRDMain", __LINE__, ##__VA_ARGS__)

// A field counts as settled when its reading passed its check or when the search left one
// candidate.
bool Known(const MRDFieldRead& f) { return f.certain || f.singleCandidate; }

// One doubtful word clears the flag of the whole name, but the loop goes on so that each word
// still gets its own flag. With no words the name stays valid.
void CheckName(MRDNameWord* words, int32_t count, uint8_t* valid) {
    *valid = 1;
    for (int32_t i = 0; i < count; ++i) {
        words[i].valid = MRDAllSingle(words[i].first, words[i].count);
        if (!words[i].valid) *valid = 0;
    }
}

// Clearing the pointer after the release keeps a later cleanup from freeing the cells twice. With
// singleCandidate at 0, Known then rests on the certain flag alone.
void DropCandidates(std::initializer_list<MRDFieldRead*> fields) {
    for (MRDFieldRead* f : fields) {
        FreeMemoryBlock(f->cells);
        f->cells = nullptr;
        f->candidateCount = 0;
        f->singleCandidate = 0;
    }
}

}  // namespace

int32_t MRDVisaReadCharacters(const uint8_t* g, int32_t w, int32_t h, MRDContext* c) {
    MRDVisaArea& a = c->visa;
    MRDLine* one = &c->lines[0];
    MRDLine* two = &c->lines[1];
    // A length outside the range becomes 0, which makes the run empty. The limits fit the
    // 44-character line: the name starts at 5 and 5 + 39 = 44, the optional data at 28 and 28 + 16
    // = 44.
    const int nameLength = a.nameLength > 0 && a.nameLength <= 39 ? a.nameLength : 0;
    const int optional = a.optionalLength > 0 && a.optionalLength <= 16 ? a.optionalLength : 0;
    MRDReadRun(g, w, h, one, 0, 2, kMRDModeLetter, false, a.documentCode.chars);
    MRDReadRun(g, w, h, one, 2, 3, kMRDModeLetter, false, a.issuingState.chars);
    MRDReadRun(g, w, h, one, 5, nameLength, kMRDModeLetter, false, a.name);
    MRDReadRun(g, w, h, two, 0, 9, kMRDModeAlnum, true, a.documentNumber.chars);
    // The check digit goes right behind the nine characters it covers, where MRDVisaCheckFields
    // picks it up as chars[9].
    MRDReadRun(g, w, h, two, 9, 1, kMRDModeDigit, false, &a.documentNumber.chars[9]);
    MRDReadRun(g, w, h, two, 10, 3, kMRDModeLetter, false, a.nationality.chars);
    // Seven digits are six of the date and its check digit, so the digit lands in chars[6]. The
    // expiry date is laid out the same way.
    MRDReadRun(g, w, h, two, 13, 7, kMRDModeDigit, false, a.birthDate.chars);
    MRDReadRun(g, w, h, two, 20, 1, kMRDModeLetter, false, &a.sex);
    MRDReadRun(g, w, h, two, 21, 7, kMRDModeDigit, false, a.expiryDate.chars);
    MRDReadRun(g, w, h, two, 28, optional, kMRDModeAlnum, true, a.optionalData.chars);
    // The flag set by the classifier is replaced: the position is single when it passes MRDIsSex.
    a.sex.single = MRDIsSex(a.sex);
    MRDFindNameWords(a.name, nameLength, &a.nameWordCount, a.nameWords);
    MRD_LOG("MRD VRD action success.\n");
    return 0;
}

// Works from the cells alone, so the image arguments go unnamed; they keep the signature equal to
// that of the other passes.
int32_t MRDVisaCheckFields(const uint8_t*, int32_t, int32_t, MRDContext* c) {
    MRDVisaArea& a = c->visa;
    a.issuingState.certain = MRDCountryChecks(a.issuingState.chars);
    CheckName(a.nameWords, a.nameWordCount, &a.nameValid);
    a.documentNumber.certain = MRDFieldChecks(a.documentNumber.chars, 9, a.documentNumber.chars[9]);
    a.nationality.certain = MRDCountryChecks(a.nationality.chars);
    a.birthDate.certain = MRDFieldChecks(a.birthDate.chars, 6, a.birthDate.chars[6]);
    a.sexCertain = MRDIsSex(a.sex);
    a.expiryDate.certain = MRDFieldChecks(a.expiryDate.chars, 6, a.expiryDate.chars[6]);
    // This field is given no check digit here, so its certainty rests on every position being
    // single. A negative length counts as 0.
    a.optionalData.certain = MRDAllSingle(a.optionalData.chars, a.optionalLength > 0 ? a.optionalLength : 0);
    MRD_LOG("MRD VRF action success.\n");
    return 0;
}

// The searches are chained through status: the first failure skips the rest, and its candidates
// are dropped together with those of the searches that had succeeded.
int32_t MRDVisaSearchFields(const uint8_t*, int32_t, int32_t, MRDContext* c) {
    MRDVisaArea& a = c->visa;
    int32_t status = MRDSearchCountry(&a.issuingState);
    if (!status) status = MRDSearchWithCheck(&a.documentNumber, 9);
    if (!status) status = MRDSearchCountry(&a.nationality);
    if (!status) status = MRDSearchWithCheck(&a.birthDate, 6);
    if (!status) status = MRDSearchWithCheck(&a.expiryDate, 6);
    if (!status && a.optionalLength > 0 && a.optionalLength <= 16)
        status = MRDEnumerateCombinations(&a.optionalData, a.optionalLength);
    if (status) {
        MRD_LOG("Error! Allocate memory fail.\n");
        DropCandidates({&a.documentCode, &a.issuingState, &a.documentNumber, &a.nationality, &a.birthDate,
                        &a.expiryDate, &a.optionalData});
        MRD_LOG("MRD VRSF action fail.\n");
        return -4001;
    }
    // Name and sex are not searched, so their flags from MRDVisaCheckFields decide. The optional
    // data must be certain in its own right; a single candidate is not enough for it, unlike in
    // the card's search.
    a.allCertain = Known(a.issuingState) && Known(a.documentNumber) && Known(a.nationality) &&
                   Known(a.birthDate) && Known(a.expiryDate) && a.nameValid && a.sexCertain && a.optionalData.certain;
    MRD_LOG("MRD VRSF action success.\n");
    return 0;
}

// The weight index k runs on from the first line into the second. The first line gives 25
// characters, and 25 % 3 = 1, so the second line starts with weight 3, not 7. The result is a
// digit from 0 to 9, which keeps -1 free for a character without a value.
int MRDCardCompositeSum(const uint8_t line1[30], const uint8_t line2[30]) {
    static const int kWeights[3] = {7, 3, 1};
    int sum = 0, k = 0;
    auto add = [&](uint8_t ch) {
        const int v = MRDCharValue(ch);
        if (v < 0) return false;
        sum += v * kWeights[k++ % 3];
        return true;
    };
    for (int p = 5; p <= 29; ++p)
        if (!add(line1[p])) return -1;
    for (int p = 0; p <= 28; ++p) {
        // Position 7 holds the sex and 15 to 17 the nationality. They are passed over without
        // advancing k, so the weights close up across the gap.
        if (p == 7 || (p >= 15 && p <= 17)) continue;
        if (!add(line2[p])) return -1;
    }
    return sum % 10;
}

// The runs cover each 30-character line without a gap: 2 + 3 + 9 + 1 + 15 on the first, 7 + 1 + 7
// + 3 + 11 + 1 on the second, and the name on the whole third.
int32_t MRDCardReadCharacters(const uint8_t* g, int32_t w, int32_t h, MRDContext* c) {
    MRDCardArea& a = c->card;
    MRDLine* one = &c->lines[0];
    MRDLine* two = &c->lines[1];
    MRDReadRun(g, w, h, one, 0, 2, kMRDModeLetter, false, a.documentCode.chars);
    MRDReadRun(g, w, h, one, 2, 3, kMRDModeLetter, false, a.issuingState.chars);
    MRDReadRun(g, w, h, one, 5, 9, kMRDModeAlnum, true, a.documentNumber.chars);
    MRDReadRun(g, w, h, one, 14, 1, kMRDModeDigit, false, &a.documentNumber.chars[9]);
    MRDReadRun(g, w, h, one, 15, 15, kMRDModeAlnum, true, a.firstOptional.chars);
    MRDReadRun(g, w, h, two, 0, 7, kMRDModeDigit, false, a.birthDate.chars);
    MRDReadRun(g, w, h, two, 7, 1, kMRDModeLetter, false, &a.sex);
    MRDReadRun(g, w, h, two, 8, 7, kMRDModeDigit, false, a.expiryDate.chars);
    MRDReadRun(g, w, h, two, 15, 3, kMRDModeLetter, false, a.nationality.chars);
    MRDReadRun(g, w, h, two, 18, 11, kMRDModeAlnum, true, a.secondOptional.chars);
    MRDReadRun(g, w, h, two, 29, 1, kMRDModeDigit, false, &a.composite);
    MRDReadRun(g, w, h, &c->lines[2], 0, 30, kMRDModeLetter, false, a.name);
    a.sex.single = MRDIsSex(a.sex);
    MRDFindNameWords(a.name, 30, &a.nameWordCount, a.nameWords);
    MRD_LOG("MRD IDCRD action success.\n");
    return 0;
}

int32_t MRDCardCheckFields(const uint8_t*, int32_t, int32_t, MRDContext* c) {
    MRDCardArea& a = c->card;
    a.issuingState.certain = MRDCountryChecks(a.issuingState.chars);
    a.documentNumber.certain = MRDFieldChecks(a.documentNumber.chars, 9, a.documentNumber.chars[9]);
    a.firstOptional.certain = MRDAllSingle(a.firstOptional.chars, 15);
    a.birthDate.certain = MRDFieldChecks(a.birthDate.chars, 6, a.birthDate.chars[6]);
    a.sexCertain = MRDIsSex(a.sex);
    a.expiryDate.certain = MRDFieldChecks(a.expiryDate.chars, 6, a.expiryDate.chars[6]);
    a.nationality.certain = MRDCountryChecks(a.nationality.chars);
    a.secondOptional.certain = MRDAllSingle(a.secondOptional.chars, 11);
    a.compositeCertain = 0;
    // The sum is tried when the composite digit and the second line's summed fields are settled;
    // otherwise compositeCertain keeps the 0 set above.
    if (a.composite.single && a.composite.cls != 0 && a.birthDate.certain && a.expiryDate.certain &&
        a.secondOptional.certain) {
        // Takes the characters from the lines, not from the field cells, so the lines must still
        // hold what the read pass left there.
        const int sum = MRDCardCompositeSum(reinterpret_cast<const uint8_t*>(c->lines[0].chars),
                                            reinterpret_cast<const uint8_t*>(c->lines[1].chars));
        // The test for a negative sum matters because MRDCharValue can be negative too, and two
        // failures would otherwise compare as a match.
        a.compositeCertain = sum >= 0 && sum == MRDCharValue(a.composite.character);
    }
    CheckName(a.nameWords, a.nameWordCount, &a.nameValid);
    // The dates and the second optional data need no mention, since compositeCertain cannot be set
    // without them.
    a.allCertain = a.issuingState.certain && a.documentNumber.certain && a.compositeCertain &&
                   a.nationality.certain && a.sexCertain && a.nameValid;
    MRD_LOG("MRD IDCRSF action success.\n");
    return 0;
}

// Walks all combinations of the candidates of four fields like a counter with one wheel per field.
// A certain field has one position, recorded as -1, which stands for its own reading.
int32_t MRDCardCompositeSearch(MRDCardArea* a) {
    a->compositeCount = 0;
    MRDFieldRead* fields[4] = {&a->birthDate, &a->expiryDate, &a->nationality, &a->secondOptional};
    // Lengths and start columns on the second line. The nationality lies outside the composite
    // sum, so its candidates all give the same sum and each is recorded as a choice of its own:
    // three candidates with the rest certain give three matches or none.
    static const int kLength[4] = {6, 6, 3, 11}, kStart[4] = {0, 8, 15, 18};
    int32_t choices[4];
    uint64_t total = 1;
    for (int f = 0; f < 4; ++f) {
        if (fields[f]->certain) {
            choices[f] = 1;
        } else if (fields[f]->candidateCount > 0 && fields[f]->cells) {
            choices[f] = fields[f]->candidateCount;
        } else {
            MRD_LOG("MRD Not support.\n");
            return -4002;
        }
        // The limit is tested after each factor, so the product stops growing as soon as it is
        // exceeded.
        total *= uint64_t(choices[f]);
        if (total > kMRDSearchMax) return 0; /* too many to walk: no match is claimed */
    }
    const int want = MRDCharValue(a->composite.character);
    if (want < 0) return 0;
    /* The first line as best known: each field's reading, or its one
       candidate string. */
    uint8_t one[30], two[30];
    // The filler stays in the columns no field is placed in: 0 to 4 of the first line, 7 and 29 of
    // the second. None of them enters the sum.
    memset(one, '<', sizeof one);
    memset(two, '<', sizeof two);
    // A field's candidates lie one after another, n cells each, so candidate index starts at cell
    // index * n. A negative index copies the field's reading.
    auto place = [](uint8_t* line, const MRDFieldRead& f, int start, int n, int32_t index) {
        for (int i = 0; i < n; ++i)
            line[start + i] = index >= 0 ? f.cells[size_t(index) * n + i].character : f.chars[i].character;
    };
    // An uncertain field with several candidates falls back to its reading, because the first line
    // is not varied here.
    auto best = [](const MRDFieldRead& f) { return !f.certain && f.singleCandidate && f.cells ? 0 : -1; };
    place(one, a->documentNumber, 5, 9, best(a->documentNumber));
    one[14] = a->documentNumber.chars[9].character;
    place(one, a->firstOptional, 15, 15, best(a->firstOptional));
    two[6] = a->birthDate.chars[6].character;
    two[14] = a->expiryDate.chars[6].character;
    for (uint64_t m = 0; m < total && a->compositeCount < kMRDCompositeMax; ++m) {
        int32_t index[4];
        uint64_t rest = m;
        // Splits m into one index per field, the last field changing fastest. With choices 2, 1,
        // 1, 3 and the middle two certain, m = 4 gives 4 % 3 = 1 for the last and 4 / 3 = 1 for
        // the first: 1, -1, -1, 1. All four fields are rewritten each round, so nothing of the
        // previous combination remains.
        for (int f = 3; f >= 0; --f) {
            index[f] = fields[f]->certain ? -1 : int32_t(rest % uint64_t(choices[f]));
            rest /= uint64_t(choices[f]);
            place(two, *fields[f], kStart[f], kLength[f], index[f]);
        }
        const int sum = MRDCardCompositeSum(one, two);
        if (sum >= 0 && sum == want) memcpy(a->compositeChoices[a->compositeCount++], index, sizeof index);
    }
    return 0;
}

int32_t MRDCardSearchFields(const uint8_t*, int32_t, int32_t, MRDContext* c) {
    MRDCardArea& a = c->card;
    int32_t status = MRDSearchCountry(&a.issuingState);
    if (!status) status = MRDSearchWithCheck(&a.documentNumber, 9);
    if (!status) status = MRDEnumerateCombinations(&a.firstOptional, 15);
    if (!status) status = MRDSearchWithCheck(&a.birthDate, 6);
    if (!status) status = MRDSearchWithCheck(&a.expiryDate, 6);
    if (!status) status = MRDSearchCountry(&a.nationality);
    if (!status) status = MRDEnumerateCombinations(&a.secondOptional, 11);
    if (status) {
        MRD_LOG("Error! Allocate memory fail.\n");
        DropCandidates({&a.documentCode, &a.issuingState, &a.documentNumber, &a.firstOptional, &a.birthDate,
                        &a.expiryDate, &a.nationality, &a.secondOptional});
        MRD_LOG("MRD IDCRSF action fail.\n");
        return -4001;
    }
    // Must follow the field searches, whose candidates it combines. Its status is not needed: when
    // it gives up, compositeCount is 0 and allCertain below becomes false.
    MRDCardCompositeSearch(&a);
    // With all four fields certain the search still tries one combination, so compositeCount > 0
    // also covers a composite that fits the plain readings.
    a.allCertain = Known(a.documentNumber) && Known(a.firstOptional) && Known(a.secondOptional) &&
                   Known(a.birthDate) && Known(a.expiryDate) && Known(a.nationality) && a.sexCertain &&
                   a.compositeCount > 0 && a.nameValid;
    MRD_LOG("MRD IDCRSF action success.\n");
    return 0;
}

}  // namespace imva
