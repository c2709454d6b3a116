/*
 * Plays a V4L2 capture device in software: Ioctl passes each request to a handler that fills the
 * caller's structure and returns 0 or an error number. The buffers are equal slices of one memfd,
 * and their indexes travel from queued_ through the filling thread to done_ and out again through
 * Dequeue. That thread runs Produce between StreamOn and StreamOff and shares the node's state
 * with the handlers under mutex_. Each entry put into done_ goes with one Signal on the
 * descriptor, and each one taken out with one Consume. A client sets the format first, then
 * requests buffers, then starts the stream, because SetFormat refuses changes while buffers exist.
 */
#include "EmuNode.h"

#include "EmuLog.h"
#include "Scene.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vexo_camera_emu {

namespace {

/* System calls made straight to the kernel: the interposed C library entry
 * points would come back into the emulator. */
void SysClose(int fd) { syscall(SYS_close, fd); }

// An eventfd takes exactly an eight-byte integer and adds it to its counter; a counter above zero
// makes the descriptor readable for poll.
void Signal(int fd) {
    uint64_t one = 1;
    syscall(SYS_write, fd, &one, sizeof one);
}

// Takes back what Signal added, so that the descriptor does not stay readable for a buffer that
// has left done_.
void Consume(int fd) {
    uint64_t value;
    syscall(SYS_read, fd, &value, sizeof value);
}

// Reads at most 63 bytes in a single call. A file that is missing, unreadable or empty gives an
// empty string, which ParseScene answers with the base scene.
std::string ReadSmallFile(const std::string& path) {
    const long fd = syscall(SYS_openat, AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string();
    char text[64];
    const long n = syscall(SYS_read, fd, text, sizeof text - 1);
    SysClose(static_cast<int>(fd));
    return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

// The first character sits in the lowest byte, so the code is unpacked from the low end upwards.
std::string FourCCText(uint32_t code) {
    return std::string{static_cast<char>(code & 0xff), static_cast<char>((code >> 8) & 0xff),
                       static_cast<char>((code >> 16) & 0xff), static_cast<char>((code >> 24) & 0xff)};
}

/* The controls of an emulated camera. Gamma is reported as disabled; hue is
 * offered only when asked for. */
std::vector<Control> CameraControls(bool hue) {
    // The columns follow the fields of Control: id, name, type, minimum, maximum, step, default,
    // flags and current value. The current value starts out equal to the default.
    std::vector<Control> controls = {
        {V4L2_CID_BRIGHTNESS, "Brightness", V4L2_CTRL_TYPE_INTEGER, -64, 64, 1, 0, 0, 0},
        {V4L2_CID_CONTRAST, "Contrast", V4L2_CTRL_TYPE_INTEGER, 0, 64, 1, 32, 0, 32},
        {V4L2_CID_SATURATION, "Saturation", V4L2_CTRL_TYPE_INTEGER, 0, 128, 1, 64, 0, 64},
        {V4L2_CID_AUTO_WHITE_BALANCE, "White Balance, Automatic", V4L2_CTRL_TYPE_BOOLEAN, 0, 1, 1, 1, 0, 1},
        {V4L2_CID_GAMMA, "Gamma", V4L2_CTRL_TYPE_INTEGER, 72, 500, 1, 100, V4L2_CTRL_FLAG_DISABLED, 100},
        {V4L2_CID_POWER_LINE_FREQUENCY, "Power Line Frequency", V4L2_CTRL_TYPE_MENU, 0, 2, 1, 1, 0, 1},
        {V4L2_CID_WHITE_BALANCE_TEMPERATURE, "White Balance Temperature", V4L2_CTRL_TYPE_INTEGER, 2800, 6500, 1,
         4600, 0, 4600},
        {V4L2_CID_SHARPNESS, "Sharpness", V4L2_CTRL_TYPE_INTEGER, 0, 6, 1, 3, 0, 3},
        {V4L2_CID_BACKLIGHT_COMPENSATION, "Backlight Compensation", V4L2_CTRL_TYPE_INTEGER, 0, 2, 1, 1, 0, 1},
        {V4L2_CID_EXPOSURE_AUTO, "Auto Exposure", V4L2_CTRL_TYPE_MENU, 0, 3, 1, 3, 0, 3},
        {V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure Time, Absolute", V4L2_CTRL_TYPE_INTEGER, 1, 5000, 1, 157, 0, 157},
    };
    if (hue) controls.push_back({V4L2_CID_HUE, "Hue", V4L2_CTRL_TYPE_INTEGER, -40, 40, 1, 0, 0, 0});
    return controls;
}

// The names must cover the ranges given in CameraControls, 0 to 2 for the power line and 0 to 3
// for the exposure. A null result tells QueryMenu that there is no such item.
const char* MenuItem(uint32_t id, uint32_t index) {
    static const char* const kPowerLine[] = {"Disabled", "50 Hz", "60 Hz"};
    static const char* const kExposure[] = {"Auto Mode", "Manual Mode", "Shutter Priority Mode",
                                            "Aperture Priority Mode"};
    if (id == V4L2_CID_POWER_LINE_FREQUENCY && index < 3) return kPowerLine[index];
    if (id == V4L2_CID_EXPOSURE_AUTO && index < 4) return kExposure[index];
    return nullptr;
}

}  // namespace

// The first listed size and format are the starting ones. A meta node has neither and keeps zeros,
// and it gets no controls. The mutex is held by reference and must outlive the node.
EmuNode::EmuNode(const CameraSpec& spec, const std::string& bus, const EmuConfig& config, std::mutex& mutex)
    : spec_(spec),
      bus_(bus),
      scene_(config.scene),
      sceneFile_(config.sceneFile),
      stopAfter_(config.stopAfter),
      fps_(config.fps),
      width_(spec.sizes.empty() ? 0 : spec.sizes[0].width),
      height_(spec.sizes.empty() ? 0 : spec.sizes[0].height),
      pixelformat_(spec.formats.empty() ? 0 : spec.formats[0]),
      controls_(spec.meta ? std::vector<Control>() : CameraControls(spec.hue)),
      mutex_(mutex) {}

// The lock is held only to set the flag, because Produce needs it once more to notice the flag and
// end; joining under the lock would hang, as would destroying the node with the lock held. The
// buffers go last, since the thread writes into them.
EmuNode::~EmuNode() {
    if (producer_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopProducer_ = true;
        }
        producer_.join();
    }
    FreeBuffers();
}

int EmuNode::Ioctl(int fd, bool nonblocking, unsigned long request, void* arg, std::unique_lock<std::mutex>& lock) {
    // The two stream requests pass because their handlers never look at the argument.
    if (!arg && request != VIDIOC_STREAMON && request != VIDIOC_STREAMOFF) return EFAULT;
    switch (request) {
    case VIDIOC_QUERYCAP: return QueryCap(arg);
    case VIDIOC_ENUM_FMT: return EnumFormat(arg);
    case VIDIOC_G_FMT: {
        auto* f = static_cast<v4l2_format*>(arg);
        if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || spec_.meta) return EINVAL;
        FillFormat(width_, height_, pixelformat_, arg);
        return 0;
    }
    case VIDIOC_S_FMT: return SetFormat(arg, true);
    case VIDIOC_TRY_FMT: return SetFormat(arg, false);
    case VIDIOC_ENUM_FRAMESIZES: return EnumSizes(arg);
    case VIDIOC_ENUM_FRAMEINTERVALS: return EnumIntervals(arg);
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: return Parm(arg);
    case VIDIOC_REQBUFS: return RequestBuffers(fd, arg, lock);
    case VIDIOC_QUERYBUF: return QueryBuffer(arg);
    case VIDIOC_QBUF: return Queue(fd, arg);
    case VIDIOC_DQBUF: return Dequeue(fd, nonblocking, arg, lock);
    case VIDIOC_STREAMON: return StreamOn(fd);
    case VIDIOC_STREAMOFF: return StreamOff(fd, lock);
    case VIDIOC_QUERYCTRL: return QueryControl(arg, false);
    case VIDIOC_QUERY_EXT_CTRL: return QueryControl(arg, true);
    case VIDIOC_QUERYMENU: return QueryMenu(arg);
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL: {
        auto* c = static_cast<v4l2_control*>(arg);
        Control* control = FindControl(c->id);
        if (!control) return EINVAL;
        if (request == VIDIOC_G_CTRL) {
            c->value = control->value;
            return 0;
        }
        // A value outside the range leaves the control unchanged: Contrast runs from 0 to 64, so
        // 65 gives ERANGE.
        if (c->value < control->minimum || c->value > control->maximum) return ERANGE;
        control->value = c->value;
        return 0;
    }
    case VIDIOC_G_EXT_CTRLS: return ExtControls(arg, false);
    case VIDIOC_S_EXT_CTRLS: return ExtControls(arg, true);
    case VIDIOC_TRY_EXT_CTRLS: return 0;
    case VIDIOC_CROPCAP: {
        auto* c = static_cast<v4l2_cropcap*>(arg);
        if (c->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || spec_.meta) return EINVAL;
        c->bounds = {0, 0, width_, height_};
        c->defrect = c->bounds;
        c->pixelaspect = {1, 1};
        return 0;
    }
    case VIDIOC_ENUMINPUT: {
        auto* in = static_cast<v4l2_input*>(arg);
        if (in->index != 0 || spec_.meta) return EINVAL;
        const uint32_t index = in->index;
        std::memset(in, 0, sizeof *in);
        in->index = index;
        std::strncpy(reinterpret_cast<char*>(in->name), "Camera 1", sizeof in->name - 1);
        in->type = V4L2_INPUT_TYPE_CAMERA;
        return 0;
    }
    case VIDIOC_G_INPUT:
        if (spec_.meta) return ENOTTY;
        *static_cast<int*>(arg) = 0;
        return 0;
    case VIDIOC_S_INPUT:
        if (spec_.meta) return ENOTTY;
        return *static_cast<int*>(arg) == 0 ? 0 : EINVAL;
    default: return ENOTTY;
    }
}

int EmuNode::QueryCap(void* arg) const {
    if (spec_.noCapability) return EIO;
    auto* cap = static_cast<v4l2_capability*>(arg);
    std::memset(cap, 0, sizeof *cap);
    std::snprintf(reinterpret_cast<char*>(cap->driver), sizeof cap->driver, "%s", "vexo-camera-emu");
    std::strncpy(reinterpret_cast<char*>(cap->card), spec_.name.c_str(), sizeof cap->card - 1);
    std::strncpy(reinterpret_cast<char*>(cap->bus_info), bus_.c_str(), sizeof cap->bus_info - 1);
    cap->version = 0x060100;
    // device_caps describes this node alone, while capabilities below covers the whole device and
    // so names both video and metadata capture.
    cap->device_caps = spec_.meta ? V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING
                                  : V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    cap->capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS;
    return 0;
}

int EmuNode::EnumFormat(void* arg) const {
    auto* d = static_cast<v4l2_fmtdesc*>(arg);
    // A client counts the index up until EINVAL ends the list. A meta node has no formats, so it
    // fails at index 0.
    if (d->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || d->index >= spec_.formats.size()) return EINVAL;
    const uint32_t index = d->index;
    std::memset(d, 0, sizeof *d);
    d->index = index;
    d->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    d->pixelformat = spec_.formats[index];
    const bool mjpg = d->pixelformat == V4L2_PIX_FMT_MJPEG;
    d->flags = mjpg ? V4L2_FMT_FLAG_COMPRESSED : 0;
    std::strncpy(reinterpret_cast<char*>(d->description), mjpg ? "Motion-JPEG" : "YUYV 4:2:2",
                 sizeof d->description - 1);
    return 0;
}

// The one place where the image size is worked out, so the format queries and RequestBuffers agree
// on it. The union is cleared first, so a caller has to read the client's wishes out of arg
// beforehand.
void EmuNode::FillFormat(uint32_t width, uint32_t height, uint32_t pixelformat, void* arg) const {
    auto* f = static_cast<v4l2_format*>(arg);
    std::memset(&f->fmt, 0, sizeof f->fmt);
    f->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    v4l2_pix_format& p = f->fmt.pix;
    p.width = width;
    p.height = height;
    p.pixelformat = pixelformat;
    p.field = V4L2_FIELD_NONE;
    // YUYV takes two bytes per pixel; a compressed format has no fixed line length and reports 0.
    p.bytesperline = pixelformat == V4L2_PIX_FMT_YUYV ? width * 2 : 0;
    // For 1920x1080 this is 4147200 bytes, or 8294400 with bigBuffers, which exceeds the 6220800
    // of a frame with three bytes per pixel.
    p.sizeimage = width * height * (spec_.bigBuffers ? 4 : 2);
    p.colorspace = V4L2_COLORSPACE_SRGB;
}

// Serves both S_FMT and TRY_FMT: the same choice is made and written back, but only apply stores
// it in the node.
int EmuNode::SetFormat(void* arg, bool apply) {
    auto* f = static_cast<v4l2_format*>(arg);
    if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || spec_.meta) return EINVAL;
    uint32_t pixelformat = f->fmt.pix.pixelformat;
    if (std::find(spec_.formats.begin(), spec_.formats.end(), pixelformat) == spec_.formats.end())
        pixelformat = spec_.formats[0];
    /* Like a real driver, a size it does not offer becomes the nearest one. */
    const FrameSize want{f->fmt.pix.width, f->fmt.pix.height};
    const FrameSize* best = &spec_.sizes[0];
    // Squared distance, in double because unsigned subtraction would wrap for a smaller size. With
    // the default sizes a wish for 1000x700 scores 990800 for 1920x1080, 78800 for 1280x720 and
    // 178000 for 640x480, so 1280x720 is chosen. On a tie the earlier size stays.
    auto distance = [&](const FrameSize& s) {
        const double dw = static_cast<double>(s.width) - want.width, dh = static_cast<double>(s.height) - want.height;
        return dw * dw + dh * dh;
    };
    for (const FrameSize& s : spec_.sizes)
        if (distance(s) < distance(*best)) best = &s;
    if (apply) {
        // Existing buffers were measured for the current format, so it stays fixed until they are
        // freed. Trying a format remains possible.
        if (count_ > 0) return EBUSY;
        width_ = best->width;
        height_ = best->height;
        pixelformat_ = pixelformat;
        Log("format node=%d %ux%u %s", spec_.node, width_, height_, FourCCText(pixelformat_).c_str());
    }
    FillFormat(best->width, best->height, pixelformat, arg);
    return 0;
}

