/* QM arithmetic decoder and adaptive models: the public T.81 Annex K test
 * sequence, the symbol trees, the byte fetch rules and encoder round trips. */
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "Buffers.h"
#include "QmCoder.h"
#include "QmEncoder.h"

using welkor::Adaptive_Model;
using welkor::AritDecoder;

namespace {

/* ITU-T T.81 Annex K.4: 256 decisions in one context, and their code. */
const uint8_t kAnnexKData[32] = {0x00, 0x02, 0x00, 0x51, 0x00, 0x00, 0x00, 0xC0, 0x03, 0x52, 0x87,
                                 0x2A, 0xAA, 0xAA, 0xAA, 0xAA, 0x82, 0xC0, 0x20, 0x00, 0xFC, 0xD7,
                                 0x9E, 0xF6, 0x74, 0xEA, 0xAB, 0xF7, 0x69, 0x7E, 0xE7, 0x4C};
const uint8_t kAnnexKCode[29] = {0x65, 0x5B, 0x51, 0x44, 0xF7, 0x96, 0x9D, 0x51, 0x78, 0x55,
                                 0xBF, 0xFF, 0x00, 0xFC, 0x51, 0x84, 0xC7, 0xCE, 0xF9, 0x39,
                                 0x00, 0x28, 0x7D, 0x46, 0x70, 0x8E, 0xCB, 0xC0, 0xF6};

// Bits are taken from the high end of each byte. Decision 14 is in byte 1 (0x02) at shift 7 - 6 =
// 1, which gives the first 1 of the sequence.
int AnnexKBit(int i) { return (kAnnexKData[i / 8] >> (7 - i % 8)) & 1; }

// Puts the marker byte 0x6F in front, which the decoder requires before any coded data.
std::vector<uint8_t> Block(std::vector<uint8_t> bytes) {
    bytes.insert(bytes.begin(), 0x6F);
    return bytes;
}

TEST(WelkorQm, DecodesTheAnnexKSequence) {
    /* The block's last byte is never delivered, so one pad byte follows the code. */
    std::vector<uint8_t> block = Block({kAnnexKCode, kAnnexKCode + sizeof kAnnexKCode});
    block.push_back(0);
    const int32_t length = static_cast<int32_t>(block.size());
    AritDecoder decoder(block.data(), &length);
    Adaptive_Model model(2);
    // Stops at the first wrong decision, since the decoder and the model adapt to what they
    // decoded and everything after it would differ as well.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(decoder.decode_symbol(&model), AnnexKBit(i)) << "decision " << i;
}

TEST(WelkorQm, EncoderReproducesTheAnnexKCode) {
    welkor_enc::QmEncoder encoder;
    Adaptive_Model model(2);
    for (int i = 0; i < 256; ++i) encoder.Code(model, 0, AnnexKBit(i));
    const std::vector<uint8_t> block = encoder.Finish();
    // The size is asserted before the range from begin() + 1 is built, so a short block can't be
    // read past its end. Bytes after the published code are allowed; the marker in front is
    // skipped.
    ASSERT_GE(block.size(), 1 + sizeof kAnnexKCode);
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 1, block.begin() + 1 + sizeof kAnnexKCode),
              std::vector<uint8_t>(kAnnexKCode, kAnnexKCode + sizeof kAnnexKCode));
}

/* Finds the (node, bit) decisions that lead to a symbol's leaf. */
bool FindPath(const Adaptive_Model& m, int node, int symbol, std::vector<std::pair<int, int>>& path) {
    // A node's row holds two pairs, one per bit: a leaf flag and a value. The value is the symbol
    // when the flag is set and the next node's index otherwise. A branch that doesn't hold the
    // symbol removes its own step again, so on success the path has just the steps from the start
    // node to the leaf.
    for (int bit = 0; bit < 2; ++bit) {
        path.emplace_back(node, bit);
        const bool leaf = m.tree[node][2 * bit];
        const int value = m.tree[node][2 * bit + 1];
        if (leaf ? value == symbol : FindPath(m, value, symbol, path)) return true;
        path.pop_back();
    }
    return false;
}

// Starts at node 0, the root. A symbol that isn't in the tree gives an empty path, because each
// failed branch has been popped.
std::vector<std::pair<int, int>> Path(const Adaptive_Model& m, int symbol) {
    std::vector<std::pair<int, int>> path;
    FindPath(m, 0, symbol, path);
    return path;
}

