/*
 * Turns the boxes of a located text line into results with ranked candidates, then tests or
 * repairs whole fields made of them. MRDReadPosition asks the voting networks about a single box,
 * and MRDReadRun repeats that over a stretch and can add the missing O or 0. The field checks
 * accept a reading as it stands, while the searches combine the candidates of the positions into
 * alternative strings stored in the field's cells. The searches do nothing for a field already
 * marked certain or single, so those flags have to be set beforehand.
 */
#include <cstring>

#include "core/ImvaMemory.h"
#include "MRDRead.h"

namespace imva {
namespace {

/* The ISO 3166-1 alpha-3 codes in alphabetical order, then the codes of
 * organisations, stateless persons and former states that travel
 * documents carry. */
const char kCountries[] =
    "ABWAFGAGOAIAALAALBANDAREARGARMASMATAATFATGAUSAUTAZEBDIBELBENBESBFABGDBGRBHRBHSBIHBLMBLRBLZBMUBOLBRABRBBRNBTN"
    "BVTBWACAFCANCCKCHECHLCHNCIVCMRCODCOGCOKCOLCOMCPVCRICUBCUWCXRCYMCYPCZEDEUDJIDMADNKDOMDZAECUEGYERIESHESPEST"
    "ETHFINFJIFLKFRAFROFSMGABGBRGEOGGYGHAGIBGINGLPGMBGNBGNQGRCGRDGRLGTMGUFGUMGUYHKGHMDHNDHRVHTIHUNIDNIMNINDIOT"
    "IRLIRNIRQISLISRITAJAMJEYJORJPNKAZKENKGZKHMKIRKNAKORKWTLAOLBNLBRLBYLCALIELKALSOLTULUXLVAMACMAFMARMCOMDAMDG"
    "MDVMEXMHLMKDMLIMLTMMRMNEMNGMNPMOZMRTMSRMTQMUSMWIMYSMYTNAMNCLNERNFKNGANICNIUNLDNORNPLNRUNZLOMNPAKPANPCNPER"
    "PHLPLWPNGPOLPRIPRKPRTPRYPSEPYFQATREUROURUSRWASAUSDNSENSGPSGSSHNSJMSLBSLESLVSMRSOMSPMSRBSSDSTPSURSVKSVNSWE"
    "SWZSXMSYCSYRTCATCDTGOTHATJKTKLTKMTLSTONTTOTUNTURTUVTWNTZAUGAUKRUMIURYUSAUZBVATVCTVENVGBVIRVNMVUTWLFWSMYEM"
    "ZAFZMBZWE"
    "EUEXOMXPOXXAXXBXXCXXXWSAABBEEEFFFNNNSRRUUUNTTASCCPTDGAFXXSUNTAAGGYIMNJEYANTBURBYSCSKNTZROMSCGTMPYUGZAR";

}  // namespace

// The codes stand without separators and are addressed as 3 * k, so an addition must be a whole
// triple: a stray letter would shift the codes behind it, and the rounding division would not show
// it. The -1 drops the terminating null.
constexpr int kCountryCodes = int(sizeof kCountries - 1) / 3;
static_assert(kCountryCodes == 283, "283 country codes");

void MRDReadPosition(const uint8_t* grey, int32_t width, int32_t height, MRDLine* line, int position, uint8_t mode,
                     MRDCharResult* out) {
    // These defaults are the complete answer when the position has no box or the networks are not
    // loaded: class 0, confidence 0 and a lone "?" candidate.
    memset(out, 0, sizeof *out);
    out->character = '?';
    out->candChars[0] = '?';
    out->candCount = 1;
    const char* alphabet =
        kMRDAlphabets[mode == kMRDModeDigit ? 1 : (mode == kMRDModeLetter || mode == kMRDModeSingle ? 2 : 0)];
    const MRDCharBox* box = position < kMRDLineChars ? line->order[position] : nullptr;
    MRDNetwork* const* table = MRDNetworkTable();
    if (box && table) {
        uint32_t cls = 0, classes[5] = {}, counts[5] = {}, distinct = 0;
        double conf = 0, shares[5] = {};
        MRDClassifyCharacter(grey, width, height, box->left, box->top, box->right, box->bottom, &cls, &conf, classes,
                             shares, counts, &distinct, MRDSingleLetterNetwork(), table, mode);
        const size_t letters = strlen(alphabet);
        // A class beyond the alphabet becomes 0, the unreadable class, so the index below stays
        // within the string.
        if (cls >= letters) cls = 0;
        out->cls = cls;
        out->confidence = conf;
        out->character = cls ? uint8_t(alphabet[cls]) : '?';
        if (mode != kMRDModeSingle && distinct > 0) {
            out->candCount = distinct < 5 ? distinct : 5;
            for (uint32_t i = 0; i < out->candCount; ++i) {
                // A candidate without a share or with class 0 shows as "?" but keeps its place, so
                // the arrays stay parallel.
                const bool known = shares[i] != 0 && classes[i] != 0 && classes[i] < letters;
                out->candChars[i] = known ? uint8_t(alphabet[classes[i]]) : '?';
                out->candClasses[i] = classes[i];
                out->candShares[i] = shares[i];
                out->candVotes[i] = counts[i];
            }
        } else if (mode == kMRDModeSingle) {
            // This mode takes no candidate list from the vote: the result itself becomes the only
            // candidate, and candCount stays at the 1 set above.
            out->candChars[0] = out->character;
            out->candClasses[0] = cls;
            out->candShares[0] = conf;
        }
        // A result is single only when it is readable and nothing competes with it; the check
        // digit and country tests rely on this.
        out->single = cls != 0 && out->candCount == 1;
    }
    if (position < kMRDLineChars) line->chars[position] = char(out->character);
}

void MRDReadRun(const uint8_t* grey, int32_t w, int32_t h, MRDLine* line, int start, int n, uint8_t mode,
                bool completeZero, MRDCharResult* out) {
    for (int i = 0; i < n; ++i) {
        MRDReadPosition(grey, w, h, line, start + i, mode, &out[i]);
        // The completion touches the result alone; the line's text keeps the character that
        // MRDReadPosition wrote.
        if (completeZero) MRDCompleteZero(&out[i]);
    }
}

// The words point into the name array, which must therefore outlive them. "AB<<C" gives two words,
// 2 letters from index 0 and 1 letter from index 4. The words array needs room for up to (length +
// 1) / 2 entries.
void MRDFindNameWords(MRDCharResult* name, int length, int32_t* count, MRDNameWord* words) {
    *count = 0;
    int open = -1;
    // The loop runs one step past the last character to close a word still open there; the end
    // test comes first, so name[length] is not read.
    for (int i = 0; i <= length; ++i) {
        const bool end = i == length;
        // An unreadable character neither opens nor closes a word, so "A?B<" is one word of length
        // 3.
        const bool readable = !end && name[i].confidence != 0;
        if (open < 0) {
            if (readable && name[i].cls != kMRDClassFiller) open = i;
        } else if (end || (readable && name[i].cls == kMRDClassFiller)) {
            words[(*count)++] = {i - open, &name[open], 0};
            open = -1;
        }
    }
}

bool MRDIsSex(const MRDCharResult& r) {
    return r.cls != 0 && (r.character == '<' || r.character == 'F' || r.character == 'M');
}

bool MRDAllSingle(const MRDCharResult* r, int n) {
    for (int i = 0; i < n; ++i)
        if (!r[i].single) return false;
    return true;
}

// Example: O with 4 votes and Q with 1 gain a 0 with 1 vote, and the shares become 4/6, 1/6 and
// 1/6.
void MRDCompleteZero(MRDCharResult* r) {
    bool hasO = false, has0 = false;
    uint32_t votes = 0;
    for (uint32_t i = 0; i < r->candCount; ++i) {
        hasO |= r->candChars[i] == 'O';
        has0 |= r->candChars[i] == '0';
        votes += r->candVotes[i];
    }
    // Nothing is added when both or neither of the two are present, or when the candidate list is
    // full.
    if (hasO == has0 || r->candCount >= kMRDCandidates) return;
    const uint32_t k = r->candCount++;
    r->candChars[k] = hasO ? '0' : 'O';
    // The classes fit an alphabet of "?", ten digits and then the letters: "0" is 1 and "O" is 1 +
    // 10 + 14 = 25.
    r->candClasses[k] = hasO ? 1 : 25;
    r->candVotes[k] = 1;
    uint32_t best = 0;
    for (uint32_t i = 0; i < r->candCount; ++i) {
        r->candShares[i] = double(r->candVotes[i]) / double(votes + 1);
        // The strict comparison leaves a tie with the earlier candidate.
        if (r->candShares[i] > r->candShares[best]) best = i;
    }
    r->cls = r->candClasses[best];
    r->character = r->candChars[best];
    r->confidence = r->candShares[best];
    // Two candidates now compete, so the position no longer counts as settled even if it was
    // before.
    r->single = 0;
}

int MRDCharValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return c == '<' ? 0 : -1;
}

