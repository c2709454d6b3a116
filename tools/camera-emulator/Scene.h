/* The emulated camera's picture: a sheet of paper with text-like marks, turned
 * by a known angle, on a darker desk; and its encodings as YUYV and MJPG
 * frames. */
#ifndef VEXO_CAMERA_EMU_SCENE_H
#define VEXO_CAMERA_EMU_SCENE_H

#include "EmuConfig.h"

#include <opencv2/core.hpp>
#include <vector>

namespace vexo_camera_emu {

/* Upright size of the sheet in a frame of the given size. */
cv::Size SheetSize(cv::Size frame);
/* The sheet's face, upright: a dark title bar across the top, a dark block at
 * the top-left corner, rows of marks, and the barcode image at the bottom
 * right when one is given. */
cv::Mat DrawSheet(cv::Size sheet, const std::string& barcode);
/* The frame (blue, green, red): the sheet turned counter-clockwise by the
 * scene's angle about the frame's centre, on the desk. */
cv::Mat RenderScene(cv::Size frame, const SceneSpec& scene);
/* YUYV bytes of a frame of even width. */
std::vector<unsigned char> BgrToYuyv(const cv::Mat& bgr);
std::vector<unsigned char> EncodeJpeg(const cv::Mat& bgr, bool gray);

}  // namespace vexo_camera_emu

#endif