TEST(WelkorQm, SymbolTreesDecideAsTabled) {
    using P = std::vector<std::pair<int, int>>;
    // paths[s] is the expected walk for symbol s. With three symbols, symbol 2 needs a single
    // decision (node 0, bit 1), while 0 and 1 need two. With eight, the nodes are numbered depth
    // first, so the upper half begins at node 4: symbol 6 is 0/1, 4/1, 6/0. The numbering matters
    // as much as the shape, since each node adapts its own probability.
    const struct {
        int n;
        std::vector<P> paths;
    } cases[] = {
        {2, {{{0, 0}}, {{0, 1}}}},
        {3, {{{0, 0}, {1, 0}}, {{0, 0}, {1, 1}}, {{0, 1}}}},
        {4, {{{0, 0}, {1, 0}}, {{0, 0}, {1, 1}}, {{0, 1}, {2, 0}}, {{0, 1}, {2, 1}}}},
        {8,
         {{{0, 0}, {1, 0}, {2, 0}}, {{0, 0}, {1, 0}, {2, 1}}, {{0, 0}, {1, 1}, {3, 0}}, {{0, 0}, {1, 1}, {3, 1}},
          {{0, 1}, {4, 0}, {5, 0}}, {{0, 1}, {4, 0}, {5, 1}}, {{0, 1}, {4, 1}, {6, 0}}, {{0, 1}, {4, 1}, {6, 1}}}},
    };
    for (const auto& c : cases) {
        const Adaptive_Model model(c.n);
        for (int s = 0; s < c.n; ++s) EXPECT_EQ(Path(model, s), c.paths[s]) << "n " << c.n << " symbol " << s;
    }
}

// 0x5A1D is the Qe value of state 0 in the T.81 probability table. The tree for four symbols only
// uses nodes 0 to 2, but entry 3 has to be initialised too.
TEST(WelkorQm, ContextsStartAtStateZero) {
    const Adaptive_Model model(4);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(model.MPS[s], 0);
        EXPECT_EQ(model.index[s], 0);
        EXPECT_EQ(model.Qe[s], 0x5A1D);
    }
}

/* Decisions of a fresh two-symbol model over a block. */
std::vector<int> Decisions(const std::vector<uint8_t>& block, int count) {
    // Decoder and model are new on each call, so two results differ only if the blocks deliver
    // different data.
    const int32_t length = static_cast<int32_t>(block.size());
    AritDecoder decoder(block.data(), &length);
    Adaptive_Model model(2);
    std::vector<int> d;
    for (int i = 0; i < count; ++i) d.push_back(decoder.decode_symbol(&model));
    return d;
}

TEST(WelkorQm, ByteFetchRules) {
    // 300 decisions run past the end of the short block below, so this also checks that the
    // decoder goes on with zeros when its data is used up.
    const std::vector<uint8_t> zeros = Block(std::vector<uint8_t>(40, 0));
    /* A two-byte block decodes as zeros: its second byte is never delivered. */
    EXPECT_EQ(Decisions({0x6F, 0xA5}, 300), Decisions(zeros, 300));
    /* 0xFF 0x01 contributes nothing and consumes both bytes. */
    EXPECT_EQ(Decisions(Block({0xFF, 0x01, 0x12, 0x34, 0x56, 0, 0}), 40),
              Decisions(Block({0x00, 0x12, 0x34, 0x56, 0, 0}), 40));
    /* 0xFF 0x00 is the byte 0xFF. */
    EXPECT_NE(Decisions(Block({0xFF, 0x00, 0x12, 0x34, 0, 0}), 40), Decisions(Block({0x00, 0x12, 0x34, 0, 0}), 40));

    // Construction already reads ahead: the marker and two data bytes put the position at 3. In
    // the stuffed block the first data byte is the pair 0xFF 0x00, which takes two places, so the
    // position is 1 + 2 + 1 = 4.
    const std::vector<uint8_t> plain = Block({0x12, 0x34, 0x56, 0x78});
    const int32_t length = static_cast<int32_t>(plain.size());
    AritDecoder decoder(plain.data(), &length);
    EXPECT_EQ(decoder.ReadPosition(), 3);
    // A read of zero bits has a fixed result, all ones, and must not move the position.
    EXPECT_EQ(decoder.decode_bits(0), 0xFFFFFFFFu);
    EXPECT_EQ(decoder.ReadPosition(), 3);
    const std::vector<uint8_t> stuffed = Block({0xFF, 0x00, 0x12, 0x34});
    const int32_t stuffed_length = static_cast<int32_t>(stuffed.size());
    EXPECT_EQ(AritDecoder(stuffed.data(), &stuffed_length).ReadPosition(), 4);
}

