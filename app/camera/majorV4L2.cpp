/* The V4L2 capture layer: device, format, frame sizes, capture buffers and the
 * frame hand-over. */
#include "majorV4L2.h"

#include "V4L2State.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <unistd.h>

// 1 while streaming, -1 after opening a device or releasing its buffers, 0 before either. GetFrame
// waits for frames only when it is at least 1.
std::atomic<int> videoIsRun{0};
// The latest frame: RGB triples for YUYV, still compressed JPEG bytes for MJPG. Allocated by
// StartVideoPrePare and freed by ReleaseBuffers; stable between a successful GetFrame and
// ClearFrame.
unsigned char* rgb24 = nullptr;
// Number of JPEG bytes in rgb24; the YUYV path does not set it.
uint32_t buffers_length = 0;

namespace vexo_camera {

// One object built on first use. Calls reuse its records, so a result must be read before the next
// request of the same kind.
V4L2State& State() {
    static V4L2State state;
    return state;
}

// Failures come back as positive errno values, so callers need not look at errno themselves.
int Xioctl(unsigned long request, void* arg) {
    int r;
    do {
        r = ioctl(State().fd, request, arg);
    } while (r == -1 && errno == EINTR);
    return r == -1 ? errno : 0;
}

}  // namespace vexo_camera

using vexo_camera::State;
using vexo_camera::Xioctl;

namespace {

// Held from a successful GetFrame until ClearFrame, so that rgb24 does not change while the frame
// thread reads it.
pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
/* Set by the GetFrame that took the mutex, cleared by ClearFrame: a ClearFrame
 * after a frameless 0 return must not release a mutex nobody holds. Both run
 * on the frame thread. */
bool frameLocked = false;

struct buffer {
    void* start;
    uint32_t length;
};
buffer* buffers = nullptr;
uint32_t bufferCount = 0;  // buffers mapped so far, the count the teardown unmaps
// Allocated size of rgb24, the upper limit for the MJPG copy.
size_t rgb24Size = 0;

// The size the driver last confirmed to SetResolution; rgb24 is allocated and YUYV converted by
// it.
int WIDTH = 0;
int HEIGHT = 0;
char devName[33];
// Four characters and a NUL. GetCurDevFmtDesc and GetDevFmtDesc both return this buffer, so each
// call overwrites the text of the one before.
char devFmtDesc[5];

// The code holds its first character in the lowest byte: 0x56595559 gives "YUYV".
const char* FormatText(uint32_t code) {
    std::memset(devFmtDesc, 0, sizeof devFmtDesc);
    std::snprintf(devFmtDesc, sizeof devFmtDesc, "%c%c%c%c", code & 0xff, (code >> 8) & 0xff,
                  (code >> 16) & 0xff, (code >> 24) & 0xff);
    return devFmtDesc;
}

// Refreshes the shared format record, which the setters then modify and the GetDevImg functions
// read.
int QueryFormat() {
    v4l2_format& f = State().format;
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    return Xioctl(VIDIOC_G_FMT, &f);
}

// The size lists below are those of the device's first format, which need not be the current one.
// The output is written only on success.
int EnumFirstFormat(uint32_t* pixelformat) {
    v4l2_fmtdesc& d = State().fmtdesc;
    std::memset(&d, 0, sizeof d);
    d.index = 0;
    d.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    int r = Xioctl(VIDIOC_ENUM_FMT, &d);
    if (r == 0) *pixelformat = d.pixelformat;
    return r;
}

/* Releases what a set-up mapped so far. */
void ReleaseBuffers() {
    // bufferCount rises only after a successful mapping, so a set-up that broke off halfway is
    // released correctly.
    if (buffers) {
        for (uint32_t i = 0; i < bufferCount; ++i)
            if (buffers[i].start && buffers[i].start != MAP_FAILED) munmap(buffers[i].start, buffers[i].length);
    }
    std::free(buffers);
    buffers = nullptr;
    bufferCount = 0;
    // The pointers and counts are reset, so a second call does nothing.
    std::free(rgb24);
    rgb24 = nullptr;
    rgb24Size = 0;
}

/* A buffer request for one capture buffer in the shared buffer record. */
int BufferRequest(unsigned long request, uint32_t index) {
    v4l2_buffer& b = State().buf;
    std::memset(&b, 0, sizeof b);
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    b.index = index;
    return Xioctl(request, &b);
}

// 270.9 gives 255, -3.2 gives 0 and 99.9 gives 99.
unsigned char Clamp(double value) {
    int v = static_cast<int>(value);  // truncation toward zero, then clamping
    return static_cast<unsigned char>(v > 255 ? 255 : (v < 0 ? 0 : v));
}

}  // namespace

