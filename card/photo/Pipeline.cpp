/* The decoding pipeline: the stages in their order over the stream, and the
 * picture they leave. */
#include <cstdlib>
#include <algorithm>
#include <exception>
#include <memory>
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

/* The decode under way in the process (decodes never overlap, as the stream
 * and the sink are process-wide too): its context, allocated for one photo
 * and released with everything it holds when the decode ends, so nothing of
 * one photo reaches the next. */
struct DecodeState {
    std::unique_ptr<common_struct> ctx;
    /* Set by a step that failed; the later steps of that decode do nothing. */
    bool failed = false;
};

DecodeState& State() {
    static DecodeState state;
    return state;
}

/* Runs one step; a stream outside the format or a failed allocation fails
 * the decode. */
template <typename Step>
bool Run(common_struct* ctx, Step step) {
    DecodeState& state = State();
    if (!ctx || ctx != state.ctx.get() || state.failed) return false;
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

/* The output sink of one picture, opened on no data; its block is freed
 * however the decode ends. */
struct PictureDecode::Sink {
    CMemory memory;
    Sink() {
        memory.mopen(nullptr, 0, "wb");
        InitStream(nullptr, &memory);
    }
    ~Sink() {
        pOut = nullptr;
        std::free(memory.data());
    }
};

/* Allocates the context of the decode that starts. */
static common_struct* NewContext() {
    DecodeState& state = State();
    state.ctx.reset(new common_struct());
    state.failed = false;
    return state.ctx.get();
}

PictureDecode::PictureDecode() : ctx_(NewContext()), sink_(new Sink) {}

PictureDecode::~PictureDecode() {
    delete sink_;
    State().ctx.reset();
}

bool SetUpDecode(common_struct* ctx) {
    return Run(ctx, [](common_struct* c) {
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
