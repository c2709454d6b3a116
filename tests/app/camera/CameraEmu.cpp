#include "CameraEmu.h"

#include "majorV4L2.h"

#include <cstdlib>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vexo_test {

const char* const kMainHead = "0:name=Main Head,vid=0c45,pid=6366,serial=sn01ab";
const char* const kSecondCamera = "2:name=Side Camera,vid=0c45,pid=6340,serial=side02,formats=YUYV,sizes=640x480+320x240";

EmulatedCameras::EmulatedCameras(const std::string& cameras, const std::map<std::string, std::string>& settings)
    : settings_(settings) {
    mkdir(dir_.file("usr").c_str(), 0755);
    mkdir(dir_.file("usr/bin").c_str(), 0755);
    if (symlink(VEXO_CAMERA_UDEVADM, dir_.file("usr/bin/udevadm").c_str()) != 0) std::abort();
    settings_["VEXO_SYSROOT"] = dir_.path();
    settings_["VEXO_CAMERA_EMU_LOG"] = dir_.file("emu.log");
    settings_["VEXO_CAMERA_EMU_CAMERAS"] = cameras;
    for (const auto& [name, value] : settings_) setenv(name.c_str(), value.c_str(), 1);
}

EmulatedCameras::~EmulatedCameras() {
    for (const auto& entry : settings_) unsetenv(entry.first.c_str());
}

std::string EmulatedCameras::Log() const {
    return FileExists(dir_.file("emu.log")) ? ReadFile(dir_.file("emu.log")) : std::string();
}

int EmulatedCameras::Count(const std::string& text) const {
    std::istringstream in(Log());
    int count = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos) ++count;
    return count;
}

void StopCapture() {
    if (videoIsRun > 0) {
        EndVideoStream();
        EndVideoStreamClear();
    }
    CloseDeviceV4L2();
}

}  // namespace vexo_test
