/* Runs the test process under the camera emulator: linking this file makes
 * the process start itself again with the emulator preloaded, and gives each
 * test a system root whose device-database tool is the emulator's stand-in. */
#ifndef VEXO_TEST_APP_CAMERAEMU_H
#define VEXO_TEST_APP_CAMERAEMU_H

#include <QString>

namespace vexo_app_test {

/* Points VEXO_SYSROOT at a fresh folder with usr/bin/udevadm, and sets the
 * emulated cameras (the emulator's camera list syntax; empty: one main head). */
void UseEmulatedCameras(const QString& cameras = QString());

}  // namespace vexo_app_test

#endif
