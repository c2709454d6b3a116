/* Baseline JPEG decoder working from a JFIFINFO record filled by
 * jpgReadJFIFInfo: Huffman decoding, dequantisation folded into the fast
 * integer inverse DCT of Arai, Agui and Nakajima, chroma upsampled by pixel
 * replication, and conversion into the caller's pixel format through colour
 * tables of 12 fraction bits. */
#ifndef JPG_DECODER_H
#define JPG_DECODER_H

#include <cstdint>

#include "JPGJfif.h"

namespace imva {

/* Builds info->pDecoder (lookahead Huffman tables and the quantisation
 * tables' IDCT multipliers) from the record's tables. The reader calls it
 * after a full read; the decoding routines below fail with
 * JPGMsg_WrongSequence without it. */
int jpgBuildDecoderTables(JFIFINFO* info);

/* Decodes one MCU of `block` from *bytePos / *bitPos (advanced) with the DC
 * predictors dcPred (updated), writing its samples component-interleaved
 * (nComponents bytes per pixel) and upsampled by replication at `origin`
 * (component 0 of the MCU's top-left pixel) with the given line stride.
 * mcuWidth is the MCU width in pixels; mcuHeight is not used.
 * Returns JPGMsg_Ok or JPGMsg_DamagedData. */
int jpgDecodeMCU(const JPGECS* block, uint32_t* bytePos, int32_t* bitPos, const JFIFINFO* info,
                 uint8_t* origin, long bytesPerLine, long mcuWidth, long mcuHeight, int32_t* dcPred);

/* Converts decoded rows (nComponents bytes per pixel) into outBytesPerPixel
 * bytes per pixel in the order of channelSeq, YCbCr to RGB with coefficients
 * of fractionBits (0..20) fraction bits; source and destination may be the
 * same buffer. Returns JPGMsg_Ok, JPGMsg_WrongArg or JPGMsg_NotSupport. */
int jpgConvertYCbCrToRGB(int noColorTransform, const uint8_t* src, uint8_t* dst, int precision,
                         int components, int outBytesPerPixel, int channelSeq, long srcWidth,
                         long srcLines, long srcBytesPerLine, long width, long lines, long dstBytesPerLine,
                         int fractionBits);

/* Decodes mcuCount MCUs of segment `ecs` in raster order, the first being MCU
 * number firstMCU of the image, continuing the segment's read position, DC
 * predictions and nMCUDone. Pixels of image lines [outFirstLine,
 * outFirstLine + outLines) go straight into `out` (its first byte is line
 * outFirstLine) in the format info->nBufBytesPerPixel / nBufChannelSeq;
 * other lines are decoded but not written. Chroma is upsampled by
 * replication within the MCUs. Stops at the first damaged MCU,
 * whose pixels stay unwritten. Safe to run on different segments of one
 * record in parallel. Returns JPGMsg_Ok or a negative codec code. */
int jpgDecodeMCURange(const JFIFINFO* info, JPGECS* ecs, long firstMCU, long mcuCount, uint8_t* out,
                      long bytesPerLine, long outFirstLine, long outLines);

/* Decodes image lines [firstLine, firstLine + lineCount) into `out` (first
 * byte = line firstLine) in the format info->nBufBytesPerPixel (1, 3, 4) and
 * nBufChannelSeq (0..5). Consecutive calls continue where the previous one
 * stopped; firstLine must be a multiple of the MCU height and the lines of
 * one call whole MCU rows except at the bottom. The pixels are those of
 * jpgDecodeMCU followed by jpgConvertYCbCrToRGB at 12 fraction bits. With a
 * restart interval the segments are decoded in parallel (OpenMP); the
 * output does not depend on the thread count. Without one, data that runs
 * dry continues with the next segment record at the same MCU (nECSSkip).
 * Every segment meeting the lines is decoded; the result is the first
 * failure in image order, else JPGMsg_Ok. After a failure the MCUs from the
 * damaged one on stay unwritten. */
int jpgDecodeRows(JFIFINFO* info, uint8_t* out, long bytesPerLine, long firstLine, long lineCount);

/* Once the image's last line is decoded: the entropy-coded bytes still
 * unread past the byte its last bits end in, and with a restart interval
 * the bytes of the segments past those the image needs. A stream whose
 * data go on is one of more lines than its frame header says. */
uint64_t jpgEntropyBytesLeft(const JFIFINFO* info);

}  // namespace imva

#endif
