/* Zerotree coefficient decoding. */
#include "Zerotree.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "Stream.h"

WELKOR_NS_BEGIN

const int pr[4] = {0, 0, 1, 1};
const int pc[4] = {0, 1, 0, 1};

namespace {

constexpr int kModelSymbols[kModelCount] = {3, 4, 3, 2, 2, 2};
/* Decodes a symbol of the context's model m, its tree unrolled. */
template <int m>
int DecodeWith(AritDecoder* decoder, Adaptive_Model* const* models) {
    return decoder->decode<kModelSymbols[m]>(models[m]);
}

bool Ended(common_struct* ctx) { return ctx->limit->bEndStream(ctx->decoder); }

}  // namespace

bool PlaneBudgets(int32_t n, int32_t budgets[3]) {
    if (n < -kStreamSize * 4 || n > kStreamSize * 4) return false;
    const int32_t d = n - 4;
    budgets[0] = (85 * d) / 100 + 10;
    budgets[1] = (8 * d) / 100 + 10;
    budgets[2] = d - budgets[0] - budgets[1] + 30;
    return true;
}

/* A plane whose section was decoded before in this photo (the first of two
 * classes) keeps its models and list memory; the models restart from state
 * zero and the list empty. */
void Init_Model(color_struct* plane) {
    for (int i = 0; i < kModelCount; ++i) {
        if (plane->models[i])
            plane->models[i]->InitStatArea();
        else
            plane->models[i] = std::make_unique<Adaptive_Model>(kModelSymbols[i]);
    }
}

void Init_Link(common_struct* ctx, color_struct* plane, int top_exponent) {
    if (!plane->list) plane->list = std::make_unique<link_struct>();
    link_struct& l = *plane->list;
    l.cursor = 0;
    l.count = 0;
    l.capacity = ctx->padded_width * ctx->padded_height;
    l.top_plus_one = top_exponent + 1;
    l.entries.clear();
    l.entries.reserve(l.capacity);
    ctx->list = &l;
}

void AddToTail(common_struct* ctx, int row, int column) {
    link_struct& l = *ctx->list;
    if (l.count >= l.capacity) return;
    l.entries.push_back({static_cast<int16_t>(row), static_cast<int16_t>(column)});
    ++l.count;
}

void GetAt(const common_struct* ctx, int index, int& row, int& column) {
    const position_struct& p = ctx->list->entries[index];
    row = p.row;
    column = p.column;
}

/* Within every run of entries whose magnitudes agree in bits n to E, the
 * entries with bit n - 1 set move ahead of the others, both keeping order. */
void Sort_Link(common_struct* ctx) {
    const int n = ctx->exponent;
    if (n <= 0) return;
    link_struct& l = *ctx->list;
    const int top = l.top_plus_one - 1;
    const uint32_t keep = static_cast<uint32_t>((int64_t{1} << (top + 1)) - (int64_t{1} << n));
    const uint32_t next = uint32_t{1} << (n - 1);
    const int count = l.count;
    if (static_cast<int32_t>(l.scratch.size()) < count) l.scratch.resize(std::min(count, l.scratch_capacity));
    /* Each entry's magnitude, read once. */
    std::vector<uint32_t>& magnitudes = l.magnitudes;
    magnitudes.resize(count);
    const Element* coefficients = ctx->coefficients[0];
    const int w = ctx->padded_width;
    position_struct* entries = l.entries.data();
    for (int i = 0; i < count; ++i)
        magnitudes[i] = static_cast<uint32_t>(std::abs(coefficients[entries[i].row * w + entries[i].column]));
    position_struct* scratch = l.scratch.data();
    int start = 0;
    while (start < count) {
        const uint32_t key = magnitudes[start] & keep;
        int end = start + 1;
        bool mixed = false;
        const bool first = (magnitudes[start] & next) != 0;
        while (end < count && (magnitudes[end] & keep) == key) {
            mixed = mixed || ((magnitudes[end] & next) != 0) != first;
            ++end;
        }
        /* A run whose entries all agree in bit n - 1 keeps its order. */
        if (mixed) {
            int out = 0;
            for (int i = start; i < end; ++i)
                if (magnitudes[i] & next) scratch[out++] = entries[i];
            for (int i = start; i < end; ++i)
                if (!(magnitudes[i] & next)) scratch[out++] = entries[i];
            std::copy(scratch, scratch + out, entries + start);
        }
        start = end;
    }
}

/* Bottom-up over the levels: a coefficient of level l >= 2 has an object
 * descendant when one of its four children lies in the object or has one. */
