/*
 * Builds the scanner window and steers its scan sessions. A choice made in the window goes through
 * a slot into the ini file; a start reads the file back with GetScanConfig, turns the stored
 * numbers into option words and passes them to the scan thread through init. The thread answers
 * with signals, which reach the slots here for pages, errors and numbers. Two flags tie this
 * together: scanning is set by a start and cleared when the device is free again, and startPending
 * holds back a start made while the last session is still running out.
 */
#include "scannerform.h"

#include <QCloseEvent>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QMessageBox>
#include <QScrollBar>
#include <QStandardPaths>

#include "Config.h"
#include "VexoSane.h"
#include "scanThread.h"
#include "scansettings.h"
#include "ui_scannerform.h"

namespace {

const QString kGroup = QStringLiteral("Vexo");
// Stands in the device list like a device name, so code that looks at the selected text has to
// compare with it before it treats the text as a scanner.
const QString kNoScanner = QStringLiteral("无可用扫描仪");
const char kBSeriesModel[] = "RX-T7090";

QString DesktopDir() { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); }

/* The message for an error code; problem is the scan thread's account of a
 * save that failed or could not be made. */
QString ErrorText(int err, const QString& problem) {
    // Just the two save errors put problem into their text; for the other codes it is ignored. A
    // code without a case of its own still reaches the user, as the number at the end of the
    // default text.
    switch (err) {
        case -29: return QStringLiteral("扫描仪上盖未关闭！");
        case -25: return QStringLiteral("卡纸，请取出被卡纸张后重试！");
        case -26: return QStringLiteral("扫描仪未放纸，请放入纸张后重试！");
        case -33: return QStringLiteral("扫描异常，请检查是否重张！");
        case ScanThread::kFormatUnsupported: return QStringLiteral("扫描仪送出的图像格式无法保存，请更换色彩模式后重试！");
        case ScanThread::kSaveFailed:
            return QStringLiteral("图像文件保存失败（%1），扫描已停止。未保存的页面保留在页面列表中，标为“未保存”，"
                                  "请右键选择“保存页面…”保存到其他位置；之后送入的纸张请重新扫描。")
                .arg(problem);
        case ScanThread::kCannotSave:
            return QStringLiteral("无法保存扫描的页面（%1），未送入纸张。请更换保存路径或文件格式后重试！").arg(problem);
        default: return QStringLiteral("扫描异常，错误代码") + QString::number(err);
    }
}

/* Errors after which the session ends without closing a device, so no -14 follows. */
bool EndsWithoutClosing(int err) { return err == 3 || err == -23 || err == -24 || err == ScanThread::kCannotSave; }

}  // namespace

ScannerForm::ScannerForm(QWidget* parent)
    : QWidget(parent), ui(new Ui::ScannerForm), m_currentDir(DesktopDir()),
      settings(new Config(QStringLiteral("VexoScanner.ini"))) {
    // settings is created in the initializer list, before setupUi connects the on_... slots by
    // name, because those slots write to it as soon as a control changes.
    ui->setupUi(this);
    InitalWidgets();
    GetScannerList();
    // Created without a parent, so that the destructor decides when it goes: before SANE is shut
    // down.
    scanthread = new ScanThread();
    connect(scanthread, &ScanThread::SendImage, this, &ScannerForm::ReciveImage);
    connect(scanthread, &ScanThread::SendErr, this, &ScannerForm::ReciveError);
    connect(scanthread, &ScanThread::SendNum, this, &ScannerForm::ReciveNumber);
    connect(scanthread, &QThread::finished, this, &ScannerForm::SessionFinished);
    ss = new ScanSettings(this);
    connect(ss, &ScanSettings::ResetCount, this, &ScannerForm::ResetCount);
}

ScannerForm::~ScannerForm() {
    // The thread uses the SANE client until its session has ended.
    delete scanthread;
    Vexo_Uninitial();
    // The dialog ss is not deleted here. It is a child widget, so the QWidget base deletes it
    // after this body has run.
    delete settings;
    delete ui;
}

void ScannerForm::InitalWidgets() {
    // Filling an empty combo box selects its first entry and fires its change signal. While this
    // flag is set, the combo box slots return without storing, so "100" or the first image format
    // does not replace the user's saved choice.
    IsInitialing = true;
    const QString dpi = settings->Get(kGroup, "dpi").toString();
    ui->cmbResolution->addItems({"100", "150", "200", "300", "400", "500", "600"});
    settings->Set(kGroup, "dpi", dpi);
    const int colorType = settings->Get(kGroup, "colorType").toInt();
    ui->cmbColor->addItems({QStringLiteral("彩色"), QStringLiteral("灰度"), QStringLiteral("黑白")});
    settings->Set(kGroup, "colorType", colorType);
    const QString formatType = settings->Get(kGroup, "formatType").toString();
    for (const QByteArray& format : QImageWriter::supportedImageFormats()) ui->cmbFormat->addItem(format);
    settings->Set(kGroup, "formatType", formatType);
    const int duplex = settings->Get(kGroup, "duplex").toInt();
    ui->cmbDuplex->addItems({QStringLiteral("双面"), QStringLiteral("正面"), QStringLiteral("背面")});
    settings->Set(kGroup, "duplex", duplex);
    IsInitialing = false;
    // Has to follow the reset of the flag: the selections made in InitalConfig go through the
    // slots, so a default is stored as well. With an empty "dpi", for example, the box moves to
    // "200" and on_cmbResolution_currentTextChanged writes it.
    InitalConfig();
    ui->listWidget->horizontalScrollBar()->hide();
}

