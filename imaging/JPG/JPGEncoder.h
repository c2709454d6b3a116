/* Working core of the own baseline JPEG encoder: fixed-point RGB to YCbCr
 * tables, the MCU-aligned work area, sampling of one MCU into 8x8 blocks,
 * forward DCT with quantisation, Huffman coding and the bit writer; and the
 * strip-wise encoding on top of them that the strip coder drives.
 *
 * Segment data is kept without byte stuffing; the header writer
 * (JPGJfif.h) stuffs while it assembles the stream. */
#ifndef JPG_ENCODER_H
#define JPG_ENCODER_H

#include <cstdint>

#include "JPGJfif.h"

namespace imva {

/* Three rows of 256 entries per source channel: its contribution to Y, Cb, Cr. */
using JPGColourRows = int32_t[3][256];

/* Fills the nine channel tables with `bits` fraction bits; entry i is i x k,
 * plus 128 x 2^bits in the B to Cb and B to Cr tables. */
void jpgCreateRGBToYCbCr(int32_t* R_Y, int32_t* R_Cb, int32_t* R_Cr, int32_t* G_Y, int32_t* G_Cb,
                         int32_t* G_Cr, int32_t* B_Y, int32_t* B_Cb, int32_t* B_Cr, int bits);

/* Copies `lines` lines of `width` pixels and extends them to the padded width
 * (repeating the last pixel) and the padded lines (repeating the last line). */
void jpgSetBuffer(const uint8_t* src, uint8_t* dst, int bitsPerSample, int channels, int width, int lines,
                  long srcStride, int paddedWidth, int paddedLines, long dstStride);

/* Takes the blocks of one gray MCU at `origin` into blocks[0], level-shifted.
 * Only origin, blocks, stride, MCU size and the first ratios are used. */
void jpgSampling_C1(int keep, const uint8_t* origin, int32_t (*blocks)[257], int bytesPerPixel,
                    const uint32_t* channelPos, long stride, int components, int mcuWidth, int mcuHeight,
                    const JPGColourRows& tablesR, const JPGColourRows& tablesG, const JPGColourRows& tablesB,
                    int bits, const int8_t* hRatio, const int8_t* vRatio);

/* Takes the blocks of one colour MCU into blocks[0..components-1]: with
 * `keep` the channel bytes as they are, else converted to Y, Cb, Cr as
 * ((T_R[R] + T_G[G] + T_B[B]) >> bits) - 128. The tables must be those of
 * jpgCreateRGBToYCbCr: being linear in the index, the sums are computed from
 * their steps and offsets. Subsampled components take the top-left pixel of
 * each group. */
void jpgSampling_C3(int keep, const uint8_t* origin, int32_t (*blocks)[257], int bytesPerPixel,
                    const uint32_t* channelPos, long stride, int components, int mcuWidth, int mcuHeight,
                    const JPGColourRows& tablesR, const JPGColourRows& tablesG, const JPGColourRows& tablesB,
                    int bits, const int8_t* hRatio, const int8_t* vRatio);

/* Transforms, quantises and codes the MCU in `blocks` (block counts at index
 * 256) into seg->pData. The caller keeps room for the MCU ahead. */
void jpgEncodeMCU(JPGECS* seg, uint32_t& bytePos, int32_t& bitPos, const JFIFINFO* info,
                  int32_t (*blocks)[257], int32_t* dcPred);

/* Codes the 63 AC coefficients of one quantised block (natural order). */
void jpgEncodingHuff(uint8_t* data, uint32_t& bytePos, int32_t& bitPos, const int32_t* block,
                     const uint16_t* acCodes, const uint8_t* acLengths, const uint8_t* acSymbolIndex);

/* Appends the low `length` bits of `code`, most significant first. The byte
 * at bytePos holds bitPos used bits from its top; a byte is cleared when the
 * writer moves onto it. */
void jpgPutStreamWord(uint16_t code, uint32_t length, uint8_t* data, uint32_t& bytePos, int32_t& bitPos);

/* Strip-wise encoding -------------------------------------------------------
 * jpgEncoderSetUp (once), jpgEncoderWriteLines for consecutive strips from
 * line 0, then jpgWriteJFIFInfo (JPGJfif.h) for the stream. The
 * image is one entropy-coded segment, nDRI 0. */

/* Resets the record and prepares it for encoding: geometry, sampling from the
 * code 0/16/32/48 (colour only), default tables at `quality`, working tables
 * and the first segment (2 MiB, growth 1 MiB). bitsPerPixel 8, 24 or 32;
 * channelSeq 0..5 (0 with 24 bits: samples kept without colour transform).
 * Returns JPGMsg_Ok, -2 or -4 for arguments out of range, -9. */
int jpgEncoderSetUp(JFIFINFO* info, long compactMode, long sampling, long quality, long bitsPerPixel,
                    long channelSeq, long width, long height, long xResolution, long yResolution);

/* Codes lines posY .. posY + lines - 1 of `buffer` (its first byte is line
 * posY, lines bytesPerLine apart). Every MCU row the strip starts must lie
 * wholly inside it, so a strip that ends above the last line must be a
 * multiple of the MCU height (16 lines always serve). The segment grows ahead
 * of each MCU row to that row's worst-case size. The strip that reaches the
 * last line closes the segment. Returns JPGMsg_Ok, -2, -6 (not set up), -9. */
int jpgEncoderWriteLines(JFIFINFO* info, const uint8_t* buffer, long posY, long lines, long bytesPerLine);

/* Whole buffer: set-up, all lines, stream assembly. On success info->pJFIF
 * holds the stream of info->nJFIFSize bytes and the segments are freed; on
 * failure the record is reset. */
int jpgEncoderEncodeImage(JFIFINFO* info, const uint8_t* buffer, long sampling, long quality,
                          long bitsPerPixel, long channelSeq, long width, long height, long bytesPerLine,
                          long xResolution, long yResolution);

}  // namespace imva

#endif
