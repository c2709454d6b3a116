/*
 * Drives the launcher window through its real buttons and mouse events and checks which windows it
 * opens, when it drags and how it paints. The fixture shows a frameless launcher before each test,
 * and a separate accessor class reads the launcher's own pointers and drag state, which the widget
 * tree alone would not show. The window tests share one pattern: click twice for the same object,
 * close, click again for a new one. They then delete the windows themselves, since closing leaves
 * the objects alive.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include "GuiTest.h"
#include "IndexForm.h"
#include "ReadCardForm.h"
#include "SaneTestBackend.h"
#include "scannerform.h"
#ifdef VEXO_HAVE_CAMERA
#include "MainWidget.h"
#endif

// Sits outside the unnamed namespace so that a friend declaration in another header can name it;
// inside, it would be a different type.
class IndexFormTestAccess {
public:
    static ReadCardForm* card(IndexForm& f) { return f.card; }
    static bool cardOpen(IndexForm& f) { return f.haveOpenCard; }
    static ScannerForm* scanner(IndexForm& f) { return f.scanner; }
#ifdef VEXO_HAVE_CAMERA
    static MainWidget* cam(IndexForm& f) { return f.cam; }
#endif
    static QPoint dragOffset(IndexForm& f) { return f.drag.oldPosition; }
};

namespace {

using Access = IndexFormTestAccess;

class AppIndexFormTest : public testing::Test {
protected:
    void SetUp() override {
        launcher.setWindowFlags(Qt::FramelessWindowHint);
        launcher.show();
        // A fatal failure in SetUp skips the test body, so no test runs against a window that
        // never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&launcher));
    }
    // The name must be the object name of a QToolButton below the launcher. click() emits its
    // signal before it returns, so the result can be checked on the next line.
    void Click(const char* button) { launcher.findChild<QToolButton*>(button)->click(); }
    IndexForm launcher;
};

TEST_F(AppIndexFormTest, EachWindowIsOpenedAtMostOnce) {
    Click("btnCard");
    ReadCardForm* first = Access::card(launcher);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
    const QRect screen = QGuiApplication::screens().first()->geometry();
    EXPECT_EQ(first->pos(), QPoint((screen.width() - first->width()) / 2, (screen.height() - first->height()) / 2));
    Click("btnCard");
    EXPECT_EQ(Access::card(launcher), first);

    first->close();
    EXPECT_FALSE(Access::cardOpen(launcher));
    Click("btnCard");
    ReadCardForm* second = Access::card(launcher);
    // The first form is closed but not yet deleted, so its address cannot be reused and a
    // different pointer proves a new object.
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->isVisible());
    delete first;

    // Closing the launcher leaves the other windows open.
    launcher.findChild<QPushButton*>("btnClose")->click();
    EXPECT_FALSE(launcher.isVisible());
    EXPECT_TRUE(second->isVisible());
    delete second;
}

#ifdef VEXO_HAVE_CAMERA
TEST_F(AppIndexFormTest, TheCameraWindowIsOpenedOnce) {
    Click("btnCam");
    MainWidget* cam = Access::cam(launcher);
    ASSERT_NE(cam, nullptr);
    EXPECT_TRUE(cam->isVisible());
    Click("btnCam");
    EXPECT_EQ(Access::cam(launcher), cam);
    cam->close();
    Click("btnCam");
    EXPECT_NE(Access::cam(launcher), cam);
    delete Access::cam(launcher);
    delete cam;
}
#endif

TEST_F(AppIndexFormTest, TheScannerButtonOpensOneScannerWindow) {
    // Set before the backend and the scanner window are created, so that either would see it;
    // removed at the end for later tests in the same process.
    setenv("VEXO_RELAY_SHEETS", "2", 1);
    vexo_app_test::SaneTestBackend sane("relay");
    Click("btnScanner");
    ScannerForm* scanner = Access::scanner(launcher);
    ASSERT_NE(scanner, nullptr);
    EXPECT_TRUE(scanner->isVisible());
    EXPECT_EQ(scanner->windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
    const QRect screen = QGuiApplication::screens().first()->geometry();
    EXPECT_EQ(scanner->pos(),
              QPoint((screen.width() - scanner->width()) / 2, (screen.height() - scanner->height()) / 2));
    EXPECT_EQ(scanner->findChild<QComboBox*>("cmbDevice")->currentText(), "frontend-tester");
    Click("btnScanner");
    EXPECT_EQ(Access::scanner(launcher), scanner);
    scanner->close();
    Click("btnScanner");
    EXPECT_NE(Access::scanner(launcher), scanner);
    // Both scanner windows go before the local backend object, which lives until the end of the
    // test body.
    delete Access::scanner(launcher);
    delete scanner;
    unsetenv("VEXO_RELAY_SHEETS");
}

TEST_F(AppIndexFormTest, OnlyALeftPressInTheTopStripStartsADrag) {
    // The strip includes row 80 and ends before row 81. The held buttons must be exactly the left
    // one: left and right together start nothing.
    const struct {
        QPoint at;
        Qt::MouseButtons buttons;
        bool drags;
    } cases[] = {
        {{100, 40}, Qt::LeftButton, true},
        {{640, 80}, Qt::LeftButton, true},
        {{100, 81}, Qt::LeftButton, false},
        {{100, 40}, Qt::RightButton, false},
        {{100, 40}, Qt::LeftButton | Qt::RightButton, false},
        {{0, 0}, Qt::LeftButton, false},  // an offset of (0, 0) means no drag
    };
    for (const auto& c : cases) {
        // Built by hand because the button is the left one in every case while the set of held
        // buttons varies.
        QMouseEvent press(QEvent::MouseButtonPress, c.at, launcher.mapToGlobal(c.at), Qt::LeftButton, c.buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&launcher, &press);
        EXPECT_EQ(!Access::dragOffset(launcher).isNull(), c.drags) << c.at.x() << "," << c.at.y();
        // The release clears the offset; otherwise a case that must not drag would still see the
        // offset of the one before.
        QTest::mouseRelease(&launcher, Qt::LeftButton, Qt::NoModifier, c.at);
        EXPECT_TRUE(Access::dragOffset(launcher).isNull());
    }
}

TEST_F(AppIndexFormTest, ScreenshotShowsTheBackgroundAndTheThreeButtons) {
    const QImage shot = launcher.grab().toImage().convertToFormat(QImage::Format_RGB32);
    shot.save(QCoreApplication::applicationDirPath() + "/screenshot-launcher.png");
    // The fixed pixel positions below hold only for this size, so a scaled grab stops here.
    ASSERT_EQ(shot.size(), QSize(640, 300));
    // The title band of the background picture is dark, the lower part light.
    EXPECT_LT(qGray(shot.pixel(200, 10)), 120);
    EXPECT_GT(qGray(shot.pixel(20, 290)), 200);
    // The close button is red.
    const QColor close = shot.pixelColor(625, 12);
    EXPECT_GT(close.red(), 150);
    EXPECT_LT(close.green(), 60);
    // Each button shows an icon and a caption: dark pixels in its third.
    for (int third = 0; third < 3; ++third) {
        // Each third is 193 pixels wide, less a gap of 10: columns 35 to 217, 228 to 410 and 421
        // to 603. With 150 rows that is 27450 pixels, of which more than 200 must be dark.
        int dark = 0;
        for (int y = 115; y < 265; ++y)
            for (int x = 35 + third * 193; x < 35 + (third + 1) * 193 - 10; ++x)
                if (qGray(shot.pixel(x, y)) < 140) ++dark;
        EXPECT_GT(dark, 200) << "button " << third;
    }
}

}  // namespace
