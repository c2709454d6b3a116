/* A stand-in for the device-database tool, for tests: "udevadm info
 * --query=all PATH" prints the properties of the emulated camera whose node
 * PATH names, from the emulator's configuration. VEXO_CAMERA_EMU_UDEVADM_HANG
 * makes it sleep that many seconds first. */
#include "EmuConfig.h"
#include "EmuLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace vexo_camera_emu;

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("usage: udevadm info --query=all DEVICE\n"
                    "The camera emulator's stand-in: prints the udev properties of the emulated\n"
                    "camera at DEVICE (/dev/videoN) as VEXO_CAMERA_EMU_CAMERAS describes it.\n"
                    "  --help   print this text and exit\n");
        return 0;
    }
    const EmuConfig config = ReadConfig();
    SetLogFile(config.log);
    const char* path = argc > 0 ? argv[argc - 1] : "";
    Log("udevadm %s", path);
    if (const char* hang = std::getenv("VEXO_CAMERA_EMU_UDEVADM_HANG")) sleep(static_cast<unsigned>(std::atoi(hang)));
    if (argc != 4 || std::strcmp(argv[1], "info") != 0 || std::strcmp(argv[2], "--query=all") != 0) {
        std::fprintf(stderr, "usage: udevadm info --query=all DEVICE\n");
        return 2;
    }
    const char* video = std::strstr(path, "/dev/video");
    const CameraSpec* camera = video ? FindCamera(config, std::atoi(video + 10)) : nullptr;
    if (!camera) {
        std::fprintf(stderr, "Unknown device \"%s\": No such device\n", path);
        return 4;
    }
    const int n = camera->node;
    const std::string model = camera->name;
    std::printf("P: /devices/pci0000:00/0000:00:14.0/usb1/1-%d/1-%d:1.0/video4linux/video%d\n", n + 1, n + 1, n);
    std::printf("N: video%d\nL: 0\n", n);
    std::printf("E: DEVPATH=/devices/pci0000:00/0000:00:14.0/usb1/1-%d/1-%d:1.0/video4linux/video%d\n", n + 1, n + 1, n);
    std::printf("E: DEVNAME=/dev/video%d\nE: MAJOR=81\nE: MINOR=%d\nE: SUBSYSTEM=video4linux\n", n, n);
    std::printf("E: ID_V4L_CAPABILITIES=%s\n", camera->meta ? ":" : ":capture:");
    std::printf("E: ID_VENDOR=Vexo\nE: ID_VENDOR_ENC=Vexo\nE: ID_VENDOR_ID=%s\n", camera->vid.c_str());
    std::printf("E: ID_MODEL=%s\nE: ID_MODEL_ENC=%s\nE: ID_MODEL_ID=%s\n", model.c_str(), model.c_str(),
                camera->pid.c_str());
    std::printf("E: ID_REVISION=0100\nE: ID_SERIAL=Vexo_%s_%s\n", model.c_str(), camera->serial.c_str());
    std::printf("E: ID_SERIAL_SHORT=%s\nE: ID_TYPE=video\nE: ID_BUS=usb\nE: ID_USB_INTERFACES=:0e0100:0e0200:\n",
                camera->serial.c_str());
    return 0;
}