void ScannerForm::InitalConfig() {
    ui->cmbColor->setCurrentIndex(settings->Get(kGroup, "colorType").toInt());
    const QString format = settings->Get(kGroup, "formatType").toString();
    ui->cmbFormat->setCurrentText(format.isEmpty() ? QStringLiteral("jpg") : format);
    ui->cmbDuplex->setCurrentIndex(settings->Get(kGroup, "duplex").toInt());
    const QString dpi = settings->Get(kGroup, "dpi").toString();
    ui->cmbResolution->setCurrentText(dpi.isEmpty() ? QStringLiteral("200") : dpi);
    ui->tbPre->setText(settings->Get(kGroup, "pre").toString());
    const QString path = settings->Get(kGroup, "savePath").toString();
    // Setting the text also runs on_tbPath_textChanged, which is how currentSaveDir gets its first
    // value; tbPre fills filePre in the same way.
    ui->tbPath->setText(path.isEmpty() ? DesktopDir() : path);
    if (settings->Get(kGroup, "nameType").toBool())
        ui->rbtnTimeName->setChecked(true);
    else
        ui->rbtnOrderName->setChecked(true);
}

void ScannerForm::GetScannerList() {
    ui->cmbDevice->clear();
    // Without SANE no device call can follow, so the list gets its placeholder entry and Start
    // stays off. As no session can then begin, EnableButtons is not reached to turn it on again.
    if (Vexo_Initial() != Vexo_STATUS_GOOD) {
        ui->cmbDevice->addItem(kNoScanner);
        ui->btnStartScan->setEnabled(false);
        ui->btnMoreSettings->setEnabled(false);
        return;
    }
    Vexo_QueryDevices();
    const Vexo_UInt count = Vexo_GetDeviceCounts();
    if (count == 0) {
        ui->cmbDevice->addItem(kNoScanner);
        ui->btnStartScan->setEnabled(false);
        return;
    }
    // Entries are added in the driver's order, so the position in the box is the device's index.
    // on_cmbDevice_currentTextChanged stores that position and GetScanConfig passes it on as
    // m_index; sorting or skipping entries here would open a different scanner.
    for (Vexo_UInt i = 0; i < count; ++i) {
        const QString model = QString::fromUtf8(reinterpret_cast<const char*>(Vexo_GetDeviceModel(i)));
        // The model "RX-T7090" is listed under the name in BSeriersName. That shown name, not the
        // model, is what later selects the option words, the duplex choices and whether more
        // settings are allowed.
        ui->cmbDevice->addItem(model == kBSeriesModel ? BSeriersName : model);
    }
}

bool ScannerForm::MoreSettingsAllowed() const {
    const QString device = ui->cmbDevice->currentText();
    return device != BSeriersName && device != kNoScanner;
}

// Called when a session is over. Start needs no check for a device here, since a session could not
// have begun without one.
void ScannerForm::EnableButtons() {
    ui->btnMoreSettings->setEnabled(MoreSettingsAllowed());
    ui->btnStartScan->setEnabled(true);
}

void ScannerForm::on_cmbDevice_currentTextChanged(const QString& text) {
    if (IsInitialing) return;
    settings->Set(kGroup, "deviceName", text);
    settings->Set(kGroup, "deviceIndex", ui->cmbDevice->currentIndex());
    // The device information is never read while a scan holds the device.
    ui->btnMoreSettings->setEnabled(MoreSettingsAllowed() && !scanning);
    // The position of an entry is what gets stored, so the order must match the switch over
    // "duplex" in GetScanConfig. With the two entries, 0 becomes "1" and 1 becomes "0"; with the
    // three, 0, 1 and 2 become "ADF Duplex", "ADF Front" and "ADF Back".
    ui->cmbDuplex->clear();
    if (text == BSeriersName || text == kNoScanner)
        ui->cmbDuplex->addItems({QStringLiteral("双面"), QStringLiteral("单面")});
    else
        ui->cmbDuplex->addItems({QStringLiteral("双面"), QStringLiteral("正面"), QStringLiteral("背面")});
}

