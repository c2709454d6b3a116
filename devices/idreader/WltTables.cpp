/* The decoder context and its set-up from the stream head, the plane
 * tables, the section buffer with its two positions, and the record reader
 * over WltData. */
#include <cstring>

#include "Exports.h"
#include "FqxRarod.h"
#include "WltStepSupport.h"

using namespace fqx::wlt;

namespace {

WltInt Padded(WltInt side, WltInt levels) { return ((side + (WltInt{1} << levels) - 1) >> levels) << levels; }

WltInt** ElementTable(WltInt columns, WltInt rows) {
    return reinterpret_cast<WltInt**>(CreateAndInitial2DTable(int(columns), int(rows), 64));
}
unsigned char** ByteTable(WltInt columns, WltInt rows) {
    return reinterpret_cast<unsigned char**>(CreateAndInitial2DTable(int(columns), int(rows), 8));
}

}  // namespace

extern "C" {

FQX_EXPORT WltInt iStreamReadPos;
FQX_EXPORT WltInt oStreamWritePos;

FQX_EXPORT void WltInitDecoderContext(WltDecoderContext* context) {
    context->write = WltMemWrite;
    context->width = 102;
    context->height = 126;
}

FQX_EXPORT void** CreateAndInitial2DTable(int columns, int rows, int bits) {
    if (columns < 1 || rows < 1 || bits < 1) return nullptr;
    const size_t stride = (size_t(columns) * size_t(bits) + 7) / 8;
    const char* line = "CreateAndInitial2DTable memory error";
    unsigned char** table = Make<unsigned char*>(size_t(rows), line);
    unsigned char* block = table ? Make<unsigned char>(size_t(rows) * stride, line) : nullptr;
    if (!block) {
        Release(table);
        return nullptr;
    }
    for (int r = 0; r < rows; ++r) table[r] = block + size_t(r) * stride;
    return reinterpret_cast<void**>(table);
}

FQX_EXPORT void freeMemory(void** table) {
    if (!table) return;
    Release(table[0]);
    Release(table);
}

FQX_EXPORT unsigned char* CreateStrStream(WltDecoderContext* context) {
    context->stream = Make<unsigned char>(size_t(context->width * context->height * 3), "CreateStrStream memory error");
    iStreamReadPos = oStreamWritePos = 0;
    return context->stream;
}

FQX_EXPORT WltInt ReadFromStream(const unsigned char* stream, void* destination, WltInt n) {
    std::memcpy(destination, stream + iStreamReadPos, size_t(n));
    iStreamReadPos += n;
    return n;
}

FQX_EXPORT WltInt WriteToStream(const void* source, unsigned char* stream, WltInt n) {
    std::memcpy(stream + oStreamWritePos, source, size_t(n));
    oStreamWritePos += n;
    return n;
}

FQX_EXPORT WltInt GetData(WltDecoderContext* context, void* destination, WltInt size, WltInt count) {
    const WltInt at = context->readPosition;
    if (size < 0 || count < 0 || at < 0 || (size && count > (kStreamBytes - at) / size)) {
        Fail(context);
        return 0;
    }
    const WltInt n = size * count;
    std::memcpy(destination, WltData + at, size_t(n));
    context->readPosition = at + n;
    return n;
}

FQX_EXPORT void CreateAndInitial3DTable(WltDecoderContext* context) {
    WltPlaneSet* set = Make<WltPlaneSet>();
    if (!set) {
        Fail(context);
        return;
    }
    const WltInt w = context->paddedWidth, h = context->paddedHeight;
    for (int k = 0; k < 3; ++k) context->components[k] = &set->component[k];
    for (int k = 0; k < Components(context) && !Failed(context); ++k) {
        WltPlaneRecord& record = set->component[k];
        if (!(record.coefficients = ElementTable(w, h)) || !(record.code = ByteTable(w, h)) ||
            !(record.significance = ByteTable(w, h)) || !(record.samples = ByteTable(w, h)))
            Fail(context);
    }
}

FQX_EXPORT int CreateStoreStruct(WltDecoderContext* context) {
    context->readPosition = 0;
    unsigned char head[7] = {};
    for (unsigned char& byte : head) GetData(context, &byte, 1, 1);
    context->width = head[2] + 256 * head[3];
    context->height = head[4] + 256 * head[5];
    context->bitsPerSample = 8;
    context->bitPlane = 0;
    context->labelMode = (head[6] >> 4) & 3;
    context->componentCount = head[6] >> 6;
    context->levels = head[6] & 15;
    /* Planes beyond 256 a side, or colour types without planes for every
     * component the stages loop over, are outside the format. */
    if (Failed(context) || (context->componentCount != 1 && context->componentCount != 3) ||
        context->width < 1 || context->height < 1 || context->levels > kMaxLevels) {
        Fail(context);
        return 0;
    }
    context->paddedWidth = Padded(context->width, context->levels);
    context->paddedHeight = Padded(context->height, context->levels);
    if (context->paddedWidth > kMaxPaddedSide || context->paddedHeight > kMaxPaddedSide) {
        Fail(context);
        return 0;
    }
    /* Each piece only when the ones before it were made. */
    if (!CreateStrStream(context)) Fail(context);
    if (!Failed(context)) CreateAndInitial3DTable(context);
    if (!Failed(context) && (!(context->labels = ElementTable(context->paddedWidth, context->paddedHeight)) ||
                             !(context->coefficientLabels = ElementTable(context->paddedWidth, context->paddedHeight))))
        Fail(context);
    if (Failed(context)) return 0;
    context->output = context->componentCount == 3 ? WltWriteColor : WltWriteGray;
    return 1;
}

FQX_EXPORT void WltInitStreamRecord(WltStreamRecord* record, unsigned char* buffer, WltInt size) {
    record->buffer = buffer;
    record->position = 0;
    record->size = size;
    record->capacity = size;
}

FQX_EXPORT void freeMD4H1(WltDecoderContext* context) {
    WltPlaneRecord* set = context->components[0];
    if (!set) return;
    for (int k = 0; k < Components(context); ++k) {
        WltPlaneRecord& record = set[k];
        freeMemory(reinterpret_cast<void**>(record.coefficients));
        freeMemory(reinterpret_cast<void**>(record.code));
        freeMemory(reinterpret_cast<void**>(record.significance));
        freeMemory(reinterpret_cast<void**>(record.samples));
    }
    Release(set);
    for (WltPlaneRecord*& record : context->components) record = nullptr;
}

FQX_EXPORT void freeMD4H2(WltDecoderContext* context) {
    freeMemory(reinterpret_cast<void**>(context->labels));
    freeMemory(reinterpret_cast<void**>(context->coefficientLabels));
    context->labels = context->coefficientLabels = nullptr;
}

}  // extern "C"
