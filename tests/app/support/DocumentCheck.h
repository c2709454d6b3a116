/* Helpers of the document writer's tests: outside tools run on the files
 * the writer makes, and pictures of known size, resolution and content. */
#ifndef VEXO_TEST_APP_DOCUMENTCHECK_H
#define VEXO_TEST_APP_DOCUMENTCHECK_H

#include <QImage>
#include <QString>
#include <QStringList>

namespace vexo_app_test {

struct ToolRun {
    int exitCode;
    QString out;  // standard output and error
};

/* Runs program with args and waits (60 s at most). */
ToolRun RunTool(const QString& program, const QStringList& args);

/* A picture of width x height pixels at dotsPerMetre, with a few coloured
 * bars so that a rendering can be compared with it; saved to path. */
QImage WritePicture(const QString& path, int width, int height, int dotsPerMetre);

/* Mean absolute difference per channel value of two pictures over their
 * common area (255 when their sizes differ by more than 2 pixels). */
double MeanDifference(const QImage& a, const QImage& b);

/* Renders page `page` (1-based) of a PDF with pdftoppm into a picture of size. */
QImage RenderPdfPage(const QString& pdf, int page, QSize size);

/* Renders the test pages of the recognition engine into dir (200 dpi). */
bool MakeOcrPages(const QString& dir);

}  // namespace vexo_app_test

#endif
