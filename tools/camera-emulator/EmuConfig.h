/* Configuration of the camera emulator, read from the environment:
 *
 *   VEXO_CAMERA_EMU_CAMERAS  cameras, ';'-separated; each "N:key=value,..." for
 *                            the node /dev/videoN, or "N:meta" for a node
 *                            without capture formats. Keys: name, vid, pid,
 *                            serial, formats (YUYV+MJPG), sizes
 *                            (1920x1080+640x480; the first is the start size),
 *                            buffers (count granted), gray (MJPG frames in grey),
 *                            bigbuf (mapped buffers longer than W x H x 3),
 *                            hue (offer a hue control), nocap (the capability
 *                            query fails with EIO), nomap (mapping a capture
 *                            buffer fails with EINVAL).
 *                            Unset: one main head on node 0.
 *   VEXO_CAMERA_EMU_ANGLE    turn of the sheet in degrees, counter-clockwise (10)
 *   VEXO_CAMERA_EMU_SHEET    0 for an empty desk
 *   VEXO_CAMERA_EMU_BARCODE  an image pasted onto the sheet (a QR code)
 *   VEXO_CAMERA_EMU_SCENE_FILE  a file re-read while streaming: "angle" or
 *                            "none"; lets a test move or lift the page
 *   VEXO_CAMERA_EMU_STOP_AFTER  frames delivered per stream before it falls silent
 *   VEXO_CAMERA_EMU_FPS      frames per second (30)
 *   VEXO_CAMERA_EMU_LOG      file that receives one line per call served */
#ifndef VEXO_CAMERA_EMU_CONFIG_H
#define VEXO_CAMERA_EMU_CONFIG_H

#include <cstdint>
#include <string>
#include <vector>

namespace vexo_camera_emu {

struct FrameSize {
    uint32_t width;
    uint32_t height;
};

struct CameraSpec {
    int node = 0;
    bool meta = false;
    std::string name = "Vexo Document Camera";
    std::string vid = "0c45";
    std::string pid = "6366";
    std::string serial = "VX0001";
    std::vector<uint32_t> formats;  // V4L2 four-character codes
    std::vector<FrameSize> sizes;
    uint32_t buffers = 4;
    bool grayJpeg = false;
    bool bigBuffers = false;
    bool hue = false;
    bool noCapability = false;
    bool noMapping = false;
};

struct SceneSpec {
    double angle = 10.0;
    bool sheet = true;
    std::string barcode;
};

struct EmuConfig {
    std::vector<CameraSpec> cameras;
    SceneSpec scene;
    std::string sceneFile;
    long stopAfter = -1;
    int fps = 30;
    std::string log;
};

EmuConfig ReadConfig();
/* Parses a camera list in the form of VEXO_CAMERA_EMU_CAMERAS. */
std::vector<CameraSpec> ParseCameras(const std::string& text);
const CameraSpec* FindCamera(const EmuConfig& config, int node);
/* The scene of a scene file's text: "none", or an angle. */
SceneSpec ParseScene(const std::string& text, const SceneSpec& base);

}  // namespace vexo_camera_emu

#endif
