/* The OFD writer (GB/T 33190-2016): a package of XML parts with the page
 * pictures copied unchanged and, for the double layer, the font and a text
 * layer under every picture, zipped into one file. Lengths are millimetres
 * at the pictures' own resolution. */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>
#include <QXmlStreamWriter>
#include <vector>
#include <quazip.h>
#include <quazipfile.h>

#include "TextLayerFont.h"
#include "combineimage2pfdorofd.h"

namespace {

const QString kNamespace = QStringLiteral("http://www.ofdspec.org/2016");

/* A millimetre value as C's "%g" writes it: 6 significant digits. */
QString Mm(float value) { return QString::number(double(value), 'g', 6); }

/* p pixels at dpm dots per metre (Qt's 96 dpi when the picture has none). */
float ToMm(float p, int dpm) { return p / (float(dpm > 0 ? dpm : 3780) * 0.0254f) * 25.4f; }

/* One XML part: UTF-8, indented, every element prefixed "ofd". */
class XmlPart {
public:
    bool open(const QString& path) {
        file.setFileName(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        xml.setDevice(&file);
        xml.setAutoFormatting(true);
        xml.writeStartDocument();
        return true;
    }
    void root(const QString& name) {
        start(name);
        xml.writeAttribute(QStringLiteral("xmlns:ofd"), kNamespace);
    }
    void start(const QString& name) { xml.writeStartElement(QStringLiteral("ofd:") + name); }
    void empty(const QString& name) { xml.writeEmptyElement(QStringLiteral("ofd:") + name); }
    void text(const QString& name, const QString& value) {
        xml.writeTextElement(QStringLiteral("ofd:") + name, value);
    }
    void attribute(const QString& name, const QString& value) { xml.writeAttribute(name, value); }
    void end() { xml.writeEndElement(); }
    bool finish() {
        xml.writeEndDocument();
        file.close();
        return !xml.hasError() && file.error() == QFileDevice::NoError;
    }
    QXmlStreamWriter xml;

private:
    QFile file;
};

/* The text layer's advances of a line of fontHeight millimetres: one per
 * character after the first (UTF-16 units), each the font's own advance of
 * the character before it, all scaled so that the line spans width. */
QString DeltaX(const QString& text, float fontHeight, float width) {
    const QVector<qreal> advances = TextLayerFont::Advances(text);
    qreal natural = 0;
    for (const qreal advance : advances) natural += advance * fontHeight;
    const qreal fit = natural > 0 && width > 0 ? width / natural : 1.0;
    QStringList deltas;
    for (int i = 1; i < text.size(); ++i) deltas << Mm(float(advances[i - 1] * fontHeight * fit));
    return deltas.join(QLatin1Char(' '));
}

/* A file name in Res that no earlier resource uses: the picture's own name,
 * or that name after the page number when two pages share it. */
QString ResourceName(const QString& path, int page, QSet<QString>& used) {
    QString name = QFileInfo(path).fileName();
    if (used.contains(name)) name = QStringLiteral("Page_%1_%2").arg(page).arg(name);
    used.insert(name);
    return name;
}

/* Zips the package's files, entry names relative to root, in the given order. */
bool Zip(const QString& zipPath, const QString& root, const QStringList& entries) {
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdCreate)) return false;
    bool ok = true;
    for (const QString& entry : entries) {
        QFile source(root + QLatin1Char('/') + entry);
        QuaZipFile target(&zip);
        if (!source.open(QIODevice::ReadOnly) ||
            !target.open(QIODevice::WriteOnly, QuaZipNewInfo(entry, source.fileName()))) {
            ok = false;
            break;
        }
        while (!source.atEnd() && ok) ok = target.write(source.read(1 << 20)) >= 0;
        target.close();
        ok = ok && target.getZipError() == ZIP_OK;
        if (!ok) break;
    }
    zip.close();
    return ok && zip.getZipError() == ZIP_OK;
}

/* Copies the finished zip over ofdFileName in one step. */
bool Publish(const QString& zipPath, const QString& ofdFileName) {
    QFile zip(zipPath);
    QSaveFile out(ofdFileName);
    if (!zip.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) return false;
    while (!zip.atEnd())
        if (out.write(zip.read(1 << 20)) < 0) return false;
    return out.commit();
}

}  // namespace

