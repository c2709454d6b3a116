/* The V4L2 capture layer against the emulated camera: formats, frame sizes,
 * buffers, the frame hand-over and the controls. */
#include "CameraEmu.h"
#include "Scene.h"
#include "majorV4L2.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

using vexo_test::EmulatedCameras;

namespace {

// The device files live under the cameras' own root, so the tests do not touch the machine's /dev.
std::string Device(const EmulatedCameras& cameras, int node) {
    return cameras.root() + "/dev/video" + std::to_string(node);
}

/* Opens, prepares and starts node 0 of the cameras, at the given size when
 * one is given. */
void StartStream(const EmulatedCameras& cameras, int width = 0, int height = 0) {
    // The size is set between opening and preparing because the buffers are made for the format
    // then in force. The 4 is a request; the driver may grant fewer. A failed ASSERT leaves only
    // this helper, not the test that called it.
    ASSERT_EQ(OpenDeviceV4L2(Device(cameras, 0).c_str()), 0);
    if (width) {
        ASSERT_EQ(SetResolution(width, height), 0);
    }
    ASSERT_EQ(StartVideoPrePare(4), 0);
    ASSERT_EQ(StartVideoStream(), 0);
    ASSERT_EQ(videoIsRun, 1);
}

void StopStream() {
    // Tears down in the reverse order of the start: stream off, buffers released, device closed.
    // The checks on the globals make sure that the next test finds neither a running flag nor an
    // old frame pointer.
    EXPECT_EQ(EndVideoStream(), 0);
    EndVideoStreamClear();
    CloseDeviceV4L2();
    EXPECT_EQ(videoIsRun, -1);
    EXPECT_EQ(rgb24, nullptr);
}

}  // namespace

TEST(V4L2Convert, PixelsAreTruncatedThenClamped) {
    struct Case {
        int y, u, v;
        unsigned r, g, b;
    };
    const Case cases[] = {
        {0, 128, 128, 0, 0, 0},
        {255, 128, 128, 255, 255, 255},
        {128, 0, 255, 255, 82, 0},  // red 302.08 clamped, green 82.57 truncated, blue -93.75 clamped
        {100, 200, 60, 6, 123, 224},
    };
    for (const Case& c : cases) {
        const unsigned p = convert_yuv_to_rgb_pixel(c.y, c.u, c.v);
        // The pixel is packed with red in the lowest byte, green in the next and blue in the
        // third.
        EXPECT_EQ(p & 0xff, c.r) << c.y << "," << c.u << "," << c.v;
        EXPECT_EQ((p >> 8) & 0xff, c.g) << c.y << "," << c.u << "," << c.v;
        EXPECT_EQ((p >> 16) & 0xff, c.b) << c.y << "," << c.u << "," << c.v;
    }
    // Four bytes hold two pixels: a luma for each, with u and v between them shared by both.
    // Neutral chroma of 128 gives black for luma 0 and white for 255.
    const unsigned char yuyv[] = {0, 128, 255, 128};
    unsigned char rgb[6] = {};
    EXPECT_EQ(convert_yuv_to_rgb_buffer(yuyv, rgb, 2, 1), 0);
    const unsigned char expected[] = {0, 0, 0, 255, 255, 255};
    EXPECT_EQ(std::memcmp(rgb, expected, 6), 0);
}

// Covers each u and v with 52 luma values, about 3.4 million groups. The second luma is 255 - y,
// which differs from y throughout, so swapped pixels within a group would be noticed.
TEST(V4L2Convert, WholeFramesMatchThePixelFormula) {
    std::vector<unsigned char> yuyv;
    for (int y = 0; y < 256; y += 5)
        for (int u = 0; u < 256; ++u)
            for (int v = 0; v < 256; ++v) yuyv.insert(yuyv.end(), {static_cast<unsigned char>(y), static_cast<unsigned char>(u),
                                                                   static_cast<unsigned char>(255 - y), static_cast<unsigned char>(v)});
    const unsigned groups = static_cast<unsigned>(yuyv.size() / 4);
    std::vector<unsigned char> rgb(groups * 6);
    convert_yuv_to_rgb_buffer(yuyv.data(), rgb.data(), groups * 2, 1);
    for (unsigned g = 0; g < groups; ++g) {
        for (int k = 0; k < 2; ++k) {
            // Pixel k of group g takes its luma from byte 4g + 2k and writes from byte 6g + 3k:
            // the second pixel of group 1 reads byte 6 and fills bytes 9 to 11.
            const unsigned p = convert_yuv_to_rgb_pixel(yuyv[4 * g + 2 * k], yuyv[4 * g + 1], yuyv[4 * g + 3]);
            const unsigned char* got = &rgb[6 * g + 3 * k];
            ASSERT_EQ(got[0] | (got[1] << 8) | (got[2] << 16), p) << "group " << g;
        }
    }
}

