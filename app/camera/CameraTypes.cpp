/*
 * Makes the signal argument types known to Qt by name.
 */
#include "CameraTypes.h"

void RegisterCameraMetaTypes() {
    qRegisterMetaType<cv::Mat>("Mat");
    qRegisterMetaType<cv::RotatedRect>("RotatedRect");
    qRegisterMetaType<cv::Point2f>("Point2f");
}