int EmuNode::EnumSizes(void* arg) const {
    auto* s = static_cast<v4l2_frmsizeenum*>(arg);
    if (std::find(spec_.formats.begin(), spec_.formats.end(), s->pixel_format) == spec_.formats.end() ||
        s->index >= spec_.sizes.size())
        return EINVAL;
    s->type = V4L2_FRMSIZE_TYPE_DISCRETE;
    s->discrete.width = spec_.sizes[s->index].width;
    s->discrete.height = spec_.sizes[s->index].height;
    return 0;
}

int EmuNode::EnumIntervals(void* arg) const {
    auto* i = static_cast<v4l2_frmivalenum*>(arg);
    // Unlike SetFormat, this wants an exact match with an offered size.
    const bool known = std::any_of(spec_.sizes.begin(), spec_.sizes.end(), [&](const FrameSize& s) {
        return s.width == i->width && s.height == i->height;
    });
    if (i->index != 0 || !known ||
        std::find(spec_.formats.begin(), spec_.formats.end(), i->pixel_format) == spec_.formats.end())
        return EINVAL;
    i->type = V4L2_FRMIVAL_TYPE_DISCRETE;
    i->discrete = {1, static_cast<uint32_t>(fps_)};
    return 0;
}

// Answers reading and setting alike: the rate is fixed by the configuration, and an interval the
// client asks for is overwritten with 1/fps.
int EmuNode::Parm(void* arg) const {
    auto* p = static_cast<v4l2_streamparm*>(arg);
    if (p->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || spec_.meta) return EINVAL;
    std::memset(&p->parm, 0, sizeof p->parm);
    p->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
    p->parm.capture.timeperframe = {1, static_cast<uint32_t>(fps_)};
    p->parm.capture.readbuffers = 0;
    return 0;
}

