/* The V4L2 capture layer: plain functions over one open camera device and
 * process-wide state (the device, its memory-mapped capture buffers, one RGB
 * frame buffer and the frame mutex).
 *
 * Results: 0 for success, the system error number for a failed system call,
 * -1 for the layer's own checks and -101 when no frame arrives within 10 s.
 *
 * Frame hand-over: only the frame thread calls GetFrame and ClearFrame.
 * GetFrame returns 0 with the frame mutex held while the stream runs; until
 * ClearFrame, rgb24 and buffers_length hold the frame. Every other result has
 * already released the mutex. Stream and memory functions are called only
 * while no frame thread runs. */
#ifndef VEXO_CAMERA_MAJORV4L2_H
#define VEXO_CAMERA_MAJORV4L2_H

#include <atomic>
#include <cstdint>

/* 0 before any open, -1 after an open and after the buffers are released,
 * 1 while the stream is on. */
extern std::atomic<int> videoIsRun;
/* The frame buffer: WIDTH x HEIGHT x 3 bytes; RGB pixels of a YUYV frame or
 * the compressed data of an MJPG frame. */
extern unsigned char* rgb24;
/* Bytes of the last MJPG frame copied into rgb24. */
extern uint32_t buffers_length;

int OpenDeviceV4L2(const char* path);
void CloseDeviceV4L2();
/* Card name (at most 32 characters), or "" when the query fails; the device
 * is then closed already. */
const char* GetDevName();
/* Current pixel format as four characters ("YUYV", "MJPG"), "" on failure. */
const char* GetCurDevFmtDesc();
/* Format of the given index, or "no" past the last one. */
const char* GetDevFmtDesc(int index);
int SetDevFmtDesc(const char* format);

/* Frame sizes of the first listed format. */
int GetResolutinCount();
int GetResolutionWidth(int index);
int GetResolutionHeight(int index);
/* The frame size of the given index with the error kept apart from the size:
 * 0 and the size, or the system error number. */
int GetResolutionSize(int index, int* width, int* height);
int GetCurResWidth();
int GetCurResHeight();
/* 0 and the current size, or the system error number. */
int GetCurResSize(int* width, int* height);
int SetResolution(int width, int height);

/* Sets up four capture buffers (the count asked for is not used) and the
 * frame buffer. */
int StartVideoPrePare(int count);
int StartVideoStream();
int GetFrame();
void ClearFrame();
int EndVideoStream();
void EndVideoStreamClear();

int convert_yuv_to_rgb_buffer(const unsigned char* yuv, unsigned char* rgb, unsigned int width,
                              unsigned int height);
/* One pixel packed as red in the lowest byte, then green, then blue. */
unsigned int convert_yuv_to_rgb_pixel(int y, int u, int v);

/* Further queries of the current device and format record. */
int GetDevFPS();
int GetDevImgFormat();
int GetDevImgWidth();
int GetDevImgHeight();
int GetDevImgSize();
int GetDevImgBytesLine();

/* Camera controls: GetDevControlAll finds the controls the open camera offers;
 * the readers return the value or the system error number, the setters 0 or
 * the system error number. */
int GetDevControlAll();

#define VEXO_CAMERA_CONTROL_FAMILY(Name) \
    int Get##Name##Maximum();            \
    int Get##Name##Minimum();            \
    int Get##Name##Step();               \
    int Get##Name##DefaultValue();       \
    int Get##Name##CurrentValue();       \
    int Set##Name##Value(int value);
VEXO_CAMERA_CONTROL_FAMILY(Brightness)
VEXO_CAMERA_CONTROL_FAMILY(Contrast)
VEXO_CAMERA_CONTROL_FAMILY(Saturation)
VEXO_CAMERA_CONTROL_FAMILY(Hue)
VEXO_CAMERA_CONTROL_FAMILY(Gamma)
VEXO_CAMERA_CONTROL_FAMILY(PLF)
VEXO_CAMERA_CONTROL_FAMILY(WBT)
VEXO_CAMERA_CONTROL_FAMILY(Sharpness)
VEXO_CAMERA_CONTROL_FAMILY(BC)
VEXO_CAMERA_CONTROL_FAMILY(Exposure)
#undef VEXO_CAMERA_CONTROL_FAMILY

/* Automatic white balance has no step reader. */
int GetWBTAMaximum();
int GetWBTAMinimum();
int GetWBTADefaultValue();
int GetWBTACurrentValue();
int SetWBTAValue(int value);

/* Exposure mode: current value, default value, aperture priority (3) or
 * manual (1). */
int GetExposureMode();
int GetExposureAutoDefaultValue();
int SetExposureAuto();
int SetExposureManual();

/* Crop capabilities: GetDevCropCap queries them, the others read the last
 * answer (bounds, default rectangle, pixel aspect). */
int GetDevCropCap();
int GetDevCropCapBL();
int GetDevCropCapBT();
int GetDevCropCapBW();
int GetDevCropCapBH();
int GetDevCropCapDL();
int GetDevCropCapDT();
int GetDevCropCapDW();
int GetDevCropCapDH();
int GetDevCropCapPN();
int GetDevCropCapPD();

#endif