TEST(V4L2Layer, ListsFormatsAndFrameSizes) {
    EmulatedCameras cameras(std::string(vexo_test::kMainHead) + ",sizes=1920x1080+640x480;1:meta");
    ASSERT_EQ(OpenDeviceV4L2(Device(cameras, 0).c_str()), 0);
    EXPECT_STREQ(GetDevName(), "Main Head");
    EXPECT_STREQ(GetDevFmtDesc(0), "YUYV");
    EXPECT_STREQ(GetDevFmtDesc(1), "MJPG");
    // The text "no" marks an index past the last format, so a caller can count upwards until it
    // appears.
    EXPECT_STREQ(GetDevFmtDesc(2), "no");
    EXPECT_STREQ(GetCurDevFmtDesc(), "YUYV");
    EXPECT_EQ(SetDevFmtDesc("MJPG"), 0);
    EXPECT_STREQ(GetCurDevFmtDesc(), "MJPG");
    EXPECT_EQ(SetDevFmtDesc("H264"), 0);  // unknown texts leave the format as it is
    EXPECT_STREQ(GetCurDevFmtDesc(), "MJPG");
    ASSERT_EQ(GetResolutinCount(), 2);
    EXPECT_EQ(GetResolutionWidth(1), 640);
    EXPECT_EQ(GetResolutionHeight(1), 480);
    int w = 0, h = 0;
    // Indices start at 0, so 2 is already outside the two sizes. The error comes back as a
    // positive errno value and not as -1.
    EXPECT_EQ(GetResolutionSize(2, &w, &h), EINVAL);
    EXPECT_EQ(GetCurResWidth(), 1920);
    EXPECT_EQ(GetDevFPS(), 30);
    // The current format record as the last query left it.
    EXPECT_EQ(SetDevFmtDesc("YUYV"), 0);
    EXPECT_EQ(GetDevImgFormat(), 0);
    EXPECT_EQ(GetDevImgWidth(), 1920);
    EXPECT_EQ(GetDevImgHeight(), 1080);
    // YUYV takes two bytes per pixel: 1920 x 2 = 3840 per line, and 1080 lines of that per frame.
    EXPECT_EQ(GetDevImgBytesLine(), 3840);
    EXPECT_EQ(GetDevImgSize(), 1920 * 1080 * 2);
    CloseDeviceV4L2();

    // A metadata node opens without error but offers no picture formats. The lists must come out
    // empty and not keep what the first node filled in.
    ASSERT_EQ(OpenDeviceV4L2(Device(cameras, 1).c_str()), 0);  // metadata node
    EXPECT_EQ(GetResolutinCount(), 0);
    EXPECT_STREQ(GetDevFmtDesc(0), "no");
    EXPECT_STREQ(GetCurDevFmtDesc(), "");
    CloseDeviceV4L2();

    EXPECT_EQ(OpenDeviceV4L2(Device(cameras, 5).c_str()), ENOENT);
}

TEST(V4L2Layer, SetResolutionRefusesASizeTheDriverAdjusts) {
    EmulatedCameras cameras(vexo_test::kMainHead);
    ASSERT_EQ(OpenDeviceV4L2(Device(cameras, 0).c_str()), 0);
    EXPECT_EQ(SetResolution(640, 480), 0);
    // A driver may answer a format request with the nearest size it has and still report success.
    // The layer has to compare what it got with what was asked.
    EXPECT_EQ(SetResolution(800, 600), -1);  // the emulated driver picks 640 x 480
    EXPECT_EQ(GetCurResWidth(), 640);
    EXPECT_EQ(GetCurResHeight(), 480);
    CloseDeviceV4L2();
}

