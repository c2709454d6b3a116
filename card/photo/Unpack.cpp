/* The photo entry point: unmasks the message into the stream, runs the
 * decoding stages and lays the picture out bottom row first. */
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "ColourWriter.h"
#include "Context.h"
#include "Pipeline.h"
#include "PhotoMessage.h"
#include "ShapeMask.h"
#include "ShapeWavelet.h"
#include "Stream.h"
#include "Welkor.h"
#include "Zerotree.h"

namespace welkor {

namespace {

void decompress(common_struct* ctx) {
    DMask(ctx);
    FormFMask(ctx);
    int32_t length = 0;
    ObjDecompress(ctx, 1, length);
    for (int p = 0; p < ctx->PlaneCount(); ++p) {
        Active_Color(ctx, p);
        DWavelet(ctx);
        ADtoSD(ctx, p);
        DeActive_Color(ctx, p);
    }
}

void PutLittle16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLittle32(uint8_t* p, uint32_t v) {
    PutLittle16(p, v);
    PutLittle16(p + 2, v >> 16);
}

/* What one thread keeps from photo to photo: the decoder context with its
 * buffers, the sink's block and the picture. A reader decodes card after
 * card; reusing the memory spares it fresh pages and their faults each time. */
struct ThreadState {
    common_struct ctx;
    uint8_t* sink_block = nullptr;
    int64_t sink_capacity = 0;
    std::vector<uint8_t> rgb;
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

bool RAW2BMP(const char* path, int width, int height, uint8_t** rows) {
    const int row_size = (3 * width + 3) & ~3;
    const uint32_t file_size = 54 + static_cast<uint32_t>(height) * row_size;
    uint8_t header[54] = {'B', 'M'};
    PutLittle32(header + 2, file_size);
    PutLittle32(header + 10, 54);
    PutLittle32(header + 14, 40);
    PutLittle32(header + 18, static_cast<uint32_t>(width));
    PutLittle32(header + 22, static_cast<uint32_t>(height));
    PutLittle16(header + 26, 1);
    PutLittle16(header + 28, 24);
    /* Never follow a link planted under the fixed name. */
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        return false;
    }
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
    std::vector<uint8_t> line(row_size, 0);
    for (int i = height - 1; i >= 0 && ok; --i) {
        for (int c = 0; c < width; ++c) {
            line[3 * c] = rows[i][3 * c + 2];
            line[3 * c + 1] = rows[i][3 * c + 1];
            line[3 * c + 2] = rows[i][3 * c];
        }
        ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
    }
    return std::fclose(f) == 0 && ok;
}

int RdDpDpRd(int write_file, uint8_t* out) {
    std::vector<uint8_t>& rgb = State().rgb;
    int width = 0, height = 0;
    if (!DecodePicture(rgb, width, height)) return kUnpackFailed;
    std::vector<uint8_t*> rows(height);
    for (int i = 0; i < height; ++i) rows[i] = rgb.data() + static_cast<size_t>(i) * 3 * width;
    for (int i = 0; i < height; ++i)
        std::memcpy(out + static_cast<size_t>(i) * 3 * width, rows[height - 1 - i], 3 * static_cast<size_t>(width));
    if (write_file == 1) RAW2BMP("zp.bmp", width, height, rows.data());
    return kUnpackDone;
}

}  // namespace welkor

extern "C" __attribute__((visibility("default"))) int unpack(char* message, char* out, int mode) {
    using namespace welkor;
    if (mode != kModeDecode && mode != kModeDecodeAndFile) return 0;
    const uint8_t head[6] = {0x57, 0x4C, kPhotoWidth, 0, kPhotoHeight, 0};
    std::memcpy(newbuffer, head, sizeof head);
    const auto* m = reinterpret_cast<const uint8_t*>(message);
    for (int i = sizeof head; i < kStreamBodyEnd; ++i) newbuffer[i] = m[i + kMessageToStream] ^ kPhotoMaskByte;
    MemIndex = 0;
    return RdDpDpRd(mode - kModeDecode, reinterpret_cast<uint8_t*>(out));
}
