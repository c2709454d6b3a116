/* The camera emulator checked with Debian's v4l2-ctl running under it, and
 * the stand-in device-database tool. */
#include "Scene.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <zbar.h>
#include <string>

using vexo_test::RunCommand;
using vexo_test::TempDir;

namespace {

// Entries are split by semicolons, each a node number and its settings. Node 0 names no formats or
// sizes, so its tests see the emulator's defaults (1920x1080 YUYV at first); node 2 is held to
// YUYV and two sizes.
const std::string kCameras =
    "0:name=Main Head,vid=0c45,pid=6366,serial=sn01ab;1:meta;"
    "2:name=Side Camera,vid=0c45,pid=6340,formats=YUYV,sizes=640x480+320x240";

// Each test has its own folder and so its own log, which several commands of one test share.
class CameraEmulator : public ::testing::Test {
protected:
    /* Runs a command with the emulator preloaded; its standard output. */
    std::string Run(const std::string& command, int* status = nullptr) {
        // The variables are set through env, so only the command is preloaded, not the test
        // process. The single quotes keep the shell from splitting the camera list at its
        // semicolons and spaces, and 2>&1 puts the tool's error text into the failure messages.
        return RunCommand("env LD_PRELOAD=" + std::string(VEXO_CAMERA_EMU_LIB) + " VEXO_CAMERA_EMU_LOG=" + Log() +
                              " VEXO_CAMERA_EMU_CAMERAS='" + kCameras + "' " + command + " 2>&1",
                          status);
    }
    std::string Log() const { return dir.file("emu.log"); }
    TempDir dir;
};

}  // namespace

TEST_F(CameraEmulator, ListsCamerasGroupedWithTheirMetadataNodes) {
    int status = -1;
    const std::string out = Run("v4l2-ctl --list-devices", &status);
    EXPECT_EQ(status, 0) << out;
    // One heading followed by both nodes shows that metadata node 1 shares the bus address of
    // camera node 0; node 2 has another address and so a group of its own.
    EXPECT_NE(out.find("Main Head (usb-0000:00:14.0-1):\n\t/dev/video0\n\t/dev/video1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Side Camera (usb-0000:00:14.0-3):\n\t/dev/video2\n"), std::string::npos) << out;
}

TEST_F(CameraEmulator, ReportsCapabilitiesFormatAndControls) {
    int status = -1;
    const std::string out = Run("v4l2-ctl -d /dev/video0 --all", &status);
    EXPECT_EQ(status, 0) << out;
    for (const char* text : {"Card type        : Main Head", "Width/Height      : 1920/1080",
                             "Pixel Format      : 'YUYV'", "Frames per second: 30.000", "brightness 0x00980900",
                             "auto_exposure 0x009a0901", "exposure_time_absolute 0x009a0902"})
        EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
    EXPECT_EQ(out.find("hue"), std::string::npos);
    EXPECT_EQ(out.find("gamma"), std::string::npos);  // reported disabled
}

