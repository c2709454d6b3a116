/*
 * Takes the located lines of a passport through three stages that share the context's passport
 * area and must run in order: classify the positions, test the fields on their own, then search
 * candidates for the fields that failed. The later stages rely on the flags and characters the
 * earlier ones left there. The composite search walks combinations of those candidates, so it
 * comes after the field searches. Form detection stands apart: it needs only the located lines and
 * one classified letter to choose the layout.
 */
#include <cstring>
#include <initializer_list>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "MRDPassport.h"
#include "MRDRead.h"

namespace imva {
namespace {

constexpr uint32_t kLog = 0x80000001;
// fmt must be a string literal, because it is joined to the prefix at compile time; the ## drops
// the comma when a message has no arguments.
#define MRD_LOG(fmt, ...) ::imva::MDBG(kLog, "", "", "[%s:%d] " fmt, "MRDMain", __LINE__, ##__VA_ARGS__)

/* Weighted sum over line-two values with the composite's run of 7, 3, 1 on
 * positions 0-9, 13-19 and 21-42; -1 when a value is missing. */
int CompositeSum(const int values[43]) {
    // k advances only on counted positions, so the weights run on across the gaps: position 9 is
    // the tenth counted and gets 7, and position 13 then gets 3, not a fresh 7.
    static const int kWeights[3] = {7, 3, 1};
    int sum = 0, k = 0;
    for (int p = 0; p < 43; ++p) {
        if ((p >= 10 && p <= 12) || p == 20) continue;
        if (values[p] < 0) return -1;
        sum += values[p] * kWeights[k++ % 3];
    }
    return sum % 10;
}

/* The values of a field's characters: its reading for a negative index,
 * else that candidate string. */
void FieldValues(const MRDFieldRead& f, int n, int32_t index, int* out) {
    // The candidates lie end to end in cells, n characters each: with n = 6, candidate 2 starts at
    // cell 12.
    for (int i = 0; i < n; ++i)
        out[i] = MRDCharValue(index >= 0 ? f.cells[size_t(index) * n + i].character : f.chars[i].character);
}

}  // namespace

// The runs cover each line once: 2 + 3 + 39 = 44 positions on the first, 9 + 1 + 3 + 7 + 1 + 7 +
// 14 + 1 + 1 = 44 on the second. A check digit is stored right behind its field, as chars[9],
// chars[6] or chars[14], where the later stages look for it.
int32_t MRDPassportReadCharacters(const uint8_t* grey, int32_t w, int32_t h, MRDContext* c) {
    MRDPassportArea& a = c->passport;
    MRDLine* one = &c->lines[0];
    MRDLine* two = &c->lines[1];
    MRDReadRun(grey, w, h, one, 0, 2, kMRDModeLetter, false, a.documentCode.chars);
    MRDReadRun(grey, w, h, one, 2, 3, kMRDModeLetter, false, a.issuingState.chars);
    MRDReadRun(grey, w, h, one, 5, 39, kMRDModeLetter, false, a.name);
    MRDReadRun(grey, w, h, two, 0, 9, kMRDModeAlnum, true, a.documentNumber.chars);
    // Read apart from the number because the mode differs; the dates need no split, as all seven
    // of their positions use the digit mode.
    MRDReadRun(grey, w, h, two, 9, 1, kMRDModeDigit, false, &a.documentNumber.chars[9]);
    MRDReadRun(grey, w, h, two, 10, 3, kMRDModeLetter, false, a.nationality.chars);
    MRDReadRun(grey, w, h, two, 13, 7, kMRDModeDigit, false, a.birthDate.chars);
    MRDReadRun(grey, w, h, two, 20, 1, kMRDModeLetter, false, &a.sex);
    MRDReadRun(grey, w, h, two, 21, 7, kMRDModeDigit, false, a.expiryDate.chars);
    MRDReadRun(grey, w, h, two, 28, 14, kMRDModeAlnum, true, a.personalNumber.chars);
    MRDCharResult& check = a.personalNumber.chars[14];
    MRDReadRun(grey, w, h, two, 42, 1, kMRDModeDigit, false, &check);
    MRDReadRun(grey, w, h, two, 43, 1, kMRDModeDigit, false, &a.composite);
    MRDFindNameWords(a.name, 39, &a.nameWordCount, a.nameWords);
    // Replaces the flag the run left with the verdict of MRDIsSex; the check stage reads it again.
    a.sex.single = MRDIsSex(a.sex);
    if (check.cls == 0) {
        /* An empty personal number often ends in "<" where a digit is due:
           the single letter network decides. */
        MRDCharResult letter;
        MRDReadPosition(grey, w, h, two, 42, kMRDModeSingle, &letter);
        // Clears the digit reading with its candidates, so that only the one written below
        // remains.
        memset(&check, 0, sizeof check);
        check.candCount = 1;
        if (letter.confidence != 0 && letter.cls == kMRDClassFiller) {
            check.character = '<';
            // 11 is the filler's place in the digit alphabet, where "?" is 0 and "9" is 10.
            // kMRDClassFiller belongs to the network just asked, and the entry has to look like a
            // digit result.
            check.cls = 11;
            check.confidence = letter.confidence;
            check.single = 1;
            check.candChars[0] = '<';
            check.candClasses[0] = 11;
            check.candShares[0] = 1.0;
        } else {
            check.character = check.candChars[0] = '?';
        }
        // The line's own text must follow the correction, because the composite check takes its
        // values from there.
        two->chars[42] = char(check.character);
    }
    MRD_LOG("MRD PRD action success.\n");
    return 0;
}

// Works from the stored readings alone; the image is not used. compositeCertain and allCertain are
// written only when the four fields with check digits hold, and otherwise keep the values they had
// on entry.
int32_t MRDPassportCheckFields(const uint8_t*, int32_t, int32_t, MRDContext* c) {
    MRDPassportArea& a = c->passport;
    a.issuingState.certain = MRDCountryChecks(a.issuingState.chars);
    // One bad word spoils the name; a name without words stays valid.
    a.nameValid = 1;
    for (int32_t i = 0; i < a.nameWordCount; ++i) {
        a.nameWords[i].valid = MRDAllSingle(a.nameWords[i].first, a.nameWords[i].count);
        if (!a.nameWords[i].valid) a.nameValid = 0;
    }
    a.documentNumber.certain = MRDFieldChecks(a.documentNumber.chars, 9, a.documentNumber.chars[9]);
    a.nationality.certain = MRDCountryChecks(a.nationality.chars);
    a.birthDate.certain = MRDFieldChecks(a.birthDate.chars, 6, a.birthDate.chars[6]);
    a.expiryDate.certain = MRDFieldChecks(a.expiryDate.chars, 6, a.expiryDate.chars[6]);
    a.sexCertain = a.sex.single && MRDIsSex(a.sex);
    const MRDCharResult* pn = a.personalNumber.chars;
    // A personal number that is filler throughout, its check position included, is accepted
    // without a sum. Any other character sends the field through the normal check.
    bool empty = pn[14].character == '<';
    for (int i = 0; i < 14 && empty; ++i) empty = pn[i].character == '<';
    a.personalNumber.certain = empty || MRDFieldChecks(pn, 14, pn[14]);
    if (a.documentNumber.certain && a.birthDate.certain && a.expiryDate.certain && a.personalNumber.certain) {
        int values[43];
        for (int p = 0; p < 43; ++p) values[p] = MRDCharValue(uint8_t(c->lines[1].chars[p]));
        // The sum covers positions 0 to 42; the composite digit itself is at 43. The test for sum
        // >= 0 keeps two missing values from counting as a match.
        const int sum = CompositeSum(values);
        a.compositeCertain =
            a.composite.single && a.composite.cls != 0 && sum >= 0 && sum == MRDCharValue(a.composite.character);
        a.allCertain = a.compositeCertain && a.issuingState.certain && a.nameValid && a.nationality.certain &&
                       a.sexCertain;
    }
    MRD_LOG("MRD PRF action success.\n");
    return 0;
}

// The count is cleared first, so each early return reports no match. A record holds five entries
// in the order of fields: -1 for a field taken as read, else the number of its candidate.
void MRDPassportCompositeSearch(MRDPassportArea* a) {
    a->compositeCount = 0;
    MRDFieldRead* fields[5] = {&a->documentNumber, &a->nationality, &a->birthDate, &a->expiryDate,
                               &a->personalNumber};
    // The lengths leave out the check digits: the birth date fills positions 13 to 18, and its
    // digit at 19 is set separately below.
    static const int kLength[5] = {9, 3, 6, 6, 14}, kStart[5] = {0, 10, 13, 21, 28};
    int32_t choices[5];
    uint64_t total = 1;
    for (int f = 0; f < 5; ++f) {
        if (fields[f]->certain) {
            choices[f] = 1;
        } else if (fields[f]->candidateCount > 0 && fields[f]->cells) {
            choices[f] = fields[f]->candidateCount;
        } else {
            MRD_LOG("MRD Not support.\n");
            return;
        }
        // Testing after each factor stops the product before it can overflow.
        total *= uint64_t(choices[f]);
        if (total > kMRDSearchMax) return; /* too many to walk: no match is claimed */
    }
    const int want = MRDCharValue(a->composite.character);
    if (want < 0) return;
    int values[43];
    /* The check digits and the sex as read. */
    for (int p = 0; p < 43; ++p) values[p] = 0;
    values[9] = MRDCharValue(a->documentNumber.chars[9].character);
    values[19] = MRDCharValue(a->birthDate.chars[6].character);
    values[27] = MRDCharValue(a->expiryDate.chars[6].character);
    values[42] = MRDCharValue(a->personalNumber.chars[14].character);
    // m is read as a number with one place per field, the last field changing fastest. With
    // choices 1, 3, 1, 1, 2 there are 6 combinations, and m = 3 gives personal number 3 % 2 = 1,
    // then nationality 1 % 3 = 1, the other three being -1.
    for (uint64_t m = 0; m < total && a->compositeCount < kMRDCompositeMax; ++m) {
        int32_t index[5];
        uint64_t rest = m;
        for (int f = 4; f >= 0; --f) {
            index[f] = fields[f]->certain ? -1 : int32_t(rest % uint64_t(choices[f]));
            rest /= uint64_t(choices[f]);
            FieldValues(*fields[f], kLength[f], index[f], &values[kStart[f]]);
        }
        const int sum = CompositeSum(values);
        if (sum >= 0 && sum == want) memcpy(a->compositeChoices[a->compositeCount++], index, sizeof index);
    }
}

int32_t MRDPassportSearchFields(const uint8_t*, int32_t, int32_t, MRDContext* c) {
    MRDPassportArea& a = c->passport;
    int32_t status = MRDSearchCountry(&a.issuingState);
    if (!status) status = MRDSearchWithCheck(&a.documentNumber, 9);
    if (!status) status = MRDSearchCountry(&a.nationality);
    if (!status) status = MRDSearchWithCheck(&a.birthDate, 6);
    if (!status) status = MRDSearchWithCheck(&a.expiryDate, 6);
    if (!status) status = MRDSearchWithCheck(&a.personalNumber, 14);
    // One failed search drops the candidates of every field, so none is left with a partial result
    // or a pointer to freed cells.
    if (status) {
        MRD_LOG("Error! Allocate memory fail.\n");
        for (MRDFieldRead* f : {&a.documentCode, &a.issuingState, &a.documentNumber, &a.nationality, &a.birthDate,
                                &a.expiryDate, &a.personalNumber}) {
            FreeMemoryBlock(f->cells);
            f->cells = nullptr;
            f->candidateCount = 0;
            f->singleCandidate = 0;
        }
        MRD_LOG("MRD PRSF action fail.\n");
        return -4001;
    }
    // Needs candidateCount and cells of the uncertain fields, so it must follow all the searches.
    MRDPassportCompositeSearch(&a);
    auto known = [](const MRDFieldRead& f) { return f.certain || f.singleCandidate; };
    a.allCertain = known(a.issuingState) && known(a.documentNumber) && known(a.nationality) && known(a.birthDate) &&
                   known(a.expiryDate) && known(a.personalNumber) && a.nameValid && a.sexCertain &&
                   a.compositeCount > 0;
    MRD_LOG("MRD PRSF action success.\n");
    return 0;
}

int32_t MRDFormDetection(const uint8_t* grey, int32_t w, int32_t h, MRDContext* c) {
    MRDLine* lines = c->lines;
    MRDCharResult first;
    MRDReadPosition(grey, w, h, &lines[0], 0, kMRDModeLetter, &first);
    // Stands unless a letter and its line lengths match together.
    int32_t kind = -4002;
    if (first.cls != 0 && lines[0].first >= 0 && lines[1].first >= 0) {
        const int32_t one = lines[0].last - lines[0].first + 1, two = lines[1].last - lines[1].first + 1;
        // last is inclusive, so a difference of 29 means 30 characters.
        const bool third = lines[2].first >= 0 && lines[2].last - lines[2].first == 29;
        const char letter = char(first.character);
        if (letter == 'P' && one == 44 && two == 44) kind = kMRDFormPassport;
        if (letter == 'V' && one == 44 && two == 44) {
            kind = kMRDFormVisaA;
            // The name takes the line less 5 positions and the optional part the line less 28: 39
            // and 16 of 44 here, 31 and 8 of 36 below. Other layouts leave these lengths
            // untouched.
            c->visa.lineLength = 44, c->visa.nameLength = 39, c->visa.optionalLength = 16;
        }
        if (letter == 'V' && one == 36 && two == 36) {
            kind = kMRDFormVisaB;
            c->visa.lineLength = 36, c->visa.nameLength = 31, c->visa.optionalLength = 8;
        }
        if ((letter == 'A' || letter == 'C' || letter == 'I') && one == 30 && two == 30 && third)
            kind = kMRDFormCard;
    }
    MRD_LOG("MRD Form detect is %d.\n", kind);
    return kind;
}

}  // namespace imva
