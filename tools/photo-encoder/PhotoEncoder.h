/* Test-only photo encoder: builds photo streams and masked photo messages
 * from coefficient planes or from pictures. Never shipped. */
#ifndef WELKOR_PHOTO_ENCODER_H
#define WELKOR_PHOTO_ENCODER_H

#include <array>
#include <cstdint>
#include <vector>

#include "PhotoMessage.h"
#include "ShapeEncoder.h"
#include "ShapeWavelet.h"
#include "ZerotreeEncoder.h"

namespace welkor_enc {

/* Bytes a plane block gets beyond its code, so that the decoder's read-ahead
 * stays inside the budget and every bit-plane is decoded. */
constexpr int kBlockSlack = 4;
/* Automatic coefficient data length (D = N - 4). */
constexpr int32_t kAutoLength = -1;

struct StreamSpec {
    int width = welkor::kPhotoWidth;
    int height = welkor::kPhotoHeight;
    int colour_type = 3;             /* 3 colour, 1 grey */
    int levels = 3;
    bool has_shape = false;
    std::vector<uint8_t> shape_block;
    std::vector<PlaneCode> planes;   /* 3 or 1 */
    int32_t data_length = kAutoLength;
    /* The second class's section (label 2), which follows the first when
     * the shape names two classes; its own data length. */
    std::vector<PlaneCode> second_planes;
    int32_t second_data_length = kAutoLength;
};

/* The largest D that fits the stream buffer, and the smallest that holds
 * every plane whole (capped by the first); of the first section, after the
 * second one's. */
int32_t MaxDataLength(const StreamSpec& spec);
int32_t FittingDataLength(const StreamSpec& spec);
/* The stream: head, format, shape block, length and the plane blocks, each
 * cut or zero-padded to its budget. */
std::vector<uint8_t> AssembleStream(const StreamSpec& spec);
/* The 1,024-byte card message of a stream of at most 1,020 bytes, with the
 * marks a card's record carries ("W", "L", "f" and "2" at byte 6). */
std::array<uint8_t, welkor::kPhotoMessageSize> MaskMessage(const std::vector<uint8_t>& stream);
/* The ID-card reader library's scrambled form of a record (its own inverse). */
std::array<uint8_t, welkor::kPhotoMessageSize> ScrambleRecord(const std::array<uint8_t, welkor::kPhotoMessageSize>& record);

/* A picture, R, G, B per pixel, top row first. */
struct Picture {
    int width = welkor::kPhotoWidth;
    int height = welkor::kPhotoHeight;
    std::vector<uint8_t> rgb;
};

struct PhotoOptions {
    int levels = 3;
    bool grey = false;
    int32_t data_length = kAutoLength;
};

/* The padded 0/1 mask of a shape (all 1 without one); with labels, the
 * labels a decoder with a second class gives (2 for the second class). */
welkor::matrix_t PaddedMask(const Shape* shape, int width, int height, int levels, bool labels = false);
/* Codes the picture through the forward transform and the zerotree coder;
 * a shape of two classes gets both sections. */
StreamSpec EncodePicture(const Picture& picture, const Shape* shape, const PhotoOptions& options);

/* A synthetic portrait: an ellipse head with a neck and shoulders on a
 * four-corner background gradient, with its traced contour. */
struct Portrait {
    Picture picture;
    Shape shape;
};
Portrait MakePortrait();
/* The masked photo message of the portrait (with its shape unless shape is
 * false), at the largest data length unless options set one. */
std::array<uint8_t, welkor::kPhotoMessageSize> PortraitMessage(const PhotoOptions& options = {}, bool shape = true);

}  // namespace welkor_enc

#endif