void FormDescendMap(common_struct* ctx) {
    const int w = ctx->padded_width, h = ctx->padded_height, levels = ctx->levels;
    ctx->valid_descend.MallocBuf(w, h);
    ctx->below_ztr.MallocBuf(w, h);
    const Element* mask = ctx->Labels().data();
    uint8_t* valid = ctx->valid_descend.data();
    const Element object = ctx->object_index;
    /* The children of a level's detail bands fill the detail bands one level
     * finer, which are decided before. */
    for (int l = 2; l <= levels; ++l) {
        const int bh = h >> l, bw = w >> l;
        for (int r = 0; r < 2 * bh; ++r) {
            const int c0 = r < bh ? bw : 0;
            const Element* m0 = mask + 2 * r * w;
            const Element* m1 = m0 + w;
            const uint8_t* v0 = valid + 2 * r * w;
            const uint8_t* v1 = v0 + w;
            uint8_t* out = valid + r * w;
            for (int c = c0; c < 2 * bw; ++c) {
                const int j = 2 * c;
                out[c] = (m0[j] == object) | (m0[j + 1] == object) | (m1[j] == object) | (m1[j + 1] == object) |
                         v0[j] | v0[j + 1] | v1[j] | v1[j + 1];
            }
        }
    }
    ctx->coded.Reshape(w, h);
    uint8_t* coded = ctx->coded.data();
    for (int i = 0; i < w * h; ++i)
        coded[i] = mask[i] == object ? kCodedInside : valid[i] ? kCodedOutside : kNotCoded;
    auto list = [&](std::vector<uint16_t>& scan, int r, int c) {
        if (coded[r * w + c] != kNotCoded) scan.push_back(static_cast<uint16_t>(r << 8 | c));
    };
    ctx->low_band_scan.clear();
    for (int r = 0; r < h >> levels; ++r)
        for (int c = 0; c < w >> levels; ++c) list(ctx->low_band_scan, r, c);
    for (int k = 1; k <= 3; ++k) {
        ctx->top_band_scan[k].clear();
        if (levels >= 1)
            ForEachBandCoefficient(ctx, levels, k, [&](int r, int c) { list(ctx->top_band_scan[k], r, c); });
    }
}

bool HaveValidDescend(const common_struct* ctx, int row, int column, int level) {
    return level > 1 && ctx->valid_descend[row][column];
}

namespace {

/* What the passes of a bit-plane need of the active plane, loaded once: the
 * stores into the byte maps could otherwise alias every pointer of the
 * context and force it to be read again per coefficient. */
struct PassState {
    explicit PassState(common_struct* c)
        : ctx(c),
          decoder(c->decoder),
          end_position(c->limit->EndPosition()),
          significance(c->significance[0]),
          coefficients(c->coefficients[0]),
          threshold(Element{1} << c->exponent) {}

    /* The plane's byte budget ends once the decoder reads past it. */
    bool Ended() const { return decoder->ReadPosition() > end_position; }
    /* Records a newly significant coefficient of sign given by symbol 0 or 1. */
    void BecomeSignificant(int r, int c, int symbol) {
        const int at = r * ctx->padded_width + c;
        coefficients[at] = symbol == 0 ? threshold : -threshold;
        significance[at] = 1;
        AddToTail(ctx, r, c);
    }

    common_struct* const ctx;
    AritDecoder* const decoder;
    const int32_t end_position;
    uint8_t* const significance;  /* the plane's rows lie back to back */
    Element* const coefficients;
    const Element threshold;
};

}  // namespace

void DCScan(common_struct* ctx) {
    PassState s(ctx);
    if (s.Ended()) return;
    const int w = ctx->padded_width;
    for (const uint16_t p : ctx->low_band_scan) {
        const int r = p >> 8, c = p & 0xFF, at = r * w + c;
        if (s.significance[at]) continue;
        const int symbol = DecodeWith<kLowBandModel>(s.decoder, ctx->models);
        if (s.Ended()) return;
        if (symbol < 2)
            s.BecomeSignificant(r, c, symbol);
        else
            s.coefficients[at] = 0;
    }
}

/* Visits only the coefficients that do not descend from a pruning code:
 * the whole band at level L, below it the children of the parents that let
 * their descendants through, in the band's order (the children of a parent
 * row, or column for band 1, fill two rows or columns of the finer band). */