// The weights start at the first character passed, so a field must be given from its beginning.
// "AB2" gives 10 * 7 + 11 * 3 + 2 * 1 = 105, hence 5.
int MRDCheckSum(const uint8_t* chars, int n) {
    static const int kWeights[3] = {7, 3, 1};
    int sum = 0;
    for (int i = 0; i < n; ++i) {
        const int v = MRDCharValue(chars[i]);
        if (v < 0) return -1;
        sum += v * kWeights[i % 3];
    }
    return sum % 10;
}

// The field's characters need only be readable, while the check character must also be single. The
// caller keeps n within kMRDFieldMax, the size of the local text.
bool MRDFieldChecks(const MRDCharResult* chars, int n, const MRDCharResult& check) {
    if (!check.single || check.cls == 0) return false;
    uint8_t text[kMRDFieldMax];
    for (int i = 0; i < n; ++i) {
        if (chars[i].cls == 0) return false;
        text[i] = chars[i].character;
    }
    const int sum = MRDCheckSum(text, n);
    // The test for sum >= 0 keeps a failed sum of -1 from matching a check character that has no
    // value, which is -1 too.
    return sum >= 0 && sum == MRDCharValue(check.character);
}

bool MRDIsCountryCode(const uint8_t code[3]) {
    for (int k = 0; k < kCountryCodes; ++k)
        if (memcmp(kCountries + 3 * k, code, 3) == 0) return true;
    return false;
}

