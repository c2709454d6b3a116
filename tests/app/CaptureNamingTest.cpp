/*
 * Checks how a capture's file name is built, by running number or by time, how text from outside
 * is reduced to one plain file name, and that renaming leaves an existing target alone.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "CaptureNaming.h"

namespace {

TEST(AppCaptureNaming, StemsByOrderAndByTime) {
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
    EXPECT_EQ(CaptureStem(false, 1, when), "00001");
    EXPECT_EQ(CaptureStem(false, 99999, when), "99999");
    // Five digits are a minimum width, not a limit: 100000 keeps all six digits.
    EXPECT_EQ(CaptureStem(false, 100000, when), "100000");
    // Each part is padded with zeros, the 89 milliseconds to 089, so the stem has 17 digits and
    // sorts by time.
    EXPECT_EQ(CaptureStem(true, 1, when), "20260304050607089");
    EXPECT_EQ(CaptureStem(true, 1, QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999))), "20261231235959999");
    EXPECT_EQ(CapturePath("/data/c", "A", "00001", "jpg"), "/data/c/A00001.jpg");
    EXPECT_EQ(CapturePath("/data/c", "", "00002", "png"), "/data/c/00002.png");
}

TEST(AppCaptureNaming, OutsideTextBecomesAtMostOneSafeName) {
    const struct {
        QString text, stem;
    } cases[] = {
        {"123|ABC", "123|ABC"},
        {"../../etc/passwd", "etcpasswd"},
        {".hidden", "hidden"},
        {"a..b", "a..b"},
        {"/", ""},
        {".", ""},
        {"..", ""},
        {"   ", ""},
        {QString("a\nb\tc") + QChar(0) + "d\x1b", "abcd"},
        {QStringLiteral("发票\u202eexe"), QStringLiteral("发票exe")},
        {"a\\b", "ab"},
        {QStringLiteral("条码 №7"), QStringLiteral("条码 №7")},
    };
    for (const auto& c : cases) EXPECT_EQ(SafeFileStem(c.text), c.stem) << c.text.toStdString();

    const QString longText(1000, QChar(0x4e2d));  // three bytes each in UTF-8
    const QString stem = SafeFileStem(longText);
    EXPECT_GT(stem.size(), 0);
    // The limit is in bytes: 1000 characters of three bytes make 3000, and at most 66 of them, 198
    // bytes, fit into 200.
    EXPECT_LE(stem.toUtf8().size(), 200);
}

TEST(AppCaptureNaming, RenameNeverReplacesAFile) {
    QTemporaryDir dir;
    const QString a = dir.filePath("a.jpg"), b = dir.filePath("b.jpg"), c = dir.filePath("c.jpg");
    for (const QString& path : {a, b}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(path.toUtf8());
    }
    EXPECT_FALSE(RenameNoReplace(a, b));
    QFile kept(b);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The refused rename must leave the target's content as it was.
    EXPECT_EQ(kept.readAll(), b.toUtf8());
    EXPECT_TRUE(RenameNoReplace(a, c));
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_TRUE(QFile::exists(c));
}

}  // namespace
