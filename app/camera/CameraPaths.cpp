/*
 * Prepends the sysroot to an absolute path, joining the two unchanged.
 */
#include "CameraPaths.h"

#include <cstdlib>

namespace vexo_camera {

QString CameraSystemPath(const QString& absolute) {
    // Read on every call, never cached; an empty value counts as unset.
    const char* root = std::getenv("VEXO_SYSROOT");
    return root && *root ? QString::fromLocal8Bit(root) + absolute : absolute;
}

QString VideoDevicePath(int number) { return CameraSystemPath(QStringLiteral("/dev/video%1").arg(number)); }

QString UdevadmPath() { return CameraSystemPath(QStringLiteral("/usr/bin/udevadm")); }

}  // namespace vexo_camera
