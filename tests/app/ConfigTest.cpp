/*
 * Checks that settings set through Config reach an ini file in the home folder and can be read
 * back. Each test puts the writing Config in an inner block, so that object is destroyed before
 * the file is looked at. The first test reads the raw text and then a new Config, the second
 * covers a given file name and keys nobody has set.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>

#include "Config.h"
#include "GuiTest.h"

namespace {

using vexo_app_test::HomeDir;

TEST(AppConfig, EmptyNameWritesTheCameraFileInTheHomeFolder) {
    {
        Config config;
        config.Set("Vexo", "pre", QStringLiteral("前缀A"));
        config.Set("Vexo", "colorType", 2);
        config.Set("Vexo", "nameType", true);
        EXPECT_EQ(config.Get("Vexo", "pre").toString(), QStringLiteral("前缀A"));  // seen before any flush
    }
    const QString path = HomeDir() + "/VexoCamConfig.ini";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("[Vexo]"));
    EXPECT_TRUE(text.contains(QStringLiteral("pre=前缀A"))) << text.toStdString();
    EXPECT_TRUE(text.contains("colorType=2"));
    EXPECT_TRUE(text.contains("nameType=true"));

    Config again;
    EXPECT_EQ(again.Get("Vexo", "colorType").toInt(), 2);
    EXPECT_TRUE(again.Get("Vexo", "nameType").toBool());
}

// An invalid QVariant converts to 0, false or an empty string, so callers may convert without
// testing isValid().
TEST(AppConfig, OtherNamesAreUsedUnchangedAndAbsentKeysAreInvalid) {
    {
        Config scanner("VexoScanner.ini");
        EXPECT_FALSE(scanner.Get("Vexo", "savePath").isValid());
        EXPECT_EQ(scanner.Get("Vexo", "cutType").toInt(), 0);
        EXPECT_FALSE(scanner.Get("Vexo", "nameType").toBool());
        EXPECT_EQ(scanner.Get("Vexo", "pre").toString(), QString());
        scanner.Set("Vexo", "savePath", "/data/scans");
    }
    EXPECT_TRUE(QFile::exists(HomeDir() + "/VexoScanner.ini"));
    EXPECT_FALSE(QFile::exists(HomeDir() + "/VexoCamConfig.ini"));
}

}  // namespace
