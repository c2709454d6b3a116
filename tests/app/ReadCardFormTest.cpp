#include <gtest/gtest.h>
#include <signal.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "GuiTest.h"
#include "ReadCardForm.h"

namespace {

using vexo_app_test::ModalAnswerer;

const QColor kPhotoColour(30, 160, 60);

QByteArray PhotoBase64() {
    QImage photo(102, 126, QImage::Format_RGB32);
    photo.fill(kPhotoColour);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPG");
    return jpeg.toBase64();
}

QByteArray Reply(const QByteArray& name, const QByteArray& photo) {
    return name + "|男|汉|19800101|北京市某路1号|110101198001010011|某公安局|20100101|20300101|" + photo;
}

/* Drives the window with the stand-in tool beside the test program. */
class AppReadCardFormTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(QCoreApplication::applicationDirPath() + "/VexoReadSSCard"));
        qputenv("VEXO_FAKE_CARD_REPLY", QFile::encodeName(dir.filePath("reply")));
        qputenv("VEXO_FAKE_CARD_ARGS", QFile::encodeName(dir.filePath("args")));
        qunsetenv("VEXO_FAKE_CARD_HANG");
        form.setWindowFlags(Qt::FramelessWindowHint);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    void SetReply(const QByteArray& reply) {
        QFile file(dir.filePath("reply"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reply);
    }
    QString Field(const char* name) { return form.findChild<QLineEdit*>(name)->text(); }
    QStringList Fields() {
        QStringList texts;
        for (const char* name : {"leName", "leSex", "leNation", "leBirth", "leAddr", "leID", "leOffice", "leDate"})
            texts << Field(name);
        return texts;
    }
    bool HasPhoto() {
        const QPixmap photo = form.findChild<QLabel*>("lbHeadPic")->pixmap(Qt::ReturnByValue);
        return !photo.isNull();
    }
    void Read() {
        ModalAnswerer answerer;
        form.findChild<QPushButton*>("btnCaptureCard")->click();
        QTest::qWait(50);
        messages = answerer.messages;
    }

    QTemporaryDir dir;
    ReadCardForm form{nullptr, 1500};
    QStringList messages;
};

TEST_F(AppReadCardFormTest, ShowsTheHolderAndThePhoto) {
    SetReply(Reply("张三", PhotoBase64()));
    Read();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(Fields(), (QStringList{QStringLiteral("张三"), QStringLiteral("男"), QStringLiteral("汉"), "19800101",
                                     QStringLiteral("北京市某路1号"), "110101198001010011",
                                     QStringLiteral("某公安局"), "20100101-20300101"}));
    EXPECT_TRUE(HasPhoto());
    QFile args(dir.filePath("args"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll(), "SS1\n");

    // What the user sees: the window at its size, the photo in its frame.
    const QImage shot = form.grab().toImage();
    shot.save(QCoreApplication::applicationDirPath() + "/screenshot-card.png");
    EXPECT_EQ(shot.size(), QSize(643, 480));
    const QColor centre = shot.pixelColor(450 + 85, 70 + 30 + 95);
    EXPECT_NEAR(centre.red(), kPhotoColour.red(), 20);
    EXPECT_NEAR(centre.green(), kPhotoColour.green(), 20);
    EXPECT_NEAR(centre.blue(), kPhotoColour.blue(), 20);
    EXPECT_GT(shot.pixelColor(620, 10).red(), 150);  // the red close button
}

TEST_F(AppReadCardFormTest, AFailedOrMalformedReadNeverShowsThePreviousHolder) {
    const QByteArray failures[] = {"0", "-1", "", "ReadCard error: no card",
                                   Reply("李四", PhotoBase64()).replace("某路", "某|路"),
                                   "李四|女|汉|19900101"};
    for (const QByteArray& failure : failures) {
        SetReply(Reply("张三", PhotoBase64()));
        Read();
        ASSERT_TRUE(HasPhoto());
        SetReply(failure);
        Read();
        EXPECT_EQ(messages, QStringList{QStringLiteral("读卡失败，请重试！")}) << failure.constData();
        EXPECT_EQ(Fields().join(""), QString()) << failure.constData();
        EXPECT_FALSE(HasPhoto()) << failure.constData();
    }
}

TEST_F(AppReadCardFormTest, AReplyWithoutPhotoShowsNoEarlierPhoto) {
    SetReply(Reply("张三", PhotoBase64()));
    Read();
    SetReply(Reply("李四", ""));
    Read();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(Field("leName"), QStringLiteral("李四"));
    EXPECT_FALSE(HasPhoto());
}

TEST_F(AppReadCardFormTest, AToolThatHangsIsKilledAndItsPartialReplyIgnored) {
    SetReply(Reply("张三", PhotoBase64()));
    qputenv("VEXO_FAKE_CARD_HANG", QFile::encodeName(dir.filePath("pid")));
    QElapsedTimer clock;
    clock.start();
    Read();
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(messages, QStringList{QStringLiteral("读卡失败，请重试！")});
    EXPECT_EQ(Fields().join(""), QString());
    QFile pidFile(dir.filePath("pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t pid = pidFile.readAll().trimmed().toInt();
    ASSERT_GT(pid, 0);
    EXPECT_NE(kill(pid, 0), 0) << "the tool still runs";
}

TEST_F(AppReadCardFormTest, ClosingEmitsClosedAndTheTopStripDrags) {
    int closed = 0;
    QObject::connect(&form, &ReadCardForm::Closed, [&] { ++closed; });
    const QPoint start = form.pos();
    QTest::mousePress(&form, Qt::LeftButton, Qt::NoModifier, QPoint(100, 40));
    QMouseEvent move(QEvent::MouseMove, QPoint(130, 60), form.mapToGlobal(QPoint(130, 60)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &move);
    QTest::mouseRelease(&form, Qt::LeftButton, Qt::NoModifier, QPoint(130, 60));
    EXPECT_EQ(form.pos(), start + QPoint(30, 20));
    form.findChild<QPushButton*>("btnClose")->click();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(form.isVisible());
}

}  // namespace