int OpenDeviceV4L2(const char* path) {
    // Marked as not running before the open, so GetFrame returns at once until StartVideoStream
    // succeeds. The descriptor is overwritten; close an earlier device first.
    videoIsRun = -1;
    State().fd = open(path, O_RDWR);
    return State().fd == -1 ? errno : 0;
}

// May be called twice, since -1 marks a closed device. It does not unmap buffers;
// EndVideoStreamClear does that.
void CloseDeviceV4L2() {
    if (State().fd >= 0) close(State().fd);
    State().fd = -1;
}

// A failed query closes the device as a side effect and returns an empty name.
const char* GetDevName() {
    v4l2_capability& cap = State().cap;
    std::memset(&cap, 0, sizeof cap);
    std::memset(devName, 0, sizeof devName);
    if (Xioctl(VIDIOC_QUERYCAP, &cap) != 0) {
        CloseDeviceV4L2();
        return devName;
    }
    // The driver's card field is 32 bytes; the extra byte ends the string even if the field is
    // full.
    std::memcpy(devName, cap.card, 32);
    devName[32] = 0;
    return devName;
}

const char* GetCurDevFmtDesc() {
    // Cleared first, so a failed query returns an empty string instead of the previous format.
    std::memset(devFmtDesc, 0, sizeof devFmtDesc);
    if (QueryFormat() != 0) return devFmtDesc;
    return FormatText(State().format.fmt.pix.pixelformat);
}

const char* GetDevFmtDesc(int index) {
    v4l2_fmtdesc& d = State().fmtdesc;
    std::memset(&d, 0, sizeof d);
    d.index = static_cast<uint32_t>(index);
    d.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // A negative index would turn into a huge unsigned one, so it is refused before the request.
    // "no" also marks the end of the list for a caller counting upwards.
    if (index < 0 || Xioctl(VIDIOC_ENUM_FMT, &d) != 0) {
        std::strcpy(devFmtDesc, "no");
        return devFmtDesc;
    }
    return FormatText(d.pixelformat);
}

// Starts from the current format so the frame size is kept; an unknown name sets the current
// format again. Drivers may substitute another format and still report success, so
// GetCurDevFmtDesc tells what was really set.
int SetDevFmtDesc(const char* format) {
    int r = QueryFormat();
    if (r != 0) return r;
    v4l2_format& f = State().format;
    if (std::strcmp(format, "YUYV") == 0) f.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
    else if (std::strcmp(format, "MJPG") == 0) f.fmt.pix.pixelformat = V4L2_PIX_FMT_MJPEG;
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    return Xioctl(VIDIOC_S_FMT, &f);
}

int GetResolutinCount() {
    uint32_t pixelformat = 0;
    if (EnumFirstFormat(&pixelformat) != 0) return 0;
    int count = 0;
    for (;;) {
        v4l2_frmsizeenum& s = State().frmsize;
        std::memset(&s, 0, sizeof s);
        s.index = static_cast<uint32_t>(count);
        s.pixel_format = pixelformat;
        // The driver refuses the first index past its list, which ends the count.
        if (Xioctl(VIDIOC_ENUM_FRAMESIZES, &s) != 0) return count;
        ++count;
    }
}