// Returns the node to the state without buffers and without an owner, so another descriptor may
// request some. It also copes with a half-finished RequestBuffers. The filling thread must have
// stopped, and the unmapping has to come before count_ is cleared because it needs the old size.
void EmuNode::FreeBuffers() {
    if (base_) syscall(SYS_munmap, base_, stride_ * count_);
    base_ = nullptr;
    if (memfd_ >= 0) SysClose(memfd_);
    memfd_ = -1;
    count_ = 0;
    owner_ = -1;
    bytesused_.clear();
    flags_.clear();
    sequence_.clear();
    queued_.clear();
    done_.clear();
}

int EmuNode::RequestBuffers(int fd, void* arg, std::unique_lock<std::mutex>& lock) {
    auto* req = static_cast<v4l2_requestbuffers*>(arg);
    if (req->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || req->memory != V4L2_MEMORY_MMAP || spec_.meta) return EINVAL;
    // The descriptor that allocated the buffers keeps them to itself until it frees them or is
    // released.
    if (owner_ >= 0 && owner_ != fd) return EBUSY;
    if (streaming_) StreamOff(fd, lock);
    FreeBuffers();
    req->capabilities = V4L2_BUF_CAP_SUPPORTS_MMAP;
    // A count of 0 only frees; FreeBuffers has already cleared the owner.
    if (req->count == 0) return 0;
    // With the default of 4 the client's wish counts, held between 2 and 8: 1 becomes 2 and 20
    // becomes 8. Any other configured number is granted whatever was asked.
    const uint32_t count = spec_.buffers != 4 ? spec_.buffers : std::min<uint32_t>(std::max<uint32_t>(req->count, 2), 8);
    v4l2_format f{};
    FillFormat(width_, height_, pixelformat_, &f);
    length_ = f.fmt.pix.sizeimage;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages, because mmap accepts only page-aligned offsets and each buffer is
    // mapped at its own. With 4096-byte pages, 4147200 bytes become 4149248, which is 1013 pages.
    stride_ = (length_ + page - 1) / page * page;
    memfd_ = static_cast<int>(syscall(SYS_memfd_create, "vexo-camera-emu", MFD_CLOEXEC));
    count_ = count;
    if (memfd_ >= 0 && ftruncate(memfd_, static_cast<off_t>(stride_ * count)) == 0) {
        // The offset goes through the variadic call as a full 64-bit word: a
        // plain 0 is an int, which leaves the register's upper half undefined.
        const long at = syscall(SYS_mmap, nullptr, stride_ * count, PROT_READ | PROT_WRITE, MAP_SHARED, memfd_, off_t{0});
        // MAP_SHARED lets frames written through base_ show up in other shared mappings of the
        // same memfd.
        base_ = at == -1 ? nullptr : reinterpret_cast<unsigned char*>(at);
    }
    if (!base_) {
        FreeBuffers();
        return ENOMEM;
    }
    owner_ = fd;
    bytesused_.assign(count, 0);
    flags_.assign(count, 0);
    sequence_.assign(count, 0);
    req->count = count;
    Log("buffers node=%d count=%u length=%zu", spec_.node, count, length_);
    return 0;
}