void ACScan(common_struct* ctx, int level, int band) {
    PassState s(ctx);
    if (s.Ended()) return;
    const int w = ctx->padded_width;
    const uint8_t* const coded = ctx->coded.data();
    auto& passing = ctx->passing[level][band];
    passing.clear();
    Adaptive_Model* const* const models = ctx->models;
    /* Decides the coefficient at (r, c); false when the limit ended during
     * its decision. One already significant carries no code and lets its
     * descendants through, as do isolated zeros and coded outside ones. */
    auto visit = [&](int r, int c) __attribute__((always_inline)) {
        const int at = r * w + c;
        const uint8_t kind = coded[at];
        if (kind == kNotCoded) return true;
        bool pruned = false;
        if (kind == kCodedInside) {
            if (!s.significance[at]) {
                const int symbol = level == 1 ? DecodeWith<kFineModel>(s.decoder, models)
                                              : DecodeWith<kCoarseModel>(s.decoder, models);
                if (s.Ended()) return false;
                if (symbol < 2) s.BecomeSignificant(r, c, symbol);
                pruned = symbol == kCodeZeroTree;
            }
        } else {
            /* Outside coefficients are coded only above level 1 and where
             * they have object descendants. */
            pruned = DecodeWith<kOutsideModel>(s.decoder, models) != 1;
        }
        if (level > 1 && !pruned) passing.push_back(static_cast<uint16_t>(r << 8 | c));
        return true;
    };
    const bool by_columns = band == 1;
    if (level == ctx->levels) {
        for (const uint16_t p : ctx->top_band_scan[band])
            if (!visit(p >> 8, p & 0xFF)) return;
        return;
    }
    const auto& open = ctx->passing[level + 1][band];
    /* Band 1 runs column by column, so its parents group by column. */
    const int line_shift = by_columns ? 0 : 8;
    const size_t open_count = open.size();
    for (size_t g = 0; g < open_count;) {
        size_t end = g;
        const int group_line = (open[g] >> line_shift) & 0xFF;
        while (end < open_count && ((open[end] >> line_shift) & 0xFF) == group_line) ++end;
        for (int a = 0; a < 2; ++a)
            for (size_t q = g; q < end; ++q) {
                const int r = 2 * (open[q] >> 8), c = 2 * (open[q] & 0xFF);
                for (int b = 0; b < 2; ++b)
                    if (!visit(by_columns ? r + b : r + a, by_columns ? c + a : c + b)) return;
            }
        g = end;
    }
}

void DDomainPass(common_struct* ctx) {
    if (Ended(ctx)) return;
    DCScan(ctx);
    for (int l = ctx->levels; l >= 1; --l)
        for (int k = 1; k <= 3; ++k) ACScan(ctx, l, k);
}

/* Every listed entry is significant and in the object: only those become
 * significant, and significance lasts for the whole plane. */
void DSubordinatePass(common_struct* ctx) {
    if (Ended(ctx)) return;
    if (ctx->exponent <= 0) return;
    PassState s(ctx);
    const Element h = Element{1} << (ctx->exponent - 1);
    const position_struct* const entries = ctx->list->entries.data();
    const int count = ctx->list->count;
    const int w = ctx->padded_width;
    for (int i = 0; i < count; ++i) {
        Element& value = s.coefficients[entries[i].row * w + entries[i].column];
        Element v = std::abs(value);
        if (DecodeWith<kRefinementModel>(s.decoder, ctx->models) == 1) v |= h;
        if (s.Ended()) return;
        value = value < 0 ? -v : v;
    }
}

void ObjDecompress(common_struct* ctx, int object_index, int32_t& length) {
    ctx->object_index = object_index;
    FormDescendMap(ctx);
    for (int p = 0; p < ctx->PlaneCount(); ++p) Init_Model(ctx->planes[p].get());
    length = ReadInt32(ctx);
    int32_t budgets[3];
    if (!PlaneBudgets(length, budgets)) Fail();
    for (int p = 0; p < ctx->PlaneCount(); ++p) {
        color_struct& plane = *ctx->planes[p];
        Active_Color(ctx, p);
        plane.significance.Fill(0);
        ctx->exponent = ReadByte(ctx);
        if (ctx->exponent > kMaxExponent) Fail();
        int32_t budget = budgets[p] - 1;
        if (budget < 1 || budget > ctx->BlockAreaSize()) Fail();
        Init_Link(ctx, &plane, ctx->exponent);

        Write_buf_stream(ctx, ctx->block_area.data(), budget);
        CControl limit;
        limit.SetMaxLength(budget);
        AritDecoder decoder(ctx->block_area.data(), &budget);
        ctx->limit = &limit;
        ctx->decoder = &decoder;
        do {
            if (ctx->exponent < 0) break;
            DDomainPass(ctx);
            DSubordinatePass(ctx);
            Sort_Link(ctx);
            --ctx->exponent;
        } while (!limit.bEndStream(&decoder));
        ctx->limit = nullptr;
        ctx->decoder = nullptr;
        DeActive_Color(ctx, p);
    }
}

WELKOR_NS_END
