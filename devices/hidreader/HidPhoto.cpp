/* The photo entry of the HID library: a record checked and unmasked into the
 * decoder's stream, decoded by the library's build of the decoder (32-bit
 * elements, integer colour conversion), and laid out as a 24-bit BMP. */
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "Bitmap.h"
#include "PhotoMessage.h"
#include "Pipeline.h"
#include "Stream.h"
#include "Trm55hid.h"

namespace {

constexpr int kMarksMissing = -4;
constexpr int kNotDecoded = -1;

bool HasMarks(const unsigned char* record) {
    return std::memcmp(record, welkor::kRecordMarks, sizeof welkor::kRecordMarks) == 0 &&
           record[welkor::kRecordVersionAt] == welkor::kRecordVersion;
}

}  // namespace

extern "C" {

int WltDecodeSetup(void* context) {
    return welkor::SetUpDecode(static_cast<welkor::common_struct*>(context)) ? 1 : 0;
}

/* A colour type other than 1 or 3 never gets this far: the set-up refuses
 * it, so card data does not end the caller's process. */
int launchCallTyp1Fun(void* context) {
    return welkor::WritePicture(static_cast<welkor::common_struct*>(context)) ? 1 : 0;
}

/* The stream is the unmasked payload behind the picture's fixed size; a
 * decode without the memory it needs gives -1. */
int WltDecode(const unsigned char* record, unsigned char** rgb) try {
    if (!HasMarks(record)) return kMarksMissing;
    const uint8_t head[6] = {'W', 'L', welkor::kPhotoWidth, 0, welkor::kPhotoHeight, 0};
    std::memset(welkor::newbuffer, 0, sizeof welkor::newbuffer);
    std::memcpy(welkor::newbuffer, head, sizeof head);
    for (int i = 0; i < welkor::kPhotoMessageSize - welkor::kMessageBodyOffset; ++i)
        welkor::newbuffer[sizeof head + i] = record[welkor::kMessageBodyOffset + i] ^ welkor::kPhotoMaskByte;
    welkor::MemIndex = 0;
    thread_local std::vector<uint8_t> picture;
    int width = 0, height = 0;
    {
        welkor::PictureDecode decode;
        welkor::common_struct* context = decode.context();
        if (WltDecodeSetup(context) != 1 || !welkor::DecodeStages(context) || launchCallTyp1Fun(context) != 1 ||
            !decode.Picture(picture, width, height))
            return kNotDecoded;
    }
    if (width != welkor::kPhotoWidth || height != welkor::kPhotoHeight) return kNotDecoded;
    if (rgb) {
        *rgb = static_cast<unsigned char*>(std::malloc(picture.size()));
        if (!*rgb) return kNotDecoded;
        std::memcpy(*rgb, picture.data(), picture.size());
    }
    return 1;
} catch (const std::exception&) {
    return kNotDecoded;
}

/* The padding bytes of each row keep what out held; without the memory for
 * its row table nothing is written and the size stays 0. */
void makeBitmap(int width, int height, const unsigned char* rows, unsigned char* out, int* size) try {
    *size = 0;
    std::vector<const uint8_t*> table(static_cast<size_t>(height));
    for (int r = 0; r < height; ++r) table[r] = rows + static_cast<size_t>(r) * width * 3;
    welkor::WriteBmp(width, height, table.data(), out, false);
    *size = welkor::BmpSize(width, height);
} catch (const std::exception&) {
}

int Trm55HID_Dewlt(const unsigned char* record, unsigned char* bmp) {
    unsigned char* rgb = nullptr;
    const int result = WltDecode(record, &rgb);
    if (result == 1) {
        int size = 0;
        makeBitmap(welkor::kPhotoWidth, welkor::kPhotoHeight, rgb, bmp, &size);
    }
    std::free(rgb);
    return result;
}

int GetFileExtension(const char* name, char* out) {
    if (!name) return -1;
    const char* dot = std::strchr(name, '.');
    if (!dot) return -1;
    int n = 0;
    for (const char* p = dot + 1; *p && n < 3; ++p) out[n++] = *p;
    out[n] = '\0';
    return 0;
}

int ReplaceFileExtension(const char* name, char* out, const char* tail) {
    if (!name) return -1;
    int n = 0;
    for (const char* p = name; *p && *p != '.'; ++p) out[n++] = *p;
    if (!tail) return -1;
    std::strcpy(out + n, tail);
    return 0;
}

void deleteStrStream(void*) {}

}  // extern "C"
