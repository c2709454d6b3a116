/* The model catalogue as data: per model class its feature list, its
 * defaults after construction and the rules its small operations follow,
 * and the gamma curves of the models that shape their gamma tables. The
 * classes that read these rows are in the files of their families. */
#ifndef OVRLLD_MODELCATALOGUE_H
#define OVRLLD_MODELCATALOGUE_H

#include <cstddef>
#include <cstdint>

namespace ovrlld {

class CScanner;

enum class ModelId : uint8_t {
    CRm120, CRm140, CRm150,
    CKt120, CKt120C2, CKt160H, CKt170G, CKt220U, CYv120, Vb110, CLx110,
    CKt120C2L, CTz110,
    CKt130PLUS, CKt140PLUS, CLc110, CPyh110,
    CKt200, CKt190, CTz150,
    CKt210, CTz170, CTz160nw,
    CTz140,
    CQuellBrakk, CQuellJORVO110S2,
    CKt180Jx4, CKt150, CTz250, CKt150_600WITH300, CKt170Jx4, CKt170Jx4MPlus, CTz180, CTz200, CTz210, CTz230,
    CWq110E, CWq140E, CKt230, CKt240, CTz240, CWq120, CTz220,
    CKt180Jx4MPlus, CTz190, CVelo7,
    CKt170, CKt170C2_35, CKt170C2MPlus, CKt170NoBatch, CKt170Plus, CKt170SC, CKt180, CKt180Plus, CKt180SC,
    CWq130E, Tz120i, Tz130,
    CHn110, CGp110, CGp120, CNetworkMFP,
    Count
};

/* GetLineBoundary: the base rule; always 16; LB-4; LB-Jx4. */
enum class LineRule : uint8_t { Base, Sixteen, Four, Jx4 };
/* GetDeMuxDuplexInformation: 0 and 0; 1 and 1; the inquiry word. */
enum class DeMuxRule : uint8_t { None, One, Word };
/* GetDuplexMode: the member; 5 for the JPEG modes, else the member. */
enum class DuplexRule : uint8_t { Member, JpegFive };
/* GetTransferSize: the base rule; with the key's override; the JPEG size for
 * the JPEG modes; the member as it is. */
enum class TransferRule : uint8_t { Base, Override, Jpeg, Plain };
/* Where the construction puts the debug configuration's QX771TransferSize. */
enum class TransferKey : uint8_t { None, Override, TransferSize };

struct ModelRow {
    ModelId id;
    const char* name;
    const int32_t* features;  // ends with 0
    uint32_t transferSize;    // S
    bool qualityMode;         // Q
    uint32_t duplexMode;      // D
    LineRule line;
    DeMuxRule deMux;
    DuplexRule duplex;
    TransferRule transfer;
    uint8_t flashCcdType;
    uint8_t endorserCancelLevel;
    TransferKey key;
    /* The duplex multi-feed style becomes 2 when the list holds feature 62. */
    bool multiFeedStyle2WithFeature;
};

/* One cell of a gamma curve: gamma, offset, highlight; gamma 0 leaves the table. */
struct GammaCell {
    double gamma;
    int32_t offset;
    int32_t highlight;
};

/* The curves of a model for colour filters 1 to 3: line art and halftone, then gray. */
struct GammaCurves {
    ModelId id;
    GammaCell binary[3];
    GammaCell gray[3];
};

extern const ModelRow kModelCatalogue[];
extern const size_t kModelCatalogueSize;
extern const GammaCurves kGammaCurves[];
extern const size_t kGammaCurvesSize;

const ModelRow& CatalogueRow(ModelId id);
/* The row of a class name, or null. */
const ModelRow* FindCatalogueRow(const char* name);
/* The curves of a model, or null for the models that send their tables unchanged. */
const GammaCurves* FindGammaCurves(ModelId id);

/* A new object of the model's class (the class's Create). */
CScanner* CreateModel(ModelId id);

}  // namespace ovrlld

#endif
