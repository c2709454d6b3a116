/* Chart proofreading: measures a scanned grid chart (dark lines 24 mm
 * apart), settles the standard block size and every block's deviation from
 * it, and writes them as the reference files of the magnification correction. */
#ifndef IMVA_IM_PROOFREAD_H
#define IMVA_IM_PROOFREAD_H

#include <cstdint>
#include <string>

#include "ImReference.h"

namespace imva {

/* Where the measured chart goes: the data folder and the scan kind
 * whose files are written. */
struct ProofreadOutput {
    std::string folder;
    bool flatbed;
};

/* One result set: per block its point, size and size minus the standard. */
struct ProofreadResultSet {
    ImArray<int32_t> pointX, pointY, width, height, widthVar, heightVar;
};

/* The module's state; the scalar fields persist between calls. */
struct ProofreadState {
    uint8_t chartType;
    int32_t width, height, resolution, imageChannel;
    double pitch;
    int32_t searchMask, foundX, foundY, blockSize;
    int32_t xLineCount, yLineCount, blockCount, rightEdgeX, bottomEdgeY;
    int32_t standardWidth, standardHeight, newTotalPixelCount;
    ImArray<int32_t> xLines, yLines;
    ProofreadResultSet sets[3];
};

/* Statuses: 0, -4001 memory or unsupported resolution, -4002 chart type,
 * -4005 a reference file could not be written. out null: nothing is written. */
int32_t Proofread_Main(const uint8_t* image, int32_t width, int32_t height, int32_t imageChannel,
                       int32_t resolution, uint8_t chartType, const ProofreadOutput* out);

/* The block measurement over the marked print buffer (grid points set to 0). */
void ComputeBlockVariationData(const uint8_t* print, const ImArray<int32_t>& pointX,
                               const ImArray<int32_t>& pointY, double pitch);

ProofreadState& ProofreadModuleState();

}  // namespace imva

#endif