// The offset reported is the buffer's place in the memfd, the same one Dequeue reports. The index
// is saved first because the structure is cleared before it is filled.
int EmuNode::QueryBuffer(void* arg) const {
    auto* b = static_cast<v4l2_buffer*>(arg);
    if (b->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || b->memory != V4L2_MEMORY_MMAP || b->index >= count_) return EINVAL;
    const uint32_t index = b->index;
    std::memset(b, 0, sizeof *b);
    b->index = index;
    b->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b->memory = V4L2_MEMORY_MMAP;
    b->length = static_cast<uint32_t>(length_);
    b->m.offset = static_cast<uint32_t>(stride_ * index);
    b->bytesused = bytesused_[index];
    b->flags = flags_[index] | V4L2_BUF_FLAG_MAPPED;
    b->field = V4L2_FIELD_NONE;
    return 0;
}

int EmuNode::Queue(int fd, void* arg) {
    auto* b = static_cast<v4l2_buffer*>(arg);
    // A buffer that is waiting to be filled or to be fetched cannot be queued again; otherwise its
    // index would stand in the lists twice.
    if (fd != owner_ || b->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || b->memory != V4L2_MEMORY_MMAP ||
        b->index >= count_ || (flags_[b->index] & (V4L2_BUF_FLAG_QUEUED | V4L2_BUF_FLAG_DONE)))
        return EINVAL;
    flags_[b->index] = V4L2_BUF_FLAG_QUEUED;
    queued_.push_back(b->index);
    b->flags = flags_[b->index] | V4L2_BUF_FLAG_MAPPED;
    return 0;
}

