/* The signature recogniser: Fourier signatures of glyph outlines matched
 * against the built-in records of five scripts, confirmed by the angle
 * signature and the aspect ratio, voting for the angle at which the glyph's
 * start point lies. Working memory is tracked by the toolkit (module 0)
 * under each routine's own group. */
#ifndef AO_ANALYSIS_H
#define AO_ANALYSIS_H

#include <cstdint>

#include "AOTypes.h"
#include "Zek/Zek.h"

namespace imva {

/* The built-in records (script blocks 4, 3, 2, 1, 0; groups by descending
 * inner count) and the per-script index with its per-run match lists. */
extern const AOSignatureRecord kAOSignatureRecords[kAORecordCount];
extern AOScriptBlock AOSignatureSet[kAOScripts];

/* Votes (or lists and then votes) the signature matches of a window's
 * candidates in AOSignatureSet: those in `found` when they were found
 * ahead (AOFindGlyphMatches), else matched here. The image size and window
 * bounds are handed through; they do not affect the result. 0. */
int32_t AORecognizeBySignature(int32_t zero, int32_t width, int32_t height, int32_t XRes, int32_t eight,
                               int32_t windowLeft, int32_t windowRight, int32_t windowTop, int32_t windowBottom,
                               int32_t reserved, const AOSignatureCandidate* candidates, int32_t count,
                               int32_t* votes, int32_t voteLimit, double lineDirection,
                               const AOGlyphMatches* found = nullptr);

/* The candidates the recogniser matches: at most 10 holes, 32 points or more. */
constexpr int32_t kAOGlyphMaxInner = 10;
constexpr int32_t kAOGlyphMinPoints = 32;

/* The matches of each candidate in each script (the per-run match lists are
 * not read), into found[0..count). 0. */
int32_t AOFindGlyphMatches(const AOScriptBlock* set, const AOSignatureCandidate* candidates, int32_t count,
                           int32_t maxInner, int32_t minPoints, double d, AOGlyphMatches* found);
/* Takes the matches found, candidate after candidate: votes (table mode) or
 * the scripts' match lists (list mode), ending at the first full list. 0. */
int32_t AOTakeGlyphMatches(AOScriptBlock* set, const AOGlyphMatches* found, int32_t count, int32_t* votes,
                           int32_t voteLimit);
/* Both: votes (or lists) the signature matches of the candidates. 0. */
int32_t AOMatchGlyphSignatures(AOScriptBlock* set, const AOSignatureCandidate* candidates, int32_t count,
                               int32_t maxInner, int32_t minPoints, int32_t* votes, int32_t voteLimit, double d);
void AOVoteSignatureMatches(AOScriptBlock* set, int32_t* votes);

struct AOProjectionResult {
    int32_t index;
    double residual;
};
struct AONearestEntry {
    int32_t index;
    uint32_t distance;
};
int32_t AOBestRecordByProjection(const AOSignatureRecord* records, int32_t count, const AOSignatureRecord* query,
                                 AOProjectionResult* result);
void AONearestRecordsL1(const AOSignatureRecord* records, int32_t count, const AOSignatureRecord* query,
                        AONearestEntry* list, int32_t capacity, int32_t* found);
int32_t AOBestCyclicShift(const AOSignatureRecord* record, const AOSignatureRecord* query);
int32_t AORefineStartPoint(const zek_s_Signal* distances, const AOSignatureRecord* record, int32_t estimate);

/* The vote angle of a match whose start point lies in direction theta:
 * theta rounded when the line direction d is -1.0, else the quarter turn
 * nearest to theta + d, less d. */
int32_t AOSignatureMatchAngle(double theta, double d);
/* Direction of point s from (mx, my) in degrees by the record's start
 * reference (0: clockwise from straight down; 1: from straight up); false
 * when the point lies on the reference point and has no direction. */
bool AOStartDirection(const AOPoint& p, double mx, double my, uint8_t startReference, double* theta);

/* Confirmation of a match. */
int32_t AOCheckAngleSignature(const AOPoint* points, int32_t n, zek_s_Centroid* centroid, int32_t s,
                              const AOSignatureRecord* record);
int32_t AOCheckAspectRatio(const AOPoint* points, int32_t n, double* mean, int32_t s,
                           const AOSignatureRecord* record);
int32_t AOPolarAngleSignal(const AOPoint* points, int32_t n, zek_s_Centroid* reference, zek_s_Buf* out, int32_t s,
                           uint8_t startReference, double phi);
int32_t AORotateAngleSignal(const zek_s_Buf* source, int32_t j, zek_s_Buf* destination);
int32_t AOQuantizeAngleSignal(int8_t* out, int32_t m, const double* positiveRange, uint8_t positiveFactor,
                              const double* negativeRange, uint8_t negativeFactor, const zek_s_Buf* source);

/* Routines of the module that nothing calls. */
extern const int32_t AOFFTCosTable[128];
extern const int32_t AOFFTSinTable[128];
int32_t AORefineStartPointInt(const zek_s_Buf* distances, const AOSignatureRecord* record, int32_t estimate);
int32_t AOPolarAngleSignalInt(const AOPoint* points, int32_t n, zek_s_Centroid* reference, zek_s_Buf* out,
                              int32_t s, uint8_t startReference, double phi);
int32_t AOIntegerFFT128(const zek_s_Buf* signal, zek_s_Buf* out);
int32_t AOCheckHolePairAlignment(const AOSignatureCandidate* candidate, const double* u, const double* p);

}  // namespace imva

#endif