// There is no check digit to confirm a country, so unlike MRDFieldChecks this demands a single
// result at all three positions.
bool MRDCountryChecks(const MRDCharResult* chars) {
    uint8_t code[3];
    for (int i = 0; i < 3; ++i) {
        if (!chars[i].single || chars[i].cls == 0) return false;
        code[i] = chars[i].character;
    }
    return MRDIsCountryCode(code);
}

namespace {

/* The number of combinations of a field's candidates, 0 beyond the bound. */
uint64_t Combinations(const MRDFieldRead& f, int n) {
    uint64_t p = 1;
    for (int i = 0; i < n; ++i) {
        p *= f.chars[i].candCount < kMRDCandidates ? f.chars[i].candCount : kMRDCandidates;
        // Testing after each factor keeps the product small enough not to overflow. Two candidates
        // at 17 positions make 131072, which is over the bound and returns 0; callers treat that
        // like having nothing to search.
        if (p > kMRDSearchMax) return 0;
    }
    return p;
}

/* Walks every combination, first position outermost, and keeps those the
 * test accepts as candidate strings of the field. */
template <class Accept>
int32_t Search(MRDFieldRead* f, int n, Accept accept) {
    if (f->certain || f->singleCandidate) return 0;
    const uint64_t total = Combinations(*f, n);
    if (total <= 1) return 0;
    // The scratch buffer has room for all combinations being accepted; the field later gets a
    // block cut to the number found.
    auto* scratch = static_cast<MRDCandidateCell*>(
        AllocateMemory(nullptr, uint32_t(total * n * sizeof(MRDCandidateCell)), kAllocZero));
    if (!scratch) return -4001;
    uint32_t found = 0, pick[kMRDFieldMax] = {};
    uint8_t text[kMRDFieldMax];
    for (uint64_t m = 0; m < total; ++m) {
        // The number m is split into one digit per position, the last position changing fastest.
        // With 2 and 3 candidates, m = 4 picks 4 % 3 = 1 at the second position and 4 / 3 = 1 at
        // the first.
        uint64_t rest = m;
        for (int i = n - 1; i >= 0; --i) {
            const uint32_t c = f->chars[i].candCount < kMRDCandidates ? f->chars[i].candCount : kMRDCandidates;
            pick[i] = uint32_t(rest % c);
            rest /= c;
            text[i] = f->chars[i].candChars[pick[i]];
        }
        if (!accept(text)) continue;
        for (int i = 0; i < n; ++i)
            scratch[size_t(found) * n + i] = {text[i], f->chars[i].candClasses[pick[i]], f->chars[i].candShares[pick[i]]};
        ++found;
    }
    int32_t status = 0;
    // When nothing is accepted, or the final block cannot be allocated, the field keeps its
    // previous strings and flags.
    if (found > 0) {
        auto* cells = static_cast<MRDCandidateCell*>(
            AllocateMemory(nullptr, uint32_t(size_t(found) * n * sizeof(MRDCandidateCell)), kAllocZero));
        if (cells) {
            memcpy(cells, scratch, size_t(found) * n * sizeof(MRDCandidateCell));
            FreeMemoryBlock(f->cells);
            f->cells = cells;
            f->candidateCount = int32_t(found);
            f->singleCandidate = found == 1;
        } else {
            status = -4001;
        }
    }
    FreeMemoryBlock(scratch);
    return status;
}

}  // namespace