TEST(V4L2Layer, YuyvFramesArriveAsRgbOfTheScene) {
    EmulatedCameras cameras(std::string(vexo_test::kMainHead) + ",formats=YUYV,sizes=640x480");
    StartStream(cameras);
    ASSERT_EQ(GetFrame(), 0);
    const cv::Mat expected = vexo_camera_emu::RenderScene(cv::Size(640, 480), vexo_camera_emu::SceneSpec());
    // The matrix only wraps rgb24, so it is usable until the stream is stopped and that pointer
    // becomes null.
    const cv::Mat got(480, 640, CV_8UC3, rgb24);
    cv::Mat gotBgr;
    cv::cvtColor(got, gotBgr, cv::COLOR_RGB2BGR);
    cv::Mat diff;
    cv::absdiff(gotBgr, expected, diff);
    // Adds up the mean errors of the three channels, an average of 6 levels each. The conversion
    // to YUYV and back loses a little, because two pixels share their chroma and values are
    // truncated.
    EXPECT_LT(cv::mean(diff)[0] + cv::mean(diff)[1] + cv::mean(diff)[2], 3 * 6.0);
    ClearFrame();
    // With the first frame this makes six from four buffers, so ClearFrame must hand buffers back
    // to the driver or the later waits would run dry.
    for (int i = 0; i < 5; ++i) {  // the buffers go round
        ASSERT_EQ(GetFrame(), 0);
        ClearFrame();
    }
    StopStream();
    EXPECT_EQ(cameras.Count("munmap"), 4);
}

TEST(V4L2Layer, MjpgCopyIsBoundedByTheFrameAndTheFrameBuffer) {
    /* The mapped buffers are longer than the frame buffer. */
    EmulatedCameras cameras(std::string(vexo_test::kMainHead) + ",formats=MJPG,sizes=640x480,bigbuf=1");
    StartStream(cameras);
    ASSERT_EQ(GetFrame(), 0);
    EXPECT_GT(buffers_length, 1000u);
    // For MJPG, rgb24 holds the compressed bytes and buffers_length their number. It has to stay
    // below 640 x 480 x 3 = 921600, the size of a decoded frame, although the mapped buffers are
    // longer.
    EXPECT_LT(buffers_length, 640u * 480 * 3);
    const cv::Mat jpeg(1, static_cast<int>(buffers_length), CV_8UC1, rgb24);
    const cv::Mat decoded = cv::imdecode(jpeg, cv::IMREAD_COLOR);
    EXPECT_EQ(decoded.cols, 640);
    EXPECT_EQ(decoded.rows, 480);
    ClearFrame();
    StopStream();
}

TEST(V4L2Layer, SceneFileLiftsAndLaysDownThePage) {
    EmulatedCameras cameras(std::string(vexo_test::kMainHead) + ",formats=YUYV,sizes=640x480",
                            {{"VEXO_CAMERA_EMU_SCENE_FILE", ""}});
    // The file lies in the cameras' folder, so its path is known only once they exist; the
    // variable is filled in afterwards.
    const std::string scene = cameras.file("scene");
    setenv("VEXO_CAMERA_EMU_SCENE_FILE", scene.c_str(), 1);
    vexo_test::WriteFile(scene, "none\n");
    StartStream(cameras);
    /* The brightness of the middle of the view, once the frames queued with
     * the earlier scene have gone. */
    auto middle = [] {
        // Up to four frames may have been filled before the scene changed, so the sixth is sure to
        // show the new one. Its pixels are still in rgb24 after ClearFrame.
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(GetFrame(), 0);
            ClearFrame();
        }
        const cv::Mat rgb(480, 640, CV_8UC3, rgb24);
        return cv::mean(rgb(cv::Rect(220, 140, 200, 200)))[0];
    };
    EXPECT_LT(middle(), 80);
    vexo_test::WriteFile(scene, "5\n");
    EXPECT_GT(middle(), 120);
    StopStream();
}

// The helper asks for four buffers and the driver grants three. Mapping and releasing must both
// follow the granted number.
TEST(V4L2Layer, GrantedBufferCountIsMappedAndReleased) {
    EmulatedCameras cameras(std::string(vexo_test::kMainHead) + ",buffers=3,sizes=640x480");
    StartStream(cameras);
    EXPECT_EQ(cameras.Count("mmap fd="), 3);
    ASSERT_EQ(GetFrame(), 0);
    ClearFrame();
    StopStream();
    EXPECT_EQ(cameras.Count("munmap"), 3);
}

