/* Test pages for the documents' text layers, drawn here at 200 dpi with the
 * system's CJK font: English lines (with the letter pairs that fonts join
 * into ligatures, and a line that runs almost from margin to margin),
 * Chinese lines, and a page that mixes both with a ruled table. Every word
 * is drawn on its own, so its place on the page is known. */
#ifndef VEXO_TEST_APP_TEXTPAGES_H
#define VEXO_TEST_APP_TEXTPAGES_H

#include <QRectF>
#include <QString>
#include <vector>

namespace vexo_app_test {

struct DrawnWord {
    QString text;
    QRectF box;  // pixels: the word's advance, from ascent to descent
};

struct TextPage {
    QString path;
    std::vector<DrawnWord> words;
};

/* Writes english.png, chinese.png and mixed.png into dir. */
std::vector<TextPage> MakeTextPages(const QString& dir);

}  // namespace vexo_app_test

#endif
