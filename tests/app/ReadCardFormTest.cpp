/*
 * Clicks through a ReadCardForm that has the real card tool read an emulated terminal, and checks
 * the fields, photo and message boxes that result. A test picks the cards with Terminal(), which
 * links the emulated serial port into a temporary system root, then calls Read(), which clicks the
 * capture button and keeps the messages. The tool learns of that root through VEXO_SYSROOT, so the
 * variable is set before any read. The same window serves all reads of one test, which lets a test
 * see whether an earlier holder's data survives a later read.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "CardTerminal.h"
#include "GuiTest.h"
#include "PhotoEncoder.h"
#include "ReadCardForm.h"

namespace {

namespace emu = vexo_card_emu;
using vexo_app_test::ModalAnswerer;

/* The synthetic portrait's photo message. */
emu::Bytes Portrait() {
    const auto message = welkor_enc::PortraitMessage();
    return emu::Bytes(message.begin(), message.end());
}

/* Drives the window with the real card tool beside the test program, as it
 * sits beside the application, reading the emulated terminal on the serial
 * port that the tool's front library finds in its settings. */
class AppReadCardFormTest : public testing::Test {
protected:
    void SetUp() override {
        // Checked first because a missing tool or library could pass for a failed read, which some
        // tests expect.
        ASSERT_TRUE(QFile::exists(QCoreApplication::applicationDirPath() + "/VexoReadSSCard"));
        ASSERT_TRUE(QFile::exists(QCoreApplication::applicationDirPath() + "/lib/libCardeon.so"));
        // A child process inherits this environment. The variable outlives the test, and the next
        // SetUp() points it at that test's own directory.
        qputenv("VEXO_SYSROOT", QFile::encodeName(sysroot.path()));
        // Set before show(), since changing the flags of a visible window hides it. Without a
        // frame, pos() is also the origin of the client area.
        form.setWindowFlags(Qt::FramelessWindowHint);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    /* Puts a terminal with these cards on the serial port (none: no reader). */
    void Terminal(const emu::CardSetup* cards, const char* fault = nullptr) {
        // The link was built on a reference to the terminal, so it has to go first.
        link.reset();
        terminal.reset();
        if (!cards) return;
        emu::TerminalOptions o;
        o.cards = *cards;
        if (fault) o.faults.push_back(emu::ParseFault(fault));
        terminal = std::make_unique<emu::CardTerminal>(o);
        link = std::make_unique<emu::PtyLink>(*terminal);
        link->LinkInto(sysroot.path().toStdString());
    }
    static emu::CardSetup Card(const emu::IdHolder& holder = emu::ResidentHolder(), const emu::Bytes& photo = Portrait()) {
        emu::CardSetup c;
        c.holder = holder;
        c.photo = photo;
        return c;
    }
    QString Field(const char* name) { return form.findChild<QLineEdit*>(name)->text(); }
    QStringList Fields() {
        QStringList texts;
        // The order here is the order of the expected list in the first test.
        for (const char* name : {"leName", "leSex", "leNation", "leBirth", "leAddr", "leID", "leOffice", "leDate"})
            texts << Field(name);
        return texts;
    }
    // A label without a picture gives a null pixmap, which is what the isNull() checks rely on.
    QPixmap Photo() { return form.findChild<QLabel*>("lbHeadPic")->pixmap(Qt::ReturnByValue); }
    // The answerer must exist before the click, because a modal box opened by the click would
    // otherwise block here with nobody to close it. The messages are replaced on each call, so a
    // test sees those of its last read alone.
    void Read() {
        ModalAnswerer answerer;
        form.findChild<QPushButton*>("btnCaptureCard")->click();
        QTest::qWait(50);
        messages = answerer.messages;
    }

    QTemporaryDir sysroot;
    // Declared before the link, so that destruction in reverse order also drops the link first.
    std::unique_ptr<emu::CardTerminal> terminal;
    std::unique_ptr<emu::PtyLink> link;
    ReadCardForm form{nullptr, 1500};
    QStringList messages;
};

TEST_F(AppReadCardFormTest, ShowsTheHolderAndThePhotoTheToolRead) {
    const emu::CardSetup card = Card();
    Terminal(&card);
    Read();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(Fields(), (QStringList{QString::fromUtf8(emu::kIdName), QStringLiteral("男"), QStringLiteral("汉"),
                                     emu::kIdBirth, QString::fromUtf8(emu::kIdAddress), emu::kIdNumber,
                                     QString::fromUtf8(emu::kIdAuthority), "20200101-20400101"}));
    ASSERT_FALSE(Photo().isNull());
    EXPECT_EQ(Photo().size(), QSize(102, 126));
    // The tool read the card: find, select and the base message.
    std::vector<std::string> commands;
    for (const std::string& r : terminal->Requests()) commands.push_back(r.substr(20, 4));
    // Comparing the last three requests leaves open what the tool sends before them.
    EXPECT_EQ(std::vector<std::string>(commands.end() - 3, commands.end()),
              (std::vector<std::string>{"1300", "1301", "1302"}));

    // What the user sees: the window at its size, the portrait in its frame:
    // the dark jacket at the bottom, lighter skin in the middle.
    const QImage shot = form.grab().toImage();
    shot.save(QCoreApplication::applicationDirPath() + "/screenshot-card.png");
    EXPECT_EQ(shot.size(), QSize(643, 480));
    const QImage photo = Photo().toImage();
    // The photo is 102 by 126, so (15, 120) lies near the bottom left and (51, 50) on the vertical
    // centre line. Comparing lightness avoids depending on exact colours after encoding.
    const QColor shirt = photo.pixelColor(15, 120), face = photo.pixelColor(51, 50);
    EXPECT_LT(shirt.lightness(), face.lightness());
    EXPECT_GT(shot.pixelColor(620, 10).red(), 150);  // the red close button
}

TEST_F(AppReadCardFormTest, AFailedOrMalformedReadNeverShowsThePreviousHolder) {
    emu::IdHolder barred = emu::ResidentHolder();
    barred.address = "北京市某|路1号";  // a "|" inside a field shifts the later fields
    emu::CardSetup noCard = Card();
    noCard.idCard = false;
    const emu::CardSetup malformed = Card(barred);
    const struct {
        const char* what;
        const emu::CardSetup* cards;
    } failures[] = {{"no reader", nullptr}, {"no card", &noCard}, {"a | in a field", &malformed}};
    const emu::CardSetup good = Card();
    // Every failure follows a good read on the same window, so there is a holder and a photo on
    // show that must vanish.
    for (const auto& failure : failures) {
        Terminal(&good);
        Read();
        ASSERT_FALSE(Photo().isNull());
        Terminal(failure.cards);
        Read();
        // Equality with a one-element list also rules out a second message box.
        EXPECT_EQ(messages, QStringList{QStringLiteral("读卡失败，请重试！")}) << failure.what;
        EXPECT_EQ(Fields().join(""), QString()) << failure.what;
        EXPECT_TRUE(Photo().isNull()) << failure.what;
    }
}

TEST_F(AppReadCardFormTest, AReadWithoutPhotoShowsNoEarlierPhoto) {
    const emu::CardSetup good = Card();
    Terminal(&good);
    Read();
    emu::IdHolder other = emu::HmtHolder();
    // The name and the photo are judged apart: this card's photo yields no picture, yet the read
    // counts as a success, with the new name shown and no message.
    const emu::CardSetup undecodable = Card(other, emu::IdPhoto());
    Terminal(&undecodable);
    Read();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(Field("leName"), QString::fromUtf8(other.name.c_str()));
    EXPECT_TRUE(Photo().isNull());
}

/* The tool's processes that are still children of this test. */
int ToolChildren() {
    int n = 0;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + pid + "/stat");
        // A process can end between the listing and this open.
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray s = stat.readAll();
        const int close = s.lastIndexOf(')');
        const QList<QByteArray> rest = s.mid(close + 2).split(' ');
        // The kernel cuts names to 15 characters; this one has 14 and fits.
        if (s.contains("(VexoReadSSCard)") && rest.size() > 1 && rest[1].toInt() == getpid()) ++n;
    }
    return n;
}

TEST_F(AppReadCardFormTest, AToolThatHangsIsKilledAndItsPartialReplyIgnored) {
    const emu::CardSetup card = Card();
    Terminal(&card, "silence@cmd=1302");  // the reader never answers the read
    QElapsedTimer clock;
    clock.start();
    Read();
    // A generous upper bound: it shows that the read gives up by itself, not exactly when.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(messages, QStringList{QStringLiteral("读卡失败，请重试！")});
    EXPECT_EQ(Fields().join(""), QString());
    EXPECT_EQ(ToolChildren(), 0) << "the tool still runs";
}

TEST_F(AppReadCardFormTest, ClosingEmitsClosedAndTheTopStripDrags) {
    int closed = 0;
    QObject::connect(&form, &ReadCardForm::Closed, [&] { ++closed; });
    const QPoint start = form.pos();
    QTest::mousePress(&form, Qt::LeftButton, Qt::NoModifier, QPoint(100, 40));
    // Built by hand so that the move carries the held left button and a matching global position.
    // From (100, 40) to (130, 60) the window must follow by (30, 20).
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
