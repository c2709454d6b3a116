/* Outside text the application turns into names and fields: the card tool's
 * reply and a barcode's text. A stem must stay one safe file-name component. */
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "CaptureNaming.h"
#include "CardReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const auto holder = ParseCardReply(bytes);
    if (holder && holder->name.contains(QLatin1Char('|'))) std::abort();

    const QString stem = SafeFileStem(QString::fromUtf8(bytes));
    if (stem.contains(QLatin1Char('/')) || stem.contains(QLatin1Char('\\')) || stem.startsWith(QLatin1Char('.')) ||
        stem.toUtf8().size() > 200)
        std::abort();
    for (QChar c : stem)
        if (c.category() == QChar::Other_Control) std::abort();
    return 0;
}
