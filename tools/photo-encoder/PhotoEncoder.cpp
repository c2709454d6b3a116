/* Stream assembly, picture coding and message masking. */
#include "PhotoEncoder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "ForwardWavelet.h"
#include "Stream.h"
#include "Zerotree.h"

namespace welkor_enc {

namespace {

constexpr int kHeadBytes = 7;

void Put32(std::vector<uint8_t>& out, int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

int Padded(int side, int levels) { return ((side + (1 << levels) - 1) >> levels) << levels; }

size_t StreamSize(const StreamSpec& spec, int32_t d) {
    int32_t budgets[3];
    welkor::PlaneBudgets(d + 4, budgets);
    const size_t head = kHeadBytes + (spec.has_shape ? 4 + spec.shape_block.size() : 0) + 4;
    return head + static_cast<size_t>(spec.colour_type == 3 ? d + 30 : budgets[0]);
}

uint8_t Clamp8(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

int32_t MaxDataLength(const StreamSpec& spec) {
    int32_t d = welkor::kStreamSize;
    while (d > 0 && StreamSize(spec, d) > welkor::kStreamBodyEnd) --d;
    return d;
}

int32_t FittingDataLength(const StreamSpec& spec) {
    const int32_t most = MaxDataLength(spec);
    for (int32_t d = 0; d < most; ++d) {
        int32_t budgets[3];
        welkor::PlaneBudgets(d + 4, budgets);
        bool fits = true;
        for (size_t p = 0; p < spec.planes.size(); ++p)
            fits = fits && budgets[p] - 1 >= static_cast<int32_t>(spec.planes[p].block.size()) + kBlockSlack;
        if (fits) return d;
    }
    return most;
}

std::vector<uint8_t> AssembleStream(const StreamSpec& spec) {
    const int32_t d = spec.data_length == kAutoLength ? FittingDataLength(spec) : spec.data_length;
    std::vector<uint8_t> s = {0x57, 0x4C, static_cast<uint8_t>(spec.width), static_cast<uint8_t>(spec.width >> 8),
                              static_cast<uint8_t>(spec.height), static_cast<uint8_t>(spec.height >> 8)};
    s.push_back(static_cast<uint8_t>(spec.colour_type << 6 | (spec.has_shape ? 1 : 0) << 4 | spec.levels));
    if (spec.has_shape) {
        Put32(s, static_cast<int32_t>(spec.shape_block.size()));
        s.insert(s.end(), spec.shape_block.begin(), spec.shape_block.end());
    }
    Put32(s, d + 4);
    int32_t budgets[3];
    welkor::PlaneBudgets(d + 4, budgets);
    for (size_t p = 0; p < spec.planes.size(); ++p) {
        s.push_back(spec.planes[p].exponent);
        std::vector<uint8_t> block = spec.planes[p].block;
        block.resize(std::max(budgets[p] - 1, 0), 0);
        s.insert(s.end(), block.begin(), block.end());
    }
    return s;
}

std::array<uint8_t, welkor::kPhotoMessageSize> MaskMessage(const std::vector<uint8_t>& stream) {
    if (stream.size() > static_cast<size_t>(welkor::kStreamBodyEnd)) throw std::length_error("stream too long");
    std::array<uint8_t, welkor::kPhotoMessageSize> message{};
    for (int i = 0; i < welkor::kMessageBodyOffset; ++i) message[i] = static_cast<uint8_t>(0xA0 + i);
    for (int i = 6; i < welkor::kStreamBodyEnd; ++i) {
        const uint8_t b = i < static_cast<int>(stream.size()) ? stream[i] : 0;
        message[i + welkor::kMessageToStream] = b ^ welkor::kPhotoMaskByte;
    }
    return message;
}

welkor::matrix_t PaddedMask(const Shape* shape, int width, int height, int levels) {
    welkor::matrix_t mask(Padded(width, levels), Padded(height, levels));
    const std::vector<uint8_t> m = shape ? ShapeMask(*shape, width, height)
                                         : std::vector<uint8_t>(static_cast<size_t>(width) * height, 1);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) mask[r][c] = m[static_cast<size_t>(r) * width + c];
    return mask;
}

StreamSpec EncodePicture(const Picture& picture, const Shape* shape, const PhotoOptions& options) {
    StreamSpec spec;
    spec.width = picture.width;
    spec.height = picture.height;
    spec.colour_type = options.grey ? 1 : 3;
    spec.levels = options.levels;
    spec.data_length = options.data_length;
    if (shape) {
        spec.has_shape = true;
        spec.shape_block = EncodeShape(*shape);
    }
    const welkor::matrix_t mask = PaddedMask(shape, picture.width, picture.height, options.levels);
    welkor::matrix_t decomposed;
    welkor::do_IDWT_Mask(mask, options.levels, decomposed);
    const int planes = options.grey ? 1 : 3;
    for (int p = 0; p < planes; ++p) {
        welkor::matrix_t samples(mask.width(), mask.height());
        for (int r = 0; r < picture.height; ++r)
            for (int c = 0; c < picture.width; ++c) {
                if (!mask[r][c]) continue;
                const uint8_t* px = &picture.rgb[(static_cast<size_t>(r) * picture.width + c) * 3];
                const double red = px[0], green = px[1], blue = px[2];
                const double value = p == 0   ? 0.299 * red + 0.587 * green + 0.114 * blue
                                     : p == 1 ? 128 - 0.168736 * red - 0.331264 * green + 0.5 * blue
                                              : 128 + 0.5 * red - 0.418688 * green - 0.081312 * blue;
                samples[r][c] = Clamp8(value);
            }
        spec.planes.push_back(EncodePlane(ForwardTransform(samples, mask, options.levels), decomposed, options.levels));
    }
    return spec;
}

}  // namespace welkor_enc
