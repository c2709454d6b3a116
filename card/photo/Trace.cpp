/* Contour tracer with noise and circle tests, and the file-name routines. */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ShapeMask.h"
#include "Welkor.h"

namespace {

/* The difference of two direction codes, brought into -4..4. */
int Turn(int from, int to) {
    // Codes run round a circle of eight: 7 to 1 gives -6, which becomes 2. A half turn keeps the
    // sign of the subtraction, 4 or -4.
    int d = to - from;
    while (d > 4) d -= 8;
    while (d < -4) d += 8;
    return d;
}

}  // namespace

// codes_ points into current_, so codes stored through it land in the record that Current() hands
// out.
CTrace::CTrace(trace_buffer* buffer) : dx_(welkor::dx), dy_(welkor::dy), codes_(current_.codes), buffer_(buffer) {}

CTrace::~CTrace() = default;

// Finds the topmost object pixel with background on its left, then walks the border and marks it.
// Marked pixels cannot start a later trace, so repeated calls on one image move on to further
// contours.
int CTrace::Contour(unsigned char* image, int width, int height) {
    const unsigned char mark = static_cast<unsigned char>(mark_base_ - 1);
    auto at = [&](int x, int y) -> unsigned char& { return image[static_cast<size_t>(y) * width + x]; };
    int sx = -1, sy = -1;
    for (int y = 0; y < height && sx < 0; ++y) {
        for (int x = 0; x < width; ++x) {
            const int left = x > 0 ? at(x - 1, y) : 0;
            if (at(x, y) > object_threshold_ && left < background_threshold_ && at(x, y) != mark) {
                sx = x;
                sy = y;
                break;
            }
        }
    }
    if (sx < 0) return 0;
    current_.length = 0;
    current_.turning_sum = 0;
    current_.start_x = sx;
    current_.start_y = sy;
    first_step_ = 1;
    closed_ = dead_end_ = 0;
    int x = sx, y = sy, d = 0;
    for (;;) {
        // The search begins one code past the way back, which is therefore tried last: after a
        // step of code 2, d becomes 6 and the tries run 7, 0, 1 and on to 6.
        d = first_step_ ? 4 : (d + 4) & 7;
        first_step_ = 0;
        int tries = 0;
        for (; tries < 8; ++tries) {
            d = (d + 1) & 7;
            const int nx = x + dx_[d + 1], ny = y + dy_[d + 1];
            if (nx >= 0 && ny >= 0 && nx < width && ny < height && at(nx, ny) >= background_threshold_) break;
        }
        if (tries == 8) {
            dead_end_ = 1;
            at(x, y) = mark;
            break;
        }
        x += dx_[d + 1];
        y += dy_[d + 1];
        // Returning to the start does not end the walk at once, since a narrow shape can pass
        // through it with border left over. The next step onto a marked pixel does, and is not
        // recorded.
        if (closed_ && at(x, y) == mark) break;
        at(x, y) = mark;
        codes_[current_.length++] = static_cast<uint8_t>(d);
        // Checked after the store, so a full chain keeps its last code. It still returns 1, but
        // without the closing turn.
        if (current_.length >= current_.capacity) {
            std::printf("contour too long");
            return 1;
        }
        if (current_.length >= 2)
            current_.turning_sum += Turn(codes_[current_.length - 2], codes_[current_.length - 1]);
        if (x == sx && y == sy) closed_ = 1;
    }
    if (current_.length >= 1) current_.turning_sum += Turn(codes_[current_.length - 1], codes_[0]);
    return 1;
}

int CTrace::BeNoise() { return current_.length < 30 && current_.area < 60 ? 1 : 0; }

int CTrace::BeCircle() {
    const welkor::ContourBox b = welkor::BoundingBox(current_);
    const int hy = (b.max_y - b.min_y) >> 1;
    const double r = (hy + ((b.max_x - b.min_x) >> 1)) * 0.5;
    // Half height and half width sum to 2r, so one test bounds both: 20 and 24 give r = 22 and
    // pass, 20 and 25 give 22.5 and fail, 20 being below 20.25.
    if (hy < 0.9 * r || hy > 1.1 * r) return 0;
    const int cx = (b.min_x + b.max_x) >> 1, cy = (b.min_y + b.max_y) >> 1;
    int x = current_.start_x, y = current_.start_y, count = 0;
    for (int i = 0; i < current_.length; ++i) {
        x += dx_[current_.codes[i] + 1];
        y += dy_[current_.codes[i] + 1];
        const double dist = std::sqrt(static_cast<double>((x - cx) * (x - cx) + (y - cy) * (y - cy)));
        if (dist > 0.9 * r && dist < 1.1 * r) ++count;
    }
    if (count <= 0.9 * current_.length) return 0;
    std::printf("x = %d, y = %d, r = %d\n", cx, cy, static_cast<int>(r));
    return 1;
}

extern "C" __attribute__((visibility("default"))) void empty_trace(trace_buffer* buffer) {
    for (int i = 0; i < buffer->count; ++i) {
        // The buffer owns its records, which must come from new.
        delete buffer->records[i];
        buffer->records[i] = nullptr;
    }
    buffer->count = 0;
}

extern "C" __attribute__((visibility("default"))) void get_file_tail(const char* name, char* tail) {
    const char* dot = std::strrchr(name, '.');
    if (!dot) {
        tail[0] = '\0';
        return;
    }
    // strncpy does not terminate a longer ending, hence the fourth byte: "jpeg" gives "jpe".
    std::strncpy(tail, dot + 1, 3);
    tail[3] = '\0';
}

extern "C" __attribute__((visibility("default"))) void change_file_tail(const char* name, char* result,
                                                                       const char* tail) {
    const char* dot = std::strrchr(name, '.');
    // The stem stops before the dot, so tail brings its own: "a.bmp" with ".jpg" gives "a.jpg".
    const size_t stem = dot ? static_cast<size_t>(dot - name) : std::strlen(name);
    std::memcpy(result, name, stem);
    std::strcpy(result + stem, tail);
}
