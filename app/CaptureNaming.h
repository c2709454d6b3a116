/* Names of saved captures: folder + "/" + prefix + stem + "." + format, the
 * stem a five-digit running number or a 17-digit time stamp; barcode
 * captures take the barcode text as their name. */
#ifndef VEXO_APP_CAPTURENAMING_H
#define VEXO_APP_CAPTURENAMING_H

#include <QDateTime>
#include <QString>

/* "00001" for 1 (more digits from 100000 on), or yyyyMMddhhmmsszzz. */
QString CaptureStem(bool byTime, int number, const QDateTime& now);
QString CapturePath(const QString& folder, const QString& prefix, const QString& stem,
                    const QString& format);

/* Reduces outside text (a barcode, a typed name) to one file-name component:
 * path separators, control characters and leading dots are dropped and the
 * length is capped. Empty when nothing usable is left. */
QString SafeFileStem(const QString& text);

/* Renames without ever replacing an existing file. */
bool RenameNoReplace(const QString& from, const QString& to);

#endif
