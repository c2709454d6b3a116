/* The capture layer's shared device state, seen by its two sources (capture
 * and controls). */
#ifndef VEXO_CAMERA_V4L2STATE_H
#define VEXO_CAMERA_V4L2STATE_H

#include <linux/videodev2.h>

namespace vexo_camera {

struct V4L2State {
    int fd = -1;
    v4l2_capability cap{};
    v4l2_fmtdesc fmtdesc{};
    v4l2_frmsizeenum frmsize{};
    v4l2_format format{};
    v4l2_requestbuffers reqbufs{};
    v4l2_buffer buf{};
    v4l2_streamparm parm{};
};

V4L2State& State();
/* ioctl on the open device, retried on EINTR: 0 or the system error number. */
int Xioctl(unsigned long request, void* arg);

}  // namespace vexo_camera

#endif