int EmuNode::Dequeue(int fd, bool nonblocking, void* arg, std::unique_lock<std::mutex>& lock) {
    auto* b = static_cast<v4l2_buffer*>(arg);
    if (fd != owner_ || b->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || b->memory != V4L2_MEMORY_MMAP) return EINVAL;
    // The wait gives up the lock so that Produce can deliver, and the loop looks again after each
    // wake-up. StreamOff wakes it too, and the streaming check then ends the call with EINVAL.
    // That check comes before the nonblocking one, so a stopped stream does not answer EAGAIN.
    while (done_.empty()) {
        if (!streaming_) return EINVAL;
        if (nonblocking) return EAGAIN;
        filled_.wait(lock);
    }
    const uint32_t index = done_.front();
    done_.pop_front();
    Consume(fd);
    // Without this Queue would refuse the buffer when the client hands it back.
    flags_[index] = 0;
    std::memset(b, 0, sizeof *b);
    b->index = index;
    b->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b->memory = V4L2_MEMORY_MMAP;
    b->bytesused = bytesused_[index];
    b->length = static_cast<uint32_t>(length_);
    b->m.offset = static_cast<uint32_t>(stride_ * index);
    b->field = V4L2_FIELD_NONE;
    b->sequence = sequence_[index];
    b->flags = V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
    timespec now{};
    // The time is that of the fetch, not of the filling, on the clock that the timestamp flag
    // names.
    clock_gettime(CLOCK_MONOTONIC, &now);
    b->timestamp.tv_sec = now.tv_sec;
    b->timestamp.tv_usec = now.tv_nsec / 1000;
    return 0;
}

