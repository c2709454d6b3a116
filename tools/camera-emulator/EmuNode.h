/* One emulated camera node: its formats, frame sizes, controls, capture
 * buffers and the thread that fills them. */
#ifndef VEXO_CAMERA_EMU_NODE_H
#define VEXO_CAMERA_EMU_NODE_H

#include "EmuConfig.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vexo_camera_emu {

struct Control {
    uint32_t id;
    const char* name;
    uint32_t type;
    int32_t minimum, maximum, step, defaultValue;
    uint32_t flags;
    int32_t value;
};

class EmuNode {
public:
    /* mutex: the emulator's lock, which the filling thread takes too. */
    EmuNode(const CameraSpec& spec, const std::string& bus, const EmuConfig& config, std::mutex& mutex);
    ~EmuNode();
    EmuNode(const EmuNode&) = delete;
    EmuNode& operator=(const EmuNode&) = delete;

    /* Serves one request of the descriptor fd (an eventfd that becomes
     * readable while a filled buffer waits); 0 or an error number. Called
     * with the emulator's lock held. */
    int Ioctl(int fd, bool nonblocking, unsigned long request, void* arg, std::unique_lock<std::mutex>& lock);
    /* The descriptor fd goes away: its buffers are released. */
    void Release(int fd, std::unique_lock<std::mutex>& lock);
    int BufferMemory() const { return spec_.noMapping ? -1 : memfd_; }
    /* Stops the filling thread, at the end of the process. */
    void Halt(std::unique_lock<std::mutex>& lock);

private:
    int QueryCap(void* arg) const;
    int EnumFormat(void* arg) const;
    void FillFormat(uint32_t width, uint32_t height, uint32_t pixelformat, void* arg) const;
    int SetFormat(void* arg, bool apply);
    int EnumSizes(void* arg) const;
    int EnumIntervals(void* arg) const;
    int Parm(void* arg) const;
    int RequestBuffers(int fd, void* arg, std::unique_lock<std::mutex>& lock);
    int QueryBuffer(void* arg) const;
    int Queue(int fd, void* arg);
    int Dequeue(int fd, bool nonblocking, void* arg, std::unique_lock<std::mutex>& lock);
    int StreamOn(int fd);
    int StreamOff(int fd, std::unique_lock<std::mutex>& lock);
    int QueryControl(void* arg, bool extended) const;
    int QueryMenu(void* arg) const;
    int ExtControls(void* arg, bool set);
    Control* FindControl(uint32_t id);
    void FreeBuffers();
    std::vector<unsigned char> Payload(const SceneSpec& scene) const;
    void Produce(int fd, std::vector<unsigned char> payload);
    void FillBuffer(uint32_t index, const std::vector<unsigned char>& payload);

    CameraSpec spec_;
    std::string bus_;
    SceneSpec scene_;
    std::string sceneFile_;
    long stopAfter_;
    int fps_;
    uint32_t width_, height_, pixelformat_;
    std::vector<Control> controls_;

    int owner_ = -1;
    int memfd_ = -1;
    unsigned char* base_ = nullptr;  // the emulator's own view of the buffer memory
    uint32_t count_ = 0;
    size_t length_ = 0;  // bytes of one buffer
    size_t stride_ = 0;  // distance of two buffers in the memory, page aligned
    std::vector<uint32_t> bytesused_;
    std::vector<uint32_t> flags_;
    std::vector<uint32_t> sequence_;
    std::deque<uint32_t> queued_, done_;
    bool streaming_ = false;
    bool stopProducer_ = false;
    uint32_t frames_ = 0;
    std::thread producer_;
    std::condition_variable filled_;
    std::mutex& mutex_;
};

}  // namespace vexo_camera_emu

#endif
