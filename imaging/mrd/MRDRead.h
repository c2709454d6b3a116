/* Pieces the passport, visa and card readers share: reading one position
 * through the networks, the completion of O and 0, character values and
 * the ICAO check digit, the country-code table and the candidate searches. */
#ifndef IMVA_MRD_READ_H
#define IMVA_MRD_READ_H

#include <cstdint>

#include "MRDContext.h"

namespace imva {

constexpr uint32_t kMRDClassFiller = 27; /* "<" in the letter alphabet */
constexpr uint8_t kMRDModeSingle = 1, kMRDModeAlnum = 3, kMRDModeDigit = 4, kMRDModeLetter = 5;

/* The loaded database's slot table and the single letter network (null
 * when not loaded). */
MRDNetwork* const* MRDNetworkTable();
MRDNetwork* MRDSingleLetterNetwork();

/* Reads the box of a position in the vote mode; the line text gets the
 * character. A missing box reads as class 0. */
void MRDReadPosition(const uint8_t* grey, int32_t width, int32_t height, MRDLine* line, int position, uint8_t mode,
                     MRDCharResult* out);
/* Reads n positions of a line from start, completing O and 0 when asked. */
void MRDReadRun(const uint8_t* grey, int32_t width, int32_t height, MRDLine* line, int start, int n, uint8_t mode,
                bool completeZero, MRDCharResult* out);
/* The words of a name: a word opens at a readable letter, closes at the
 * next readable "<", and the last one closes at the end of the area. */
void MRDFindNameWords(MRDCharResult* name, int length, int32_t* count, MRDNameWord* words);
/* A readable "<", "F" or "M". */
bool MRDIsSex(const MRDCharResult& r);
bool MRDAllSingle(const MRDCharResult* results, int n);
/* Makes every combination of the field's candidates (first position
 * fastest) its candidate strings; skipped as the searches are. */
int32_t MRDEnumerateCombinations(MRDFieldRead* field, int n);

/* Adds the missing one of "O" and "0" with one vote and recomputes the shares. */
void MRDCompleteZero(MRDCharResult* r);

/* ICAO values: digits 0-9, letters 10-35, "<" 0, anything else -1. */
int MRDCharValue(uint8_t c);
/* The weighted sum (7, 3, 1 repeating) modulo 10 of n characters; -1 when
 * one of them has no value. */
int MRDCheckSum(const uint8_t* chars, int n);
/* A field of n results passes when none is class 0 and its check digit is
 * single, readable and equal to the weighted sum. */
bool MRDFieldChecks(const MRDCharResult* chars, int n, const MRDCharResult& check);
bool MRDIsCountryCode(const uint8_t code[3]);
/* Certain when all three results are single, readable and a code. */
bool MRDCountryChecks(const MRDCharResult* chars);

/* The searches over a field's candidates (first position outermost): the
 * country codes in table order, or the combinations whose weighted sum
 * matches the check digit. Fills the field's candidate strings; skipped
 * when the field is certain or single, when it has no more than one
 * combination, or more than kMRDSearchMax. -4001 on memory. */
constexpr uint64_t kMRDSearchMax = 100000;
int32_t MRDSearchCountry(MRDFieldRead* field);
int32_t MRDSearchWithCheck(MRDFieldRead* field, int n);

}  // namespace imva

#endif
