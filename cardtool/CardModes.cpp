/* What each mode reads and the one reply it prints: "0" when no reader is
 * open or the call failed, "-1" when an ID card could not be read, else the
 * result text in UTF-8. Card texts are printed as they are. Every text the
 * front library writes ends with its zero byte inside the buffer given. */
#include <cstdio>
#include <vector>

#include <QTextCodec>

#include "CardTool.h"

const QStringList nations = {
    QStringLiteral("未知"), QStringLiteral("汉"), QStringLiteral("蒙古"), QStringLiteral("回"),
    QStringLiteral("藏"), QStringLiteral("维吾尔"), QStringLiteral("苗"), QStringLiteral("彝"),
    QStringLiteral("壮"), QStringLiteral("布依"), QStringLiteral("朝鲜"), QStringLiteral("满"),
    QStringLiteral("侗"), QStringLiteral("瑶"), QStringLiteral("白"), QStringLiteral("土家"),
    QStringLiteral("哈尼"), QStringLiteral("哈萨克"), QStringLiteral("傣"), QStringLiteral("黎"),
    QStringLiteral("傈僳"), QStringLiteral("佤"), QStringLiteral("畲"), QStringLiteral("高山"),
    QStringLiteral("拉祜"), QStringLiteral("水"), QStringLiteral("东乡"), QStringLiteral("纳西"),
    QStringLiteral("景颇"), QStringLiteral("柯尔克孜"), QStringLiteral("土"), QStringLiteral("达斡尔"),
    QStringLiteral("仫佬"), QStringLiteral("羌"), QStringLiteral("布朗"), QStringLiteral("撒拉"),
    QStringLiteral("毛难"), QStringLiteral("仡佬"), QStringLiteral("锡伯"), QStringLiteral("阿昌"),
    QStringLiteral("普米"), QStringLiteral("塔吉克"), QStringLiteral("怒"), QStringLiteral("乌孜别克"),
    QStringLiteral("俄罗斯"), QStringLiteral("鄂温克"), QStringLiteral("德昂"), QStringLiteral("保安"),
    QStringLiteral("裕固"), QStringLiteral("京"), QStringLiteral("塔塔尔"), QStringLiteral("独龙"),
    QStringLiteral("鄂伦春"), QStringLiteral("赫哲"), QStringLiteral("门巴"), QStringLiteral("珞巴"),
    QStringLiteral("基诺"), QStringLiteral("未知")};

namespace {

/* SS1 and SS5 read into 102,400 bytes: the largest record fits with the zero
 * byte that ends it. */
constexpr size_t kIdRecordSize = 102400;
constexpr size_t kSsCardInfoSize = 10240, kErrorInfoSize = 1024;
constexpr size_t kBankTextSize = 10240;
constexpr size_t kTrackSize = 1024;
constexpr size_t kSamIdSize = 50;
/* The IdCardInfo fields the desktop application shows: name, gender, nation,
 * birth date, address, ID number, issuing office, validity start and end,
 * photo. */
const int kShownFields[] = {1, 3, 5, 7, 8, 9, 10, 11, 12, 14};

void Print(const QByteArray& reply) {
    std::fwrite(reply.constData(), 1, size_t(reply.size()), stdout);
    std::fflush(stdout);
}

QString FromGb18030(const std::vector<char>& buffer) {
    return QTextCodec::codecForName("GB18030")->toUnicode(buffer.data());
}

/* Part i of a ":"-joined record, empty when the record has fewer parts. */
QString Part(const QStringList& parts, int i) { return i < parts.size() ? parts[i] : QString(); }

/* The ID card record in GB18030, or the failure reply. */
bool ReadIdRecord(std::vector<char>* record) {
    if (ssHandle <= 0 || !ssIdReadCard) {
        Print("0");
        return false;
    }
    record->assign(kIdRecordSize, 0);
    if (ssIdReadCard(0, 1, record->data(), 0) != 0) {
        Print("-1");
        return false;
    }
    return true;
}

}  // namespace

void ReadIdCard() {
    std::vector<char> record;
    if (!ReadIdRecord(&record)) return;
    const QStringList parts = FromGb18030(record).split(QLatin1Char(':'), Qt::KeepEmptyParts);
    QStringList shown;
    for (int field : kShownFields) shown << Part(parts, field);
    Print(shown.join(QLatin1Char('|')).toUtf8());
}

void ReadIdCard2() {
    std::vector<char> record;
    if (!ReadIdRecord(&record)) return;
    Print(FromGb18030(record).toUtf8());
}

/* The gender word of a social-security card: item 0A is "1" for male and
 * "2" for female; any other value names no gender and gives an empty field. */
void ReadSSCard() {
    if (ssHandle <= 0 || !ssSsseReadCard) return Print("0");
    std::vector<char> info(kSsCardInfoSize, 0), error(kErrorInfoSize, 0);
    if (ssSsseReadCard(3, info.data(), error.data()) != 0) return Print("0");
    const QStringList parts = FromGb18030(info).split(QLatin1Char(':'), Qt::KeepEmptyParts);
    const QString gender = Part(parts, 10) == QLatin1String("1")   ? QStringLiteral("男")
                           : Part(parts, 10) == QLatin1String("2") ? QStringLiteral("女")
                                                                   : QString();
    bool number = false;
    const int code = Part(parts, 11).trimmed().toInt(&number);
    const QString nation = number && code >= 0 && code < nations.size() ? nations[code] : nations[0];
    const QStringList reply = {Part(parts, 6), Part(parts, 7), Part(parts, 8), gender, nation,
                               Part(parts, 7).mid(6, 8)};
    Print(reply.join(QLatin1Char('|')).toUtf8());
}

void ReadICCard() {
    if (ssHandle <= 0 || !ssIccGetCardInfo) return Print("0");
    std::vector<char> text(kBankTextSize, 0);
    if (ssIccGetCardInfo(2, "", "A", text.data()) != 0) return Print("0");
    Print(QString::fromUtf8(text.data()).mid(4).toUtf8());
}

void ReadMagCard() {
    if (ssHandle <= 0 || !ssMagRead) return Print("0");
    std::vector<char> t1(kTrackSize, 0), t2(kTrackSize, 0), t3(kTrackSize, 0);
    if (ssMagRead(123, t1.data(), t2.data(), t3.data(), 5) != 0) return Print("0");
    const QStringList tracks = {QString::fromUtf8(t1.data()), QString::fromUtf8(t2.data()),
                                QString::fromUtf8(t3.data())};
    Print(tracks.join(QLatin1Char('|')).toUtf8());
}

void ReadSamId() {
    if (ssHandle <= 0 || !ssGetSamid) return Print("0");
    std::vector<char> id(kSamIdSize, 0);
    if (ssGetSamid(id.data()) != 0) return Print("0");
    Print(QByteArray(id.data()));
}
