/* Fixed system paths of the camera stack. The environment variable
 * VEXO_SYSROOT, when set, prefixes every one of them, so that tests can
 * substitute the device nodes and the device-database tool. */
#ifndef VEXO_CAMERA_CAMERAPATHS_H
#define VEXO_CAMERA_CAMERAPATHS_H

#include <QString>

namespace vexo_camera {

QString CameraSystemPath(const QString& absolute);
/* "/dev/video" followed by the number. */
QString VideoDevicePath(int number);
/* The device-database tool, by absolute path so that PATH cannot choose it. */
QString UdevadmPath();

}  // namespace vexo_camera

#endif