TEST_F(CameraEmulator, ListsFormatsWithSizesAndIntervals) {
    const std::string out = Run("v4l2-ctl -d /dev/video2 --list-formats-ext");
    EXPECT_NE(out.find("'YUYV'"), std::string::npos) << out;
    // Node 0 streams MJPG in another test, so its absence here comes from the formats setting of
    // node 2.
    EXPECT_EQ(out.find("'MJPG'"), std::string::npos) << out;
    EXPECT_NE(out.find("Size: Discrete 640x480\n\t\t\tInterval: Discrete 0.033s (30.000 fps)"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Size: Discrete 320x240"), std::string::npos) << out;
    EXPECT_NE(Run("v4l2-ctl -d /dev/video1 --list-formats-ext").find("Type: Video Capture"), 0u);
}

TEST_F(CameraEmulator, StreamsMappedYuyvAndMjpgFrames) {
    int status = -1;
    const std::string yuyv = dir.file("frames.yuyv");
    std::string out = Run("v4l2-ctl -d /dev/video0 --set-fmt-video=width=640,height=480,pixelformat=YUYV "
                          "--stream-mmap --stream-count=5 --stream-to=" + yuyv, &status);
    EXPECT_EQ(status, 0) << out;
    // YUYV takes two bytes a pixel: 640 x 480 x 2 is 614400 bytes a frame, 3072000 for five.
    EXPECT_EQ(vexo_test::ReadFile(yuyv).size(), 5u * 640 * 480 * 2);

    const std::string mjpg = dir.file("frames.mjpg");
    out = Run("v4l2-ctl -d /dev/video0 --set-fmt-video=width=1280,height=720,pixelformat=MJPG "
              "--stream-mmap --stream-count=5 --stream-to=" + mjpg, &status);
    EXPECT_EQ(status, 0) << out;
    const std::string data = vexo_test::ReadFile(mjpg);
    size_t frames = 0, at = 0;
    // A JPEG begins with FF D8 and its next marker again begins with FF, so these three bytes
    // count the frames in the joined stream. Moving on by 3 keeps the same start from being found
    // twice.
    while ((at = data.find("\xff\xd8\xff", at)) != std::string::npos) {
        ++frames;
        at += 3;
    }
    EXPECT_EQ(frames, 5u);
    // Searching from 1 passes over the start at offset 0, so the result is also the length of the
    // first frame.
    const size_t second = data.find("\xff\xd8\xff", 1);
    // The Mat only points at the string's bytes, so data must live until imdecode returns.
    const cv::Mat first = cv::imdecode(cv::Mat(1, static_cast<int>(second), CV_8UC1, const_cast<char*>(data.data())),
                                       cv::IMREAD_COLOR);
    EXPECT_EQ(first.cols, 1280);
    EXPECT_EQ(first.rows, 720);

    // Both streaming runs must be in the log: the second run adds to the text of the first.
    const std::string log = vexo_test::ReadFile(Log());
    for (const char* text : {"open /dev/video0", "VIDIOC_S_FMT -> 0", "buffers node=0 count=",
                             "stream on node=0 640x480 YUYV", "stream on node=0 1280x720 MJPG", "stream off node=0",
                             "munmap", "close /dev/video0"})
        EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
}

TEST_F(CameraEmulator, StandInUdevadmPrintsTheCamerasIdentity) {
    int status = -1;
    const std::string tool = VEXO_CAMERA_UDEVADM;
    // The folders in front of dev/video0 must not keep the tool from finding the node.
    std::string out = Run(tool + " info --query=all /some/root/dev/video0", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("E: ID_VENDOR_ID=0c45\n"), std::string::npos) << out;
    EXPECT_NE(out.find("E: ID_MODEL_ID=6366\n"), std::string::npos) << out;
    // Searching for two lines as one text also fixes their order.
    EXPECT_NE(out.find("E: ID_SERIAL_SHORT=sn01ab\nE: ID_TYPE=video\n"), std::string::npos) << out;
    // The camera list has no node 7: the tool must fail, yet still log the query.
    Run(tool + " info --query=all /dev/video7", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(vexo_test::ReadFile(Log()).find("udevadm /dev/video7"), std::string::npos);
}

TEST(CameraScene, CarriesTheBarcodeOnTheSheet) {
    TempDir dir;
    int status = -1;
    // Needs qrencode on the path; -s 6 draws each module six pixels wide.
    RunCommand("qrencode -o " + dir.file("code.png") + " -s 6 'VX-2026-0042'", &status);
    ASSERT_EQ(status, 0);
    vexo_camera_emu::SceneSpec scene;
    scene.angle = 0;
    scene.barcode = dir.file("code.png");
    cv::Mat gray;
    cv::cvtColor(vexo_camera_emu::RenderScene(cv::Size(1920, 1080), scene), gray, cv::COLOR_BGR2GRAY);
    zbar::ImageScanner scanner;
    // Y800 is one byte a pixel, so the pixel count 1920 x 1080 = 2073600 is also the byte length.
    // The image points at gray's data, which has to outlive the scan.
    zbar::Image image(gray.cols, gray.rows, "Y800", gray.data, gray.total());
    // Exactly one symbol must be found; the assertion also guards the symbol_begin() access below.
    ASSERT_EQ(scanner.scan(image), 1);
    EXPECT_EQ(image.symbol_begin()->get_data(), "VX-2026-0042");
}
