/* The QM decoder (ITU-T T.81, Annex D) over the section in the stream
 * buffer, the adaptive n-symbol models whose tree nodes are its contexts,
 * numbers decoded bit by bit, and the loading of the shape section. */
#include <cstring>

#include "Exports.h"
#include "FqxRarod.h"
#include "QmCoder.h"
#include "WltStepSupport.h"

using namespace fqx::wlt;

namespace {

constexpr unsigned char kMarker = 0x6F;  /* "o" */
constexpr WltInt kLongestSection = 65535;

/* Register arithmetic in unsigned 64 bits: only bits 16 to 31 of C are
 * compared, the bits above may fill up. */
WltInt Shifted(WltInt value, int bits) { return WltInt(uint64_t(value) << bits); }
// The 16 bits of C that are compared with the interval; the bits below them are input not yet
// reached.
WltInt Cx(const WltQmDecoder* d) { return WltInt((uint64_t(d->c) >> 16) & 0xFFFF); }

void ReleaseArrays(WltAdaptiveModel* model) {
    Release(model->count);
    Release(model->mps);
    Release(model->state);
    Release(model->qe);
    Release(model->tree);
}

}  // namespace

extern "C" {

// Keeps the stream for the later byte fetches in WltRenormDecoder and counts the marker as the
// first byte, so position and limit both include it.
FQX_EXPORT int Check_6FH_Flag(unsigned char* stream, WltQmDecoder* decoder) {
    decoder->stream = stream;
    unsigned char byte = 0;
    ReadFromStream(stream, &byte, 1);
    decoder->position = 1;
    return byte == kMarker ? 1 : 0;
}

/* A byte of the section before its last one, or 0; a 0xFF takes its
 * follower too, which adds 0xFF00 when it is a stuffed zero. */
FQX_EXPORT void ReadNextByteFormStreamAndChangeToWord(unsigned char* stream, WltQmDecoder* decoder) {
    // The position advances even past the limit, where b stays 0 and the decoder is fed zeros.
    // With a limit of 5 and the marker already counted, positions 2, 3 and 4 are read and the
    // fifth byte is not.
    unsigned char b = 0;
    if (++decoder->position < decoder->limit) ReadFromStream(stream, &b, 1);
    decoder->b = b;
    if (b != 0xFF) {
        // The new byte lands in bits 8 to 15, just below the compared half, and the shifts move it
        // up.
        decoder->c = WltInt(uint64_t(decoder->c) + (uint64_t{b} << 8));
        return;
    }
    // When the limit cuts off the follower, b stays 0xFF and nothing is added, the same as for a
    // follower that is not zero.
    if (++decoder->position < decoder->limit) ReadFromStream(stream, &b, 1);
    decoder->b = b;
    if (b == 0) decoder->c |= 0xFF00;
}

// Two bytes fill the compared half: 0x12 and 0x34 leave C at 0x12340000. A count of 0 makes the
// first renormalisation fetch the third byte. The marker must have been consumed and the limit set
// before this.
FQX_EXPORT int Read2ByteToInitN28H(unsigned char* stream, WltQmDecoder* decoder) {
    decoder->a = 0x10000;
    decoder->c = 0;
    ReadNextByteFormStreamAndChangeToWord(stream, decoder);
    decoder->c = Shifted(decoder->c, 8);
    ReadNextByteFormStreamAndChangeToWord(stream, decoder);
    decoder->c = Shifted(decoder->c, 8);
    decoder->ct = 0;
    return 1;
}

/* An interval of 0 (a decoder never set up) ends the loop too. */
FQX_EXPORT void WltRenormDecoder(WltQmDecoder* decoder) {
    do {
        // Eight shifts use up the byte below the compared half, so the next one is fetched before
        // the ninth.
        if (decoder->ct == 0) {
            ReadNextByteFormStreamAndChangeToWord(decoder->stream, decoder);
            decoder->ct = 8;
        }
        // Interval and code register shift together to keep their relation. An interval of 0x3000
        // takes two shifts, through 0x6000 to 0xC000.
        decoder->a = Shifted(decoder->a, 1);
        decoder->c = Shifted(decoder->c, 1);
        --decoder->ct;
    } while (decoder->a > 0 && decoder->a < 0x8000);
}

// qe caches the estimate belonging to state, so the two must change together; the decision code
// reads only the cached value.
FQX_EXPORT void WltEstimateQeAfterMps(WltQmDecoder* decoder, unsigned char s) {
    WltAdaptiveModel* m = decoder->currentModel;
    m->state[s] = welkor::state[m->state[s]].next_mps;
    m->qe[s] = welkor::state[m->state[s]].qe;
}

FQX_EXPORT void WltEstimateQeAfterLps(WltQmDecoder* decoder, unsigned char s) {
    WltAdaptiveModel* m = decoder->currentModel;
    // The switch flag belongs to the state being left, so it is tested before the state moves on.
    if (welkor::state[m->state[s]].switch_mps == 1) m->mps[s] = 1 - m->mps[s];
    m->state[s] = welkor::state[m->state[s]].next_lps;
    m->qe[s] = welkor::state[m->state[s]].qe;
}

FQX_EXPORT int WltCondLpsExchange(WltQmDecoder* decoder, unsigned char s) {
    WltAdaptiveModel* m = decoder->currentModel;
    // The code value is rebased to the start of the upper sub-interval. This uses the interval
    // already reduced by the caller and must come before a is overwritten.
    const WltInt t = Cx(decoder) - decoder->a;
    int d;
    // When the reduced interval is smaller than the estimate, the two meanings swap. From 0xB000
    // with an estimate of 0x5A1D, 0x55E3 is left, which is less, so the more probable symbol is
    // returned.
    if (decoder->a >= m->qe[s]) {
        d = int(1 - m->mps[s]);
        // The interval takes the old estimate, so this assignment has to precede the update, which
        // replaces qe.
        decoder->a = m->qe[s];
        WltEstimateQeAfterLps(decoder, s);
    } else {
        d = int(m->mps[s]);
        decoder->a = m->qe[s];
        WltEstimateQeAfterMps(decoder, s);
    }
    decoder->c = Shifted(t, 16) | (decoder->c & 0xFFFF);
    return d;
}

// The lower sub-interval was chosen, so neither register changes here. The symbol is taken before
// the update, because the update may flip mps.
FQX_EXPORT int WltCondMpsExchange(WltQmDecoder* decoder, unsigned char s) {
    WltAdaptiveModel* m = decoder->currentModel;
    if (decoder->a >= m->qe[s]) {
        const int d = int(m->mps[s]);
        WltEstimateQeAfterMps(decoder, s);
        return d;
    }
    const int d = int(1 - m->mps[s]);
    WltEstimateQeAfterLps(decoder, s);
    return d;
}

FQX_EXPORT int WltDecodeDecision(WltQmDecoder* decoder, unsigned char s) {
    WltAdaptiveModel* m = decoder->currentModel;
    if (!m) return 0;
    decoder->a -= m->qe[s];
    int d;
    // The less probable symbol has the upper part of the interval, from a upwards. While the lower
    // part is still at least 0x8000, the decision needs no renormalisation and no change of state.
    if (decoder->a <= Cx(decoder)) {
        d = WltCondLpsExchange(decoder, s);
        WltRenormDecoder(decoder);
    } else if (decoder->a >= 0x8000) {
        d = int(m->mps[s]);
    } else {
        d = WltCondMpsExchange(decoder, s);
        WltRenormDecoder(decoder);
    }
    return d;
}

// Each tree node is also the index of its own adaptive context. A branch is two words, a leaf flag
// and then the symbol or the next node, and decision d selects words 2d and 2d + 1.
FQX_EXPORT int WltDecodeTree(WltQmDecoder* decoder) {
    const WltAdaptiveModel* m = decoder->currentModel;
    if (!m || !m->tree) return 0;
    int node = 0;
    for (;;) {
        const int d = WltDecodeDecision(decoder, static_cast<unsigned char>(node));
        const int16_t* pair = m->tree[node] + 2 * d;
        if (pair[0] != 0) return pair[1];
        node = pair[1];
    }
}

FQX_EXPORT int WltDecodeSymbol(WltQmDecoder* decoder, WltAdaptiveModel* model) {
    // The model is current only for this one symbol; a decision asked for without one returns 0
    // and leaves the registers alone.
    decoder->currentModel = model;
    const int symbol = WltDecodeTree(decoder);
    decoder->currentModel = nullptr;
    return symbol;
}

// Reads n bits, the highest first, all through the same bit model: 1, 0, 1 gives 5. A count of 0
// returns -1, and 32 returns 0 without reading because the mask turns negative.
FQX_EXPORT WltInt WltDecodeBits(WltQmDecoder* decoder, unsigned char n) {
    if (n == 0) return -1;
    int32_t m = int32_t(uint32_t{1} << ((n - 1) % 32));
    if (m <= 0) return 0;
    WltInt v = 0;
    for (; m != 0; m >>= 1) v = 2 * v | WltDecodeSymbol(decoder, decoder->bitModel);
    return v;
}

FQX_EXPORT int Init4SmallTable(WltAdaptiveModel* model, int n) {
    if (n < 1) return 0;
    for (int i = 0; i < n; ++i) {
        model->count[i] = 1;
        model->mps[i] = 0;
        model->state[i] = 0;
        model->qe[i] = welkor::state[0].qe;
    }
    return 1;
}

/* A balanced tree over n symbols, nodes in preorder, leaves numbered left
 * to right; the right subtree is built in the same call. */
FQX_EXPORT int InitFifthsTable(WltAdaptiveModel* model, int node, int n) {
    if (n < 2) return -1;
    // The counter restarts at the root alone, so the recursive calls go on numbering where the
    // left neighbour stopped.
    if (node == 0) model->leafCounter = 0;
    for (;;) {
        int16_t* pair = model->tree[node];
        // The left side takes the odd symbol. Three symbols split 2 and 1: decisions 0, 0 give
        // symbol 0, decisions 0, 1 give symbol 1, and a single 1 gives symbol 2.
        const int left = n - (n >> 1), right = n >> 1;
        if (left > 1) {
            pair[0] = 0;
            pair[1] = int16_t(node + 1);
            InitFifthsTable(model, node + 1, left);
        } else {
            pair[0] = 1;
            pair[1] = int16_t(model->leafCounter++);
        }
        if (right <= 1) {
            pair[2] = 1;
            pair[3] = int16_t(model->leafCounter++);
            return 1;
        }
        pair[2] = 0;
        // A left subtree of left symbols fills left - 1 nodes after this one, so the right subtree
        // begins at node + left. With 8 symbols the root's right child is node 4.
        pair[3] = int16_t(node + left);
        node += left;
        n = right;
    }
}

// The record is cleared without releasing anything, so it must not own arrays when passed in. A
// count below 1 succeeds with an empty model; on failure the record itself remains the caller's to
// release.
FQX_EXPORT int New5SmallTable(WltAdaptiveModel* model, int n) {
    std::memset(model, 0, sizeof *model);
    if (n < 1) return 1;
    model->count = Make<WltInt>(size_t(n));
    model->mps = Make<WltInt>(size_t(n));
    model->state = Make<WltInt>(size_t(n));
    model->qe = Make<WltInt>(size_t(n));
    model->tree = static_cast<int16_t(*)[4]>(Allocate(2 * size_t(n), sizeof *model->tree));
    if (!model->count || !model->mps || !model->state || !model->qe || !model->tree) {
        ReleaseArrays(model);
        std::memset(model, 0, sizeof *model);
        return 0;
    }
    std::memset(model->tree, 0xEF, 2 * size_t(n) * sizeof *model->tree);
    Init4SmallTable(model, n);
    InitFifthsTable(model, 0, n);
    return 1;
}

FQX_EXPORT void deleteN1CH(WltAdaptiveModel* model) {
    if (!model) return;
    ReleaseArrays(model);
    Release(model);
}

// Releases what the decoder owns but not the decoder itself, for callers such as DecodeComponent
// that release the record themselves.
FQX_EXPORT void free_MD4H_25(WltQmDecoder* decoder) {
    deleteN1CH(decoder->bitModel);
    decoder->bitModel = nullptr;
}

FQX_EXPORT void deleteN28H(WltQmDecoder* decoder) {
    if (!decoder) return;
    free_MD4H_25(decoder);
    Release(decoder);
}

FQX_EXPORT void free_MD4H_27(WltDecoderContext* context) {
    WltSignificanceList* list = context->list;
    if (!list) return;
    Release(list->entries);
    Release(list->scratch);
    Release(list);
    context->list = nullptr;
}

FQX_EXPORT void deleteNXMemory(WltDecoderContext* context) {
    // Without a first component there are no records whose models could be released.
    if (!context->components[0]) return;
    for (int k = 0; k < Components(context); ++k)
        for (WltAdaptiveModel*& model : context->components[k]->models) {
            deleteN1CH(model);
            model = nullptr;
        }
    // These are copies of pointers that the component records own, so they are cleared and not
    // released a second time.
    for (WltAdaptiveModel*& model : context->models) model = nullptr;
}

/* An empty section, or one without its marker, is not opened: the context
 * fails, so that nothing decodes from unset registers. */
FQX_EXPORT int CreateLittle2DTable(WltDecoderContext* context, WltQmDecoder* decoder, WltInt length) {
    // The limit is set before the registers are filled, because the byte reader checks it from its
    // first call.
    decoder->limit = length;
    if (length < 1 || !context->stream || !Check_6FH_Flag(context->stream, decoder)) {
        Fail(context);
        return 0;
    }
    Read2ByteToInitN28H(context->stream, decoder);
    decoder->currentModel = nullptr;
    decoder->bitModel = Make<WltAdaptiveModel>(1, "CreateLittle2DTable lpN1CH_1_00B0 memory error");
    // A failure here still ends in a result of 1, so callers have to test the context as well as
    // the result.
    if (!decoder->bitModel || !New5SmallTable(decoder->bitModel, 2)) {
        Release(decoder->bitModel);
        decoder->bitModel = nullptr;
        Fail(context);
    }
    return 1;
}

/* A section longer than the stream buffer or than the stream holds is not
 * loaded: the context fails. */
FQX_EXPORT WltInt WriteDataToStrStream(WltDecoderContext* context) {
    unsigned char field[4] = {};
    GetData(context, field, 4, 1);
    // The four bytes are a signed number, lowest byte first: 0x10, 0x01, 0, 0 is 272. Zero or a
    // negative length loads nothing and is returned as read, and CreateLittle2DTable then refuses
    // it.
    WltInt length = int32_t(uint32_t(field[0]) | uint32_t(field[1]) << 8 | uint32_t(field[2]) << 16 |
                            uint32_t(field[3]) << 24);
    oStreamWritePos = 0;
    if (length > 0 && !Failed(context)) {
        if (length > kLongestSection) length = kLongestSection;
        unsigned char* section = nullptr;
        // After the cap, the length is held against three bytes per pixel and against what is left
        // of the input, before any memory is requested for it.
        if (length > context->width * context->height * 3 || length > kStreamBytes - context->readPosition)
            Fail(context);
        else if (!(section = Make<unsigned char>(size_t(length), "WriteDataToStrStream memory error")))
            Fail(context);
        else if (GetData(context, section, 1, length) == length)
            WriteToStream(section, context->stream, length);
        Release(section);
    }
    // Reading restarts at the front of the buffer, where the marker check expects its byte.
    iStreamReadPos = 0;
    return length;
}

}  // extern "C"
