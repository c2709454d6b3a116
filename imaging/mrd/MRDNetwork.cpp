/*
 * Loads the character classifiers from one file and runs them. Each slot becomes a linked list of
 * layers in which a layer's input is the output buffer of the one before, so a run only sets the
 * first input and walks the list. Sizes from the file are checked against each other and against
 * fixed limits before memory is taken, because the layer loops rely on them. MRDSampleCharacter
 * turns a box into 256 values, and MRDClassifyCharacter gives these to one network or lets five of
 * them vote.
 */
#include "MRDNetwork.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"

namespace imva {
namespace {

constexpr uint32_t kLog = 0x80000001;
constexpr const char* kSrc = "MRDRecognition";
constexpr int32_t kMaxExtent = 4096;
// 4194304 values, 32 MiB as doubles, which keeps the byte count in Values well within 32 bits.
constexpr int64_t kMaxValues = int64_t(1) << 22;

/* The product of a layer's sizes, or kMaxValues + 1 once it passes the
 * limit (or a factor is negative), so that no header can overflow it. */
int64_t SizeProduct(std::initializer_list<int64_t> factors) {
    // Divides before multiplying, so r never passes the limit: from 4096 a factor 1024 is still
    // accepted, giving exactly kMaxValues, and a further factor 2 returns kMaxValues + 1.
    int64_t r = 1;
    for (const int64_t f : factors) {
        if (f < 0 || (f != 0 && r > kMaxValues / f)) return kMaxValues + 1;
        r *= f;
    }
    return r;
}
constexpr uint32_t kMaxLayers = 64;

#define MRD_LOG(fmt, ...) ::imva::MDBG(kLog, "", "", "[%s:%d] " fmt, kSrc, __LINE__, ##__VA_ARGS__)

/* Little-endian reads; false at the end of the file. */
struct Reader {
    // Borrowed: MRDReadNetworkFile opens and closes the file.
    FILE* f;
    bool I32(int32_t* v) {
        uint8_t b[4];
        if (fread(b, 1, 4, f) != 4) return false;
        *v = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
        return true;
    }
    // Reads 64-bit IEEE doubles. On a short file the values before the break are already stored,
    // so the caller must drop them on false.
    bool F64(double* v, int64_t count) {
        for (int64_t i = 0; i < count; ++i) {
            uint8_t b[8];
            if (fread(b, 1, 8, f) != 8) return false;
            uint64_t u = 0;
            // Starting with the last byte puts b[7] on top, whatever the byte order of the
            // machine.
            for (int k = 7; k >= 0; --k) u = u << 8 | b[k];
            memcpy(&v[i], &u, 8);
        }
        return true;
    }
};

// count must already be limited by kMaxValues, since the byte size is cut to 32 bits.
double* Values(int64_t count) {
    return static_cast<double*>(AllocateMemory(nullptr, uint32_t(count * 8), 0x40));
}

bool InRange(int64_t v) { return v >= 1 && v <= kMaxExtent; }

/* One layer from its header on; 0, -4001 or -4005. */
int32_t ReadLayer(Reader& in, MRDNetwork* net, const int32_t h[9]) {
    // When several kind bits are set, convolution wins over pooling and pooling over full
    // connection; MRDRunNetwork tests the bits in the same order.
    const uint32_t kind = uint32_t(h[0]);
    const bool conv = kind & kMRDLayerConv, pool = !conv && (kind & kMRDLayerPool),
               full = !conv && !pool && (kind & kMRDLayerFull);
    // A header of no known kind is skipped: it adds no layer and nothing more is read for it.
    if (!conv && !pool && !full) return 0;
    if (net->layerCount >= kMaxLayers) return -4005;
    MRDLayer* prev = net->last;
    auto* layer = static_cast<MRDLayer*>(AllocateMemory(nullptr, sizeof(MRDLayer), 0x40));
    if (!layer) return -4001;
    *layer = MRDLayer{};
    layer->kind = kind;
    layer->prev = prev;
    // The layer joins the list before its data is read, so that MRDFreeNetwork also finds a layer
    // left half built by an error.
    if (prev) prev->next = layer;
    else net->first = layer;
    net->last = layer;
    ++net->layerCount;
    if (prev) {
        layer->inRows = prev->outRows, layer->inCols = prev->outCols, layer->inChannels = prev->outChannels;
        // The buffer belongs to the previous layer and is not freed through input. The first layer
        // gets its input at each run.
        layer->input = prev->output;
    }
    if (conv) {
        int32_t p[4];
        for (int32_t& v : p)
            if (!in.I32(&v)) return -4005;
        // Only the first layer takes its input size from the header; later ones inherit the output
        // size of the layer before.
        if (!prev) layer->inRows = h[1] < 1 ? 1 : h[1], layer->inCols = h[2] < 1 ? 1 : h[2], layer->inChannels = h[3] < 1 ? 1 : h[3];
        /* The weights are laid out for the header's input channels: they
         * must be the channels the layer receives. */
        if (h[3] != layer->inChannels || !InRange(p[0]) || !InRange(layer->inRows) || !InRange(layer->inCols))
            return -4005;
        layer->kernels = p[0];
        // A kernel size outside 1..input means the whole extent: 0 on 16 rows gives 16.
        layer->kernelRows = p[1] < 1 || p[1] > layer->inRows ? layer->inRows : p[1];
        layer->kernelCols = p[2] < 1 || p[2] > layer->inCols ? layer->inCols : p[2];
        layer->activation = uint32_t(p[3]);
        // The output keeps the rows and columns of the input, because Convolve treats what lies
        // outside as zero; each kernel gives one output channel.
        layer->outRows = layer->inRows, layer->outCols = layer->inCols, layer->outChannels = p[0];
        const int64_t weights = SizeProduct({p[0], layer->kernelRows, layer->kernelCols, layer->inChannels});
        const int64_t outs = SizeProduct({layer->outRows, layer->outCols, p[0]});
        // Must precede the allocations: beyond the limit SizeProduct no longer returns a real
        // size.
        if (weights > kMaxValues || outs > kMaxValues) return -4005;
        layer->weights = Values(weights);
        layer->biases = Values(p[0]);
        layer->output = Values(outs);
        if (!layer->weights || !layer->biases || !layer->output) return -4001;
        layer->outSize = int32_t(outs);
        // The file holds the weights first, then one bias per kernel.
        if (!in.F64(layer->weights, weights) || !in.F64(layer->biases, p[0])) return -4005;
    } else if (pool) {
        int32_t p[3];
        for (int32_t& v : p)
            if (!in.I32(&v)) return -4005;
        // A pool has no input size in its parameters, so it cannot be the first layer.
        if (!prev) return -4001;
        layer->poolMode = uint32_t(p[0]);
        layer->kernelRows = p[1] < 1 ? 1 : p[1];
        layer->kernelCols = p[2] < 1 ? 1 : p[2];
        /* A pool larger than its input would read past it. */
        if (layer->kernelRows > layer->inRows || layer->kernelCols > layer->inCols) return -4005;
        // The windows do not overlap and an incomplete last one is dropped: 5 rows with a kernel
        // of 2 give (5 - 2) / 2 + 1 = 2, and the fifth row is not used.
        layer->outRows = (layer->inRows - layer->kernelRows) / layer->kernelRows + 1;
        layer->outCols = (layer->inCols - layer->kernelCols) / layer->kernelCols + 1;
        layer->outChannels = layer->inChannels;
        // Needs no limit check, since a pool never puts out more values than it receives and its
        // input was checked.
        layer->outSize = layer->outRows * layer->outCols * layer->outChannels;
        layer->output = Values(layer->outSize);
        if (!layer->output) return -4001;
    } else {
        int32_t act;
        if (!in.I32(&act)) return -4005;
        if (!prev) layer->inRows = h[4], layer->inCols = 1, layer->inChannels = 1;
        // Held in 64 bits, so that I * O cannot overflow once each is at most kMaxValues.
        const int64_t I = h[4], O = h[8];
        /* The weights are laid out for the header's input size: it must be
         * what the previous layer puts out. */
        if (I < 1 || O < 1 || I > kMaxValues || O > kMaxValues || I * O > kMaxValues ||
            I != SizeProduct({layer->inRows, layer->inCols, layer->inChannels}))
            return -4005;
        layer->activation = uint32_t(act);
        // From here the input counts as one flat vector: 4 x 4 cells with 8 channels become 128
        // rows of one column.
        layer->inRows = int32_t(I), layer->inCols = 1, layer->inChannels = 1;
        layer->outRows = int32_t(O), layer->outCols = 1, layer->outChannels = 1, layer->outSize = int32_t(O);
        layer->weights = Values(I * O);
        layer->biases = Values(O);
        layer->output = Values(O);
        if (!layer->weights || !layer->biases || !layer->output) return -4001;
        if (!in.F64(layer->weights, I * O) || !in.F64(layer->biases, O)) return -4005;
    }
    layer->inSize = layer->inRows * layer->inChannels * layer->inCols;
    return 0;
}

/* One network block into a cleared slot; 0, -4001 or -4005. */
int32_t ReadBlock(Reader& in, MRDNetwork* net, int slot) {
    // A block is the magic, an integer that is read but not used, the layer count, the layers and
    // one class value per output. On an error the slot stays partly filled and the caller frees
    // it.
    char magic[3];
    if (fread(magic, 1, 3, in.f) != 3 || memcmp(magic, "cnn", 3) != 0) return -4005;
    int32_t reserved, layers;
    if (!in.I32(&reserved) || !in.I32(&layers) || layers < 1 || uint32_t(layers) > kMaxLayers) return -4005;
    for (int32_t l = 0; l < layers; ++l) {
        int32_t h[9];
        for (int32_t& v : h)
            if (!in.I32(&v)) return -4005;
        if (const int32_t r = ReadLayer(in, net, h)) return r;
    }
    /* The classifier feeds a 16 x 16 sample and reads the class as an
     * index into the slot's alphabet. */
    if (!net->first || net->first->inSize != 256) return -4005;
    // Five slots in a row share an alphabet: slot 7 uses number 1. More outputs than characters
    // would let a class point past its end.
    const int32_t n = net->last->outSize;
    if (n < 1 || n > int32_t(strlen(kMRDAlphabets[slot / 5]))) return -4005;
    net->classes = static_cast<uint32_t*>(AllocateMemory(nullptr, uint32_t(n) * 4, 0x40));
    if (!net->classes) return -4001;
    for (int32_t i = 0; i < n; ++i) {
        int32_t v;
        if (!in.I32(&v)) return -4005;
        net->classes[i] = uint32_t(v);
    }
    return 0;
}

// The first matching bit decides; without one the values stay as they are.
void Activate(double* v, int32_t n, uint32_t activation) {
    if (activation & kMRDActLogistic) {
        for (int32_t i = 0; i < n; ++i) v[i] = 1 / (1 + std::exp(-v[i]));
    } else if (activation & kMRDActRelu) {
        for (int32_t i = 0; i < n; ++i) v[i] = v[i] > 0 ? v[i] : 0;
    } else if (activation & kMRDActSoftmax) {
        double s = 0;
        for (int32_t i = 0; i < n; ++i) s += v[i] = std::exp(v[i]);
        // The sum can be 0 when every exponential underflows; the outputs are then 0 instead of a
        // division by zero. Two equal values normally give 0.5 each.
        for (int32_t i = 0; i < n; ++i) v[i] = s > 0 ? v[i] / s : 0;
    }
}

void Convolve(MRDLayer* L) {
    // The kernel's centre lies on the output cell. An even size reaches one further down and
    // right: size 3 covers offsets -1..1, size 4 covers -1..2.
    const int32_t hr = (L->kernelRows - 1) / 2, hc = (L->kernelCols - 1) / 2, C = L->inChannels;
    const double* w = L->weights;
    for (int32_t r = 0; r < L->outRows; ++r)
        for (int32_t c = 0; c < L->outCols; ++c)
            for (int32_t k = 0; k < L->kernels; ++k) {
                double sum = L->biases[k];
                // Weights are stored kernel by kernel, then by row, column and channel; the input
                // and output also keep the channels of a cell together.
                const double* kw = w + int64_t(k) * L->kernelRows * L->kernelCols * C;
                for (int32_t i = 0; i < L->kernelRows; ++i)
                    for (int32_t j = 0; j < L->kernelCols; ++j)
                        for (int32_t ch = 0; ch < C; ++ch) {
                            const int32_t y = r - hr + i, x = c - hc + j;
                            const double tap = kw[(int64_t(i) * L->kernelCols + j) * C + ch];
                            // Taps outside the input add nothing, which equals a border of zeros.
                            if (y >= 0 && y < L->inRows && x >= 0 && x < L->inCols)
                                sum += L->input[(int64_t(y) * L->inCols + x) * C + ch] * tap;
                        }
                L->output[(int64_t(r) * L->outCols + c) * L->kernels + k] = sum;
            }
    Activate(L->output, L->outSize, L->activation);
}

void Pool(MRDLayer* L) {
    const int32_t K = L->inChannels;
    for (int32_t r = 0; r < L->outRows; ++r)
        for (int32_t c = 0; c < L->outCols; ++c)
            for (int32_t k = 0; k < K; ++k) {
                // Starts at the lowest finite double, so that negative inputs can become the
                // maximum too.
                double best = -DBL_MAX, sum = 0;
                for (int32_t i = 0; i < L->kernelRows; ++i)
                    for (int32_t j = 0; j < L->kernelCols; ++j) {
                        const double v =
                            L->input[((int64_t(r) * L->kernelRows + i) * L->inCols + c * L->kernelCols + j) * K + k];
                        best = v > best ? v : best;
                        sum += v;
                    }
                /* Mean unless the maximum is asked (a mode with neither bit
                 * takes the mean too, so the output is always written). */
                L->output[(int64_t(r) * L->outCols + c) * K + k] =
                    (L->poolMode & kMRDPoolMax) ? best : sum / (L->kernelRows * L->kernelCols);
            }
}

void FullyConnect(MRDLayer* L) {
    for (int32_t o = 0; o < L->outSize; ++o) {
        double sum = L->biases[o];
        // Each output owns a run of inSize weights, matching the order in which ReadLayer stores
        // them.
        for (int32_t i = 0; i < L->inSize; ++i) sum += L->input[i] * L->weights[int64_t(o) * L->inSize + i];
        L->output[o] = sum;
    }
    Activate(L->output, L->outSize, L->activation);
}

}  // namespace

// Leaves an empty network, so freeing the slot again finds no layers. Struct copies of the network
// share its layers and must not be used afterwards.
void MRDFreeNetwork(MRDNetwork* net) {
    for (MRDLayer* l = net->first; l;) {
        // Fetched first, because l is gone after the frees.
        MRDLayer* next = l->next;
        FreeMemoryBlock(l->weights);
        FreeMemoryBlock(l->biases);
        FreeMemoryBlock(l->output);
        FreeMemoryBlock(l);
        l = next;
    }
    FreeMemoryBlock(net->classes);
    *net = MRDNetwork{};
}

// All or nothing: any error frees every slot. That includes slots the loop never reached, so they
// must come in empty, not uninitialised; networks still held in them would be lost.
int32_t MRDReadNetworkFile(const char* path, MRDNetwork* slots) {
    FILE* f = path ? fopen(path, "rb") : nullptr;
    if (!f) {
        MRD_LOG("ODR load fail.\n");
        return -4005;
    }
    Reader in{f};
    int32_t result = 0;
    for (int slot = 0; slot < kMRDSlots && result == 0; ++slot) {
        slots[slot] = MRDNetwork{};
        result = ReadBlock(in, &slots[slot], slot);
    }
    /* Nothing may follow the last block. */
    if (result == 0 && fgetc(f) != EOF) result = -4005;
    fclose(f);
    if (result != 0)
        for (int slot = 0; slot < kMRDSlots; ++slot) MRDFreeNetwork(&slots[slot]);
    return result;
}

// Folds each read error into the single code -8.
int32_t MRDLoadAllNetworks(const char* path, MRDNetwork* slots) {
    if (MRDReadNetworkFile(path, slots) != 0) {
        MRD_LOG("MRD IAD fail.\n");
        return -8;
    }
    MRD_LOG("MRD IAD success.\n");
    return 0;
}

// input must hold as many values as the first layer takes, 256 for a loaded network. An empty
// network gives class 0 with confidence 0.
void MRDRunNetwork(const double* input, MRDNetwork* net, uint32_t* cls, double* confidence) {
    *cls = 0;
    *confidence = 0;
    if (!net->first) return;
    // Only borrowed, and replaced at the next run.
    net->first->input = input;
    for (MRDLayer* l = net->first; l; l = l->next) {
        if (l->kind & kMRDLayerConv) Convolve(l);
        else if (l->kind & kMRDLayerPool) Pool(l);
        else FullyConnect(l);
    }
    const MRDLayer* last = net->last;
    // A single output leaves nothing to choose from, so the result stays class 0 with confidence
    // 0.
    if (last->outSize < 2) return;
    uint32_t best = 0;
    // The strict comparison gives a tie to the lower class.
    for (int32_t i = 1; i < last->outSize; ++i)
        if (last->output[i] > last->output[best]) best = uint32_t(i);
    *cls = best;
    *confidence = last->output[best];
}

// The return value is 0 in every case; a missing answer shows only as class 0.
int32_t MRDClassifyVector(const double* features, MRDNetwork* classifier, uint32_t* cls, double* score) {
    MRDRunNetwork(features, classifier, cls, score);
    return 0;
}

void MRDSampleCharacter(const uint8_t* image, int32_t width, int32_t height, int32_t left, int32_t top,
                        int32_t right, int32_t bottom, double cells[256]) {
    // Both edges belong to the box, hence the + 1.
    const int32_t w = right - left + 1, h = bottom - top + 1;
    // The longer side spans all 16 cells and the other gets its rounded share, so proportions are
    // kept: a box of 10 x 20 has dc = (320 / 20 + 1) >> 1 = 8. The cells beyond that share look at
    // the image beside the box.
    int32_t dc = 16, dr = 16;
    if (w < h) dc = h ? (32 * w / h + 1) >> 1 : 0;
    else dr = w ? (32 * h / w + 1) >> 1 : 0;
    for (int i = 0; i < 16; ++i) {
        // Works in doubled coordinates around the box centre and halves at the end, since 2 * i -
        // 15 runs through the odd numbers -15..15. When the share rounds to 0, as for 1 x 40, each
        // cell of that direction takes the centre.
        const int32_t row = ((dr ? (2 * i - 15) * h / dr : 0) + top + bottom + 1) >> 1;
        for (int j = 0; j < 16; ++j) {
            const int32_t col = ((dc ? (2 * j - 15) * w / dc : 0) + left + right + 1) >> 1;
            const bool inside = row >= 0 && row < height - 1 && col >= 0 && col < width - 1;
            // Cells that fail the test read as 1.0, the value of a 255 pixel.
            cells[i * 16 + j] = (inside ? image[int64_t(row) * width + col] : 255) / 255.0;
        }
    }
}

void MRDClassifyCharacter(const uint8_t* image, int32_t width, int32_t height, int32_t left, int32_t top,
                          int32_t right, int32_t bottom, uint32_t* cls, double* confidence, uint32_t classes[5],
                          double shares[5], uint32_t counts[5], uint32_t* distinct, MRDNetwork* single,
                          MRDNetwork* const* table, uint8_t mode) {
    *cls = 0;
    *confidence = 0;
    // Mode 1 asks the single network and modes 3 to 5 let five vote; other modes return class 0.
    // The vote arrays and distinct are written only by voting.
    double cells[256];
    MRDSampleCharacter(image, width, height, left, top, right, bottom, cells);
    if (mode == 1) {
        MRDRunNetwork(cells, single, cls, confidence);
        // Class 0 means no answer, so its confidence is dropped.
        if (*cls == 0) *confidence = 0;
        return;
    }
    if (mode < 3 || mode > 5) return;
    uint32_t answers[5];
    int n = 0;
    for (int k = 0; k < 5; ++k) {
        uint32_t c;
        double conf;
        // Each mode has five neighbouring table entries: mode 4 with k = 2 uses entry 7.
        MRDRunNetwork(cells, table[5 * (mode - 3) + k], &c, &conf);
        // A network answering 0 abstains and does not lower the shares of the others.
        if (c != 0) answers[n++] = c;
    }
    // Without any answer distinct is 1, yet classes, shares and counts stay as the caller left
    // them.
    if (n == 0) {
        *distinct = 1;
        return;
    }
    bool counted[5] = {};
    uint32_t d = 0;
    // Groups equal answers in order of first appearance: 7, 3, 7, 7 and an abstention give class 7
    // with count 3 and share 0.75, then class 3 with count 1 and share 0.25.
    for (int i = 0; i < n; ++i) {
        if (counted[i]) continue;
        uint32_t number = 1;
        for (int j = i + 1; j < n; ++j)
            if (!counted[j] && answers[j] == answers[i]) counted[j] = true, ++number;
        classes[d] = answers[i];
        shares[d] = double(number) / n;
        counts[d] = number;
        ++d;
    }
    // On equal shares the group found first wins: answers 3, 7, 7, 3 give class 3 with confidence
    // 0.5.
    uint32_t best = 0;
    for (uint32_t i = 1; i < d; ++i)
        if (shares[i] > shares[best]) best = i;
    *cls = classes[best];
    *confidence = shares[best];
    *distinct = d;
}

}  // namespace imva
