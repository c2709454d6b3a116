/*
 * Restarts the process through exec so that the dynamic linker preloads the emulator library, and
 * later, test by test, lays out a system root and sets the environment variables that choose the
 * emulated cameras. The restart runs as a constructor, so main is first reached in the new process
 * image, with the same arguments.
 */
#include "CameraEmu.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GuiTest.h"

namespace {

/* Before main: start again with the emulator preloaded, unless it already is. */
__attribute__((constructor)) void PreloadCameraEmulator() {
    const char* preload = std::getenv("LD_PRELOAD");
    // The new image runs this constructor too; finding the library in LD_PRELOAD ends the cycle
    // after one restart.
    if (preload && std::strstr(preload, VEXO_CAMERA_EMU_LIB)) return;
    std::string libs = VEXO_CAMERA_EMU_LIB;
    if (preload && *preload) libs += std::string(":") + preload;
    setenv("LD_PRELOAD", libs.c_str(), 1);
    // The sanitizer runtime is then not first in the library list.
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);

    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (size_t start = 0; start < all.size();) {
        const size_t end = all.find('\0', start);
        args.push_back(all.substr(start, end - start));
        start = end == std::string::npos ? all.size() : end + 1;
    }
    std::vector<char*> argv;
    // The pointers lead into args, which must not grow or change from here on.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    _exit(127);
}

}  // namespace

namespace vexo_app_test {

void UseEmulatedCameras(const QString& cameras) {
    const QString root = HomeDir() + "/sysroot";
    QDir().mkpath(root + "/usr/bin");
    // QFile::link does not replace an existing name, so a second call in one home folder needs the
    // old link gone.
    QFile::remove(root + "/usr/bin/udevadm");
    QFile::link(VEXO_CAMERA_UDEVADM, root + "/usr/bin/udevadm");
    qputenv("VEXO_SYSROOT", QFile::encodeName(root));
    if (cameras.isEmpty())
        qunsetenv("VEXO_CAMERA_EMU_CAMERAS");
    else
        qputenv("VEXO_CAMERA_EMU_CAMERAS", cameras.toUtf8());
}

}  // namespace vexo_app_test
