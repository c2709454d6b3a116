/* The baseline decoder before its colour conversion, inverse DCT and
 * Huffman decoding were vectorised: the reference that the decoder must
 * match byte for byte. */
#ifndef VEXO_TEST_JPGDECODERREFERENCE_H
#define VEXO_TEST_JPGDECODERREFERENCE_H

#include "JPG/JPGJfif.h"

namespace imva {
namespace jpgdecoder_reference {

/* Replaces info->pDecoder with this copy's own tables. */
int jpgBuildDecoderTables(JFIFINFO* info);
int jpgDecodeRows(JFIFINFO* info, uint8_t* out, long bytesPerLine, long firstLine, long lineCount);

}  // namespace jpgdecoder_reference
}  // namespace imva

#endif
