#include "CardReply.h"

#include <QStringList>

std::optional<CardHolder> ParseCardReply(const QByteArray& reply) {
    const QString text = QString::fromUtf8(reply);
    if (text.isEmpty() || text == QLatin1String("0") || text == QLatin1String("-1") ||
        text.contains(QLatin1String("ReadCard error")))
        return std::nullopt;
    const QStringList f = text.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    if (f.size() != 10) return std::nullopt;
    CardHolder holder{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], {}};
    holder.photo = QByteArray::fromBase64(f[9].toLatin1());
    return holder;
}
