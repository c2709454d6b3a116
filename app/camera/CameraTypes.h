/* The OpenCV types that travel in the camera stack's queued signals, under the
 * short names the signal signatures use ("Mat", "RotatedRect", "Point2f"). */
#ifndef VEXO_CAMERA_CAMERATYPES_H
#define VEXO_CAMERA_CAMERATYPES_H

#include <QMetaType>
#include <opencv2/core.hpp>

using cv::Mat;
using cv::Point2f;
using cv::RotatedRect;

Q_DECLARE_METATYPE(cv::Mat)
Q_DECLARE_METATYPE(cv::RotatedRect)
Q_DECLARE_METATYPE(cv::Point2f)

/* Registers the three types under their short names for queued delivery. */
void RegisterCameraMetaTypes();

#endif