int GetResolutionSize(int index, int* width, int* height) {
    uint32_t pixelformat = 0;
    int r = EnumFirstFormat(&pixelformat);
    if (r != 0) return r;
    v4l2_frmsizeenum& s = State().frmsize;
    std::memset(&s, 0, sizeof s);
    s.index = static_cast<uint32_t>(index);
    s.pixel_format = pixelformat;
    r = Xioctl(VIDIOC_ENUM_FRAMESIZES, &s);
    if (r != 0) return r;
    *width = static_cast<int>(s.discrete.width);
    *height = static_cast<int>(s.discrete.height);
    return 0;
}

// On failure the positive error number takes the place of the width.
int GetResolutionWidth(int index) {
    int w = 0, h = 0;
    int r = GetResolutionSize(index, &w, &h);
    return r != 0 ? r : w;
}

int GetResolutionHeight(int index) {
    int w = 0, h = 0;
    int r = GetResolutionSize(index, &w, &h);
    return r != 0 ? r : h;
}

int GetCurResSize(int* width, int* height) {
    int r = QueryFormat();
    if (r != 0) return r;
    *width = static_cast<int>(State().format.fmt.pix.width);
    *height = static_cast<int>(State().format.fmt.pix.height);
    return 0;
}

int GetCurResWidth() {
    int w = 0, h = 0;
    int r = GetCurResSize(&w, &h);
    return r != 0 ? r : w;
}

int GetCurResHeight() {
    int w = 0, h = 0;
    int r = GetCurResSize(&w, &h);
    return r != 0 ? r : h;
}

// Changes only the size in the shared record, so an earlier query or SetDevFmtDesc must have
// filled in the pixel format.
int SetResolution(int width, int height) {
    v4l2_format& f = State().format;
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f.fmt.pix.width = static_cast<uint32_t>(width);
    f.fmt.pix.height = static_cast<uint32_t>(height);
    int r = Xioctl(VIDIOC_S_FMT, &f);
    if (r != 0) return r;
    int w = 0, h = 0;
    // Drivers adjust an unsupported size instead of failing, so it is read back. If 1000 x 700
    // became 1280 x 720, the result is -1 and WIDTH and HEIGHT keep their old values.
    if (GetCurResSize(&w, &h) != 0 || w != width || h != height) return -1;
    WIDTH = w;
    HEIGHT = h;
    return 0;
}

// Requests, maps and queues the capture buffers, then allocates the frame buffer. After a failure
// the buffers mapped so far stay until EndVideoStreamClear or the next call releases them.
int StartVideoPrePare(int /*count*/) {
    int w = 0, h = 0;
    // Sets the current size again, because only SetResolution fills WIDTH and HEIGHT.
    if (GetCurResSize(&w, &h) == 0) SetResolution(w, h);

    v4l2_requestbuffers& req = State().reqbufs;
    std::memset(&req, 0, sizeof req);
    // The driver may grant another number and writes it back to req.count, which the loops below
    // use.
    req.count = 4;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    int r = Xioctl(VIDIOC_REQBUFS, &req);
    if (r != 0) return r;

    ReleaseBuffers();
    // Zeroed memory leaves unmapped entries with a null start; at least one entry keeps a zero
    // count from looking like a failed allocation.
    buffers = static_cast<buffer*>(std::calloc(req.count ? req.count : 1, sizeof(buffer)));
    if (!buffers) {
        errno = ENOMEM;
        std::perror("buffers is NULL");
        return -1;
    }
    for (uint32_t i = 0; i < req.count; ++i) {
        r = BufferRequest(VIDIOC_QUERYBUF, i);
        if (r != 0) return r;
        const v4l2_buffer& b = State().buf;
        buffers[i].length = b.length;
        buffers[i].start = mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, State().fd, b.m.offset);
        if (buffers[i].start == MAP_FAILED) {
            buffers[i].start = nullptr;
            std::perror("mmap");
            return -1;
        }
        bufferCount = i + 1;
    }
    // The driver can fill only queued buffers, so all are handed over before streaming starts.
    for (uint32_t i = 0; i < req.count; ++i) {
        r = BufferRequest(VIDIOC_QBUF, i);
        if (r != 0) return r;
    }
    // Three bytes per pixel: 1280 x 720 needs 2764800.
    rgb24Size = static_cast<size_t>(WIDTH) * static_cast<size_t>(HEIGHT) * 3;
    rgb24 = static_cast<unsigned char*>(std::malloc(rgb24Size ? rgb24Size : 1));
    if (!rgb24) return -1;
    return 0;
}