int EmuNode::StreamOn(int fd) {
    if (fd != owner_ || count_ == 0) return EINVAL;
    // Starting a running stream succeeds without a second thread.
    if (streaming_) return 0;
    streaming_ = true;
    // StreamOff leaves this flag set, and a new thread that found it so would end at once. The
    // thread's first step is to take the lock, so it waits until the current request lets go of
    // it.
    stopProducer_ = false;
    frames_ = 0;
    /* The first frame is drawn here, so that the image codecs are set up
     * before the process registers its exit handler (see Halt). */
    producer_ = std::thread(&EmuNode::Produce, this, fd, Payload(scene_));
    Log("stream on node=%d %ux%u %s", spec_.node, width_, height_, FourCCText(pixelformat_).c_str());
    return 0;
}

// Also used by RequestBuffers, Halt and Release, and harmless when nothing is streaming. The
// caller's lock is held again on return, but it is open in between.
int EmuNode::StreamOff(int fd, std::unique_lock<std::mutex>& lock) {
    if (fd != owner_) return EINVAL;
    if (streaming_) {
        // Cleared before the wake-up, so that a waiting Dequeue sees the stream as stopped.
        streaming_ = false;
        stopProducer_ = true;
        filled_.notify_all();
        // Produce must get the lock to see stopProducer_ and leave, so joining with it held would
        // never return.
        lock.unlock();
        producer_.join();
        lock.lock();
        Log("stream off node=%d frames=%u", spec_.node, frames_);
    }
    // Frames that were filled but not fetched are dropped, and the signal of each is taken back.
    for (uint32_t index : done_) {
        (void)index;
        Consume(fd);
    }
    queued_.clear();
    done_.clear();
    // All buffers belong to the client again, which has to queue them anew for the next stream.
    std::fill(flags_.begin(), flags_.end(), 0u);
    return 0;
}

