/* Emulated cameras for the camera-stack tests: the test programs are linked
 * with the camera emulator, which serves the device nodes named in
 * VEXO_CAMERA_EMU_CAMERAS; a temporary system root holds the stand-in
 * device-database tool and the emulator's log. */
#ifndef VEXO_TEST_CAMERA_EMU_H
#define VEXO_TEST_CAMERA_EMU_H

#include "TempDir.h"

#include <map>
#include <string>

namespace vexo_test {

/* A main head (0C45/6366) on node 0 with YUYV and MJPG. */
extern const char* const kMainHead;
/* A second camera (0C45/6340) on node 2 with YUYV only. */
extern const char* const kSecondCamera;

class EmulatedCameras {
public:
    explicit EmulatedCameras(const std::string& cameras, const std::map<std::string, std::string>& settings = {});
    ~EmulatedCameras();
    EmulatedCameras(const EmulatedCameras&) = delete;
    EmulatedCameras& operator=(const EmulatedCameras&) = delete;

    const std::string& root() const { return dir_.path(); }
    std::string file(const std::string& name) const { return dir_.file(name); }
    std::string Log() const;
    /* Lines of the log that contain the text. */
    int Count(const std::string& text) const;

private:
    TempDir dir_;
    std::map<std::string, std::string> settings_;
};

/* Ends the stream the capture layer may still hold: the layer keeps one
 * device open for the process, and a case's camera manager goes without
 * stopping it. */
void StopCapture();

}  // namespace vexo_test

#endif
