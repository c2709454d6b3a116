/* Glyph signatures as the orientation detector computes them: the query of
 * a traced component (centroid, radial distances resampled to 128 samples,
 * Fourier magnitudes), a record built from a component at a chosen start
 * point, and the measures a record's limits are taken from. Everything
 * goes through the detector's and the toolkit's own routines. */
#ifndef VEXO_SIGNATURE_MEASURE_H
#define VEXO_SIGNATURE_MEASURE_H

#include <cstdint>
#include <vector>

#include "AO/AOTypes.h"
#include "Zek/Zek.h"

namespace aotools {

struct Query {
    std::vector<imva::AOPoint> points;
    imva::AOSignatureRecord signature{}; /* magnitudes and radial filled */
    std::vector<double> distances;       /* radial distances, one per point */
    double meanX = 0, meanY = 0;
    int inner = 0;
    int turn = 0;     /* quarter turns clockwise of the render */
    double skew = 0;  /* degrees counter-clockwise of the render */
    int size = 0;     /* em size of the render */
    int threshold = 0;
    bool ok = false;
};

/* The query of a contour, as the signature recogniser forms it. */
Query MakeQuery(const imva::AOPoint* points, int32_t n, int inner);

/* A record of the contour with the given start reference: the start point
 * is the contour point straight above (reference 1) or below (reference 0)
 * the centroid, the outermost of those nearest that direction. Limits are
 * left at 0. False when the contour has no usable start point. */
bool MakeRecord(const Query& q, uint8_t startReference, imva::AOSignatureRecord* record, double* startTheta);

struct Measure {
    double residual = 0;
    uint32_t l1 = 0;
    bool direction = false; /* the start point has a direction */
    double theta = 0;       /* direction of the found start point */
    int32_t start = 0;
    int64_t neededAngleLimit = 0; /* the least angleLimit that confirms */
    double aspect = 0;            /* width / height turned by the start vector */
};

/* How the record sees the query: residual, L1 distance, start point and
 * its direction, the angle limit it would need and the aspect ratio. */
Measure MeasureRecord(const imva::AOSignatureRecord& record, const Query& q);

/* Distance of two angles on the circle, in degrees. */
double AngleGap(double a, double b);

}  // namespace aotools

#endif
