/* The decoding pipeline: the stages in their order over the stream, and the
 * picture they leave. */
#include <cstdlib>
#include <algorithm>
#include <exception>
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

/* What one thread keeps from photo to photo: the decoder context with its
 * buffers and the sink's block. A reader decodes card after card; reusing
 * the memory spares it fresh pages and their faults each time. */
struct ThreadState {
    common_struct ctx;
    uint8_t* sink_block = nullptr;
    int64_t sink_capacity = 0;
    /* Set by a step that failed; the later steps of that decode do nothing. */
    bool failed = false;
    ~ThreadState() { std::free(sink_block); }
};

ThreadState& State() {
    thread_local ThreadState state;
    return state;
}

/* Runs one step; a stream outside the format or a failed allocation fails
 * the decode. */
template <typename Step>
bool Run(common_struct* ctx, Step step) {
    ThreadState& state = State();
    if (ctx != &state.ctx || state.failed) return false;
    try {
        step(ctx);
        return true;
    } catch (const DecodeFailure&) {
    } catch (const std::exception&) {
    }
    state.failed = true;
    return false;
}

}  // namespace

/* Opens the thread's sink block for one picture and takes it back, grown or
 * not, however the decode ends. */
struct PictureDecode::Sink {
    ThreadState& state;
    CMemory memory;
    explicit Sink(ThreadState& s) : state(s) {
        memory.mopen(s.sink_block, s.sink_capacity, "wb");
        s.sink_block = nullptr;
        InitStream(nullptr, &memory);
    }
    ~Sink() {
        state.sink_block = memory.data();
        state.sink_capacity = memory.capacity();
        pOut = nullptr;
    }
};

PictureDecode::PictureDecode() : ctx_(&State().ctx), sink_(new Sink(State())) { State().failed = false; }

PictureDecode::~PictureDecode() { delete sink_; }

bool SetUpDecode(common_struct* ctx) {
    return Run(ctx, [](common_struct* c) {
        c->Restart();
        c->read = RD_file;
        c->write = WRITE_memory;
        c->width = kPhotoWidth;
        c->height = kPhotoHeight;
        ProcInit(c);
        if (c->colour_type != 3 && Build::grey == GreyPicture::Refuse) Fail();
    });
}

bool DecodeStages(common_struct* ctx) {
    return Run(ctx, [](common_struct* c) {
        DMask(c);
        FormFMask(c);
        int32_t length = 0;
        ObjDecompress(c, 1, length);
        /* Two classes: the second one's coefficients follow the first's. */
        if (c->mask_state == 2) ObjDecompress(c, kSecondClass, length);
        for (int p = 0; p < c->PlaneCount(); ++p) {
            Active_Color(c, p);
            DWavelet(c);
            ADtoSD(c, p);
            DeActive_Color(c, p);
        }
    });
}

bool WritePicture(common_struct* ctx) {
    return Run(ctx, [](common_struct* c) { c->writer(c); });
}

bool PictureDecode::Picture(std::vector<uint8_t>& rgb, int& width, int& height) const {
    if (State().failed) return false;
    try {
        width = ctx_->width;
        height = ctx_->height;
        /* A grey picture arrives as one byte per pixel; it is laid out as R = G = B. */
        const int bytes_per_pixel = ctx_->colour_type == 3 ? 3 : 1;
        const uint8_t* data = sink_->memory.data();
        const size_t pixels = static_cast<size_t>(width) * height;
        if (sink_->memory.length() < static_cast<int64_t>(pixels * bytes_per_pixel)) return false;
        rgb.resize(pixels * 3);
        if (bytes_per_pixel == 3)
            std::copy(data, data + rgb.size(), rgb.begin());
        else
            for (size_t i = 0; i < pixels; ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = data[i];
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool DecodePicture(std::vector<uint8_t>& rgb, int& width, int& height) {
    PictureDecode decode;
    common_struct* ctx = decode.context();
    return SetUpDecode(ctx) && DecodeStages(ctx) && WritePicture(ctx) && decode.Picture(rgb, width, height);
}

WELKOR_NS_END
