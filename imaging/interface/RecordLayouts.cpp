/* The exported records keep their layouts on every target. The 64-bit
 * layouts are held where the records are declared; a 32-bit build lays out
 * the same members with 4-byte pointers and 4-byte longs, so every member lies
 * 4 bytes lower per pointer or long before it. */
#include <cstddef>
#include <cstdint>

#include "Imvara.h"
#include "ImvaraRecognition.h"

#define IMVA_OFFSET_IS(type, member, off) static_assert(offsetof(type, member) == (off), #type "." #member)

static_assert(sizeof(BARCODEREQUEST) == 24, "BARCODEREQUEST size");
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(DETECTANGLEINFO) == 48, "DETECTANGLEINFO size");
IMVA_OFFSET_IS(DETECTANGLEINFO, angle, 40);
static_assert(sizeof(PunchHoleBoxes) == 48, "PunchHoleBoxes size");
IMVA_OFFSET_IS(PunchHoleBoxes, SquareCount, 32);
#else
static_assert(sizeof(DETECTANGLEINFO) == 24, "DETECTANGLEINFO size (32-bit)");
IMVA_OFFSET_IS(DETECTANGLEINFO, angle, 20);
static_assert(sizeof(PunchHoleBoxes) == 32, "PunchHoleBoxes size (32-bit)");
IMVA_OFFSET_IS(PunchHoleBoxes, SquareCount, 16);
IMVA_OFFSET_IS(NIDATA, OutImage.BW.HalftoneTable, 81);
IMVA_OFFSET_IS(NIDATA, OutImage.BW.TableM, 85);
IMVA_OFFSET_IS(NIDATA, OutImage.BW.Compression, 89);
IMVA_OFFSET_IS(NIDATA, OutImage.Gray.TableM, 105);
IMVA_OFFSET_IS(NIDATA, OutImage.Gray.JPEGQuality, 109);
IMVA_OFFSET_IS(NIDATA, OutImage.Color.TableM, 133);
IMVA_OFFSET_IS(NIDATA, OutImage.Color.TableR, 137);
IMVA_OFFSET_IS(NIDATA, OutImage.Color.TableG, 141);
IMVA_OFFSET_IS(NIDATA, OutImage.Color.TableB, 145);
IMVA_OFFSET_IS(NIDATA, OutImage.Color.Compression, 149);
IMVA_OFFSET_IS(NIDATA, OutImage.Merge2Side, 153);
IMVA_OFFSET_IS(NIDATA, OutImage.ImageWidth, 157);
IMVA_OFFSET_IS(NIDATA, OutImage.Reserved, 213);
static_assert(sizeof(Imva_MULTI_IMAGE_INFO) == 16, "Imva_MULTI_IMAGE_INFO size (32-bit)");
static_assert(sizeof(MULTIBANDIMAGE) == 72, "MULTIBANDIMAGE size (32-bit)");
IMVA_OFFSET_IS(MULTIBANDIMAGE, dwLines, 4);
#endif
