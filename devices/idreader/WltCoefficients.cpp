/* Stage B for one label: the label's length field shared out among the
 * components, and per component its bit planes decoded by the zerotree
 * passes from a fresh arithmetic decoder until its bytes are used up. */
#include <cstdint>

#include "Exports.h"
#include "FqxRarod.h"
#include "WltStepSupport.h"

using namespace fqx::wlt;

namespace {

constexpr int kModelSymbols[6] = {3, 4, 3, 2, 2, 2};
/* A length field beyond this could not describe the stream; the budgets are
 * formed in 32 bits. */
constexpr int32_t kLongestLabel = 4096;
/* 2^(b + 1) fits 32 bits. */
constexpr WltInt kTopBitPlane = 29;

/* The passes of one component from its top bit plane down. */
void DecodePlanes(WltDecoderContext* context, WltInt top) {
    for (WltInt n = top; n >= 0; --n) {
        UnZipData4(int(context->paddedWidth), int(context->paddedHeight), context->code, 255);
        if (!WltStreamEnded(context->guard)) WltDominantPass(context);
        WltRefinementPass(context);
        WltReorderList(context);
        --context->bitPlane;
        if (WltStreamEnded(context->guard)) break;
    }
}

/* One component: its bit-plane byte, list, coded bytes, guard and decoder,
 * then the passes. Its records are released however it ends. */
void DecodeComponent(WltDecoderContext* context, WltPlaneRecord* record, int32_t budget) {
    UnZipData3(context, record);
    UnZipData4(int(context->paddedWidth), int(context->paddedHeight), context->significance, 0);
    unsigned char top = 0;
    GetData(context, &top, 1, 1);
    context->bitPlane = top;
    const WltInt n = budget - 1;
    if (top > kTopBitPlane || n < 1 || n > context->width * context->height * 3) Fail(context);
    if (!Failed(context)) context->list = WltNewSignificanceList(context, top);
    UnZipData5(context, record);
    if (!Failed(context)) WltLoadPlaneStream(context, context->stream, n);
    WltEndGuard* guard = nullptr;
    WltQmDecoder* decoder = nullptr;
    if (!Failed(context)) {
        guard = Make<WltEndGuard>(1, "UnZipData6 tmpN10H memory error");
        decoder = guard ? Make<WltQmDecoder>(1, "UnZipData6 tmpN28H memory error") : nullptr;
        if (!decoder) Fail(context);
    }
    if (!Failed(context)) {
        WltInitEndGuard(context, guard);
        WltSetPlaneBudget(n, guard);
        context->guard = guard;
        context->decoder = decoder;
        if (CreateLittle2DTable(context, decoder, n) && !Failed(context)) DecodePlanes(context, top);
    }
    free_MD4H_27(context);
    Release(guard);
    context->guard = nullptr;
    if (decoder) {
        free_MD4H_25(decoder);
        Release(decoder);
    }
    context->decoder = nullptr;
    UnZipData5(context, record);
}

}  // namespace

extern "C" {

FQX_EXPORT void WltCreatePlaneModels(WltDecoderContext* context) {
    for (int k = 0; k < Components(context); ++k)
        for (int i = 0; i < 6 && !Failed(context); ++i) {
            WltAdaptiveModel* model = Make<WltAdaptiveModel>(1, "WltCreatePlaneModels XN1CH memory error");
            if (model && !New5SmallTable(model, kModelSymbols[i])) {
                Release(model);
                model = nullptr;
            }
            if (!model) Fail(context);
            context->components[k]->models[i] = model;
        }
}

FQX_EXPORT void WltLoadPlaneStream(WltDecoderContext* context, unsigned char* stream, WltInt n) {
    oStreamWritePos = 0;
    if (n > 0) {
        unsigned char* bytes = Make<unsigned char>(size_t(n), "UnZipData6 WltLoadPlaneStream memory error");
        if (bytes && GetData(context, bytes, 1, n) == n)
            WriteToStream(bytes, stream, n);
        else
            Fail(context);
        Release(bytes);
    }
    iStreamReadPos = 0;
}

FQX_EXPORT void UnZipData6(WltDecoderContext* context, int label) {
    if (Failed(context)) return;
    context->label = label;
    WltCreatePlaneModels(context);
    unsigned char field[4] = {};
    GetData(context, field, 4, 1);
    const int32_t length = int32_t(uint32_t(field[0]) | uint32_t(field[1]) << 8 | uint32_t(field[2]) << 16 |
                                   uint32_t(field[3]) << 24);
    if (length < -kLongestLabel || length > kLongestLabel) Fail(context);
    if (!Failed(context)) {
        const int32_t l = length - 4;
        int32_t budgets[3];
        budgets[0] = (85 * l) / 100 + 10;
        budgets[1] = (8 * l) / 100 + 10;
        budgets[2] = l - budgets[1] - budgets[0] + 30;
        for (int k = 0; k < Components(context) && !Failed(context); ++k)
            DecodeComponent(context, context->components[k], budgets[k]);
    }
    deleteNXMemory(context);
}

}  // extern "C"
