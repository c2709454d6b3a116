/* The decoding pipeline behind unpack, over the stream in newbuffer. */
#ifndef WELKOR_PIPELINE_H
#define WELKOR_PIPELINE_H

#include <cstdint>
#include <vector>

#include "Build.h"

WELKOR_NS_BEGIN

struct common_struct;

/* Decodes the stream in newbuffer from MemIndex into a width x height R, G, B
 * picture, top row first; false when the stream is outside the format. */
bool DecodePicture(std::vector<uint8_t>& rgb, int& width, int& height);

/* The same decode in the steps a library's entry names, over a context
 * and output sink of its own, which the object holds for its life: the set-up
 * (stream head, planes), the stages, and the output stage that writes the
 * picture rows. Each step is false when the stream is outside the format or
 * memory ran out, and then no later step does anything. */
class PictureDecode {
public:
    PictureDecode();
    ~PictureDecode();
    PictureDecode(const PictureDecode&) = delete;
    PictureDecode& operator=(const PictureDecode&) = delete;
    common_struct* context() const { return ctx_; }
    /* The picture written by the output stage, as R, G, B rows. */
    bool Picture(std::vector<uint8_t>& rgb, int& width, int& height) const;

private:
    common_struct* ctx_;
    struct Sink;
    Sink* sink_;
};
bool SetUpDecode(common_struct* ctx);
bool DecodeStages(common_struct* ctx);
bool WritePicture(common_struct* ctx);
/* Decodes into out (3 x width x height bytes), bottom row first; with
 * write_file 1 also writes "zp.bmp". Returns 1, or -1 on failure. */
int RdDpDpRd(int write_file, uint8_t* out);
/* Writes a 24-bit BMP of the picture rows (R, G, B, top row first). */
bool RAW2BMP(const char* path, int width, int height, uint8_t** rows);

WELKOR_NS_END

#endif