// Call after StartVideoPrePare. The flag is raised only on success, which lets GetFrame begin to
// wait.
int StartVideoStream() {
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    int r = Xioctl(VIDIOC_STREAMON, &type);
    if (r == 0) videoIsRun = 1;
    return r;
}

// Returns 0 with a frame, or with none when no stream runs; -101 after 10 s without data;
// otherwise an error number. When a frame was taken the mutex stays locked and ClearFrame must
// follow; the error paths unlock it here.
int GetFrame() {
    if (videoIsRun < 1) return 0;
    pthread_mutex_lock(&mutex);
    const int fd = State().fd;
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(fd, &fds);
    timeval tv{10, 0};
    int r = select(fd + 1, &fds, nullptr, nullptr, &tv);
    if (r <= 0) {
        // errno is read before the unlock, which could change it.
        int err = r == 0 ? -101 : errno;
        pthread_mutex_unlock(&mutex);
        return err;
    }
    v4l2_buffer& b = State().buf;
    std::memset(&b, 0, sizeof b);
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    // Takes a filled buffer from the driver; b.index tells which one.
    r = Xioctl(VIDIOC_DQBUF, &b);
    if (r != 0 || b.index >= bufferCount) {
        pthread_mutex_unlock(&mutex);
        return r != 0 ? r : EINVAL;
    }
    const unsigned char* data = static_cast<const unsigned char*>(buffers[b.index].start);
    // Asked again for each frame; this uses the format record and leaves the dequeued buffer's
    // record intact.
    const char* format = GetCurDevFmtDesc();
    if (std::strcmp(format, "YUYV") == 0) {
        /* A buffer shorter than the frame would be read past its end. */
        if (buffers[b.index].length >= static_cast<size_t>(WIDTH) * HEIGHT * 2)
            convert_yuv_to_rgb_buffer(data, rgb24, WIDTH, HEIGHT);
    } else if (std::strcmp(format, "MJPG") == 0) {
        /* Bound the copy by the bytes the driver filled and by the frame
         * buffer: a mapping longer than WIDTH x HEIGHT x 3 would overflow it. */
        size_t n = b.bytesused ? b.bytesused : buffers[0].length;
        if (n > buffers[b.index].length) n = buffers[b.index].length;
        if (n > rgb24Size) n = rgb24Size;
        buffers_length = static_cast<uint32_t>(n);
        std::memcpy(rgb24, data, n);
    } else {
        std::printf("Unkonw Image Format!");
        std::fflush(stdout);
    }
    const uint32_t index = b.index;
    // Requeued only after the pixels were copied out, because the driver may refill the buffer
    // from here on.
    r = Xioctl(VIDIOC_QBUF, &b);
    if (r != 0) {
        std::printf("VIDIOC_QBUF failed : %s, index : %d\n", std::strerror(r), index);
        std::fflush(stdout);
        pthread_mutex_unlock(&mutex);
        return r;
    }
    frameLocked = true;
    return 0;
}

void ClearFrame() {
    if (!frameLocked) return;
    // Lowered while the mutex is still held, so a repeated call returns above.
    frameLocked = false;
    pthread_mutex_unlock(&mutex);
}

// Stops the stream but leaves the buffers mapped and videoIsRun unchanged until
// EndVideoStreamClear. Stopping also empties the driver's queue, so the buffers must be queued
// again before a restart.
int EndVideoStream() {
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    return Xioctl(VIDIOC_STREAMOFF, &type);
}

