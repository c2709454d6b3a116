/* The scan settings dialog and "VexoScanner.ini". */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>

#include "GuiTest.h"
#include "scansettings.h"

namespace {

using vexo_app_test::HomeDir;

// Opens the file's settings anew on each call, so it sees what the dialog has stored by then. An
// absent key gives an invalid QVariant, whose toInt() is 0 and toString() is empty.
QVariant Stored(const QString& key) {
    return QSettings(HomeDir() + "/VexoScanner.ini", QSettings::IniFormat).value("Vexo/" + key);
}

// The temporary QSettings writes its change out when it is destroyed at the end of the statement.
// Tests call this before they construct the dialog that should show the value.
void Store(const QString& key, const QVariant& value) {
    QSettings(HomeDir() + "/VexoScanner.ini", QSettings::IniFormat).setValue("Vexo/" + key, value);
}

// Holds no dialog: each test makes its own once the file has the content it needs.
class ScanSettingsTest : public testing::Test {
protected:
    // All tests share one file in HomeDir(), so values left by an earlier test would otherwise
    // show up as stored settings.
    void SetUp() override { QFile::remove(HomeDir() + "/VexoScanner.ini"); }
    template <typename T>
    T* Child(ScanSettings& d, const char* name) {
        // Gives null unless both the type and the exact object name match.
        return d.findChild<T*>(name);
    }
};

TEST_F(ScanSettingsTest, WithoutAFileTheControlsStartEmptyAndTheThresholdAtZero) {
    ScanSettings dialog;
    // "cmbMulitStream" must stay spelled this way, as findChild() compares the widget's object
    // name literally.
    for (const char* combo : {"cmbRotate", "cmbSplit", "cmbMulitStream"})
        EXPECT_EQ(Child<QComboBox>(dialog, combo)->currentIndex(), 0) << combo;
    EXPECT_FALSE(Child<QCheckBox>(dialog, "ckbMulti")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(dialog, "ckbDelBlank")->isChecked());
    EXPECT_EQ(Child<QSlider>(dialog, "hsBrightness")->value(), 0);
    // The threshold moves from 50 to the absent 0, and that is stored at once.
    EXPECT_EQ(Child<QSlider>(dialog, "hsBlankThreshold")->value(), 0);
    EXPECT_EQ(Child<QSpinBox>(dialog, "spbBlankThreshold")->value(), 0);
    EXPECT_EQ(Stored("blankThreshold").toInt(), 0);
    // Blank-page removal off: the slider is disabled, its box is not.
    EXPECT_FALSE(Child<QSlider>(dialog, "hsBlankThreshold")->isEnabled());
    EXPECT_TRUE(Child<QSpinBox>(dialog, "spbBlankThreshold")->isEnabled());
    // A value typed in the box moves the slider and is stored even while the slider is disabled.
    Child<QSpinBox>(dialog, "spbBlankThreshold")->setValue(35);
    EXPECT_EQ(Child<QSlider>(dialog, "hsBlankThreshold")->value(), 35);
    EXPECT_EQ(Stored("blankThreshold").toInt(), 35);
}

TEST_F(ScanSettingsTest, ShowsTheStoredValuesAndStoresEveryChange) {
    // Values other than 0 and unchecked, so a control that ignored the file would be noticed.
    Store("rotate", 2);
    Store("split", 1);
    Store("multiStream", 3);
    Store("multiFeed", "Enable");
    Store("delBlank", "Enable");
    Store("brightness", -40);
    Store("contrast", 25);
    Store("blankThreshold", 70);
    ScanSettings dialog;
    // The file holds the index, not the text: 2 stands for "180°". Reordering the items would
    // change the meaning of files already stored.
    EXPECT_EQ(Child<QComboBox>(dialog, "cmbRotate")->currentText(), "180°");
    EXPECT_EQ(Child<QComboBox>(dialog, "cmbSplit")->currentText(), "水平分割");
    EXPECT_EQ(Child<QComboBox>(dialog, "cmbMulitStream")->currentText(), "彩色+灰度+黑白");
    EXPECT_TRUE(Child<QCheckBox>(dialog, "ckbMulti")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(dialog, "ckbDelBlank")->isChecked());
    EXPECT_TRUE(Child<QSlider>(dialog, "hsBlankThreshold")->isEnabled());
    // Brightness is read from its spin box and contrast from its slider, so both kinds of control
    // are seen to load.
    EXPECT_EQ(Child<QSpinBox>(dialog, "spbBrightnessValue")->value(), -40);
    EXPECT_EQ(Child<QSlider>(dialog, "hsContrast")->value(), 25);
    EXPECT_EQ(Child<QSpinBox>(dialog, "spbBlankThreshold")->value(), 70);

    Child<QComboBox>(dialog, "cmbRotate")->setCurrentIndex(3);
    Child<QComboBox>(dialog, "cmbSplit")->setCurrentIndex(2);
    Child<QComboBox>(dialog, "cmbMulitStream")->setCurrentIndex(0);
    Child<QCheckBox>(dialog, "ckbMulti")->setChecked(false);
    Child<QCheckBox>(dialog, "ckbDelBlank")->setChecked(false);
    // One pair is changed through the box and the other through the slider. At 100 and -100 a
    // narrower range would clamp the value and the stored number would differ.
    Child<QSpinBox>(dialog, "spbBrightnessValue")->setValue(100);
    Child<QSlider>(dialog, "hsContrast")->setValue(-100);
    EXPECT_EQ(Stored("rotate").toInt(), 3);
    EXPECT_EQ(Stored("split").toInt(), 2);
    EXPECT_EQ(Stored("multiStream").toInt(), 0);
    // Check boxes are stored as the words "Enable" and "Disable", not as booleans.
    EXPECT_EQ(Stored("multiFeed").toString(), "Disable");
    EXPECT_EQ(Stored("delBlank").toString(), "Disable");
    EXPECT_EQ(Stored("brightness").toInt(), 100);
    EXPECT_EQ(Stored("contrast").toInt(), -100);
    EXPECT_EQ(Child<QSpinBox>(dialog, "spbContrastValue")->value(), -100);
    EXPECT_FALSE(Child<QSlider>(dialog, "hsBlankThreshold")->isEnabled());
    // Switching the removal off disables the box too, unlike a dialog that opens with it already
    // off, where the box stays enabled.
    EXPECT_FALSE(Child<QSpinBox>(dialog, "spbBlankThreshold")->isEnabled());
}

TEST_F(ScanSettingsTest, ShowsTheDeviceInformationAndAsksForAReset) {
    // The model line of the text comes from this stored name, not from the string passed to
    // SetDeviceInfo().
    Store("deviceName", "frontend-tester");
    ScanSettings dialog;
    QPlainTextEdit* box = Child<QPlainTextEdit>(dialog, "tbDeviceInfo");
    // Five fields split at "|": the serial, then the roller, pad, single-sided and double-sided
    // counts. ScanThread::getScannerInformation() returns its text in the same layout.
    dialog.SetDeviceInfo("SN1|120|7|1000|250");
    const QStringList lines = box->toPlainText().split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines, QStringList({"Ostrel高速文档扫描仪", "扫描仪驱动、型号：frontend-tester", "扫描仪序列号：SN1",
                                  "搓纸轮计数：120", "分纸轮计数：7", "单面扫描量：1000", "双面扫描量：250"}));
    // An empty text (the device could not be read) keeps what was shown.
    dialog.SetDeviceInfo("");
    EXPECT_EQ(box->toPlainText().split('\n', Qt::SkipEmptyParts), lines);
    EXPECT_TRUE(box->isReadOnly());

    int resets = 0;
    QObject::connect(&dialog, &ScanSettings::ResetCount, [&resets] { ++resets; });
    Child<QPushButton>(dialog, "btnReset")->click();
    // The dialog only emits the request; exactly one signal per click also rules out a doubled
    // connection.
    EXPECT_EQ(resets, 1);
}

}  // namespace