void ScannerForm::on_cmbResolution_currentTextChanged(const QString& text) {
    if (!IsInitialing) settings->Set(kGroup, "dpi", text);
}

void ScannerForm::on_cmbColor_currentIndexChanged(int index) {
    if (!IsInitialing) settings->Set(kGroup, "colorType", index);
}

void ScannerForm::on_cmbFormat_currentTextChanged(const QString& text) {
    if (!IsInitialing) settings->Set(kGroup, "formatType", text);
}

void ScannerForm::on_cmbDuplex_currentIndexChanged(int index) {
    if (!IsInitialing) settings->Set(kGroup, "duplex", index);
}

void ScannerForm::on_tbPre_textChanged(const QString& text) {
    settings->Set(kGroup, "pre", text);
    filePre = text;
}

void ScannerForm::on_rbtnTimeName_toggled(bool) {
    // The stored value is true for names by time. GetScanConfig reads the other radio button
    // instead, and its nameType is 1 for names by order.
    settings->Set(kGroup, "nameType", ui->rbtnTimeName->isChecked());
}

void ScannerForm::on_tbPath_textChanged(const QString& text) {
    settings->Set(kGroup, "savePath", text);
    currentSaveDir = text;
}

void ScannerForm::on_btnChoosePath_clicked() {
    const QString answer = QFileDialog::getExistingDirectory(this, QStringLiteral("选择保存目录"), currentSaveDir,
                                                             QFileDialog::ShowDirsOnly);
    // A cancelled dialog returns an empty text, and the old directory stays. Setting the text
    // below stores a new one through on_tbPath_textChanged.
    if (!answer.isEmpty() && QFileInfo(answer).isDir()) currentSaveDir = answer;
    ui->tbPath->setText(currentSaveDir);
}

// Brings the members up to date from the ini file before the thread is set up. The option words
// are string literals, so the pointers given to init stay valid for the whole run of the program.
void ScannerForm::GetScanConfig() {
    const bool bSeries = ui->cmbDevice->currentText() == BSeriersName;
    // Each key: its stored text, or the default written back when it is empty.
    const auto stored = [this](const char* key, const QVariant& fallback) {
        // The text is read before the default is written and returned as it was. On an empty key
        // the caller therefore leaves its member unchanged, and the default just stored is read by
        // the next call.
        const QString text = settings->Get(kGroup, key).toString();
        if (text.isEmpty()) settings->Set(kGroup, key, fallback);
        return text;
    };
    QString v;
    if (!(v = stored("deviceIndex", -1)).isEmpty()) m_index = v.toInt();
    if (!(v = stored("dpi", 200)).isEmpty()) m_dpi = v.toInt();
    if (!(v = stored("colorType", 0)).isEmpty()) {
        // The same choice has two spellings: 1 becomes "gray" for the B series and "Gray" for
        // other devices. The default case also takes -1, the index of a combo box with no
        // selection.
        switch (v.toInt()) {
            case 1: m_mode = bSeries ? "gray" : "Gray"; break;
            case 2: m_mode = bSeries ? "bw" : "Lineart"; break;
            case 3: m_mode = "Auto Color Detection"; break;
            default: m_mode = bSeries ? "color" : "Color"; break;
        }
    }
    if (!(v = stored("duplex", 0)).isEmpty()) {
        switch (v.toInt()) {
            case 1: m_adf = bSeries ? "0" : "ADF Front"; break;
            case 2: m_adf = "ADF Back"; break;
            default: m_adf = bSeries ? "1" : "ADF Duplex"; break;
        }
    }
    if (!(v = stored("savePath", DesktopDir())).isEmpty()) m_currentDir = v;
    if (!(v = stored("formatType", QStringLiteral("jpg"))).isEmpty()) m_format = v;
    if (!(v = stored("pre", QString())).isEmpty()) m_pre = v;
    nameType = ui->rbtnOrderName->isChecked() ? 1 : 0;
    if (!(v = stored("rotate", 0)).isEmpty()) {
        // The array is local, but its elements point to literals, so m_rotate remains valid after
        // the return. The stored number is a position: 2 gives "180", and a number outside 1 to 3,
        // such as 7, gives "None". Streams and splits below work alike.
        const char* const turns[] = {"None", "90", "180", "270"};
        const int turn = v.toInt();
        m_rotate = turn >= 1 && turn <= 3 ? turns[turn] : turns[0];
    }
    if (!(v = stored("delBlank", QStringLiteral("Disable"))).isEmpty()) m_isRmBlank = v != "Disable";
    if (!(v = stored("blankThreshold", 50)).isEmpty()) m_rmBlankThreshold = v.toInt();
    if (!(v = stored("multiFeed", QString())).isEmpty()) m_isUltrasonic = v != "Disable";
    if (!(v = stored("multiStream", 0)).isEmpty()) {
        const char* const streams[] = {"No Multi-Stream", "Color + Gray", "Color + BW", "Color + Gray + BW"};
        const int stream = v.toInt();
        m_MultiStream = stream >= 1 && stream <= 3 ? streams[stream] : streams[0];
    }
    if (!(v = stored("brightness", 0)).isEmpty()) m_brightness = v.toInt();
    if (!(v = stored("contrast", 0)).isEmpty()) m_contrast = v.toInt();
    if (!(v = stored("split", 0)).isEmpty()) {
        const char* const splits[] = {"None", "Horizontal", "Vertical"};
        const int split = v.toInt();
        m_split = split >= 1 && split <= 2 ? splits[split] : splits[0];
    }
}