// Stops the stream but, unlike Release, keeps the buffers and their owner.
void EmuNode::Halt(std::unique_lock<std::mutex>& lock) {
    if (owner_ >= 0) StreamOff(owner_, lock);
}

void EmuNode::Release(int fd, std::unique_lock<std::mutex>& lock) {
    // A descriptor that does not own the buffers has nothing to give back.
    if (fd != owner_) return;
    StreamOff(fd, lock);
    FreeBuffers();
}

void EmuNode::FillBuffer(uint32_t index, const std::vector<unsigned char>& payload) {
    // The limit keeps a large JPEG from running into the next buffer; bytesused_ tells the client
    // how much of the buffer counts.
    const size_t n = std::min(payload.size(), length_);
    std::memcpy(base_ + stride_ * index, payload.data(), n);
    bytesused_[index] = static_cast<uint32_t>(n);
}

// Produce calls this without the lock. That works because SetFormat cannot change the size or
// format while buffers exist, and a stream needs buffers.
std::vector<unsigned char> EmuNode::Payload(const SceneSpec& scene) const {
    const cv::Mat frame = RenderScene(cv::Size(static_cast<int>(width_), static_cast<int>(height_)), scene);
    return pixelformat_ == V4L2_PIX_FMT_MJPEG ? EncodeJpeg(frame, spec_.grayJpeg) : BgrToYuyv(frame);
}

// Holds the lock except while it reads the scene file, draws and sleeps, so requests are served in
// the meantime. The payload is kept and copied for each frame, and drawn anew only when the file's
// text changes.
void EmuNode::Produce(int fd, std::vector<unsigned char> payload) {
    std::unique_lock<std::mutex> lock(mutex_);
    SceneSpec scene = scene_;
    std::string sceneText;
    bool announcedSilence = false;
    auto next = std::chrono::steady_clock::now();
    while (!stopProducer_) {
        // Counted from the previous due time rather than from now, so drawing time does not add up
        // to a drift. At 30 frames per second the step is 33333 microseconds.
        next += std::chrono::microseconds(1000000 / fps_);
        lock.unlock();
        if (!sceneFile_.empty()) {
            const std::string text = ReadSmallFile(sceneFile_);
            if (text != sceneText) {
                sceneText = text;
                // Applied to the configured scene_, not to the last one, so an emptied or deleted
                // file brings the starting scene back.
                scene = ParseScene(text, scene_);
                payload = Payload(scene);
            }
        }
        std::this_thread::sleep_until(next);
        lock.lock();
        // StreamOff may have set the flag while the lock was open.
        if (stopProducer_) break;
        // A negative limit means none, and 0 is silent from the start. The thread goes on looping,
        // so stopping works as usual, and the message is logged once per stream.
        if (stopAfter_ >= 0 && frames_ >= static_cast<uint32_t>(stopAfter_)) {
            if (!announcedSilence) Log("silent node=%d after %u frames", spec_.node, frames_);
            announcedSilence = true;
            continue;
        }
        // With no buffer to fill the frame is skipped and not counted, so the sequence numbers
        // show no gap.
        if (queued_.empty()) continue;
        const uint32_t index = queued_.front();
        queued_.pop_front();
        FillBuffer(index, payload);
        sequence_[index] = frames_++;
        flags_[index] = V4L2_BUF_FLAG_DONE;
        // Listed and signalled under the same lock, so a client woken by the descriptor finds the
        // buffer in done_.
        done_.push_back(index);
        Signal(fd);
        filled_.notify_all();
    }
}

