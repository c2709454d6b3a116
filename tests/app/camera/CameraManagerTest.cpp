/* The camera manager's discovery, identification and streaming control
 * against emulated cameras and the stand-in device-database tool. */
#include "CameraEmu.h"
#include "QtApp.h"
#include "majorV4L2.h"
#include "videoDeviceOperate.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QtGlobal>
#include <sys/stat.h>

using vexo_test::EmulatedCameras;

class videoDeviceOperateTestAccess {
public:
    static QStringList DevNames(const videoDeviceOperate& m) { return m.devNames; }
    static int CurrentResIndex(const videoDeviceOperate& m) { return m.currentResIndex; }
    static void StreamStopped(videoDeviceOperate& m) { m.reciveStreamStop(); }
};
using Access = videoDeviceOperateTestAccess;

namespace {

const std::string kUnknownCamera = "4:name=Web Camera,vid=1234,pid=5678";

std::string Cameras(std::initializer_list<std::string> list) {
    std::string text;
    for (const std::string& camera : list) text += camera + ";";
    return text;
}

QStringList* g_messages = nullptr;

void KeepMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (g_messages) *g_messages << text;
}

class CameraManager : public ::testing::Test {
protected:
    void SetUp() override { vexo_test::EnsureQtApp(); }
    void TearDown() override { vexo_test::StopCapture(); }
};

}  // namespace

TEST_F(CameraManager, FindsSeveralCamerasWithTheirIdentities) {
    EmulatedCameras cameras(Cameras({std::string(vexo_test::kMainHead) + ",sizes=1920x1080+640x480", "1:meta",
                                     vexo_test::kSecondCamera, kUnknownCamera}));
    videoDeviceOperate manager;
    const QString root = QString::fromStdString(cameras.root());
    EXPECT_EQ(Access::DevNames(manager),
              QStringList({root + "/dev/video0", root + "/dev/video2", root + "/dev/video4"}));
    EXPECT_EQ(manager.GetDeviceNames(), QStringList({"Main Head", "Side Camera", "Web Camera"}));
    EXPECT_EQ(manager.GetResolutions(0), QStringList({"1920*1080", "640*480"}));
    EXPECT_EQ(manager.GetResolutions(1), QStringList({"640*480", "320*240"}));
    EXPECT_EQ(manager.GetDeviceType(0), kCameraMainHead);  // lower-case ids compared in upper case
    EXPECT_EQ(manager.GetDeviceType(1), kCameraSecond);
    EXPECT_EQ(manager.GetDeviceType(2), kCameraUnknown);
    EXPECT_EQ(manager.GetVideoDeviceSN(), QString("SN01AB"));
    const int runs = cameras.Count("udevadm");
    EXPECT_EQ(manager.GetDeviceType(-1), kCameraUnknown);
    EXPECT_EQ(manager.GetDeviceType(3), kCameraUnknown);
    EXPECT_EQ(cameras.Count("udevadm"), runs);  // no tool run for an index outside the list
    EXPECT_EQ(manager.StartRunVideo(2), -1);    // an unknown camera is never started
    EXPECT_EQ(cameras.Count("stream on"), 0);
}

TEST_F(CameraManager, ListsACameraWhateverItsNameQueryGives) {
    // An empty card name, and a node whose capability query fails (the
    // capture layer closes it then, so its sizes cannot be read).
    EmulatedCameras cameras(Cameras({std::string(vexo_test::kMainHead) + ",name=", "1:nocap"}));
    videoDeviceOperate manager;
    const QString root = QString::fromStdString(cameras.root());
    EXPECT_EQ(Access::DevNames(manager), QStringList({root + "/dev/video0", root + "/dev/video1"}));
    EXPECT_EQ(manager.GetDeviceNames(), QStringList({"", ""}));
    EXPECT_EQ(manager.GetResolutions(0), QStringList({"1920*1080", "1280*720", "640*480"}));
    EXPECT_EQ(manager.GetResolutions(1), QStringList());
    EXPECT_EQ(manager.StartRunMain(), 1);
}

TEST_F(CameraManager, ABufferSetUpThatFailsClosesTheCameraAndSaysWhy) {
    EmulatedCameras cameras(Cameras({std::string(vexo_test::kMainHead) + ",nomap"}));
    videoDeviceOperate manager;
    QStringList messages;
    g_messages = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(KeepMessage);
    const int opensBefore = cameras.Count("open /dev/video0");
    const int closesBefore = cameras.Count("close /dev/video0");
    EXPECT_EQ(manager.StartRunMain(), 0);
    qInstallMessageHandler(previous);
    g_messages = nullptr;
    EXPECT_TRUE(messages.contains("StartVideoPrePare Error! Unknown error -1")) << messages.join('|').toStdString();
    EXPECT_EQ(cameras.Count("open /dev/video0") - opensBefore, 1);
    EXPECT_EQ(cameras.Count("close /dev/video0") - closesBefore, 1);
    EXPECT_EQ(cameras.Count("stream on"), 0);
    EXPECT_EQ(manager.currentRunIndex, -1);
}

TEST_F(CameraManager, WithoutCamerasTheListsStayEmpty) {
    EmulatedCameras cameras("");
    videoDeviceOperate manager;
    EXPECT_TRUE(manager.GetDeviceNames().isEmpty());
    EXPECT_TRUE(manager.GetResolutions(0).isEmpty());
    EXPECT_EQ(manager.GetDeviceType(0), kCameraUnknown);
    EXPECT_EQ(manager.StartRunMain(), 0);
    EXPECT_TRUE(manager.GetVideoDeviceSN().isNull());
}

