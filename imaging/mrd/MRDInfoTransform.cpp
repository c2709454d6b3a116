/*
 * Turns the fields read into a context into the result record that the caller keeps. LayoutOf
 * describes a form kind as a list of emission steps; MRDInfoSize walks the list to count items and
 * bytes, then MRDInfoTransform allocates blocks of that size and walks the list again to fill
 * them. Both walks share the same counting helpers, because the writer relies on the counted
 * totals. The record's fields point into these blocks, so they must be cleared together. A context
 * needs MRDContextClear before its first use and MRDContextFree after its last.
 */
#include <cstring>

#include "core/ImvaMemory.h"
#include "MRDContext.h"

namespace imva {
namespace {

// The values index the result's Fields array, so reordering them moves data to other slots for
// whoever reads the record.
enum MRDPair { kName, kDocumentNumber, kBirthDate, kSex, kExpiryDate, kIssuingState, kNationality,
               kCardOptionalData, kOptionalData, kCardDocumentNumber, kCheckedLine };

enum class Step { Fixed, Sex, Name, Line };

/* One emission step of a kind: a fixed field of n characters, the sex, the
 * name words or the rebuilt second line. */
struct Emission {
    // The step decides which members count: a Fixed step alone has a field, and a Name step keeps
    // n at 0 because each word brings its own length.
    Step step;
    uint32_t code;
    MRDPair pair;
    const MRDFieldRead* field;
    // Text length without the closing NUL and without a field's check character.
    int n;
};

/* The view of one kind's reading area that the transform needs. */
struct Layout {
    // Ten is the length of the card's list, the longest one; a longer list needs a larger array.
    Emission steps[10];
    int count;
    // Like the other pointers here it leads into the context, so a Layout must not outlive the
    // context it was made from.
    const MRDCharResult* sex;
    uint8_t sexFlag;
    int32_t nameWordCount;
    const MRDNameWord* nameWords;
    int32_t compositeCount;
    const int32_t* choices; /* compositeCount rows of choiceWidth */
    int choiceWidth;
    const MRDCharResult* composite;
    int lineLength;
};

// Returns false for a kind without a layout. The memset matters for visas: they have no rebuilt
// line, so their composite members simply stay zero.
bool LayoutOf(const MRDContext* c, Layout* l) {
    memset(l, 0, sizeof *l);
    using S = Step;
    if (c->kind == kMRDFormPassport) {
        const MRDPassportArea& a = c->passport;
        // The order of the rows is the order of the items in the result. The count set below must
        // equal the number of rows.
        const Emission e[] = {{S::Fixed, 101, kIssuingState, &a.issuingState, 3},
                              {S::Name, 102, kName, nullptr, 0},
                              {S::Fixed, 103, kDocumentNumber, &a.documentNumber, 9},
                              {S::Fixed, 104, kNationality, &a.nationality, 3},
                              {S::Fixed, 105, kBirthDate, &a.birthDate, 6},
                              {S::Sex, 106, kSex, nullptr, 1},
                              {S::Fixed, 107, kExpiryDate, &a.expiryDate, 6},
                              {S::Fixed, 108, kOptionalData, &a.personalNumber, 14},
                              {S::Line, 109, kCheckedLine, nullptr, 44}};
        memcpy(l->steps, e, sizeof e);
        l->count = 9;
        l->sex = &a.sex, l->sexFlag = a.sexCertain;
        l->nameWordCount = a.nameWordCount, l->nameWords = a.nameWords;
        // The two-dimensional choice table is passed as a flat pointer, so row k starts at k *
        // choiceWidth; the width must match the table's second dimension.
        l->compositeCount = a.compositeCount, l->choices = &a.compositeChoices[0][0], l->choiceWidth = 5;
        l->composite = &a.composite;
        // 44 is the sum of what the Line step appends: 9+1, 3, 6+1, 1, 6+1, 14+1 and 1 characters.
        l->lineLength = 44;
        return true;
    }
    if (c->kind == kMRDFormVisaA || c->kind == kMRDFormVisaB) {
        const MRDVisaArea& a = c->visa;
        const Emission e[] = {{S::Fixed, 201, kIssuingState, &a.issuingState, 3},
                              {S::Name, 202, kName, nullptr, 0},
                              {S::Fixed, 203, kDocumentNumber, &a.documentNumber, 9},
                              {S::Fixed, 204, kNationality, &a.nationality, 3},
                              {S::Fixed, 205, kBirthDate, &a.birthDate, 6},
                              {S::Sex, 206, kSex, nullptr, 1},
                              {S::Fixed, 207, kExpiryDate, &a.expiryDate, 6},
                              {S::Fixed, 208, kOptionalData, &a.optionalData, a.optionalLength}};
        memcpy(l->steps, e, sizeof e);
        l->count = 8;
        // Step 7 is the optional data. A length outside 0..kMRDFieldMax - 1 becomes 0, so
        // FieldText copies nothing from the field.
        if (a.optionalLength < 0 || a.optionalLength > kMRDFieldMax - 1) l->steps[7].n = 0;
        l->sex = &a.sex, l->sexFlag = a.sexCertain;
        l->nameWordCount = a.nameWordCount, l->nameWords = a.nameWords;
        return true;
    }
    if (c->kind == kMRDFormCard) {
        const MRDCardArea& a = c->card;
        // The card has its own slots for the document number and the first optional data, and its
        // name comes last.
        const Emission e[] = {{S::Fixed, 301, kIssuingState, &a.issuingState, 3},
                              {S::Fixed, 302, kCardDocumentNumber, &a.documentNumber, 9},
                              {S::Fixed, 303, kCardOptionalData, &a.firstOptional, 15},
                              {S::Fixed, 304, kBirthDate, &a.birthDate, 6},
                              {S::Sex, 305, kSex, nullptr, 1},
                              {S::Fixed, 306, kExpiryDate, &a.expiryDate, 6},
                              {S::Fixed, 307, kNationality, &a.nationality, 3},
                              {S::Fixed, 308, kOptionalData, &a.secondOptional, 11},
                              {S::Line, 309, kCheckedLine, nullptr, 30},
                              {S::Name, 310, kName, nullptr, 0}};
        memcpy(l->steps, e, sizeof e);
        l->count = 10;
        l->sex = &a.sex, l->sexFlag = a.sexCertain;
        l->nameWordCount = a.nameWordCount, l->nameWords = a.nameWords;
        l->compositeCount = a.compositeCount, l->choices = &a.compositeChoices[0][0], l->choiceWidth = 4;
        l->composite = &a.composite;
        // 30 is again the sum of the appended parts: 6+1, 1, 6+1, 3, 11 and 1 characters.
        l->lineLength = 30;
        return true;
    }
    return false;
}

/* Items of a fixed field: one when certain or a single candidate, else one
 * per candidate string. */
uint32_t FixedItems(const MRDFieldRead& f) {
    // The two flags win over candidateCount: a certain field with 4 candidates still gives one
    // item. The Fixed branch of MRDInfoTransform must decide in the same way.
    if (f.certain == 1 || f.singleCandidate == 1) return 1;
    return f.candidateCount > 0 ? uint32_t(f.candidateCount) : 0;
}

/* A word's characters and a result's candidates, bounded by the records. */
int32_t WordLength(const MRDNameWord& w) { return w.count <= 0 ? 0 : (w.count < kMRDLineChars ? w.count : kMRDLineChars); }
uint32_t Candidates(const MRDCharResult& r) { return r.candCount < kMRDCandidates ? r.candCount : kMRDCandidates; }

/* Combinations of a name word: the product of its characters' candidate
 * counts, or 1 (each character's first candidate) above the cap. */
uint64_t WordCombinations(const MRDNameWord& w, bool* capped) {
    *capped = false;
    // The cap is tested after every factor, so p never grows beyond the cap times kMRDCandidates
    // and cannot overflow. Candidate counts of 2, 1 and 3 give 6; a word without characters gives
    // 1, an empty item.
    uint64_t p = 1;
    for (int32_t i = 0; i < WordLength(w); ++i) {
        p *= Candidates(w.first[i]);
        // A character without candidates leaves the word with no items; the word still keeps its
        // entry in the name parts, with a count of 0.
        if (p == 0) return 0;
        if (p > kMRDNameCombinationsMax) {
            *capped = true;
            return 1;
        }
    }
    return p;
}

// Limits the count to the rows the choice table is taken to hold; a negative count becomes 0.
int32_t CompositeCount(const Layout& l) {
    if (l.compositeCount <= 0) return 0;
    return l.compositeCount < kMRDCompositeMax ? l.compositeCount : kMRDCompositeMax;
}

// Used for sizing and for writing, so that both stop at the same word.
int32_t NameWords(const Layout& l) {
    if (l.nameWordCount <= 0) return 0;
    return l.nameWordCount < kMRDLineChars ? l.nameWordCount : kMRDLineChars;
}

/* The text of a field for the rebuilt line: its recognised characters for
 * a negative index (or one beyond its candidates), else that string. */
void FieldText(const MRDFieldRead& f, int n, int32_t index, char* out) {
    // The candidates lie one after the other in cells, n characters each: with n = 6, index 2
    // reads cells 12 to 17. No NUL is written; the length travels separately.
    if (index >= 0 && index < f.candidateCount && f.cells)
        for (int i = 0; i < n; ++i) out[i] = char(f.cells[size_t(index) * n + i].character);
    else
        for (int i = 0; i < n; ++i) out[i] = char(f.chars[i].character);
}

// Hands out items and characters front to back from the two blocks. It keeps no limits of its own:
// MRDInfoSize must have counted each call to Emit.
struct Writer {
    MRDResultItem* items;
    char* chars;
    uint32_t nextItem = 0;
    size_t nextChar = 0;
    MRDResultItem* Emit(uint32_t code, const char* text, uint32_t n) {
        MRDResultItem* it = &items[nextItem++];
        it->FieldCode = code;
        it->Length = n;
        // Text points into the shared character block, so an item must not be freed singly.
        it->Text = chars + nextChar;
        memcpy(it->Text, text, n);
        nextChar += n + 1; /* the buffer is zero-filled: the NUL is there */
        return it;
    }
};

// Fields is wiped first because its entries point into the blocks freed here. The null pointers
// keep a later release from freeing them a second time.
void ClearRecord(MRDResult* r) {
    memset(r->Fields, 0, sizeof r->Fields);
    FreeMemoryBlock(r->Characters);
    FreeMemoryBlock(r->Items);
    FreeMemoryBlock(r->NameParts);
    r->Characters = nullptr;
    r->Items = nullptr;
    r->NameParts = nullptr;
}

}  // namespace

// Forgets the pointers without freeing them, so it is meant for a new context or one already
// passed to MRDContextFree.
void MRDContextClear(MRDContext* c) {
    memset(c, 0, sizeof *c);
    // Zero would name a real box; -1 marks a line as not found, and MRDReadZone refuses it.
    for (MRDLine& line : c->lines) line.first = line.last = -1;
}

// Frees what the context points to, not the context itself.
void MRDContextFree(MRDContext* c) {
    for (MRDLine& line : c->lines) {
        FreeMemoryBlock(line.boxes);
        line.boxes = nullptr;
    }
    // The list spans all three areas, whichever kind was read. A new field that owns candidate
    // cells must be added here or its cells leak.
    MRDFieldRead* fields[] = {&c->passport.documentCode,   &c->passport.issuingState, &c->passport.documentNumber,
                              &c->passport.nationality,    &c->passport.birthDate,    &c->passport.expiryDate,
                              &c->passport.personalNumber, &c->visa.documentCode,     &c->visa.issuingState,
                              &c->visa.documentNumber,     &c->visa.nationality,      &c->visa.birthDate,
                              &c->visa.expiryDate,         &c->visa.optionalData,     &c->card.documentCode,
                              &c->card.issuingState,       &c->card.documentNumber,   &c->card.firstOptional,
                              &c->card.birthDate,          &c->card.expiryDate,       &c->card.nationality,
                              &c->card.secondOptional};
    for (MRDFieldRead* f : fields) {
        FreeMemoryBlock(f->cells);
        f->cells = nullptr;
    }
}

// Leaves the totals in the context. An unknown kind is no error: it returns true with both totals
// at 0. False means that the result would be too large.
bool MRDInfoSize(MRDContext* c) {
    c->itemCount = c->totalChars = 0;
    Layout l;
    if (!LayoutOf(c, &l)) return true;
    uint64_t items = 0, bytes = 0;
    for (int s = 0; s < l.count; ++s) {
        const Emission& e = l.steps[s];
        uint64_t k = 0, n = uint64_t(e.n);
        if (e.step == Step::Fixed) k = FixedItems(*e.field);
        // Only the exact value 1 counts as certain; otherwise the sex gives no item.
        if (e.step == Step::Sex) k = l.sexFlag == 1;
        if (e.step == Step::Line) k = uint64_t(CompositeCount(l));
        // Names add to the totals directly, word by word, and leave k at 0, so the common sum
        // below adds nothing for them.
        if (e.step == Step::Name)
            for (int32_t w = 0; w < NameWords(l); ++w) {
                bool capped;
                const uint64_t p = WordCombinations(l.nameWords[w], &capped);
                const uint64_t len = uint64_t(WordLength(l.nameWords[w]));
                items += p;
                // Each combination needs its own copy and a NUL: a word of 5 characters with 6
                // combinations takes 36 bytes.
                bytes += p * (len + 1);
            }
        items += k;
        bytes += k * (n + 1);
    }
    // The sums run in 64 bits and are checked here because the allocator and the context's totals
    // take 32-bit sizes.
    if (items > UINT32_MAX / sizeof(MRDResultItem) || bytes > UINT32_MAX) return false;
    c->itemCount = uint32_t(items);
    c->totalChars = uint32_t(bytes);
    return true;
}

// Overwrites the record's block pointers without freeing them, so an earlier result must be
// released first. Returns 0, also when there is nothing to emit, or -4001 on a size or memory
// failure.
int32_t MRDInfoTransform(MRDContext* c, MRDResult* r) {
    r->FormKind = c->kind;
    Layout l;
    if (!MRDInfoSize(c)) return -4001;
    if (!LayoutOf(c, &l) || c->itemCount == 0) return 0;
    Writer w;
    w.chars = static_cast<char*>(AllocateMemory(nullptr, c->totalChars, kAllocZero));
    w.items = static_cast<MRDResultItem*>(
        AllocateMemory(nullptr, uint32_t(c->itemCount * sizeof(MRDResultItem)), kAllocZero));
    // Stored in the record before the check, so that ClearRecord can free the one block that did
    // succeed.
    r->Characters = w.chars;
    r->Items = w.items;
    if (!w.chars || !w.items) {
        ClearRecord(r);
        return -4001;
    }
    char text[kMRDLineChars + 1];
    for (int s = 0; s < l.count; ++s) {
        const Emission& e = l.steps[s];
        MRDField& pair = r->Fields[e.pair];
        // The items of one step lie side by side, so this start and the number emitted describe
        // the whole field.
        MRDResultItem* first = w.items + w.nextItem;
        uint32_t emitted = 0;
        if (e.step == Step::Fixed) {
            const MRDFieldRead& f = *e.field;
            if (f.certain == 1) {
                FieldText(f, e.n, -1, text);
                w.Emit(e.code, text, uint32_t(e.n)), emitted = 1;
            } else {
                // A single candidate is read at index 0; when no candidate string exists,
                // FieldText falls back to the recognised characters.
                const int32_t k = f.singleCandidate == 1 ? 1 : (f.candidateCount > 0 ? f.candidateCount : 0);
                for (int32_t i = 0; i < k; ++i) {
                    FieldText(f, e.n, i, text);
                    w.Emit(e.code, text, uint32_t(e.n)), ++emitted;
                }
            }
        } else if (e.step == Step::Sex) {
            if (l.sexFlag == 1) {
                text[0] = char(l.sex->character);
                w.Emit(e.code, text, 1), emitted = 1;
            }
        } else if (e.step == Step::Line) {
            for (int32_t k = 0; k < CompositeCount(l); ++k) {
                // Row k holds one candidate index per field that can vary; a negative index stands
                // for the characters as recognised.
                const int32_t* ch = l.choices + size_t(k) * l.choiceWidth;
                char* p = text;
                // Appends one field at p. The check character is the one recognised right after
                // the field, chars[n], even when the field's text comes from a candidate.
                auto field = [&](const MRDFieldRead& f, int n, int32_t index, bool check) {
                    FieldText(f, n, index, p), p += n;
                    if (check) *p++ = char(f.chars[n].character);
                };
                if (c->kind == kMRDFormPassport) {
                    const MRDPassportArea& a = c->passport;
                    field(a.documentNumber, 9, ch[0], true);
                    field(a.nationality, 3, ch[1], false);
                    field(a.birthDate, 6, ch[2], true);
                    *p++ = char(a.sex.character);
                    field(a.expiryDate, 6, ch[3], true);
                    field(a.personalNumber, 14, ch[4], true);
                    *p++ = char(a.composite.character);
                } else {
                    const MRDCardArea& a = c->card;
                    // The card's line takes its fields in another order than the passport's, and
                    // ch follows the order used here.
                    field(a.birthDate, 6, ch[0], true);
                    *p++ = char(a.sex.character);
                    field(a.expiryDate, 6, ch[1], true);
                    field(a.nationality, 3, ch[2], false);
                    field(a.secondOptional, 11, ch[3], false);
                    *p++ = char(a.composite.character);
                }
                w.Emit(e.code, text, uint32_t(l.lineLength)), ++emitted;
            }
        } else {
            const int32_t words = NameWords(l);
            if (words < 1) continue;
            auto* parts = static_cast<MRDNamePart*>(
                AllocateMemory(nullptr, uint32_t(words * sizeof(MRDNamePart)), kAllocZero));
            // Without the name parts the whole result is dropped, including the fields already
            // written.
            if (!parts) {
                ClearRecord(r);
                return -4001;
            }
            r->NameParts = parts;
            pair.Count = uint32_t(words);
            // Here Entries points to name parts, one per word, and not to items as in the other
            // fields; each part then leads to its own items.
            pair.Entries = parts;
            for (int32_t wi = 0; wi < words; ++wi) {
                const MRDNameWord& word = l.nameWords[wi];
                bool capped;
                const uint64_t combos = WordCombinations(word, &capped);
                const int32_t n = WordLength(word);
                parts[wi].Count = uint32_t(combos);
                parts[wi].First = w.items + w.nextItem;
                // Reads m as a number whose digits are the candidate picks, the first character
                // changing fastest. With counts 2, 1 and 3, m = 3 picks candidates 1, 0 and 1; m
                // from 0 to 5 covers each combination once.
                for (uint64_t m = 0; m < combos; ++m) {
                    uint64_t stride = 1;
                    for (int32_t i = 0; i < n; ++i) {
                        const MRDCharResult& cr = word.first[i];
                        // Above the cap each character counts as having one candidate, which
                        // yields the single item that was sized.
                        const uint32_t ci = capped ? 1 : Candidates(cr);
                        const uint32_t pick = ci <= 1 ? 0 : uint32_t((m / stride) % ci);
                        text[i] = char(cr.candChars[pick]);
                        stride *= ci;
                    }
                    w.Emit(e.code, text, uint32_t(n));
                }
            }
            // The name has filled its pair itself; the code below would replace the parts with
            // items.
            continue;
        }
        // A step that emitted nothing leaves its slot as it was, which is empty in an initialised
        // record.
        if (emitted) {
            pair.Count = emitted;
            pair.Entries = first;
        }
    }
    return 0;
}

}  // namespace imva
