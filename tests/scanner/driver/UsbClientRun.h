/* The USB client of the driver tests run under umockdev-wrapper against an
 * emulated scanner: the client's steps with a model build of the library,
 * and the lines it wrote (page N's bytes lie in the folder's
 * "client.txt.N"). */
#ifndef OVRDRV_TESTS_USBCLIENTRUN_H
#define OVRDRV_TESTS_USBCLIENTRUN_H

#include <string>
#include <vector>

#include "DriverTestSupport.h"
#include "Gen2Usb.h"
#include "TempDir.h"

namespace ovrdrv_test {

inline ClientLines RunUsbClient(const char* client, const char* library, Scanner& scanner,
                                const std::vector<std::string>& steps, vexo_test::TempDir& dir) {
    vexo_emu::gen2::UsbFront front(scanner);
    EnableDriverLog(dir);
    const std::string out = dir.file("client.txt");
    std::vector<std::string> argv = {client, library, out};
    argv.insert(argv.end(), steps.begin(), steps.end());
    ClientLines run;
    run.status = front.Run(argv, {"HOME=" + dir.path(), "VEXO_SYSROOT=" + dir.path()}, 60000);
    run.lines = vexo_test::ReadWordLines(out);
    return run;
}

}  // namespace ovrdrv_test

#endif
