/* Messages outside the format's limits, truncated or random: unpack answers
 * with a failure and leaves the caller's buffer alone, never crashing,
 * over-reading or looping. */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "PhotoTestSupport.h"
#include "Welkor.h"

using Stream = std::vector<uint8_t>;

namespace {

// The shape block's length is kept with the stream because the fields behind the block move with
// it.
struct Base {
    Stream stream;
    int shape_length;
};

/* A small valid colour stream with a shape block (102 x 126). */
const Base& BaseStream() {
    static const Base base = [] {
        const welkor_enc::Portrait p = welkor_enc::MakePortrait();
        welkor_enc::PhotoOptions options;
        options.data_length = 400;
        const welkor_enc::StreamSpec spec = welkor_enc::EncodePicture(p.picture, &p.shape, options);
        return Base{welkor_enc::AssembleStream(spec), static_cast<int>(spec.shape_block.size())};
    }();
    return base;
}

// The cast to unsigned makes the shift of a negative value well defined: -5 is stored as FB FF FF
// FF, lowest byte first. The four bytes must already exist in s.
void Put32(Stream& s, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

int32_t Get32(const Stream& s, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(s[at + i]) << (8 * i);
    return static_cast<int32_t>(v);
}

/* unpack on the stream's message; the output must stay untouched on failure. */
int UnpackStream(const Stream& stream) {
    // A copy is brought to the full body size: a short stream gets zeros at its end, a longer one
    // is cut. A truncated stream therefore reaches unpack with a zero tail, not as a short buffer.
    Stream body = stream;
    body.resize(welkor::kStreamBodyEnd, 0);
    const auto message = welkor_enc::MaskMessage(body);
    // The fill of 0x5A makes a partly written picture visible when unpack fails.
    std::vector<char> in(message.begin(), message.end()), out(welkor::kPhotoBitmapSize, 0x5A);
    const int result = unpack(in.data(), out.data(), 498);
    if (result != 1) {
        EXPECT_EQ(out, std::vector<char>(welkor::kPhotoBitmapSize, 0x5A));
    }
    return result;
}

TEST(WelkorMalformed, StreamsOutsideTheLimitsFail) {
    const Stream& good = BaseStream().stream;
    const size_t m = BaseStream().shape_length;
    // The shape block starts at byte 11, behind its length word at byte 7. After it come the data
    // length, one exponent byte and the first plane block.
    const size_t n_at = 11 + m, exponent_at = 15 + m, block_at = 16 + m;
    // The cases below each change one field of this stream, so it has to decode unchanged;
    // otherwise their failures would prove nothing.
    ASSERT_EQ(UnpackStream(good), 1);
    const int32_t n = Get32(good, n_at);
    /* The lengths are whole 32-bit words: a top byte makes them huge. */
    const int32_t top_byte = 0x01000000;
    const struct {
        const char* what;
        size_t at;
        int32_t value;
        bool word;
    } cases[] = {
        {"colour type 0", 6, 0x00 | 0x10 | 3, false},
        {"colour type 2", 6, 0x80 | 0x10 | 3, false},
        {"9 levels", 6, 0xC0 | 0x10 | 9, false},
        {"15 levels", 6, 0xC0 | 0x10 | 15, false},
        {"empty shape block", 7, 0, true},
        {"negative shape block", 7, -5, true},
        {"shape block past the stream", 7, 1020, true},
        {"shape block beyond the block area", 7, 38557, true},
        {"shape block without marker", 11, 0x70, false},
        {"shape block length with a top byte", 7, top_byte + static_cast<int32_t>(m), true},
        {"negative data length", n_at, -100, true},
        {"data length leaving plane 0 an empty block", n_at, -7, true},
        {"data length beyond the stream", n_at, 1100, true},
        {"data length overflowing the budgets", n_at, INT32_MAX, true},
        {"data length underflowing the budgets", n_at, INT32_MIN, true},
        {"data length with a top byte", n_at, top_byte + n, true},
        {"exponent 30", exponent_at, 30, false},
        {"exponent 255", exponent_at, 255, false},
        {"plane block without marker", block_at, 0x00, false},
    };
    for (const auto& c : cases) {
        Stream s = good;
        if (c.word)
            Put32(s, c.at, c.value);
        else
            s[c.at] = static_cast<uint8_t>(c.value);
        EXPECT_NE(UnpackStream(s), 1) << c.what;
    }
    Stream top = good;
    // 29 still decodes while 30 in the table above fails, which fixes the limit from both sides.
    top[exponent_at] = 29;
    EXPECT_EQ(UnpackStream(top), 1);
}

Stream WithShape(const welkor_enc::Shape& shape) {
    const welkor_enc::Portrait p = welkor_enc::MakePortrait();
    welkor_enc::PhotoOptions options;
    options.data_length = 300;
    // The picture is encoded without a shape and the block is attached afterwards, so the limit
    // under test is touched by the block alone. Only the result of unpack matters here, not the
    // picture.
    welkor_enc::StreamSpec spec = welkor_enc::EncodePicture(p.picture, nullptr, options);
    spec.has_shape = true;
    spec.shape_block = welkor_enc::EncodeShape(shape);
    return welkor_enc::AssembleStream(spec);
}

TEST(WelkorMalformed, ShapeAndCornerLimitsFailTheDecode) {
    const welkor_enc::Contour square{10, 10, {0, 0, 2, 2, 4, 4, 6, 6}};
    welkor_enc::Shape many;
    many.contours.assign(21, square);
    welkor_enc::Shape off_picture;
    off_picture.contours.push_back({100, 60, {0, 0, 0, 2, 4, 4, 4, 6}});
    welkor_enc::Shape corner_outside;
    corner_outside.corners = true;
    // A picture 102 wide has columns 0 to 101, so 102 is the first x outside it.
    corner_outside.points[0] = {102, 5, {}, 0};
    corner_outside.contours.push_back(square);
    welkor_enc::Shape one_row;
    one_row.corners = true;
    // Four points on row 40 leave the corner fill no edge between two rows. Moving point 2 to row
    // 41 is the only change in the variant that decodes, so the single row is what fails.
    for (int k = 0; k < 4; ++k) one_row.points[k] = {10 * k + 1, 40, {}, 0};
    one_row.contours.push_back(square);
    for (const auto* s : {&many, &off_picture, &corner_outside, &one_row}) EXPECT_NE(UnpackStream(WithShape(*s)), 1);
    welkor_enc::Shape fine = one_row;
    fine.points[2].y = 41;
    EXPECT_EQ(UnpackStream(WithShape(fine)), 1);
}

TEST(WelkorMalformed, EveryLevelCountUpToEightDecodes) {
    const welkor_enc::Portrait p = welkor_enc::MakePortrait();
    for (int levels = 0; levels <= 8; ++levels) {
        welkor_enc::PhotoOptions options;
        options.levels = levels;
        options.data_length = 600;
        const Stream s = welkor_enc::AssembleStream(welkor_enc::EncodePicture(p.picture, &p.shape, options));
        EXPECT_EQ(UnpackStream(s), 1) << levels;
    }
}

TEST(WelkorMalformed, TruncatedStreamsNeverCrash) {
    const Stream& good = BaseStream().stream;
    // A cut stream may still decode with its zero tail, so both results are accepted. UnpackStream
    // adds the check that a failure leaves the output untouched.
    for (size_t keep = 0; keep < good.size(); keep += 7) {
        Stream s(good.begin(), good.begin() + keep);
        const int result = UnpackStream(s);
        EXPECT_TRUE(result == 1 || result == -1) << keep;
    }
}

TEST(WelkorMalformed, RandomAndMutatedMessagesNeverCrash) {
    std::mt19937 rng(1234);
    int decoded = 0;
    for (int i = 0; i < 1500; ++i) {
        // Odd rounds overwrite byte 6 with one of the two colour types that decode and a level
        // count from 0 to 8; even rounds leave it random.
        Stream s(welkor::kStreamBodyEnd);
        for (auto& b : s) b = static_cast<uint8_t>(rng());
        /* Half of them with a decodable format byte, so the stages are reached. */
        if (i % 2) s[6] = static_cast<uint8_t>((rng() % 2 ? 0xC0 : 0x40) | (rng() % 4) << 4 | rng() % 9);
        const int result = UnpackStream(s);
        ASSERT_TRUE(result == 1 || result == -1);
        decoded += result == 1;
    }
    const Stream& good = BaseStream().stream;
    for (int i = 0; i < 1500; ++i) {
        Stream s = good;
        // Flips up to three bits between byte 6 and at most byte 145, so the first six bytes stay
        // as they were. Hitting the same bit twice cancels out.
        for (int k = 0; k < 3; ++k) s[6 + rng() % std::min<size_t>(good.size() - 6, 140)] ^= static_cast<uint8_t>(1u << (rng() % 8));
        const int result = UnpackStream(s);
        ASSERT_TRUE(result == 1 || result == -1);
        decoded += result == 1;
    }
    // Without this the test would also pass if every message were refused at the first check.
    EXPECT_GT(decoded, 0);
}

}  // namespace
