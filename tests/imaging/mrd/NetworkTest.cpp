/* The recognition database's loader, the forward pass with hand-set
 * weights, the 16 x 16 sampling and the five-network vote. */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "DatabaseBytes.h"
#include "mrd/MRDNetwork.h"
#include "TempDir.h"

using namespace mrdtest;
using namespace imva;

namespace {

// Writes recognition databases byte by byte into temporary files, loads them and checks the
// loader's status, the layer outputs, the sampling and the vote. WithBlock7 puts a hand-made block
// into slot 7 between ordinary answer blocks, so that just one network differs from a good file.
// Loaded reads such a file into its slots and frees them on destruction, and Net wraps it to reach
// single layers, whose outputs can be read after a run. Pointers to slots or layers are valid only
// while their Loaded or Net lives.
std::vector<int32_t> Answers(int32_t v) { return std::vector<int32_t>(15, v); }

struct Loaded {
    MRDNetwork slots[kMRDSlots];
    int32_t result;
    Loaded(const Bytes& file) {
        vexo_test::TempDir dir;
        const std::string path = dir.path() + "/MRDAllDatabase";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the loader opens the file.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.b.data()), file.b.size());
        result = MRDReadNetworkFile(path.c_str(), slots);
    }
    ~Loaded() {
        for (auto& s : slots) MRDFreeNetwork(&s);
    }
    // Checks what a failed load must leave behind: no slot with a layer, a class table or a layer
    // count, including slots whose blocks were read before the bad one.
    bool AllClear() const {
        for (const auto& s : slots)
            if (s.first || s.last || s.classes || s.layerCount) return false;
        return true;
    }
};

/* Block 7 replaced by the given one. */
Bytes WithBlock7(const Bytes& block) {
    Bytes file;
    for (int slot = 0; slot < 15; ++slot) file.Append(slot == 7 ? block : AnswerBlock(AlphabetSize(slot), 1));
    return file;
}

Bytes Block(std::initializer_list<Bytes> layers, int32_t classes) {
    Bytes b;
    b.Raw("cnn").I32(0).I32(int32_t(layers.size()));
    for (const Bytes& l : layers) b.Append(l);
    // The class table maps output i to class i, so the answer of these networks is simply the
    // index of the winning output.
    for (int32_t i = 0; i < classes; ++i) b.I32(i);
    return b;
}

Bytes Conv(int32_t rows, int32_t cols, int32_t inCh, int32_t K, int32_t KR, int32_t KC, int32_t act,
           const std::vector<double>& weights, const std::vector<double>& biases) {
    Bytes l;
    // The output has the rows and columns of the input because the convolution pads its edges;
    // only the channels change. The caller must pass weights and biases that match K, the kernel
    // and the input channels, since nothing is counted here.
    l.Header(0x1000, rows, cols, inCh, rows * cols * inCh, rows, cols, K, rows * cols * K).I32(K).I32(KR).I32(KC).I32(act);
    for (double w : weights) l.F64(w);
    for (double b : biases) l.F64(b);
    return l;
}

Bytes PoolLayer(int32_t mode, int32_t pr, int32_t pc) {
    Bytes l;
    // The header carries only zeros for the sizes; the loader derives them from the layer before
    // and the window, which is how 16 x 16 becomes 8 x 8 in the pooling test.
    l.Header(0x2000, 0, 0, 0, 0, 0, 0, 0, 0).I32(mode).I32(pr).I32(pc);
    return l;
}

