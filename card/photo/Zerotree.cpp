/* Zerotree coefficient decoding. */
#include "Zerotree.h"

#include <cstdlib>

#include "Stream.h"

namespace welkor {

const int pr[4] = {0, 0, 1, 1};
const int pc[4] = {0, 1, 0, 1};

namespace {

constexpr int kModelSymbols[kModelCount] = {3, 4, 3, 2, 2, 2};

bool InObject(const common_struct* ctx, int r, int c) {
    return ctx->decomposed_mask[r][c] == ctx->object_index;
}

bool Ended(common_struct* ctx) { return ctx->limit->bEndStream(ctx->decoder); }

/* Records a newly significant coefficient of sign given by symbol 0 or 1. */
void BecomeSignificant(common_struct* ctx, int r, int c, int symbol) {
    const int32_t t = int32_t{1} << ctx->exponent;
    ctx->coefficients[r][c] = symbol == 0 ? t : -t;
    ctx->significance[r][c] = 1;
    AddToTail(ctx, r, c);
}

}  // namespace

bool PlaneBudgets(int32_t n, int32_t budgets[3]) {
    if (n < -kStreamSize * 4 || n > kStreamSize * 4) return false;
    const int32_t d = n - 4;
    budgets[0] = (85 * d) / 100 + 10;
    budgets[1] = (8 * d) / 100 + 10;
    budgets[2] = d - budgets[0] - budgets[1] + 30;
    return true;
}

void Init_Model(color_struct* plane) {
    for (int i = 0; i < kModelCount; ++i) plane->models[i] = std::make_unique<Adaptive_Model>(kModelSymbols[i]);
}

void Init_Link(common_struct* ctx, color_struct* plane, int top_exponent) {
    plane->list = std::make_unique<link_struct>();
    link_struct& l = *plane->list;
    l.capacity = ctx->padded_width * ctx->padded_height;
    l.top_plus_one = top_exponent + 1;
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
    auto magnitude = [&](const position_struct& p) {
        return static_cast<uint32_t>(std::abs(ctx->coefficients[p.row][p.column]));
    };
    if (static_cast<int32_t>(l.scratch.size()) < l.count) l.scratch.resize(std::min(l.count, l.scratch_capacity));
    int start = 0;
    while (start < l.count) {
        const uint32_t key = magnitude(l.entries[start]) & keep;
        int end = start + 1;
        while (end < l.count && (magnitude(l.entries[end]) & keep) == key) ++end;
        int out = 0;
        for (int i = start; i < end; ++i)
            if (magnitude(l.entries[i]) & next) l.scratch[out++] = l.entries[i];
        for (int i = start; i < end; ++i)
            if (!(magnitude(l.entries[i]) & next)) l.scratch[out++] = l.entries[i];
        for (int i = 0; i < out; ++i) l.entries[start + i] = l.scratch[i];
        start = end;
    }
}

/* Bottom-up over the levels: a coefficient of level l >= 2 has an object
 * descendant when one of its four children lies in the object or has one. */
void FormDescendMap(common_struct* ctx) {
    ctx->valid_descend.MallocBuf(ctx->padded_width, ctx->padded_height);
    ctx->below_ztr.MallocBuf(ctx->padded_width, ctx->padded_height);
    for (int l = 2; l <= ctx->levels; ++l)
        for (int k = 1; k <= 3; ++k)
            ForEachBandCoefficient(ctx, l, k, [&](int r, int c) {
                bool found = false;
                for (int i = 0; i < 2; ++i)
                    for (int j = 0; j < 2; ++j)
                        found = found || InObject(ctx, 2 * r + i, 2 * c + j) || ctx->valid_descend[2 * r + i][2 * c + j];
                ctx->valid_descend[r][c] = found;
            });
    auto at = [&](int r, int c) {
        return ScanEntry{static_cast<int16_t>(r), static_cast<int16_t>(c), r * ctx->padded_width + c, InObject(ctx, r, c)};
    };
    ctx->low_band_scan.clear();
    ctx->low_band_scan.reserve(static_cast<size_t>(ctx->padded_height >> ctx->levels) * (ctx->padded_width >> ctx->levels));
    for (int r = 0; r < ctx->padded_height >> ctx->levels; ++r)
        for (int c = 0; c < ctx->padded_width >> ctx->levels; ++c)
            if (InObject(ctx, r, c)) ctx->low_band_scan.push_back(at(r, c));
    /* Entry numbers of the parents, which lie at levels 2 and above, so in
     * the top-left quarter. */
    Buf2D<int32_t> index_of(ctx->padded_width / 2, ctx->padded_height / 2);
    for (int l = 1; l <= ctx->levels; ++l)
        for (int k = 1; k <= 3; ++k) {
            auto& scan = ctx->band_scan[l][k];
            scan.clear();
            scan.reserve(static_cast<size_t>(ctx->padded_height >> l) * (ctx->padded_width >> l));
            ForEachBandCoefficient(ctx, l, k, [&](int r, int c) {
                if (!InObject(ctx, r, c) && !ctx->valid_descend[r][c]) return;
                if (l >= 2) index_of[r][c] = static_cast<int32_t>(scan.size());
                scan.push_back(at(r, c));
            });
        }
    /* A listed coefficient's parent is listed too: it has the child or the
     * child's descendants in the object. */
    for (int l = 2; l <= ctx->levels; ++l)
        for (int k = 1; k <= 3; ++k) {
            auto& children = ctx->band_children[l][k];
            children.assign(ctx->band_scan[l][k].size(), {-1, -1, -1, -1});
            const auto& finer = ctx->band_scan[l - 1][k];
            for (size_t i = 0; i < finer.size(); ++i) {
                const ScanEntry& e = finer[i];
                children[index_of[e.row >> 1][e.column >> 1]][2 * (e.row & 1) + (e.column & 1)] = static_cast<int32_t>(i);
            }
        }
}

bool HaveValidDescend(const common_struct* ctx, int row, int column, int level) {
    return level > 1 && ctx->valid_descend[row][column];
}

void DCScan(common_struct* ctx) {
    if (Ended(ctx)) return;
    for (const ScanEntry& p : ctx->low_band_scan) {
        const int r = p.row, c = p.column;
        if (ctx->significance[r][c]) continue;
        const int symbol = ctx->decoder->decode_symbol(ctx->models[kLowBandModel]);
        if (Ended(ctx)) return;
        if (symbol < 2) {
            ctx->code_map[r][c] = static_cast<uint8_t>(symbol);
            BecomeSignificant(ctx, r, c, symbol);
        } else {
            ctx->code_map[r][c] = kCodeZeroTree;
            ctx->coefficients[r][c] = 0;
        }
    }
}

namespace {

/* Returns false when the limit ended during the coefficient's decision. */
bool ACCoefficient(common_struct* ctx, const ScanEntry& p, int level) {
    if (p.inside) {
        if (ctx->significance[0][p.at]) return true;
        Adaptive_Model* model = ctx->models[level == 1 ? kFineModel : kCoarseModel];
        const int symbol = ctx->decoder->decode_symbol(model);
        if (Ended(ctx)) return false;
        ctx->code_map[0][p.at] = static_cast<uint8_t>(symbol);
        if (symbol < 2) BecomeSignificant(ctx, p.row, p.column, symbol);
        return true;
    }
    /* Outside entries are listed only above level 1 and where they have
     * object descendants. */
    const int symbol = ctx->decoder->decode_symbol(ctx->models[kOutsideModel]);
    ctx->code_map[0][p.at] = symbol == 1 ? kCodeOutsideCoded : kCodeOutsidePruned;
    return true;
}

}  // namespace

/* Visits only the coefficients that do not descend from a pruning code:
 * the whole band at level L, below it the children of the parents that let
 * their descendants through, in the band's order (the children of a parent
 * row, or column for band 1, fill two rows or columns of the finer band). */
void ACScan(common_struct* ctx, int level, int band) {
    if (Ended(ctx)) return;
    const auto& scan = ctx->band_scan[level][band];
    auto& passing = ctx->passing[level][band];
    passing.clear();
    auto visit = [&](int32_t i) {
        if (!ACCoefficient(ctx, scan[i], level)) return false;
        const uint8_t code = ctx->code_map[0][scan[i].at];
        if (level > 1 && code != kCodeZeroTree && code != kCodeOutsidePruned) passing.push_back(i);
        return true;
    };
    if (level == ctx->levels) {
        for (int32_t i = 0; i < static_cast<int32_t>(scan.size()); ++i)
            if (!visit(i)) return;
        return;
    }
    const auto& parents = ctx->band_scan[level + 1][band];
    const auto& open = ctx->passing[level + 1][band];
    const auto& children = ctx->band_children[level + 1][band];
    auto line = [&](int32_t p) { return band == 1 ? parents[p].column : parents[p].row; };
    for (size_t g = 0; g < open.size();) {
        size_t end = g;
        while (end < open.size() && line(open[end]) == line(open[g])) ++end;
        for (int a = 0; a < 2; ++a)
            for (size_t q = g; q < end; ++q)
                for (int b = 0; b < 2; ++b) {
                    const int32_t child = children[open[q]][band == 1 ? 2 * b + a : 2 * a + b];
                    if (child >= 0 && !visit(child)) return;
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

void DSubordinatePass(common_struct* ctx) {
    if (Ended(ctx)) return;
    if (ctx->exponent <= 0) return;
    const int32_t h = int32_t{1} << (ctx->exponent - 1);
    for (int i = 0; i < ctx->list->count; ++i) {
        int r, c;
        GetAt(ctx, i, r, c);
        if (!ctx->significance[r][c] || !InObject(ctx, r, c)) continue;
        const int32_t value = ctx->coefficients[r][c];
        int32_t v = std::abs(value);
        if (ctx->decoder->decode_symbol(ctx->models[kRefinementModel]) == 1) v |= h;
        if (Ended(ctx)) return;
        ctx->coefficients[r][c] = value < 0 ? -v : v;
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
            InitCodeBuf(ctx->padded_width, ctx->padded_height, ctx->code_map, kCodeNone);
            DDomainPass(ctx);
            DSubordinatePass(ctx);
            Sort_Link(ctx);
            --ctx->exponent;
        } while (!limit.bEndStream(&decoder));
        ctx->limit = nullptr;
        ctx->decoder = nullptr;
        plane.list.reset();  // Term_Link
        DeActive_Color(ctx, p);
    }
    for (int p = 0; p < ctx->PlaneCount(); ++p)
        for (auto& m : ctx->planes[p]->models) m.reset();  // Term_Model
}

}  // namespace welkor
