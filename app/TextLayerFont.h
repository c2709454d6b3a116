/* The TrueType font of the documents' text layers: Droid Sans Fallback
 * (Debian's fonts-droid-fallback), which covers the CJK characters the
 * recogniser can read. The application folder's "lib/fonts" is looked in
 * first, then the system's font folder. Characters the font lacks (Latin
 * letters and digits among them) are taken from the toolkit's substitute. */
#ifndef VEXO_APP_TEXTLAYERFONT_H
#define VEXO_APP_TEXTLAYERFONT_H

#include <QFont>
#include <QString>
#include <QVector>

namespace TextLayerFont {

/* The font file's name, as it is copied into OFD packages. */
QString FileName();
/* The font file's path; empty when it is not installed. */
QString FilePath();
/* The family name, after loading the file into the toolkit's font database
 * (empty when it cannot be loaded). */
QString Family();

/* The text layers' font at pixelSize: unhinted, without kerning, shaping
 * or ligatures, so that every character is one glyph that maps back to it
 * and a line is as wide as the sum of its characters' advances. */
QFont Font(int pixelSize);
/* The font's own advance of every UTF-16 unit of text, in ems (the second
 * unit of a surrogate pair advances 0). */
QVector<qreal> Advances(const QString& text);

}  // namespace TextLayerFont

#endif
