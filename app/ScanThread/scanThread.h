/* The scanner window's worker: one scan session per start. It opens the
 * chosen SANE device, sets the scan options, reads pages until the feeder is
 * empty or an error occurs, saves every page as a file and hands it to the
 * window, waiting after each page until the window has taken it. */
#ifndef VEXO_APP_SCANTHREAD_H
#define VEXO_APP_SCANTHREAD_H

#include <QByteArray>
#include <QImage>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

class ScanThread : public QThread {
    Q_OBJECT
public:
    ScanThread();
    /* Ends a running session at the next page and waits for the thread. */
    ~ScanThread() override;

    /* The seventeen values of the next session (or of the two services
     * below); Type 0 names files by time, any other value by number. */
    void init(int index, int dpi, const char* mode, const char* adf, QString curdir, QString format,
              const char* rotate, bool rmblank, int rmBlankThreshold, const char* multiStreamMode, int brightness,
              int contrast, bool ultrasonic, const char* split, QString pre, int Type, QString devName);

    /* "serial|roller|pad|simplex|duplex" of the device, or an empty text
     * when it cannot be used. Runs in the caller's thread. */
    QString getScannerInformation();
    /* Resets the roller and pad counters. Runs in the caller's thread. */
    void ResetCount();

    /* The window has taken the last page: the session goes on. */
    void next();
    /* Asks a running session to end at the next page: it stops waiting for
     * the window, cancels and closes the device and skips its closing pause. */
    void endSession();

    /* The phase numbers of SendNum and the error codes of SendErr beyond
     * those of the device: */
    static constexpr int kFormatUnsupported = -34;  // the device's page format cannot be saved
    /* A page file could not be written: the feed was cancelled at once, and
     * that page and the rest of its read were handed over unsaved (SendImage
     * with an empty file name). -14 follows. */
    static constexpr int kSaveFailed = -35;
    /* The save folder cannot be made or written, or the file format cannot
     * be written: the session ends before the device is opened, so no sheet
     * is fed and no -14 follows. */
    static constexpr int kCannotSave = -36;

    /* What could not be saved and why, for kSaveFailed and kCannotSave:
     * the file or folder, then the reason. */
    QString saveProblem() const;

signals:
    void SendImage(QImage image, QString filename);
    void SendNum(int number);
    void SendErr(int error);

protected:
    void run() override;

private:
    void SetOptions();
    /* Saves and hands over every page of the page list; false when the
     * session must end (a failed save, or endSession). */
    bool HandlePages();
    /* Creates the page's file under a name no earlier file holds and writes
     * the image into it; the path, or an empty text on failure. */
    QString SavePage(const QImage& image);
    /* Makes the save folder when it is missing (its last level, as the
     * default folder of a fresh account) and checks that the folder and
     * the format take files; false, with the problem noted, when not. */
    bool SaveTargetUsable();
    /* The page i of the page list as an image that owns its pixels, at the
     * session's resolution; a null image for a format it cannot show. */
    QImage PageImage(int i) const;
    void NoteProblem(const QString& what, const QString& why);
    bool WaitForAcknowledge();
    /* SendErr code for an answer of Vexo_StartScan other than a page or the
     * end of the feed. */
    static int SessionError(int answer);

    mutable QMutex lock;
    QWaitCondition wake;
    QString problem;       // the last save problem (under lock)
    bool stopped = false;  // the window has taken the last page (under lock)
    bool ending = false;   // endSession was called (under lock)

    int m_curNum = 0;
    int m_index = -1;
    int m_dpi = 0;
    QByteArray m_mode;
    QByteArray m_adf;
    QString m_currentDir;
    QString m_format;
    QString m_pre;
    QString deviceName;
    int nameType = 0;
    QByteArray m_rotate;
    bool m_isRmBlank = false;
    int m_rmBlankThreshold = 0;
    bool m_isUltrasonic = false;
    QByteArray m_MultiStream;
    int m_brightness = 0;
    int m_contrast = 0;
    QByteArray m_split;
};

#endif
