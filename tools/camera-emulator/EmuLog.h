/* The emulator's log: one line per call it served, appended to the file that
 * VEXO_CAMERA_EMU_LOG names. */
#ifndef VEXO_CAMERA_EMU_LOG_H
#define VEXO_CAMERA_EMU_LOG_H

#include <string>

namespace vexo_camera_emu {

void SetLogFile(const std::string& path);
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
/* The request's name ("VIDIOC_S_FMT"), or its number in hexadecimal. */
std::string IoctlName(unsigned long request);

}  // namespace vexo_camera_emu

#endif
