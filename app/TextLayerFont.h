/* The TrueType font of the documents' text layers: Droid Sans Fallback
 * (Debian's fonts-droid-fallback), which covers the CJK characters the
 * recogniser can read. The application folder's "lib/fonts" is looked in
 * first, then the system's font folder. */
#ifndef VEXO_APP_TEXTLAYERFONT_H
#define VEXO_APP_TEXTLAYERFONT_H

#include <QString>

namespace TextLayerFont {

/* The font file's name, as it is copied into OFD packages. */
QString FileName();
/* The font file's path; empty when it is not installed. */
QString FilePath();
/* The family name, after loading the file into the toolkit's font database
 * (empty when it cannot be loaded). */
QString Family();

}  // namespace TextLayerFont

#endif