// Call after EndVideoStream; rgb24 is null afterwards.
void EndVideoStreamClear() {
    ReleaseBuffers();
    videoIsRun = -1;
}

// Red lies in the lowest byte. For y 100, u 128, v 228, red is 237, green 30 and blue 100, packed
// as 0x641EED.
unsigned int convert_yuv_to_rgb_pixel(int y, int u, int v) {
    const unsigned char r = Clamp(y + 1.370705 * (v - 128));
    const unsigned char g = Clamp(y - 0.698001 * (v - 128) - 0.337633 * (u - 128));
    const unsigned char b = Clamp(y + 1.732446 * (u - 128));
    return r | (g << 8) | (static_cast<unsigned int>(b) << 16);
}

namespace {

/* The pixel formula in tables: red and blue depend on two of the three
 * values, green's two products are looked up. The same double operations in
 * the same order as convert_yuv_to_rgb_pixel, so the results are identical. */
struct YuvTables {
    unsigned char red[256][256];   // [y][v]
    unsigned char blue[256][256];  // [y][u]
    // Green depends on all three values, so its two products stay doubles and are truncated only
    // after the subtraction.
    double greenV[256];
    double greenU[256];
};

// The index i stands for v in the red tables and for u in the blue ones.
YuvTables BuildTables() {
    YuvTables t;
    for (int i = 0; i < 256; ++i) {
        t.greenV[i] = 0.698001 * (i - 128);
        t.greenU[i] = 0.337633 * (i - 128);
        for (int y = 0; y < 256; ++y) {
            t.red[y][i] = Clamp(y + 1.370705 * (i - 128));
            t.blue[y][i] = Clamp(y + 1.732446 * (i - 128));
        }
    }
    return t;
}

// Built once on the first call, which C++ makes thread-safe, and only read afterwards.
const YuvTables& Tables() {
    static const YuvTables tables = BuildTables();
    return tables;
}

}  // namespace

// Each four bytes, Y0 U Y1 V, become two pixels sharing u and v. The output needs width x height x
// 3 bytes.
int convert_yuv_to_rgb_buffer(const unsigned char* yuv, unsigned char* rgb, unsigned int width,
                              unsigned int height) {
    const YuvTables& t = Tables();
    const size_t total = static_cast<size_t>(width) * height * 2;
    size_t out = 0;
    // An incomplete last group is left out: 3 x 1 pixels are 6 bytes, of which 4 are converted.
    for (size_t in = 0; in + 3 < total; in += 4) {
        const int u = yuv[in + 1], v = yuv[in + 3];
        for (int y : {static_cast<int>(yuv[in]), static_cast<int>(yuv[in + 2])}) {
            rgb[out++] = t.red[y][v];
            rgb[out++] = Clamp(y - t.greenV[v] - t.greenU[u]);
            rgb[out++] = t.blue[y][u];
        }
    }
    return 0;
}

int GetDevFPS() {
    v4l2_streamparm& p = State().parm;
    std::memset(&p, 0, sizeof p);
    p.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    int r = Xioctl(VIDIOC_G_PARM, &p);
    if (r != 0) return r;
    const v4l2_fract& t = p.parm.capture.timeperframe;
    // The driver gives the time per frame, so the rate is its inverse, rounded down: 1/30 gives
    // 30, 1001/30000 gives 29. A zero numerator gives 0.
    return t.numerator ? static_cast<int>(t.denominator / t.numerator) : 0;
}

// Call this first: the four getters below make no request and return what the shared record last
// received.
int GetDevImgFormat() { return QueryFormat(); }
int GetDevImgWidth() { return static_cast<int>(State().format.fmt.pix.width); }
int GetDevImgHeight() { return static_cast<int>(State().format.fmt.pix.height); }
int GetDevImgSize() { return static_cast<int>(State().format.fmt.pix.sizeimage); }
int GetDevImgBytesLine() { return static_cast<int>(State().format.fmt.pix.bytesperline); }
