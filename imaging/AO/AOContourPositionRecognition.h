/* The contour-position recogniser: 61 character templates (Latin letters
 * and digits in a sans and a serif face, and MICR digits) whose landmark
 * boxes a character's outline must run through in order; a match votes for
 * the window's upright or turned angle. */
#ifndef AO_CONTOUR_POSITION_RECOGNITION_H
#define AO_CONTOUR_POSITION_RECOGNITION_H

#include <cstdint>

#include "AOTypes.h"

namespace imva {

/* Builds the 61 templates into one zero-filled block of the library's own
 * heap, storing the block through `block` (null on failure). 0 or -4001. */
int32_t AOBuildTemplateData(AOPositionTemplate** block);
/* The template store: mode 0 builds the set once and returns it, mode 1
 * frees it (null), any other mode returns the current pointer. */
AOPositionTemplate* AOGetTemplateData(int32_t mode);

/* Landmark centres of a template (normalised box 0..99, clockwise from the
 * top edge; landmark 20 repeats landmark 0) and its weight: the free data
 * from which the builder expands every record. */
struct AOTemplateSource {
    const char* name;
    int32_t weight;
    uint8_t cx[kAOLandmarks];
    uint8_t cy[kAOLandmarks];
};
extern const AOTemplateSource kAOTemplateSources[kAOTemplates];
/* Expands landmark centres into the upright (set 0) and turned (set 1)
 * arrays of a record. */
void AOExpandTemplate(const AOTemplateSource& source, AOPositionTemplate* record);

/* Side shape codes of a descriptor. */
constexpr int32_t AO_EDGE_OTHER = 0;
constexpr int32_t AO_EDGE_DIP = 1;
constexpr int32_t AO_EDGE_NEARLY_FLAT = 16;
constexpr int32_t AO_EDGE_FLAT = 48;
constexpr int32_t AO_EDGE_PEAK = 256;

/* The descriptor of one contour turned by the recogniser's angle. */
struct AOContourProfile {
    int32_t* rotatedX;
    int32_t* rotatedY;
    int32_t* pathX;
    int32_t* pathY;
    int32_t pathCount;
    int32_t boxX, boxY;
    int32_t top[11], right[11], bottom[11], left[11];
    int32_t topCode, rightCode, bottomCode, leftCode;
};

/* Builds the descriptor of n points (1 to 1000) with the rotation factors
 * c, s (cos and sin x 1024, truncated); the four buffers of the profile are
 * the caller's. 1, or 0 when the contour is passed over (aspect filter, or
 * a path that would not fit its buffers). */
int32_t AOBuildContourProfile(const AOPoint* points, int32_t n, int32_t c, int32_t s, AOContourProfile* profile);
int32_t AOSideCode(const int32_t* p);

/* 1 when the path runs through the set's 21 inner boxes in order without
 * leaving a corridor; `set` is one orientation set (eight arrays). */
int32_t AOMatchPositionTemplate(const int32_t* pathX, const int32_t* pathY, int32_t count,
                                const int32_t (*set)[22]);
int32_t AOLandmarkTestUpright(const int32_t* pathX, const int32_t* pathY, int32_t count);
int32_t AOLandmarkTestTurned(const int32_t* pathX, const int32_t* pathY, int32_t count);

/* The template matches of the candidates turned by d, in candidate order:
 * the direct ones, and the MICR digits set aside. */
void AOFindPositionMatches(int32_t d, const AOPositionCandidate* candidates, int32_t count, int32_t* pathX,
                           int32_t* pathY, int32_t* rotatedX, int32_t* rotatedY, const AOPositionTemplate* templates,
                           AOPositionMatches* found);
/* Votes the matches found, upright ones at votes[t] and turned ones at
 * votes[u], stopping once either passes the limit; the MICR digits only
 * when more than three of them pass it together. 0 when something voted,
 * 1 otherwise. */
int32_t AOVotePositionMatches(const AOPositionMatches& found, int32_t t, int32_t u, int32_t limit, int32_t* votes);
/* Votes the template matches of the candidates turned by d: those in
 * `found` when they were found ahead (AOFindPositionMatches), else matched
 * here candidate after candidate. 0 when something matched or voted, 1
 * otherwise. */
int32_t AOContourPositionRecognize(int32_t d, int32_t t, int32_t u, int32_t t270, int32_t t90,
                                   const AOPositionCandidate* candidates, int32_t count, int32_t limit,
                                   int32_t* pathX, int32_t* pathY, int32_t* rotatedX, int32_t* rotatedY,
                                   const AOPositionTemplate* templates, int32_t* votes,
                                   const AOPositionMatches* found = nullptr);

}  // namespace imva

#endif