int CombineImage2PFDOrOFD::Images2OFD(const QString& imageFilesList, const QString& ofdFileName, bool ocr) {
    textLayerLeftOut.clear();
    const QStringList paths = imageFilesList.split(QLatin1Char('|'));
    for (const QString& path : paths)
        if (path.isEmpty() || !QFileInfo(path).isFile()) return -1;

    // A private working folder of this call (mode 0700), removed on return.
    QTemporaryDir work;
    if (!work.isValid()) return 0;
    const QString root = work.filePath(QStringLiteral("package"));
    if (!QDir().mkpath(root + QStringLiteral("/Doc_0/Pages")) || !QDir().mkpath(root + QStringLiteral("/Doc_0/Res")))
        return 0;
    if (ocr) ocr = TextLayerReady();
    QStringList entries = {QStringLiteral("OFD.xml"), QStringLiteral("Doc_0/Document.xml"),
                           QStringLiteral("Doc_0/PublicRes.xml"), QStringLiteral("Doc_0/DocumentRes.xml")};
    QStringList resources;
    unsigned maxUnitID = 0;

    XmlPart entry;
    if (!entry.open(root + QStringLiteral("/OFD.xml"))) return 0;
    entry.root(QStringLiteral("OFD"));
    entry.attribute(QStringLiteral("DocType"), QStringLiteral("OFD"));
    entry.attribute(QStringLiteral("Version"), QStringLiteral("1.0"));
    entry.start(QStringLiteral("DocBody"));
    entry.start(QStringLiteral("DocInfo"));
    entry.text(QStringLiteral("DocID"), QUuid::createUuid().toString(QUuid::Id128));
    entry.text(QStringLiteral("Author"), QStringLiteral("tarn"));
    entry.text(QStringLiteral("CreationDate"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    entry.text(QStringLiteral("Creator"), QStringLiteral("VexoPallexOFD"));
    entry.end();
    entry.text(QStringLiteral("DocRoot"), QStringLiteral("Doc_0/Document.xml"));
    entry.end();
    entry.end();
    if (!entry.finish()) return 0;

    XmlPart document, documentRes, publicRes;
    if (!document.open(root + QStringLiteral("/Doc_0/Document.xml")) ||
        !documentRes.open(root + QStringLiteral("/Doc_0/DocumentRes.xml")) ||
        !publicRes.open(root + QStringLiteral("/Doc_0/PublicRes.xml")))
        return 0;
    documentRes.root(QStringLiteral("Res"));
    documentRes.attribute(QStringLiteral("BaseLoc"), QStringLiteral("Res"));
    documentRes.start(QStringLiteral("MultiMedias"));
    publicRes.root(QStringLiteral("Res"));
    publicRes.attribute(QStringLiteral("BaseLoc"), QStringLiteral("Res"));
    unsigned fontID = 0;
    QSet<QString> usedNames;
    if (ocr) {
        fontID = ++maxUnitID;
        const QString fontName = TextLayerFont::FileName();
        const QString fontPath = TextLayerFont::FilePath();
        if (!QFile::copy(fontPath, root + QStringLiteral("/Doc_0/Res/") + fontName)) return 0;
        usedNames.insert(fontName);
        publicRes.start(QStringLiteral("Fonts"));
        publicRes.start(QStringLiteral("Font"));
        publicRes.attribute(QStringLiteral("ID"), QString::number(fontID));
        publicRes.attribute(QStringLiteral("FontName"), TextLayerFont::Family());
        publicRes.text(QStringLiteral("FontFile"), fontName);
        publicRes.end();
        publicRes.end();
    }
    publicRes.end();
    if (!publicRes.finish()) return 0;

    // The document's common data, with the largest ID, comes before its page
    // list: the page IDs are kept until the last page is done.
    std::vector<unsigned> pageIDs;
    for (int i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        pageIDs.push_back(++maxUnitID);

        const unsigned resID = ++maxUnitID;
        const QString resName = ResourceName(path, i, usedNames);
        if (!QFile::copy(path, root + QStringLiteral("/Doc_0/Res/") + resName)) return 0;
        resources << QStringLiteral("Doc_0/Res/") + resName;
        documentRes.start(QStringLiteral("MultiMedia"));
        documentRes.attribute(QStringLiteral("ID"), QString::number(resID));
        documentRes.attribute(QStringLiteral("Type"), QStringLiteral("Image"));
        documentRes.text(QStringLiteral("MediaFile"), resName);
        documentRes.end();

        const QString pageDir = QStringLiteral("Doc_0/Pages/Page_%1").arg(i);
        XmlPart content;
        if (!QDir(root).mkpath(pageDir) || !content.open(root + QLatin1Char('/') + pageDir + "/Content.xml")) return 0;
        entries << pageDir + QStringLiteral("/Content.xml");

        const QImage picture(path);
        if (picture.isNull()) return 0;  // a picture that cannot be decoded fails the call
        const int dpmX = picture.dotsPerMeterX(), dpmY = picture.dotsPerMeterY();
        const QString width = Mm(ToMm(float(picture.width()), dpmX));
        const QString height = Mm(ToMm(float(picture.height()), dpmY));

        content.root(QStringLiteral("Page"));
        content.start(QStringLiteral("Area"));
        content.text(QStringLiteral("PhysicalBox"), QStringLiteral("0 0 %1 %2").arg(width, height));
        content.end();
        content.start(QStringLiteral("Content"));
        const OcrResult result = ocr ? OcrImage(picture) : OcrResult{0, {}, cv::Mat(), 0, std::string()};
        if (!result.textBlocks.empty()) {
            content.start(QStringLiteral("Layer"));
            content.attribute(QStringLiteral("ID"), QString::number(++maxUnitID));
            content.attribute(QStringLiteral("Type"), QStringLiteral("Background"));
            for (const TextBlock& block : result.textBlocks) {
                const cv::Point p0 = block.boxPoint[0], p1 = block.boxPoint[1], p3 = block.boxPoint[3];
                const float fontHeight = ToMm(float(std::abs(p3.y - p0.y)), dpmY);
                const float width = ToMm(float(p1.x - p0.x), dpmX);
                const QString text = QString::fromStdString(block.text);
                content.start(QStringLiteral("TextObject"));
                content.attribute(QStringLiteral("ID"), QString::number(++maxUnitID));
                content.attribute(QStringLiteral("Boundary"),
                                  QStringLiteral("%1 %2 %3 %4")
                                      .arg(Mm(ToMm(float(p0.x), dpmX)), Mm(ToMm(float(p0.y), dpmY)),
                                           Mm(width), Mm(ToMm(float(p3.y - p0.y), dpmY))));
                content.attribute(QStringLiteral("Font"), QString::number(fontID));
                content.attribute(QStringLiteral("Size"), Mm(fontHeight));
                content.start(QStringLiteral("TextCode"));
                content.attribute(QStringLiteral("X"), QStringLiteral("0"));
                content.attribute(QStringLiteral("Y"), Mm(fontHeight));
                content.attribute(QStringLiteral("DeltaX"), DeltaX(text, fontHeight, width));
                content.xml.writeCharacters(text);
                content.end();
                content.end();
            }
            content.end();
        }
        content.start(QStringLiteral("Layer"));
        content.attribute(QStringLiteral("ID"), QString::number(++maxUnitID));
        content.attribute(QStringLiteral("Type"), QStringLiteral("Body"));
        content.empty(QStringLiteral("ImageObject"));
        content.attribute(QStringLiteral("ID"), QString::number(++maxUnitID));
        content.attribute(QStringLiteral("Boundary"), QStringLiteral("0 0 %1 %2").arg(width, height));
        content.attribute(QStringLiteral("ResourceID"), QString::number(resID));
        content.attribute(QStringLiteral("CTM"), QStringLiteral("%1 0 0 %2 0 0").arg(width, height));
        content.end();
        content.end();
        content.end();
        if (!content.finish()) return 0;
    }
    documentRes.end();
    documentRes.end();
    if (!documentRes.finish()) return 0;

    document.root(QStringLiteral("Document"));
    document.start(QStringLiteral("CommonData"));
    document.text(QStringLiteral("MaxUnitID"), QString::number(maxUnitID));
    document.start(QStringLiteral("PageArea"));
    document.text(QStringLiteral("PhysicalBox"), QStringLiteral("0 0 210 297"));
    document.end();
    document.text(QStringLiteral("PublicRes"), QStringLiteral("PublicRes.xml"));
    document.text(QStringLiteral("DocumentRes"), QStringLiteral("DocumentRes.xml"));
    document.end();
    document.start(QStringLiteral("Pages"));
    for (size_t i = 0; i < pageIDs.size(); ++i) {
        document.empty(QStringLiteral("Page"));
        document.attribute(QStringLiteral("ID"), QString::number(pageIDs[i]));
        document.attribute(QStringLiteral("BaseLoc"), QStringLiteral("/Doc_0/Pages/Page_%1/Content.xml").arg(i));
    }
    document.end();
    document.end();
    if (!document.finish()) return 0;

    entries << resources;
    if (ocr) entries << QStringLiteral("Doc_0/Res/") + TextLayerFont::FileName();
    const QString zipPath = work.filePath(QStringLiteral("package.ofd"));
    if (!Zip(zipPath, root, entries) || !Publish(zipPath, ofdFileName)) return 0;
    return 1;
}
