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

// Two fixed bytes, two bytes each for width and height, and the packed byte; it must agree with
// what AssembleStream writes before the shape.
constexpr int kHeadBytes = 7;

// Lowest byte first. The cast to unsigned makes the shifts of a negative value plain bit moves.
void Put32(std::vector<uint8_t>& out, int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// Rounds up to a multiple of 2^levels, so that each level can halve the side evenly: 100 at 3
// levels becomes 13 * 8 = 104.
int Padded(int side, int levels) { return ((side + (1 << levels) - 1) >> levels) << levels; }

/* Bytes of a section of data length d: the length field and the planes. */
size_t SectionSize(int colour_type, int32_t d) {
    int32_t budgets[3];
    welkor::PlaneBudgets(d + 4, budgets);
    return 4 + static_cast<size_t>(colour_type == 3 ? d + 30 : budgets[0]);
}

/* The smallest d at which every plane fits whole, at most most. */
int32_t Fitting(const std::vector<PlaneCode>& planes, int32_t most) {
    // Searches upwards, so the first hit is the smallest. One byte of each budget goes to the
    // exponent. If nothing fits, the caller gets most, and PutSection then cuts the blocks.
    for (int32_t d = 0; d < most; ++d) {
        int32_t budgets[3];
        welkor::PlaneBudgets(d + 4, budgets);
        bool fits = true;
        for (size_t p = 0; p < planes.size(); ++p)
            fits = fits && budgets[p] - 1 >= static_cast<int32_t>(planes[p].block.size()) + kBlockSlack;
        if (fits) return d;
    }
    return most;
}

// -1 stands for no second section. The automatic length depends on the second planes alone, so
// StreamSize can use it while the first length is still being sought.
int32_t SecondLength(const StreamSpec& spec) {
    if (spec.second_planes.empty()) return -1;
    return spec.second_data_length == kAutoLength ? Fitting(spec.second_planes, welkor::kStreamSize)
                                                  : spec.second_data_length;
}

size_t StreamSize(const StreamSpec& spec, int32_t d) {
    const size_t head = kHeadBytes + (spec.has_shape ? 4 + spec.shape_block.size() : 0);
    const int32_t second = SecondLength(spec);
    return head + SectionSize(spec.colour_type, d) + (second >= 0 ? SectionSize(spec.colour_type, second) : 0);
}

// The stored length is d + 4, the same value the budgets are computed from. A block is cut or
// filled with zeros to its budget less the exponent byte: a budget of 20 gives 1 + 19 bytes.
void PutSection(std::vector<uint8_t>& s, const std::vector<PlaneCode>& planes, int32_t d) {
    Put32(s, d + 4);
    int32_t budgets[3];
    welkor::PlaneBudgets(d + 4, budgets);
    for (size_t p = 0; p < planes.size(); ++p) {
        s.push_back(planes[p].exponent);
        std::vector<uint8_t> block = planes[p].block;
        block.resize(std::max(budgets[p] - 1, 0), 0);
        s.insert(s.end(), block.begin(), block.end());
    }
}

// Rounding comes before the clamp: pure blue gives 128 + 127.5 = 255.5 in the second plane, which
// rounds to 256 and is held at 255.
uint8_t Clamp8(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

// Walks down from the largest length until head, shape and both sections fit. It can end at 0 even
// when the stream is still too long, which MaskMessage then refuses.
int32_t MaxDataLength(const StreamSpec& spec) {
    int32_t d = welkor::kStreamSize;
    while (d > 0 && StreamSize(spec, d) > welkor::kStreamBodyEnd) --d;
    return d;
}

int32_t FittingDataLength(const StreamSpec& spec) { return Fitting(spec.planes, MaxDataLength(spec)); }

std::vector<uint8_t> AssembleStream(const StreamSpec& spec) {
    // An explicit length is taken as it is, without a check against the room in the stream.
    const int32_t d = spec.data_length == kAutoLength ? FittingDataLength(spec) : spec.data_length;
    std::vector<uint8_t> s = {0x57, 0x4C, static_cast<uint8_t>(spec.width), static_cast<uint8_t>(spec.width >> 8),
                              static_cast<uint8_t>(spec.height), static_cast<uint8_t>(spec.height >> 8)};
    // Colour type in the top two bits, the shape flag in bit 4, levels below it: type 3 with a
    // shape and 4 levels gives 192 + 16 + 4 = 212. Levels above 15 would run into the flag.
    s.push_back(static_cast<uint8_t>(spec.colour_type << 6 | (spec.has_shape ? 1 : 0) << 4 | spec.levels));
    if (spec.has_shape) {
        Put32(s, static_cast<int32_t>(spec.shape_block.size()));
        s.insert(s.end(), spec.shape_block.begin(), spec.shape_block.end());
    }
    PutSection(s, spec.planes, d);
    if (!spec.second_planes.empty()) PutSection(s, spec.second_planes, SecondLength(spec));
    return s;
}

std::array<uint8_t, welkor::kPhotoMessageSize> MaskMessage(const std::vector<uint8_t>& stream) {
    if (stream.size() > static_cast<size_t>(welkor::kStreamBodyEnd)) throw std::length_error("stream too long");
    /* The record's head as a card gives it: the marks, the rest any bytes. */
    std::array<uint8_t, welkor::kPhotoMessageSize> message{};
    const uint8_t head[welkor::kMessageBodyOffset] = {'W', 'L', 'f', 0x00, 0x7E, 0x00, '2', 0x03, 0xA8, 0x00};
    std::copy(head, head + welkor::kMessageBodyOffset, message.begin());
    // Starts at 6, so the fixed bytes and the sizes of the stream are not carried over; the
    // message has its own head instead. Past the stream's end the zeros are masked too, leaving
    // the mask byte itself.
    for (int i = 6; i < welkor::kStreamBodyEnd; ++i) {
        const uint8_t b = i < static_cast<int>(stream.size()) ? stream[i] : 0;
        message[i + welkor::kMessageToStream] = b ^ welkor::kPhotoMaskByte;
    }
    return message;
}

std::array<uint8_t, welkor::kPhotoMessageSize> ScrambleRecord(const std::array<uint8_t, welkor::kPhotoMessageSize>& record) {
    std::array<uint8_t, welkor::kPhotoMessageSize> out;
    // The swaps below move bytes by 16 and 64 places, multiples of the key's period of 8, so a
    // second run of this function restores the record. Byte 0 goes to 16 and then to 80. The
    // record's size must be a multiple of 128 for the swaps to stay inside it.
    for (size_t i = 0; i < out.size(); ++i) out[i] = record[i] ^ welkor::kScrambleByte ^ welkor::kScrambleKey[i % 8];
    for (size_t block : {32, 128})
        for (size_t at = 0; at < out.size(); at += block)
            std::swap_ranges(out.begin() + long(at), out.begin() + long(at + block / 2), out.begin() + long(at + block / 2));
    return out;
}

// Without a shape the whole picture counts as 1. With one, labels chooses class labels over the
// 0/1 mask; either way the sides are padded for the transform.
welkor::matrix_t PaddedMask(const Shape* shape, int width, int height, int levels, bool labels) {
    welkor::matrix_t mask(Padded(width, levels), Padded(height, levels));
    const std::vector<uint8_t> m = !shape ? std::vector<uint8_t>(static_cast<size_t>(width) * height, 1)
                                   : labels ? ShapeLabels(*shape, width, height)
                                            : ShapeMask(*shape, width, height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) mask[r][c] = m[static_cast<size_t>(r) * width + c];
    return mask;
}

// Fills a StreamSpec for AssembleStream. The lengths are not worked out here: data_length is
// passed on from the options, and second_data_length keeps its default.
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
    /* The coefficients lie where the transform of the 0/1 mask puts them; a
     * decoder of two classes looks for each class where its labels go. */
    const bool two = shape && TwoClasses(*shape);
    welkor::matrix_t decomposed;
    // Only this call sees the labels; the samples are always transformed under the 0/1 mask, so
    // both classes share one set of coefficients.
    welkor::do_IDWT_Mask(two ? PaddedMask(shape, picture.width, picture.height, options.levels, true) : mask,
                         options.levels, decomposed);
    const int planes = options.grey ? 1 : 3;
    for (int p = 0; p < planes; ++p) {
        welkor::matrix_t samples(mask.width(), mask.height());
        for (int r = 0; r < picture.height; ++r)
            for (int c = 0; c < picture.width; ++c) {
                if (!mask[r][c]) continue;
                const uint8_t* px = &picture.rgb[(static_cast<size_t>(r) * picture.width + c) * 3];
                const double red = px[0], green = px[1], blue = px[2];
                // Brightness first, then two colour differences centred on 128: white gives 255,
                // 128, 128. A grey picture stops after the first.
                const double value = p == 0   ? 0.299 * red + 0.587 * green + 0.114 * blue
                                     : p == 1 ? 128 - 0.168736 * red - 0.331264 * green + 0.5 * blue
                                              : 128 + 0.5 * red - 0.418688 * green - 0.081312 * blue;
                samples[r][c] = Clamp8(value);
            }
        const welkor::matrix_t coefficients = ForwardTransform(samples, mask, options.levels);
        spec.planes.push_back(EncodePlane(coefficients, decomposed, options.levels, 1));
        // The same coefficients are coded again for the second class, and AssembleStream writes
        // these planes as a section of their own after the first.
        if (two) spec.second_planes.push_back(EncodePlane(coefficients, decomposed, options.levels, 2));
    }
    return spec;
}

}  // namespace welkor_enc