int32_t MRDSearchCountry(MRDFieldRead* f) {
    /* Table order first: walk the codes and, for each, the combinations. */
    if (f->certain || f->singleCandidate) return 0;
    const uint64_t total = Combinations(*f, 3);
    if (total <= 1) return 0;
    // The copy lets Search run once per code without altering the field; its cells are cleared
    // because Search frees the block it replaces, and that one still belongs to f.
    MRDFieldRead byCode = *f;
    byCode.cells = nullptr;
    int32_t found = 0;
    auto* cells = static_cast<MRDCandidateCell*>(
        AllocateMemory(nullptr, uint32_t(total * 3 * sizeof(MRDCandidateCell)), kAllocZero));
    if (!cells) return -4001;
    for (int k = 0; k < kCountryCodes; ++k) {
        const char* code = kCountries + 3 * k;
        const int32_t status = Search(&byCode, 3, [&](const uint8_t* t) { return memcmp(t, code, 3) == 0; });
        if (status) {
            FreeMemoryBlock(byCode.cells);
            FreeMemoryBlock(cells);
            return status;
        }
        // A code listed twice in the table yields its combinations twice, so the test keeps the
        // copies within the buffer's total rows.
        if (byCode.candidateCount > 0 && uint64_t(found + byCode.candidateCount) <= total) {
            memcpy(cells + size_t(found) * 3, byCode.cells, size_t(byCode.candidateCount) * 3 * sizeof *cells);
            found += byCode.candidateCount;
        }
        // The copy is reset after each code. Search returns at once when singleCandidate is set,
        // so a flag left from one code would hide the matches of the codes after it.
        FreeMemoryBlock(byCode.cells);
        byCode.cells = nullptr;
        byCode.candidateCount = 0;
        byCode.singleCandidate = 0;
    }
    if (found == 0) {
        FreeMemoryBlock(cells);
        return 0;
    }
    FreeMemoryBlock(f->cells);
    f->cells = cells;
    f->candidateCount = found;
    f->singleCandidate = found == 1;
    return 0;
}

int32_t MRDEnumerateCombinations(MRDFieldRead* f, int n) {
    if (f->certain || f->singleCandidate) return 0;
    const uint64_t total = Combinations(*f, n);
    if (total <= 1) return 0;
    auto* cells = static_cast<MRDCandidateCell*>(
        AllocateMemory(nullptr, uint32_t(total * n * sizeof(MRDCandidateCell)), kAllocZero));
    if (!cells) return -4001;
    for (uint64_t k = 0; k < total; ++k) {
        uint64_t stride = 1;
        for (int j = 0; j < n; ++j) {
            const MRDCharResult& r = f->chars[j];
            const uint32_t c = r.candCount < kMRDCandidates ? r.candCount : kMRDCandidates;
            // Here the first position is the lowest digit, the reverse of Search. With 2 and 3
            // candidates, k = 4 picks 4 % 2 = 0 at the first position and (4 / 2) % 3 = 2 at the
            // second.
            const uint32_t pick = uint32_t((k / stride) % c);
            cells[k * n + j] = {r.candChars[pick], r.candClasses[pick], r.candShares[pick]};
            stride *= c;
        }
    }
    FreeMemoryBlock(f->cells);
    f->cells = cells;
    f->candidateCount = int32_t(total);
    return 0;
}

// The check result sits directly behind the n field characters, so chars must hold n + 1 entries.
// A combination containing "?" sums to -1 and is dropped, as it cannot equal the value of a
// readable check character.
int32_t MRDSearchWithCheck(MRDFieldRead* f, int n) {
    const MRDCharResult& check = f->chars[n];
    if (!check.single || check.cls == 0) return 0;
    const int want = MRDCharValue(check.character);
    return Search(f, n, [&](const uint8_t* t) { return MRDCheckSum(t, n) == want; });
}

}  // namespace imva
