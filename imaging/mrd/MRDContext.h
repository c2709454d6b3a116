/* The work context of one detection: the zone lines with their character
 * boxes, the document kind, and the reading areas that the passport, visa
 * and card readers fill and the field transform turns into an MRDResult. */
#ifndef IMVA_MRD_CONTEXT_H
#define IMVA_MRD_CONTEXT_H

#include <cstdint>

#include "MRD.h"

namespace imva {

struct MRDCharBox {
    int32_t left, right, top, bottom;
    double centreX, centreY;
    int32_t width, height;
    uint8_t kind;
    int32_t matchFirst, matchLast;
    double weight;
    int32_t inkTopOffset, inkBottomOffset;
};

constexpr int kMRDLineChars = 44;

struct MRDLine {
    MRDCharBox* boxes;
    int32_t count;
    int32_t first, last; /* -1: the line has no characters */
    char chars[kMRDLineChars];
    MRDCharBox* order[kMRDLineChars];
};

constexpr int kMRDCandidates = 10;

/* One character position as the classifier read it. */
struct MRDCharResult {
    uint8_t character; /* '?' for class 0 */
    uint32_t cls;
    double confidence;
    uint8_t single;
    uint8_t candChars[kMRDCandidates];
    uint32_t candClasses[kMRDCandidates];
    double candShares[kMRDCandidates];
    uint32_t candVotes[kMRDCandidates];
    uint32_t candCount;
};

struct MRDCandidateCell {
    uint8_t character;
    uint32_t cls;
    double share;
};

/* The longest fixed field (visa optional data) has 16 characters; one more
 * result holds a check digit. */
constexpr int kMRDFieldMax = 17;

/* A fixed-length field: its reading, whether it passed its check, and the
 * candidate strings of the search (string k is cells k*n .. k*n+n-1). */
struct MRDFieldRead {
    MRDCharResult chars[kMRDFieldMax];
    uint8_t certain;
    MRDCandidateCell* cells;
    int32_t candidateCount;
    uint8_t singleCandidate;
};

struct MRDNameWord {
    int32_t count;
    MRDCharResult* first; /* the word's results follow each other */
    uint8_t valid;
};

constexpr int kMRDCompositeMax = 50;

struct MRDPassportArea {
    MRDFieldRead documentCode, issuingState, documentNumber, nationality, birthDate, expiryDate, personalNumber;
    MRDCharResult name[kMRDLineChars];
    int32_t nameWordCount;
    MRDNameWord nameWords[kMRDLineChars];
    MRDCharResult sex, composite;
    uint8_t nameValid, sexCertain, compositeCertain, allCertain;
    int32_t compositeChoices[kMRDCompositeMax][5]; /* document number, nationality, birth, expiry, personal */
    int32_t compositeCount;
};

struct MRDVisaArea {
    int32_t lineLength, nameLength, optionalLength;
    MRDFieldRead documentCode, issuingState, documentNumber, nationality, birthDate, expiryDate, optionalData;
    MRDCharResult name[kMRDLineChars];
    int32_t nameWordCount;
    MRDNameWord nameWords[kMRDLineChars];
    MRDCharResult sex;
    uint8_t nameValid, sexCertain, allCertain;
};

struct MRDCardArea {
    MRDFieldRead documentCode, issuingState, documentNumber, firstOptional, birthDate, expiryDate, nationality,
        secondOptional;
    MRDCharResult name[kMRDLineChars];
    int32_t nameWordCount;
    MRDNameWord nameWords[kMRDLineChars];
    MRDCharResult sex, composite;
    uint8_t nameValid, sexCertain, compositeCertain, allCertain;
    int32_t compositeChoices[kMRDCompositeMax][4]; /* birth, expiry, nationality, second optional */
    int32_t compositeCount;
};

struct MRDContext {
    MRDLine lines[3];
    uint32_t kind;
    uint32_t totalChars, itemCount;
    MRDPassportArea passport;
    MRDVisaArea visa;
    MRDCardArea card;
};

/* Zeroes the context; every line starts without characters. */
void MRDContextClear(MRDContext* context);
/* Frees the line boxes and every field's candidate cells. */
void MRDContextFree(MRDContext* context);

/* The size pass: items and bytes of Characters for the context's kind
 * (both 0 for another kind); false when they do not fit 32 bits. */
bool MRDInfoSize(MRDContext* context);
/* Fills the result record from the reading areas: 0, or -4001 when a
 * buffer cannot be allocated (every pair and buffer is then cleared). */
int32_t MRDInfoTransform(MRDContext* context, MRDResult* result);

/* Reads the zone lines of a context whose boxes are set: the line checks,
 * the form detection, the readers of the kind and the transform. 0, -4002
 * (a line missing or no known layout), -4005 (no database) or the
 * transform's failure. */
int32_t MRDReadZone(const uint8_t* grey, int32_t width, int32_t height, bool threeLines, MRDContext* context,
                    MRDResult* result);

/* A name word has at most this many character combinations; beyond it only
 * each character's first candidate is given. */
constexpr uint64_t kMRDNameCombinationsMax = 4096;

}  // namespace imva

#endif