TEST(MRDDatabase, LoaderTable) {
    Bytes truncated = Database(Answers(1));
    // Three bytes are less than one 32-bit entry, so the last class number is left incomplete.
    truncated.b.resize(truncated.b.size() - 3);
    Bytes trailing = Database(Answers(1));
    trailing.b.push_back(0);
    Bytes badMagic = WithBlock7(AnswerBlock(12, 1));
    Bytes fourteen;
    for (int slot = 0; slot < 14; ++slot) fourteen.Append(AnswerBlock(AlphabetSize(slot), 1));
    {
        /* The third magic letter of block 7 wrong. */
        size_t at = 0;
        // The blocks follow each other without an index, so block 7 starts at the summed sizes of
        // the seven before it.
        for (int slot = 0; slot < 7; ++slot) at += AnswerBlock(AlphabetSize(slot), 1).b.size();
        badMagic.b[at + 2] = 'm';
    }
    Bytes unknown;  /* a layer of unknown kind: its 36-byte header only */
    unknown.Header(0x0100, 1, 2, 3, 4, 5, 6, 7, 8);
    const std::vector<double> one(9, 0);
    struct Case {
        const char* what;
        Bytes file;
        int32_t result;
    } cases[] = {
        {"good", Database(Answers(1)), 0},
        {"fourteen blocks", fourteen, -4005},
        {"wrong magic in block 7", badMagic, -4005},
        {"truncated class table", truncated, -4005},
        {"a byte after the last block", trailing, -4005},
        {"pooling first", WithBlock7(Block({PoolLayer(1, 2, 2)}, 1)), -4001},
        {"unknown kind skipped", WithBlock7(Block({unknown, FullLayer(256, 12, 0, {0, 1})}, 12)), 0},
        {"full input differs from the previous output",
         WithBlock7(Block({FullLayer(256, 20, 0, {}), FullLayer(21, 12, 0, {})}, 12)), -4005},
        {"first input not 256", WithBlock7(Block({FullLayer(255, 12, 0, {})}, 12)), -4005},
        {"more outputs than the alphabet", WithBlock7(Block({FullLayer(256, 13, 0, {})}, 13)), -4005},
        {"alphabet-sized output", WithBlock7(Block({FullLayer(256, 12, 0, {})}, 12)), 0},
        {"convolution channels differ from the header",
         WithBlock7(Block({Conv(16, 16, 1, 2, 1, 1, 0, {1, 1}, {0, 0}), Conv(16, 16, 1, 1, 1, 1, 0, {1}, {0}),
                           FullLayer(256, 12, 0, {})},
                          12)),
         -4005},
        {"pool larger than its input",
         WithBlock7(Block({Conv(16, 16, 1, 1, 3, 3, 0, one, {0}), PoolLayer(1, 17, 2), FullLayer(8, 12, 0, {})}, 12)),
         -4005},
        {"no layers", WithBlock7(Block({}, 0)), -4005},
        {"weights cut short", [] {
             Bytes b = WithBlock7(Block({FullLayer(256, 12, 0, {})}, 12));
             b.b.resize(b.b.size() / 2);
             return b;
         }(), -4005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l(c.file);
        EXPECT_EQ(l.result, c.result);
        // Every good case ends with one layer in slot 7. For the block with the unknown kind this
        // shows that the skipped layer is not counted.
        if (c.result != 0) EXPECT_TRUE(l.AllClear());
        else EXPECT_EQ(l.slots[7].layerCount, 1u);
    }
    /* A layer whose sizes multiply past the limits is refused before any
     * allocation. */
    Bytes huge;
    // 256 inputs by 2^20 outputs would need 2^28 weights, or 2 GiB of doubles. The block ends
    // after its header fields, with no weights behind them.
    huge.Raw("cnn").I32(0).I32(1).Header(0x4000, 256, 1, 1, 256, 1 << 20, 1, 1, 1 << 20).I32(0);
    Loaded h(WithBlock7(huge));
    EXPECT_EQ(h.result, -4005);
    MRDNetwork slots[kMRDSlots];
    EXPECT_EQ(MRDReadNetworkFile("/nonexistent/MRDAllDatabase", slots), -4005);
    // The same missing file gives -4005 from the reader but -8 from the function that loads all
    // networks.
    EXPECT_EQ(MRDLoadAllNetworks("/nonexistent/MRDAllDatabase", slots), -8);
}

/* A network from one block in slot 7's place, run on the given input. */
struct Net {
    Loaded l;
    explicit Net(const Bytes& block) : l(WithBlock7(block)) {}
    // Walks the list from the first layer, so 0 is the first; k must be below the layer count, as
    // the end of the list is not checked.
    MRDLayer* Layer(int k) {
        MRDLayer* p = l.slots[7].first;
        while (k-- > 0) p = p->next;
        return p;
    }
};

TEST(MRDForward, ConvolutionPaddingAndEvenKernels) {
    /* Identity 3 x 3 kernel, then a 2 x 2 kernel of ones (its extra row and
     * column after the centre), then a 1-output summary. */
    std::vector<double> identity(9, 0);
    // Index 4 is the centre of the 3 x 3 kernel, so this layer must return its input unchanged,
    // edges included.
    identity[4] = 1;
    Net n(Block({Conv(16, 16, 1, 1, 3, 3, 0, identity, {0}), Conv(16, 16, 1, 1, 2, 2, 0, {1, 1, 1, 1}, {0.5}),
                 FullLayer(256, 12, 0, {})},
                12));
    ASSERT_EQ(n.l.result, 0);
    double input[256];
    // Each input equals its own index, row x 16 + column, so the expected sums below can be read
    // off the positions.
    for (int i = 0; i < 256; ++i) input[i] = i;
    uint32_t cls;
    double conf;
    MRDRunNetwork(input, &n.l.slots[7], &cls, &conf);
    const MRDLayer* c1 = n.Layer(0);
    const MRDLayer* c2 = n.Layer(1);
    EXPECT_EQ(c1->outRows, 16);
    EXPECT_EQ(c1->outSize, 256);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(c1->output[i], input[i]);
    /* (r, c) sums rows r, r+1 and columns c, c+1; off the image counts 0. */
    EXPECT_EQ(c2->output[0], 0.5 + 0 + 1 + 16 + 17);
    // In the last column the right-hand neighbours are missing, which leaves 15 and 31 from the
    // row below; the last cell of all keeps only itself.
    EXPECT_EQ(c2->output[15], 0.5 + 15 + 31);
    EXPECT_EQ(c2->output[255], 0.5 + 255);
    EXPECT_EQ(c2->output[16 * 5 + 7], 0.5 + 87 + 88 + 103 + 104);
}

TEST(MRDForward, PoolingSizesAndActivations) {
    std::vector<double> identity(9, 0);
    identity[4] = 1;
    /* 16 -> 8 by maximum; then 8 -> ... by the mean of 3: (8 - 3) / 3 + 1 = 2. */
    Net n(Block({Conv(16, 16, 1, 1, 3, 3, 0, identity, {0}), PoolLayer(1, 2, 2), PoolLayer(2, 3, 3),
                 FullLayer(4, 12, 0, {})},
                12));
    ASSERT_EQ(n.l.result, 0);
    double input[256];
    for (int i = 0; i < 256; ++i) input[i] = i;
    uint32_t cls;
    double conf;
    MRDRunNetwork(input, &n.l.slots[7], &cls, &conf);
    const MRDLayer* p1 = n.Layer(1);
    const MRDLayer* p2 = n.Layer(2);
    EXPECT_EQ(p1->outRows, 8);
    EXPECT_EQ(p1->outCols, 8);
    EXPECT_EQ(p1->output[0], 17);                 /* max of 0, 1, 16, 17 */
    // Output 9 is row 1, column 1 of the 8 x 8 result; the largest value of its window is at the
    // lower right, 51.
    EXPECT_EQ(p1->output[9], 16 * 3 + 3);         /* window rows 2-3, columns 2-3 */
    // The window moves by its own size, so rows 0-2 and 3-5 give two outputs, and rows 6 and 7 do
    // not fill a third.
    EXPECT_EQ(p2->outRows, 2);
    /* Mean of p1 rows 0-2, columns 0-2: values 17 + 2c + 32r. */
    EXPECT_DOUBLE_EQ(p2->output[0], 17 + 2 + 32);
    /* Activations: ReLU, logistic, softmax (and its underflow to zeros). */
    Net relu(Block({FullLayer(256, 3, 0, {-1, 0.5, 2}, 2)}, 3));
    Net logistic(Block({FullLayer(256, 3, 0, {0, 0, 0}, 1)}, 3));
    Net softmax(Block({FullLayer(256, 3, 0, {0, 0, std::log(2.0)}, 4)}, 3));
    Net under(Block({FullLayer(256, 3, 0, {-800, -900, -1000}, 4)}, 3));
    for (Net* net : {&relu, &logistic, &softmax, &under}) ASSERT_EQ(net->l.result, 0);
    {
        /* The feature-vector entry classifies like the network run. */
        double zeros[256] = {};
        // The start values differ from the expected answer, so a call that writes nothing is
        // noticed.
        uint32_t vcls = 9;
        double vconf = -1;
        EXPECT_EQ(MRDClassifyVector(zeros, &relu.l.slots[7], &vcls, &vconf), 0);
        EXPECT_EQ(vcls, 2u);
        EXPECT_EQ(vconf, 2);
    }
    double zeros[256] = {};
    MRDRunNetwork(zeros, &relu.l.slots[7], &cls, &conf);
    EXPECT_EQ(relu.Layer(0)->output[0], 0);
    EXPECT_EQ(cls, 2u);
    EXPECT_EQ(conf, 2);
    MRDRunNetwork(zeros, &logistic.l.slots[7], &cls, &conf);
    EXPECT_EQ(conf, 0.5);
    EXPECT_EQ(cls, 0u);  /* three equal values: the first wins */
    // The exponentials are 1, 1 and 2 with sum 4, giving shares of 0.25, 0.25 and 0.5.
    MRDRunNetwork(zeros, &softmax.l.slots[7], &cls, &conf);
    EXPECT_DOUBLE_EQ(conf, 0.5);
    EXPECT_DOUBLE_EQ(softmax.Layer(0)->output[0], 0.25);
    // Even exp(-800) is below the smallest double, so the sum is 0; the outputs must then be 0 and
    // not the NaN of 0 / 0.
    MRDRunNetwork(zeros, &under.l.slots[7], &cls, &conf);
    EXPECT_EQ(under.Layer(0)->output[0], 0);
    EXPECT_EQ(under.Layer(0)->output[2], 0);
}

TEST(MRDSample, GridOverTheBox) {
    /* A 40 x 30 ramp: pixel value = column + 100 for the first 30 rows. */
    std::vector<uint8_t> image(40 * 30);
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 40; ++c) image[size_t(r) * 40 + c] = uint8_t(c + 100);
    double cells[256];
    /* Box 10 wide, 20 high at columns 0-9: divisor 8, columns
     * ((2j - 15) x 10 / 8 + 10) >> 1; j = 0 gives (-18 + 10) >> 1 = -4. */
    MRDSampleCharacter(image.data(), 40, 30, 0, 5, 9, 24, cells);
    // The division truncates towards zero, -150 / 8 = -18, which leads to column -4; a cell
    // outside the image reads as white, 1.0.
    EXPECT_EQ(cells[0], 1.0);                           /* left of the image */
    EXPECT_EQ(cells[8], 105 / 255.0);                   /* column (1 x 10 / 8 + 10) >> 1 = 5 */
    /* A box touching the last column: that column reads as white. */
    MRDSampleCharacter(image.data(), 40, 30, 24, 0, 39, 15, cells);
    EXPECT_EQ(cells[15], 1.0);
    EXPECT_EQ(cells[0], (24 + 100) / 255.0);
}

