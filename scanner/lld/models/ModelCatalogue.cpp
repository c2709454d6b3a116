/* The catalogue's rows: feature lists, defaults and small-operation rules of
 * every model class, and the gamma curves of the fourteen shaping models. */
#include "ModelCatalogue.h"

#include <cstring>

namespace ovrlld {

namespace {

// A list ends at its closing 0, so new numbers go before it and 0 cannot serve as a feature.
// Several lists are shared between rows of the catalogue, and an edit then reaches every class
// that names the list: Kt130PLUSFeatures, for example, serves six rows.
constexpr int32_t CRm120Features[] = {9, 17, 10, 11, 13, 26, 30, 20, 29, 16, 66, 0};
constexpr int32_t CRm140Features[] = {9, 17, 10, 11, 13, 26, 30, 16, 20, 29, 66, 61, 0};
constexpr int32_t CRm150Features[] = {9, 17, 10, 11, 13, 26, 30, 16, 20, 29, 66, 70, 61, 0};
constexpr int32_t Kt120Features[] = {9, 17, 10, 11, 13, 23, 27, 29, 15, 30, 16, 20, 25, 31, 0};
// Holds the same numbers as Kt160HFeatures but is a separate array that only CKt120C2 uses, so a
// change meant for both has to be made twice.
constexpr int32_t Kt120C2Features[] = {9, 17, 10, 11, 13, 26, 29, 15, 30, 16, 20, 31, 0};
// Shared by CKt160H, CKt170G, CYv120 and CLx110; a feature for just one of them needs a list of
// its own.
constexpr int32_t Kt160HFeatures[] = {9, 17, 10, 11, 13, 26, 29, 15, 30, 16, 20, 31, 0};
constexpr int32_t Kt220UFeatures[] = {9, 17, 10, 11, 13, 26, 29, 30, 16, 20, 0};
constexpr int32_t CKt120C2LFeatures[] = {9, 17, 10, 11, 13, 26, 30, 16, 20, 31, 0};
constexpr int32_t Kt130PLUSFeatures[] = {9, 10, 11, 13, 30, 17, 31, 20, 37, 38, 40, 0};
// Kt130PLUSFeatures with 36 and 61 added; it serves CKt190, CTz150 and CTz170.
constexpr int32_t Kt190Features[] = {9, 10, 11, 13, 30, 17, 36, 31, 20, 37, 38, 40, 61, 0};
constexpr int32_t Tz160nwFeatures[] = {9, 10, 11, 13, 30, 16, 17, 31, 20, 37, 38, 40, 0};
constexpr int32_t Tz140Features[] = {9, 10, 11, 13, 30, 16, 17, 31, 20, 37, 38, 40, 61, 0};
constexpr int32_t QuellBrakkFeatures[] = {9, 10, 11, 13, 30, 17, 57, 20, 37, 38, 40, 56, 63, 64, 0};
constexpr int32_t QuellJORVO110S2Features[] = {9, 10, 11, 13, 30, 17, 57, 20, 37, 38, 40, 56, 63, 61, 65, 0};
// Also the list of CKt150_600WITH300, which differs from CKt180Jx4 in its form and its quality
// default, not in its features.
constexpr int32_t Kt180Jx4Features[] = {9, 10, 11, 13, 16, 17, 20, 37, 38, 50, 51, 53, 0};
constexpr int32_t Kt150Features[] = {9, 10, 11, 13, 16, 17, 20, 37, 38, 50, 51, 53, 40, 0};
constexpr int32_t Tz250Features[] = {9, 10, 11, 13, 16, 17, 20, 37, 38, 50, 51, 53, 40, 61, 39, 0};
constexpr int32_t Kt170Jx4Features[] = {9, 10, 11, 13, 16, 17, 20, 37, 38, 50, 0};
constexpr int32_t Kt170Jx4MPlusFeatures[] = {9, 10, 11, 13, 16, 17, 20, 37, 38, 50, 47, 48, 0};
constexpr int32_t Tz180Features[] = {9, 10, 11, 13, 16, 17, 20, 37, 38, 50, 36, 0};
constexpr int32_t Tz200Features[] = {9, 10, 11, 13, 16, 17, 20, 37, 38, 50, 51, 53, 39, 36, 61, 0};
constexpr int32_t Tz210Features[] = {9, 10, 11, 13, 16, 17, 20, 37, 38, 36, 0};
constexpr int32_t Tz230Features[] = {9, 10, 11, 13, 16, 17, 31, 20, 37, 38, 50, 51, 53, 44, 61, 0};
constexpr int32_t Wq110EFeatures[] = {9, 10, 11, 13, 16, 17, 20, 37, 38, 49, 50, 0};
constexpr int32_t Wq140EFeatures[] = {9, 10, 11, 13, 16, 17, 20, 37, 38, 49, 50, 51, 53, 0};
constexpr int32_t Kt230Features[] = {9, 10, 11, 13, 16, 17, 30, 20, 37, 38, 49, 50, 61, 0};
constexpr int32_t Tz240Features[] = {9, 10, 11, 13, 16, 17, 30, 20, 37, 38, 49, 50, 61, 39, 0};
constexpr int32_t Wq120Features[] = {9, 10, 11, 13, 16, 17, 30, 20, 37, 38, 49, 50, 0};
constexpr int32_t Kt180Jx4MPlusFeatures[] = {9, 10, 11, 13, 16, 17, 20, 37, 38, 50, 47, 51, 53, 0};
constexpr int32_t Tz190Features[] = {9, 10, 11, 13, 16, 17, 20, 37, 38, 50, 51, 53, 36, 0};
// Has 52 where Kt180Jx4Features has 53, and is otherwise the same.
constexpr int32_t Velo7Features[] = {9, 10, 11, 13, 16, 17, 20, 37, 38, 50, 51, 52, 0};
constexpr int32_t Kt170Features[] = {8, 19, 10, 13, 9, 0};
constexpr int32_t Kt170C2_35Features[] = {1, 2, 3, 4, 6, 8, 9, 10, 11, 13, 14, 16, 17, 18, 24, 33, 0};
constexpr int32_t Kt170C2MPlusFeatures[] = {1, 2, 3, 4, 6, 9, 10, 11, 13, 16, 17, 18, 40, 20, 47, 48, 24, 33, 0};
constexpr int32_t Kt170NoBatchFeatures[] = {7, 8, 10, 13, 9, 0};
// Kt170C2_35Features without 8; both CKt170Plus and CKt170SC use it.
constexpr int32_t Kt170PlusFeatures[] = {1, 2, 3, 4, 6, 9, 10, 11, 13, 14, 16, 17, 18, 24, 33, 0};
// The same numbers as Kt170NoBatchFeatures in another order.
constexpr int32_t Kt180Features[] = {7, 8, 9, 10, 13, 0};
constexpr int32_t Kt180PlusFeatures[] = {7, 9, 10, 11, 13, 14, 16, 17, 18, 0};
constexpr int32_t Wq130EFeatures[] = {10, 11, 13, 17, 0};
constexpr int32_t Tz120iFeatures[] = {1, 2, 3, 4, 6, 8, 9, 10, 11, 13, 14, 16, 17, 18, 39, 24, 33, 36, 0};
constexpr int32_t Tz130Features[] = {8, 9, 10, 11, 13, 14, 16, 17, 18, 39, 36, 0};
constexpr int32_t Hn110Features[] = {8, 10, 13, 42, 43, 40, 44, 45, 46, 54, 0};
constexpr int32_t Gp110Features[] = {8, 9, 10, 13, 42, 43, 40, 44, 45, 46, 54, 59, 60, 0};
// Hn110Features with 59 and 60 added. Unlike Gp110Features it has no 9.
constexpr int32_t Gp120Features[] = {8, 10, 13, 42, 43, 40, 44, 45, 46, 54, 59, 60, 0};
constexpr int32_t NetworkMFPFeatures[] = {8, 10, 13, 42, 43, 40, 44, 45, 46, 54, 55, 0};

using L = LineRule;
using X = DeMuxRule;
using D = DuplexRule;
using T = TransferRule;
using K = TransferKey;

/* Rows of the shared rule sets. */
constexpr ModelRow Rm(ModelId id, const char* name, const int32_t* f) {
    // The values follow the field order of ModelRow, so a field inserted in the middle of the
    // struct has to be inserted at the same place here and in the six builders below.
    return {id, name, f, 262144, true, 0, L::Base, X::One, D::JpegFive, T::Base, 0, 1, K::None, false};
}
// The only builder with the line boundary fixed at 16. Its duplex rule returns the member, which
// starts at 1, even in the JPEG modes, where the Rm and C2L rows give 5.
constexpr ModelRow Kt120(ModelId id, const char* name, const int32_t* f) {
    return {id, name, f, 65536, true, 1, L::Sixteen, X::One, D::Member, T::Base, 0, 1, K::None, false};
}
// Differs from the Rm rows in the transfer size alone: 65536 instead of 262144.
constexpr ModelRow C2L(ModelId id, const char* name, const int32_t* f) {
    return {id, name, f, 65536, true, 0, L::Base, X::One, D::JpegFive, T::Base, 0, 1, K::None, false};
}
// The default transfer rule and the key belong together: the key stores the debug configuration's
// size as the override, and the rule is the one that consults it. CTz160nw passes T::Jpeg instead
// and keeps the same key.
constexpr ModelRow Crop(ModelId id, const char* name, const int32_t* f, T transfer = T::Override) {
    return {id, name, f, 3145728, false, 3, L::Four, X::Word, D::JpegFive, transfer, 3, 1, K::Override, false};
}
// The defaults can only be skipped from the right, so a row that changes a later one spells out
// those before it: CKt170Jx4MPlus passes duplex 3 just to reach its cancel level of 3, while
// CVelo7 needs only the 4 for its duplex mode.
constexpr ModelRow Jx4(ModelId id, const char* name, const int32_t* f, bool quality, uint32_t duplex = 3,
                       uint8_t ecl = 1, bool style2 = false) {
    return {id, name, f, 262144, quality, duplex, L::Jx4, X::Word, D::JpegFive, T::Base, 3, ecl, K::None, style2};
}
// The transfer size is a parameter because it varies widely within this group, from 262144 for
// CKt170 to 16777216 for CWq130E. The endorser cancel level is 1 except for CKt170C2MPlus, which
// passes 3.
constexpr ModelRow Plain(ModelId id, const char* name, const int32_t* f, uint32_t s, uint8_t ecl = 1) {
    return {id, name, f, s, true, 0, L::Base, X::None, D::Member, T::Base, 0, ecl, K::None, false};
}
// T::Plain hands out the transfer size member as it is, and the key writes to that same member, so
// a configured QX771TransferSize takes the place of the size given in the row.
constexpr ModelRow Keyed(ModelId id, const char* name, const int32_t* f, uint32_t s) {
    return {id, name, f, s, true, 0, L::Base, X::None, D::Member, T::Plain, 0, 1, K::TransferSize, false};
}

}  // namespace

// The rows must stand in the order of ModelId, because CatalogueRow uses the id as the index and
// never compares it with the id in the row. A new model therefore goes at the same position in
// both places. If CKt200 and CKt190 changed places here, each class would silently be built with
// the other's features and name. The builders are constexpr, so the table is ready before any
// constructor runs at start-up.
const ModelRow kModelCatalogue[] = {
    Rm(ModelId::CRm120, "CRm120", CRm120Features),
    Rm(ModelId::CRm140, "CRm140", CRm140Features),
    Rm(ModelId::CRm150, "CRm150", CRm150Features),
    Kt120(ModelId::CKt120, "CKt120", Kt120Features),
    Kt120(ModelId::CKt120C2, "CKt120C2", Kt120C2Features),
    Kt120(ModelId::CKt160H, "CKt160H", Kt160HFeatures),
    Kt120(ModelId::CKt170G, "CKt170G", Kt160HFeatures),
    Kt120(ModelId::CKt220U, "CKt220U", Kt220UFeatures),
    Kt120(ModelId::CYv120, "CYv120", Kt160HFeatures),
    Kt120(ModelId::Vb110, "Vb110", Kt120Features),
    Kt120(ModelId::CLx110, "CLx110", Kt160HFeatures),
    C2L(ModelId::CKt120C2L, "CKt120C2L", CKt120C2LFeatures),
    C2L(ModelId::CTz110, "CTz110", CKt120C2LFeatures),
    Crop(ModelId::CKt130PLUS, "CKt130PLUS", Kt130PLUSFeatures),
    Crop(ModelId::CKt140PLUS, "CKt140PLUS", Kt130PLUSFeatures),
    Crop(ModelId::CLc110, "CLc110", Kt130PLUSFeatures),
    Crop(ModelId::CPyh110, "CPyh110", Kt130PLUSFeatures),
    Crop(ModelId::CKt200, "CKt200", Kt130PLUSFeatures),
    Crop(ModelId::CKt190, "CKt190", Kt190Features),
    Crop(ModelId::CTz150, "CTz150", Kt190Features),
    Crop(ModelId::CKt210, "CKt210", Kt130PLUSFeatures),
    Crop(ModelId::CTz170, "CTz170", Kt190Features),
    Crop(ModelId::CTz160nw, "CTz160nw", Tz160nwFeatures, T::Jpeg),
    Crop(ModelId::CTz140, "CTz140", Tz140Features),
    Crop(ModelId::CQuellBrakk, "CQuellBrakk", QuellBrakkFeatures),
    Crop(ModelId::CQuellJORVO110S2, "CQuellJORVO110S2", QuellJORVO110S2Features),
    Jx4(ModelId::CKt180Jx4, "CKt180Jx4", Kt180Jx4Features, false),
    Jx4(ModelId::CKt150, "CKt150", Kt150Features, true, 3, 1, true),
    Jx4(ModelId::CTz250, "CTz250", Tz250Features, true, 3, 1, true),
    Jx4(ModelId::CKt150_600WITH300, "CKt150_600WITH300", Kt180Jx4Features, true),
    Jx4(ModelId::CKt170Jx4, "CKt170Jx4", Kt170Jx4Features, true, 3, 1, true),
    Jx4(ModelId::CKt170Jx4MPlus, "CKt170Jx4MPlus", Kt170Jx4MPlusFeatures, true, 3, 3),
    Jx4(ModelId::CTz180, "CTz180", Tz180Features, true),
    Jx4(ModelId::CTz200, "CTz200", Tz200Features, true),
    Jx4(ModelId::CTz210, "CTz210", Tz210Features, true),
    Jx4(ModelId::CTz230, "CTz230", Tz230Features, false),
    Jx4(ModelId::CWq110E, "CWq110E", Wq110EFeatures, true),
    Jx4(ModelId::CWq140E, "CWq140E", Wq140EFeatures, false),
    Jx4(ModelId::CKt230, "CKt230", Kt230Features, true),
    Jx4(ModelId::CKt240, "CKt240", Kt230Features, true),
    Jx4(ModelId::CTz240, "CTz240", Tz240Features, true),
    Jx4(ModelId::CWq120, "CWq120", Wq120Features, true),
    Jx4(ModelId::CTz220, "CTz220", Wq120Features, true),
    Jx4(ModelId::CKt180Jx4MPlus, "CKt180Jx4MPlus", Kt180Jx4MPlusFeatures, false),
    Jx4(ModelId::CTz190, "CTz190", Tz190Features, false),
    Jx4(ModelId::CVelo7, "CVelo7", Velo7Features, false, 4),
    Plain(ModelId::CKt170, "CKt170", Kt170Features, 262144),
    Plain(ModelId::CKt170C2_35, "CKt170C2_35", Kt170C2_35Features, 524288),
    Plain(ModelId::CKt170C2MPlus, "CKt170C2MPlus", Kt170C2MPlusFeatures, 524288, 3),
    Plain(ModelId::CKt170NoBatch, "CKt170NoBatch", Kt170NoBatchFeatures, 262144),
    Plain(ModelId::CKt170Plus, "CKt170Plus", Kt170PlusFeatures, 524288),
    Plain(ModelId::CKt170SC, "CKt170SC", Kt170PlusFeatures, 524288),
    Plain(ModelId::CKt180, "CKt180", Kt180Features, 262144),
    Plain(ModelId::CKt180Plus, "CKt180Plus", Kt180PlusFeatures, 2097152),
    Plain(ModelId::CKt180SC, "CKt180SC", Kt180PlusFeatures, 524288),
    Plain(ModelId::CWq130E, "CWq130E", Wq130EFeatures, 16777216),
    Plain(ModelId::Tz120i, "Tz120i", Tz120iFeatures, 524288),
    Plain(ModelId::Tz130, "Tz130", Tz130Features, 2097152),
    Keyed(ModelId::CHn110, "CHn110", Hn110Features, 65536),
    Keyed(ModelId::CGp110, "CGp110", Gp110Features, 65536),
    Keyed(ModelId::CGp120, "CGp120", Gp120Features, 2097152),
    Keyed(ModelId::CNetworkMFP, "CNetworkMFP", NetworkMFPFeatures, 65536),
};
// The header declares the array without a bound, so other sources cannot take its sizeof and need
// this count.
const size_t kModelCatalogueSize = sizeof kModelCatalogue / sizeof kModelCatalogue[0];
// Catches a missing or surplus row at compile time, since Count equals the number of models before
// it. It does not notice rows in the wrong order.
static_assert(sizeof kModelCatalogue / sizeof kModelCatalogue[0] == size_t(ModelId::Count), "one row per model");

namespace {
// Gamma 0 marks a cell that leaves the table unchanged. G(1.0, 0, 255) is not a substitute for it,
// because its gamma is not 0 and it counts as a curve.
constexpr GammaCell kNone = {0, 0, 0};
constexpr GammaCell G(double gamma, int32_t offset, int32_t highlight) { return {gamma, offset, highlight}; }
}  // namespace

// Each row gives three cells for line art and halftone, then three for gray, and colour filter f
// uses cell f - 1: CTz140 in gray with filter 2 takes G(1.1, 17, 73). Rows are found by their id,
// so their order is free and a model without curves simply has no row. In six rows the binary cell
// of filter 1 is kNone while filters 2 and 3 are shaped.
const GammaCurves kGammaCurves[] = {
    {ModelId::CTz110, {G(1.0, 0, 255), G(1.0, 0, 255), G(1.0, 0, 255)}, {G(1.0, 31, 105), G(1.0, 21, 71), G(1.0, 15, 75)}},
    {ModelId::CTz140, {G(1.0, 35, 205), G(1.1, 15, 83), G(1.0, 20, 82)}, {G(1.0, 35, 205), G(1.1, 17, 73), G(1.0, 20, 82)}},
    {ModelId::CTz150, {kNone, G(1.0, 10, 100), G(1.0, 10, 100)}, {G(1.0, 35, 195), G(1.1, 35, 60), G(1.0, 20, 60)}},
    {ModelId::CTz160nw, {G(1.0, 0, 255), G(1.0, 0, 255), G(1.0, 0, 255)}, {G(1.0, 31, 105), G(1.0, 21, 71), G(1.0, 15, 75)}},
    {ModelId::CTz170, {kNone, G(1.0, 10, 108), G(1.0, 10, 103)}, {G(1.0, 20, 207), G(1.0, 20, 78), G(1.0, 20, 74)}},
    {ModelId::CTz180, {kNone, G(1.0, 0, 120), G(1.0, 0, 120)}, {G(1.0, 35, 195), G(1.1, 35, 60), G(1.0, 20, 60)}},
    {ModelId::CTz190, {kNone, G(1.0, 10, 100), G(1.0, 10, 100)}, {G(1.0, 35, 195), G(1.1, 35, 60), G(1.0, 20, 60)}},
    {ModelId::CTz200, {G(1.0, 35, 195), G(1.1, 20, 60), G(1.0, 15, 70)}, {G(1.0, 35, 195), G(1.1, 20, 60), G(1.0, 15, 70)}},
    {ModelId::CTz220, {G(1.0, 40, 255), G(1.0, 67, 224), G(1.0, 68, 225)}, {G(1.0, 17, 111), G(1.0, 18, 63), G(1.0, 30, 79)}},
    {ModelId::CTz230, {G(1.0, 10, 175), G(1.1, 10, 59), G(1.0, 10, 74)}, {G(1.0, 10, 175), G(1.1, 10, 59), G(1.0, 10, 74)}},
    {ModelId::CTz240, {G(1.0, 47, 255), G(1.0, 13, 127), G(1.0, 16, 127)}, {G(1.0, 31, 105), G(1.0, 21, 71), G(1.0, 15, 75)}},
    {ModelId::CTz250, {G(1.0, 0, 255), G(1.0, 0, 255), G(1.0, 0, 255)}, {G(1.0, 31, 105), G(1.0, 21, 71), G(1.0, 15, 75)}},
    {ModelId::Tz120i, {kNone, G(1.0, 0, 74), G(1.0, 0, 84)}, {G(1.0, 5, 162), G(1.0, 3, 49), G(1.0, 3, 52)}},
    {ModelId::Tz130, {kNone, G(1.0, 10, 100), G(1.0, 10, 100)}, {G(1.0, 35, 195), G(1.1, 35, 60), G(1.0, 20, 60)}},
};
const size_t kGammaCurvesSize = sizeof kGammaCurves / sizeof kGammaCurves[0];

// The id has to be below ModelId::Count; there is no range check. The reference points into the
// static table and stays valid for the whole run.
const ModelRow& CatalogueRow(ModelId id) { return kModelCatalogue[size_t(id)]; }

const ModelRow* FindCatalogueRow(const char* name) {
    // A null name matches no row and so ends in the null result, as an unknown name does. The
    // comparison is exact, including case, and the prefix varies: "CTz120i" is not found, "Tz120i"
    // is.
    for (const ModelRow& row : kModelCatalogue)
        if (name && std::strcmp(row.name, name) == 0) return &row;
    return nullptr;
}

const GammaCurves* FindGammaCurves(ModelId id) {
    // A search rather than an index, because only fourteen models have curves. If an id appeared
    // twice, the first row would win. Callers must expect null, the result for every other model.
    for (const GammaCurves& curves : kGammaCurves)
        if (curves.id == id) return &curves;
    return nullptr;
}

}  // namespace ovrlld
