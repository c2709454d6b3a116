/* The document-camera window's test fixture: the window on the emulated
 * camera, with access to its state and helpers to find, click and capture. */
#ifndef VEXO_TEST_APP_CAMERAWINDOWFIXTURE_H
#define VEXO_TEST_APP_CAMERAWINDOWFIXTURE_H

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "CameraEmu.h"
#include "CombineForm.h"
#include "Config.h"
#include "GuiTest.h"
#include "MainWidget.h"
#include "SeriesCaptureDialog.h"
#include "pdfmerge.h"
#include "videoDeviceOperate.h"

class MainWidgetTestAccess {
public:
    static bool camera(MainWidget& w) { return w.hasOpenedCam; }
    static int count(MainWidget& w) { return w.captureCount; }
    static int rotation(MainWidget& w) { return w.rotateType; }
    static videoDeviceOperate* manager(MainWidget& w) { return w.videoOperate; }
    // Assigns the member directly: the list widget sees no click and emits no signal.
    static void select(MainWidget& w, QListWidgetItem* item) { w.curItem = item; }
    static CombineForm* combine(MainWidget& w) { return w.combine; }
    static PDFMerge* collection(MainWidget& w) { return w.pdfMerg; }
    static SeriesCaptureDialog* series(MainWidget& w) { return w.sc; }
};

namespace vexo_app_test {

using Access = MainWidgetTestAccess;

class AppCameraWindowTest : public testing::Test {
protected:
    // Leaves the window unopened, so that a test can store settings or change the emulated cameras
    // before it calls Open.
    void SetUp() override {
        UseEmulatedCameras();
        folder = HomeDir() + "/captures";
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    void TearDown() override {
        delete window;
        // The environment belongs to the whole process, so a scene file set by one test would
        // otherwise still apply in the next.
        qunsetenv("VEXO_CAMERA_EMU_SCENE_FILE");
    }
    /* Stores settings as an earlier run of the window would have. */
    void Store(const QString& key, const QVariant& value) {
        Config config;
        config.Set("Vexo", key, value);
    }
    // Call it once per test: TearDown deletes just the window that the pointer holds last. A
    // failed ASSERT here returns from this helper alone, and the calling function goes on.
    void Open() {
        window = new MainWidget(nullptr);
        // Set before show(), because changing the flags of a visible widget hides it again.
        window->setWindowFlags(Qt::FramelessWindowHint);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    /* Opens the window on the capture folder and waits for the first region. */
    void OpenWithCamera() {
        Store("savePath", folder);
        Open();
        ASSERT_TRUE(Access::camera(*window));
        ASSERT_TRUE(WaitForRegion());
    }
    /* Waits until the manager's region, saved as a picture, satisfies ok:
     * the frame thread has caught up with a change of settings. */
    bool WaitForCapture(const std::function<bool(const QImage&)>& ok) {
        const QString probe = HomeDir() + "/probe.png";
        // Each poll overwrites the same probe file, and ok sees the picture only after CaptureFile
        // has returned 1. The limit is 20 seconds.
        return WaitFor([&] { return Access::manager(*window)->CaptureFile(probe) == 1 && ok(QImage(probe)); },
                       20000);
    }
    bool WaitForSize(QSize size) {
        return WaitForCapture([&](const QImage& image) { return image.size() == size; });
    }
    QSize Resolution() {
        // A text such as "1920*1080" gives QSize(1920, 1080). value() yields an empty string for a
        // missing part, which toInt turns into 0.
        const QStringList size = Child<QComboBox>("cmbResolution")->currentText().split('*');
        return QSize(size.value(0).toInt(), size.value(1).toInt());
    }
    bool WaitForRegion() {
        const QString probe = HomeDir() + "/probe.png";
        return WaitFor([&] { return Access::manager(*window)->CaptureFile(probe) == 1; }, 20000);
    }
    template <typename T>
    T* Child(const char* name) {
        // Null when the window has no descendant of this type and object name; the helpers below
        // use the result unchecked.
        return window->findChild<T*>(name);
    }
    QPushButton* Button(const char* name) { return Child<QPushButton>(name); }
    QListWidget* List() { return Child<QListWidget>("listWidget"); }
    QStringList Listed() {
        QStringList names;
        for (int i = 0; i < List()->count(); ++i) names << List()->item(i)->text();
        return names;
    }
    QString Listed(int row) { return List()->item(row)->toolTip(); }
    void SelectFormat(const QString& format) {
        QComboBox* box = Child<QComboBox>("cmbFormat");
        // findText gives -1 for an unknown format, which clears the selection, so the check on the
        // next line fails.
        box->setCurrentIndex(box->findText(format));
        ASSERT_EQ(box->currentText(), format);
    }
    QStringList Capture(const char* button = "btnCapture") {
        // Must exist before the click: a modal dialog may keep click() from returning, and the
        // answerer's timer closes it from inside the dialog's own event loop.
        ModalAnswerer answerer;
        Button(button)->click();
        // Longer than the answerer's 20 ms interval, so a dialog that opens just after the click
        // is met as well.
        QTest::qWait(30);
        return answerer.messages;
    }

    QString folder;
    MainWidget* window = nullptr;
};

}  // namespace vexo_app_test

#endif