TEST_F(CameraManager, DeviceDatabaseToolIsTakenByAbsolutePathNotFromPath) {
    EmulatedCameras cameras(vexo_test::kMainHead);
    /* A tool of the same name first on PATH would claim a second camera. */
    mkdir(cameras.file("path").c_str(), 0755);
    vexo_test::WriteFile(cameras.file("path/udevadm"),
                         "#!/bin/sh\ntouch " + cameras.file("path-tool-ran") +
                             "\necho 'E: ID_VENDOR_ID=0c45'\necho 'E: ID_MODEL_ID=6340'\n");
    chmod(cameras.file("path/udevadm").c_str(), 0755);
    const std::string oldPath = getenv("PATH");
    setenv("PATH", (cameras.file("path") + ":" + oldPath).c_str(), 1);
    videoDeviceOperate manager;
    EXPECT_EQ(manager.GetDeviceType(0), kCameraMainHead);
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_FALSE(vexo_test::FileExists(cameras.file("path-tool-ran")));
}

TEST_F(CameraManager, StartsTheMainHeadInMjpgAndKeepsItRunning) {
    EmulatedCameras cameras(Cameras({std::string(vexo_test::kMainHead) + ",sizes=1920x1080+640x480",
                                     vexo_test::kSecondCamera}));
    videoDeviceOperate manager;
    ASSERT_EQ(manager.StartRunMain(), 1);
    EXPECT_EQ(manager.currentRunIndex, 0);
    EXPECT_EQ(Access::CurrentResIndex(manager), 0);
    EXPECT_EQ(videoIsRun, 1);
    EXPECT_EQ(cameras.Count("stream on node=0 1920x1080 MJPG"), 1);
    const int opens = cameras.Count("open /dev/video0");
    EXPECT_EQ(manager.StartRunMain(), 1);  // already running: not reopened
    EXPECT_EQ(cameras.Count("open /dev/video0"), opens);

    /* Starting the second camera stops the first; it streams YUYV. */
    ASSERT_EQ(manager.StartRunSub(), 1);
    EXPECT_EQ(manager.currentRunIndex, 1);
    EXPECT_EQ(cameras.Count("stream off node=0"), 1);
    EXPECT_EQ(cameras.Count("stream on node=2 640x480 YUYV"), 1);
    EXPECT_EQ(manager.StopRunVideo(), 1);
    EXPECT_EQ(manager.currentRunIndex, -1);
    EXPECT_EQ(manager.StopRunVideo(), 0);
    EXPECT_EQ(manager.ChangeVideoDevice(0), 0);  // only a streaming camera is changed
    EXPECT_EQ(manager.StartRunByID("0c45", "6366"), 1);
    EXPECT_EQ(manager.currentRunIndex, 0);
    EXPECT_EQ(manager.ChangeVideoDevice(2), 0);
    EXPECT_EQ(manager.ChangeVideoDevice(-1), 0);
    EXPECT_EQ(manager.currentRunIndex, 0);
    EXPECT_EQ(manager.ChangeVideoDevice(1), 1);
    EXPECT_EQ(manager.currentRunIndex, 1);
}

TEST_F(CameraManager, MainHeadAbsentStartsNothing) {
    EmulatedCameras cameras(vexo_test::kSecondCamera);
    videoDeviceOperate manager;
    EXPECT_EQ(manager.StartRunMain(), 0);
    EXPECT_EQ(manager.currentRunIndex, -1);
    EXPECT_EQ(cameras.Count("stream on"), 0);
}

TEST_F(CameraManager, ChangesResolutionKeepingTheFormat) {
    EmulatedCameras cameras(std::string(vexo_test::kMainHead) + ",sizes=1920x1080+1280x720+640x480");
    videoDeviceOperate manager;
    ASSERT_EQ(manager.StartRunMain(), 1);
    EXPECT_EQ(manager.ChangeResolution(0), 1);  // the size in use: nothing is touched
    EXPECT_EQ(cameras.Count("stream off"), 0);
    EXPECT_EQ(manager.ChangeResolution(3), 0);
    EXPECT_EQ(manager.ChangeResolution(-1), 0);
    EXPECT_EQ(videoIsRun, 1);
    ASSERT_EQ(manager.ChangeResolution(2), 1);
    EXPECT_EQ(cameras.Count("stream on node=0 640x480 MJPG"), 1);
    EXPECT_EQ(Access::CurrentResIndex(manager), 2);
    EXPECT_EQ(manager.currentRunIndex, 0);
    EXPECT_EQ(GetCurResWidth(), 640);
    manager.ChangeCutMode(0);
    EXPECT_EQ(manager.StopRunVideo(), 1);
    EXPECT_EQ(manager.ChangeResolution(1), 0);  // nothing streams
}

TEST_F(CameraManager, LostStreamLetsTheSameCameraStartAgain) {
    EmulatedCameras cameras(vexo_test::kMainHead);
    videoDeviceOperate manager;
    ASSERT_EQ(manager.StartRunMain(), 1);
    /* What the frame thread does when frames stop: tear down, then report. */
    EndVideoStream();
    EndVideoStreamClear();
    CloseDeviceV4L2();
    Access::StreamStopped(manager);
    EXPECT_EQ(manager.currentRunIndex, -1);
    const int opens = cameras.Count("open /dev/video0");
    ASSERT_EQ(manager.StartRunMain(), 1);
    EXPECT_EQ(cameras.Count("open /dev/video0"), opens + 1);
}