void ScannerForm::on_btnStartScan_clicked() {
    // Both buttons go off and scanning is set before the thread is looked at, so a waiting start
    // blocks the device services just as a running one does.
    ui->btnMoreSettings->setEnabled(false);
    ui->btnStartScan->setEnabled(false);
    scanning = true;
    if (scanthread->isRunning()) {
        // The last session is in its closing pause: cut it short, start after it.
        startPending = true;
        scanthread->endSession();
        return;
    }
    StartSession();
}

void ScannerForm::StartSession() {
    // The settings are read here rather than at the click, so a start that had to wait uses the
    // values in force when it begins.
    GetScanConfig();
    scanthread->init(m_index, m_dpi, m_mode, m_adf, m_currentDir, m_format, m_rotate, m_isRmBlank,
                     m_rmBlankThreshold, m_MultiStream, m_brightness, m_contrast, m_isUltrasonic, m_split, m_pre,
                     nameType, ui->cmbDevice->currentText());
    scanthread->start();
}

void ScannerForm::SessionFinished() {
    // Runs after each session; without a waiting start there is nothing to do.
    if (!startPending) return;
    startPending = false;
    // QThread emits finished shortly before the thread has really ended, and start() does nothing
    // on a thread that still runs. Waiting here makes sure that the new session starts.
    scanthread->wait();
    StartSession();
}

void ScannerForm::ReciveError(int err) {
    // The state is set before the message box opens, because the box runs its own event loop until
    // it is closed. A -14 that arrives meanwhile is handled while the box is still showing.
    if (EndsWithoutClosing(err)) {
        scanning = false;
        EnableButtons();
    }
    // Otherwise the buttons come back with -14, once the device is closed.
    QMessageBox::warning(this, QStringLiteral("扫描发生错误"), ErrorText(err, scanthread->saveProblem()),
                         QMessageBox::Ok);
}

void ScannerForm::ReciveNumber(int num) {
    // A start that waits for this session keeps the buttons disabled.
    if (num != -14 || startPending) return;
    scanning = false;
    EnableButtons();
}

void ScannerForm::InitForDeviceServices() {
    // Needed for m_index alone; the other arguments are fixed. They do not leak into a scan, since
    // StartSession calls init again with the user's settings.
    GetScanConfig();
    scanthread->init(m_index, 200, "Color", "ADF Duplex", QString(), QStringLiteral("jpg"), "None", false, 50,
                     "No Multi-Stream", 0, 0, false, "None", QStringLiteral("pic"), 0, QString());
}

void ScannerForm::on_btnMoreSettings_clicked() {
    // Disabled while a session holds the device; its closing pause uses no device.
    if (scanning) return;
    InitForDeviceServices();
    const QString info = scanthread->getScannerInformation();
    qDebug() << "info:" << info;
    // Changing window flags hides a widget that is visible, so they are set before show().
    ss->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    ss->setModal(true);
    ss->SetDeviceInfo(info);
    ss->show();
    // An offset from this window's corner: with the window at (100, 50), the dialog goes to (440,
    // 170).
    ss->move(x() + 340, y() + 120);
}

void ScannerForm::ResetCount() {
    if (scanning) return;
    InitForDeviceServices();
    scanthread->ResetCount();
    // Read again after the reset, so that the open dialog shows the counters the scanner now
    // reports.
    const QString info = scanthread->getScannerInformation();
    ss->SetDeviceInfo(info);
}

void ScannerForm::on_pushButton_3_clicked() { showMinimized(); }
void ScannerForm::on_btnClose_clicked() { close(); }

void ScannerForm::closeEvent(QCloseEvent* event) {
    // Sent before the event is accepted, so directly connected receivers run while the window has
    // not yet been hidden.
    emit Closed();
    event->accept();
}

void ScannerForm::mousePressEvent(QMouseEvent* event) { drag.press(this, event); }
void ScannerForm::mouseMoveEvent(QMouseEvent* event) { drag.move(this, event); }
void ScannerForm::mouseReleaseEvent(QMouseEvent*) { drag.release(this); }
