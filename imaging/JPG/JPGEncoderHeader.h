/* Default tables of the own encoder (Annex K quantisation tables scaled by
 * the codec's quality curve, the four standard Huffman tables), assembly of
 * the JFIF stream around the coded segments, and the EXIF APP1 writer. */
#ifndef JPG_ENCODER_HEADER_H
#define JPG_ENCODER_HEADER_H

#include <cstdint>

#include "JPGRecords.h"

namespace imva {

/* EXIF image information: the texts of TIFF tags Software (0x131) and
 * Artist (0x13B), each zero-terminated. */
struct EXIFImageInfo {
    char Software[256];
    char Artist[256];
};

/* Largest APP1 segment jpgWriteEXIFAPP1 writes, marker included. */
/* The standard tables of the JPEG format (its Annex K): quantisation in
 * natural order; Huffman as the code count of each length and the values. */
struct JpgHuffmanSpec {
    uint8_t bits[16];
    uint8_t values[162];
};
extern const uint8_t jpgAnnexKLuminanceQuant[64];
extern const uint8_t jpgAnnexKChrominanceQuant[64];
extern const JpgHuffmanSpec jpgAnnexKDCLuminance;
extern const JpgHuffmanSpec jpgAnnexKDCChrominance;
extern const JpgHuffmanSpec jpgAnnexKACLuminance;
extern const JpgHuffmanSpec jpgAnnexKACChrominance;

constexpr uint32_t kJpgMaxEXIFAPP1Size = 2 + 22 + 2 * 12 + 2 * 256;

/* Marker-segment number writers: (value, buffer, position), position advanced.
 * Named after the host order for which they are selected: the *_BigEndian
 * ones store the low byte first, the *_LittleEndian ones the high byte first. */
void jpgPutWord_BigEndian(uint16_t value, uint8_t* buffer, uint32_t& position);
void jpgPutWord_LittleEndian(uint16_t value, uint8_t* buffer, uint32_t& position);
void jpgPutDWord_BigEndian(uint32_t value, uint8_t* buffer, uint32_t& position);
void jpgPutDWord_LittleEndian(uint32_t value, uint8_t* buffer, uint32_t& position);

/* Fills tables[0] (luminance) and tables[1] (chrominance) from Annex K,
 * scaled by `quality` (0..100; others follow the curve's outer ranges).
 * A null entry is skipped. JPGMsg_Ok, or -2 for a null array. */
int jpgInitBaselineDCTQuantTb(JPGQuantTb** tables, long quality);

/* Fills counts, values and symbol index of the Annex K DC and AC tables,
 * entry 0 luminance, 1 chrominance; codes are left to jpgBuildHuffTb.
 * A null entry is skipped. JPGMsg_Ok, or -2 for a null array. */
int jpgInitBaselineDCTHuffmanTb(JPGHuffTb** dcTables, JPGHuffTb** acTables);

/* Assembles the stream of an encoded image into info->pJFIF (nJFIFSize
 * bytes): SOI, APP0 or APP14, COM, DQT, SOF, DHT, DRI, SOS, the stuffed
 * segments with RST markers between them, EOI. The segment list stays.
 * JPGMsg_Ok, -2 (null record, no frame type), -6 (no segment), -9. */
int jpgWriteJFIFInfo(JFIFINFO* info);

/* Writes an EXIF APP1 segment with the non-empty texts of `exif` at
 * buffer[position] and advances position past it. Each text is stored with
 * its terminating zero and cut to 255 characters, so that it fits the
 * 256-byte field it is read back into. The buffer must hold
 * kJpgMaxEXIFAPP1Size bytes. JPGMsg_Ok, or -2 for a null argument. */
int jpgWriteEXIFAPP1(const EXIFImageInfo* exif, uint8_t* buffer, uint32_t* position);

}  // namespace imva

#endif