TEST(V4L2Layer, FrameWithoutStreamHoldsNoMutex) {
    EmulatedCameras cameras(vexo_test::kMainHead);
    ASSERT_EQ(OpenDeviceV4L2(Device(cameras, 0).c_str()), 0);
    // A return of 0 therefore does not prove that a frame arrived. The unmatched ClearFrame calls
    // must not upset the mutex either, which the real stream below would show by hanging.
    EXPECT_EQ(GetFrame(), 0);  // not streaming: no frame, no lock
    ClearFrame();
    ClearFrame();
    CloseDeviceV4L2();
    StartStream(cameras, 640, 480);
    ASSERT_EQ(GetFrame(), 0);
    ClearFrame();
    StopStream();
}

TEST(V4L2Layer, SilentCameraTimesOutAfterTenSecondsAndReleasesTheMutex) {
    EmulatedCameras cameras(std::string(vexo_test::kMainHead) + ",sizes=640x480", {{"VEXO_CAMERA_EMU_STOP_AFTER", "1"}});
    StartStream(cameras);
    ASSERT_EQ(GetFrame(), 0);
    ClearFrame();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(GetFrame(), -101);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The window around ten seconds rules out both an early failure and a second full wait. A
    // steady clock is used so that a change of the system time cannot disturb it.
    EXPECT_GT(waited, 9.5);
    EXPECT_LT(waited, 12.0);
    /* The mutex is free: the teardown, which never takes it, and a further
     * frame request both go through. */
    StopStream();
    EXPECT_EQ(GetFrame(), 0);
}

TEST(V4L2Controls, ScanFindsTheCamerasControlsOnly) {
    EmulatedCameras cameras(std::string(vexo_test::kMainHead) + ",hue=1;3:name=Plain,vid=0c45,pid=6366");
    ASSERT_EQ(OpenDeviceV4L2(Device(cameras, 0).c_str()), 0);
    ASSERT_EQ(GetDevControlAll(), 0);
    EXPECT_EQ(GetHueDefaultValue(), 0);
    EXPECT_EQ(GetHueMaximum(), 40);
    EXPECT_EQ(GetBrightnessMinimum(), -64);
    EXPECT_EQ(GetBrightnessMaximum(), 64);
    EXPECT_EQ(GetContrastDefaultValue(), 32);
    EXPECT_EQ(SetBrightnessValue(12), 0);
    EXPECT_EQ(GetBrightnessCurrentValue(), 12);
    // A control that the driver lists as disabled is treated like one that does not exist, and its
    // limits read as EINVAL.
    EXPECT_EQ(GetGammaMaximum(), EINVAL);  // reported disabled: not taken
    EXPECT_EQ(SetExposureManual(), 0);
    EXPECT_EQ(GetExposureMode(), 1);
    EXPECT_EQ(SetExposureAuto(), 0);
    // V4L2 numbers its exposure modes: 1 is manual and 3 is aperture priority, the automatic mode
    // used here.
    EXPECT_EQ(GetExposureMode(), 3);
    EXPECT_EQ(GetExposureMaximum(), 5000);
    EXPECT_EQ(GetWBTADefaultValue(), 1);
    ASSERT_EQ(GetDevCropCap(), 0);
    EXPECT_EQ(GetDevCropCapBW(), 1920);
    EXPECT_EQ(GetDevCropCapDH(), 1080);
    EXPECT_EQ(GetDevCropCapPN(), 1);
    CloseDeviceV4L2();

    /* A later camera without hue does not inherit the earlier one's. */
    ASSERT_EQ(OpenDeviceV4L2(Device(cameras, 3).c_str()), 0);
    // The control values are kept between devices, so a scan has to clear them first. A missing
    // hue reads -1 as its default, which differs from the genuine default of 0 on the first
    // camera.
    ASSERT_EQ(GetDevControlAll(), 0);
    EXPECT_EQ(GetHueDefaultValue(), -1);
    EXPECT_EQ(GetHueMaximum(), EINVAL);
    CloseDeviceV4L2();
}