// Each block has one reason to be refused: the first is long enough but starts with the wrong
// byte, the second starts with 0x6F but has length 0.
TEST(WelkorQm, RefusesBlocksWithoutMarker) {
    const uint8_t bad[] = {0x6E, 0, 0};
    const int32_t length = 3, empty = 0;
    EXPECT_THROW(AritDecoder(bad, &length), welkor::DecodeFailure);
    const uint8_t good[] = {0x6F};
    EXPECT_THROW(AritDecoder(good, &empty), welkor::DecodeFailure);
}

// A fresh context expects 0, so coding a 1 is the less probable symbol. State 0 is a switch state
// in the T.81 table: the decision moves the index to 1 and also turns the expected symbol into 1.
TEST(WelkorQm, LpsInASwitchStateFlipsTheMps) {
    welkor_enc::QmEncoder encoder;
    Adaptive_Model encoding(2);
    encoder.Code(encoding, 0, 1);
    std::vector<uint8_t> block = encoder.Finish();
    // The padding makes sure the last coded byte is delivered, as the decoder holds back the final
    // byte of a block.
    block.resize(block.size() + 4, 0);
    const int32_t length = static_cast<int32_t>(block.size());
    AritDecoder decoder(block.data(), &length);
    Adaptive_Model model(2);
    EXPECT_EQ(decoder.decode_symbol(&model), 1);
    EXPECT_EQ(model.MPS[0], 1);
    EXPECT_EQ(model.index[0], 1);
}

TEST(WelkorQm, RandomSymbolsAndBitsRoundTrip) {
    std::mt19937 rng(7);
    bool saw_stuffing = false;
    for (int round = 0; round < 20; ++round) {
        // The chance of a random draw rises from 0.02 in round 0 to 0.97 in round 19, so the
        // models see both strongly skewed and nearly even input. A draw can still give 0.
        const double skew = 0.02 + 0.05 * round;
        std::bernoulli_distribution rare(skew);
        std::vector<int> symbols, sizes = {2, 3, 4, 8};
        std::vector<uint32_t> bits;
        welkor_enc::QmEncoder encoder;
        std::vector<Adaptive_Model> models = {Adaptive_Model(2), Adaptive_Model(3), Adaptive_Model(4), Adaptive_Model(8)};
        for (int i = 0; i < 3000; ++i) {
            const int m = i % 4;
            const int s = rare(rng) ? static_cast<int>(rng() % sizes[m]) : 0;
            symbols.push_back(s);
            encoder.encode_symbol(models[m], s);
            // Nine raw bits go in after every 50th symbol, in the same coded stream. The decoding
            // loop has to ask for them at the same places, or all later symbols would be misread.
            if (i % 50 == 0) {
                bits.push_back(rng() & 0x1FF);
                encoder.encode_bits(bits.back(), 9);
            }
        }
        std::vector<uint8_t> block = encoder.Finish();
        // Looks for 0xFF 0x00 before the padding is added; afterwards a final 0xFF followed by a
        // pad zero would count as stuffing. The search starts behind the marker.
        for (size_t i = 1; i + 1 < block.size(); ++i) saw_stuffing |= block[i] == 0xFF && block[i + 1] == 0;
        block.resize(block.size() + 4, 0);
        const int32_t length = static_cast<int32_t>(block.size());
        AritDecoder decoder(block.data(), &length);
        // The decoder needs its own fresh models. The encoder's have already adapted to all 3000
        // symbols, and both sides must go through the same states in step.
        std::vector<Adaptive_Model> decoding = {Adaptive_Model(2), Adaptive_Model(3), Adaptive_Model(4), Adaptive_Model(8)};
        size_t b = 0;
        for (int i = 0; i < 3000; ++i) {
            ASSERT_EQ(decoder.decode_symbol(&decoding[i % 4]), symbols[i]) << "round " << round << " symbol " << i;
            if (i % 50 == 0) {
                ASSERT_EQ(decoder.decode_bits(9), bits[b++]);
            }
        }
    }
    // Without a stuffed byte in some round, the round trip would not have tested that rule at all.
    EXPECT_TRUE(saw_stuffing);
}

}  // namespace