// The pointer stays good for the node's life, as controls_ is not resized after construction.
Control* EmuNode::FindControl(uint32_t id) {
    for (Control& c : controls_)
        if (c.id == id) return &c;
    return nullptr;
}

int EmuNode::QueryControl(void* arg, bool extended) const {
    const uint32_t asked = extended ? static_cast<v4l2_query_ext_ctrl*>(arg)->id : static_cast<v4l2_queryctrl*>(arg)->id;
    const bool next = asked & (V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
    const uint32_t id = asked & ~(V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
    const Control* found = nullptr;
    for (const Control& c : controls_) {
        // With a next flag the smallest id above the given one wins, so the table need not be
        // sorted. A client starts with id 0 and passes back each id it gets until EINVAL ends the
        // walk.
        if (next ? (c.id > id && (!found || c.id < found->id)) : c.id == id) found = &c;
    }
    if (!found) return EINVAL;
    if (extended) {
        auto* q = static_cast<v4l2_query_ext_ctrl*>(arg);
        std::memset(q, 0, sizeof *q);
        q->id = found->id;
        q->type = found->type;
        std::strncpy(q->name, found->name, sizeof q->name - 1);
        q->minimum = found->minimum;
        q->maximum = found->maximum;
        q->step = static_cast<uint64_t>(found->step);
        q->default_value = found->defaultValue;
        q->flags = found->flags;
        q->elem_size = sizeof(int32_t);
        q->elems = 1;
        q->nr_of_dims = 0;
    } else {
        auto* q = static_cast<v4l2_queryctrl*>(arg);
        std::memset(q, 0, sizeof *q);
        q->id = found->id;
        q->type = found->type;
        std::strncpy(reinterpret_cast<char*>(q->name), found->name, sizeof q->name - 1);
        q->minimum = found->minimum;
        q->maximum = found->maximum;
        q->step = found->step;
        q->default_value = found->defaultValue;
        q->flags = found->flags;
    }
    return 0;
}

int EmuNode::QueryMenu(void* arg) const {
    auto* m = static_cast<v4l2_querymenu*>(arg);
    const char* item = MenuItem(m->id, m->index);
    if (!item) return EINVAL;
    // Only the name is replaced; id and index stay as the client set them.
    std::memset(m->name, 0, sizeof m->name);
    std::strncpy(reinterpret_cast<char*>(m->name), item, sizeof m->name - 1);
    return 0;
}

int EmuNode::ExtControls(void* arg, bool set) {
    auto* ext = static_cast<v4l2_ext_controls*>(arg);
    for (uint32_t i = 0; i < ext->count; ++i) {
        v4l2_ext_control& c = ext->controls[i];
        Control* control = FindControl(c.id);
        if (!control) {
            // Tells the client which entry was unknown. The entries before it have already been
            // handled, since the list is worked through one at a time.
            ext->error_idx = i;
            return EINVAL;
        }
        if (set) control->value = c.value;
        else c.value = control->value;
    }
    return 0;
}

}  // namespace vexo_camera_emu