TEST(MRDClassify, FiveNetworkVote) {
    /* Mode 3 networks (slots 0-4) answering 5, 5, 0, 7, 7. */
    std::vector<int32_t> answers = Answers(1);
    const int32_t mode3[5] = {5, 5, 0, 7, 7};
    for (int k = 0; k < 5; ++k) answers[size_t(k)] = mode3[k];
    // Slots 5 to 9 serve mode 4 and all answer 0, while slots 10 to 14 keep the 1 from Answers;
    // the mode 1 calls below use one slot of each kind.
    for (int k = 5; k < 10; ++k) answers[size_t(k)] = 0;
    Loaded l(Database(answers));
    ASSERT_EQ(l.result, 0);
    MRDNetwork* table[15];
    for (int k = 0; k < 15; ++k) table[k] = &l.slots[k];
    std::vector<uint8_t> image(32 * 32, 0);
    uint32_t cls = 9, classes[5] = {}, counts[5] = {}, distinct = 0;
    double conf = 9, shares[5] = {};
    MRDClassifyCharacter(image.data(), 32, 32, 4, 4, 20, 28, &cls, &conf, classes, shares, counts, &distinct, nullptr,
                         table, 3);
    EXPECT_EQ(cls, 5u);
    // The answer 0 does not count as a vote, so 5 and 7 hold two of four votes each, a share of
    // 0.5 and not 0.4. In the tie the class met first wins.
    EXPECT_EQ(conf, 0.5);
    EXPECT_EQ(distinct, 2u);
    EXPECT_EQ(classes[0], 5u);
    EXPECT_EQ(classes[1], 7u);
    EXPECT_EQ(counts[0], 2u);
    EXPECT_EQ(counts[1], 2u);
    EXPECT_EQ(shares[1], 0.5);
    /* Mode 4, all answers 0. */
    MRDClassifyCharacter(image.data(), 32, 32, 4, 4, 20, 28, &cls, &conf, classes, shares, counts, &distinct, nullptr,
                         table, 4);
    EXPECT_EQ(cls, 0u);
    EXPECT_EQ(conf, 0);
    // Although no network gave a usable vote, one distinct class is reported, and the result is
    // class 0 with confidence 0.
    EXPECT_EQ(distinct, 1u);
    /* Mode 1: the single network; a class 0 answer has confidence 0. */
    MRDClassifyCharacter(image.data(), 32, 32, 4, 4, 20, 28, &cls, &conf, nullptr, nullptr, nullptr, &distinct,
                         &l.slots[13], table, 1);
    EXPECT_EQ(cls, 1u);
    EXPECT_EQ(conf, 1);
    MRDClassifyCharacter(image.data(), 32, 32, 4, 4, 20, 28, &cls, &conf, nullptr, nullptr, nullptr, &distinct,
                         &l.slots[8], table, 1);
    EXPECT_EQ(cls, 0u);
    EXPECT_EQ(conf, 0);
}

}  // namespace
