/* The decoding pipeline: the stages in their order over the stream, and the
 * picture they leave. */
#include <cstdlib>
#include <algorithm>
#include <new>
#include <vector>

#include "ColourWriter.h"
#include "Context.h"
#include "PhotoMessage.h"
#include "Pipeline.h"
#include "ShapeMask.h"
#include "ShapeWavelet.h"
#include "Stream.h"
#include "Zerotree.h"

WELKOR_NS_BEGIN

namespace {

void decompress(common_struct* ctx) {
    DMask(ctx);
    FormFMask(ctx);
    int32_t length = 0;
    ObjDecompress(ctx, 1, length);
    /* Two classes: the second one's coefficients follow the first's. */
    if (ctx->mask_state == 2) ObjDecompress(ctx, kSecondClass, length);
    for (int p = 0; p < ctx->PlaneCount(); ++p) {
        Active_Color(ctx, p);
        DWavelet(ctx);
        ADtoSD(ctx, p);
        DeActive_Color(ctx, p);
    }
}

/* What one thread keeps from photo to photo: the decoder context with its
 * buffers and the sink's block. A reader decodes card after card; reusing
 * the memory spares it fresh pages and their faults each time. */
struct ThreadState {
    common_struct ctx;
    uint8_t* sink_block = nullptr;
    int64_t sink_capacity = 0;
    ~ThreadState() { std::free(sink_block); }
};

ThreadState& State() {
    thread_local ThreadState state;
    return state;
}

/* Opens the thread's sink block for one picture and takes it back, grown or
 * not, however the decode ends. */
struct SinkData {
    ThreadState& state;
    CMemory sink;
    explicit SinkData(ThreadState& s) : state(s) {
        sink.mopen(s.sink_block, s.sink_capacity, "wb");
        s.sink_block = nullptr;
        InitStream(nullptr, &sink);
    }
    ~SinkData() {
        state.sink_block = sink.data();
        state.sink_capacity = sink.capacity();
        pOut = nullptr;
    }
};

}  // namespace

bool DecodePicture(std::vector<uint8_t>& rgb, int& width, int& height) {
    ThreadState& state = State();
    SinkData out(state);
    try {
        common_struct* ctx = &state.ctx;
        ctx->Restart();
        ctx->read = RD_file;
        ctx->write = WRITE_memory;
        ctx->width = kPhotoWidth;
        ctx->height = kPhotoHeight;
        ProcInit(ctx);
        if (ctx->colour_type != 3 && Build::grey == GreyPicture::Refuse) return false;
        decompress(ctx);
        ctx->writer(ctx);
        width = ctx->width;
        height = ctx->height;
        /* A grey picture arrives as one byte per pixel; it is laid out as R = G = B. */
        const int bytes_per_pixel = ctx->colour_type == 3 ? 3 : 1;
        const uint8_t* data = out.sink.data();
        rgb.resize(static_cast<size_t>(width) * height * 3);
        if (bytes_per_pixel == 3)
            std::copy(data, data + rgb.size(), rgb.begin());
        else
            for (int i = 0; i < width * height; ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = data[i];
    } catch (const DecodeFailure&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

WELKOR_NS_END
