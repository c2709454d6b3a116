// The OFD writer: the package's parts in their order, each valid against the
// GB/T 33190 schemas, the pictures copied unchanged, IDs and millimetres, the
// text layer under the picture, and a private working folder that is gone
// after every call.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "DocumentCheck.h"
#include "GuiTest.h"
#include "TempDir.h"
#include "PageScore.h"
#include "TextLayerFont.h"
#include "combineimage2pfdorofd.h"

namespace {

using vexo_app_test::RunTool;
using vexo_app_test::WritePicture;

// One start tag with its attributes and its own text. Nesting is not kept, so the tests find
// elements by name and document order.
struct Element {
    QString name;
    QXmlStreamAttributes attributes;
    QString text;
};

/* The elements of an XML file in document order (names without prefix). */
std::vector<Element> Elements(const QString& path) {
    QFile file(path);
    std::vector<Element> out;
    // An unreadable file gives an empty list without a failure of its own; it shows only in the
    // caller's checks.
    if (!file.open(QIODevice::ReadOnly)) return out;
    QXmlStreamReader xml(&file);
    // Indexes into out of the elements still open, innermost last. Indexes stay valid when
    // push_back moves the vector's storage, pointers would not.
    std::vector<size_t> open;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            EXPECT_EQ(xml.prefix().toString(), QStringLiteral("ofd")) << path.toStdString();
            EXPECT_EQ(xml.namespaceUri().toString(), QStringLiteral("http://www.ofdspec.org/2016"));
            out.push_back({xml.name().toString(), xml.attributes(), QString()});
            open.push_back(out.size() - 1);
        } else if (xml.isCharacters() && !open.empty()) {
            // Text goes to the innermost open element. If A holds x, then a child B with y, then
            // z, A ends up with xz and B with y. Trimming drops the indentation between tags but
            // keeps inner spaces, as in a box of four numbers.
            out[open.back()].text += xml.text().toString().trimmed();
        } else if (xml.isEndElement()) {
            // The reader reports an unmatched end tag as an error, not as an end element, so the
            // stack is never popped while empty.
            open.pop_back();
        }
    }
    // atEnd() is also true after a parse error, so this check tells a complete file from one that
    // broke off.
    EXPECT_FALSE(xml.hasError()) << path.toStdString();
    return out;
}

// Returns copies, so the result outlives a temporary list passed straight from Elements().
std::vector<Element> Named(const std::vector<Element>& all, const QString& name) {
    std::vector<Element> out;
    for (const Element& e : all)
        if (e.name == name) out.push_back(e);
    return out;
}

// An unreadable file and an empty one both give an empty array, so one side of a comparison should
// be known to have content.
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class OfdWriter : public testing::Test {
protected:
    // Repeated for each test because googletest builds a new fixture, and with it a new tmp
    // folder, every time.
    void SetUp() override {
        // The writer's working folders go to a folder of this test's own.
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    }
    QString file(const QString& name) const { return dir.filePath(name); }
    QString part(const QString& name) const { return out.filePath(name); }

    // Unpacks into out and returns the entry names in the order the archive stores them, which
    // lets a test check the order of the parts. Meant for one package per test, as out is not
    // emptied.
    QStringList Unpack(const QString& ofd) {
        EXPECT_EQ(RunTool(QStringLiteral("unzip"), {QStringLiteral("-q"), ofd, QStringLiteral("-d"), out.path()})
                      .exitCode,
                  0);
        return RunTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), ofd}).out.split('\n', Qt::SkipEmptyParts);
    }

    void ExpectValid(const QString& xml, const char* schema) {
        const ToolRunCheck check = Validate(xml, schema);
        EXPECT_EQ(check.exitCode, 0) << xml.toStdString() << ": " << check.out.toStdString();
    }
    using ToolRunCheck = vexo_app_test::ToolRun;
    // xmllint exits with a nonzero code both for malformed XML and for a schema violation; its
    // output then goes into the failure message.
    ToolRunCheck Validate(const QString& xml, const char* schema) {
        return RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                                   QStringLiteral(OFD_SCHEMA_DIR "/") + schema, xml});
    }
    // Called after failed calls as well as successful ones, since cleaning up must not depend on
    // the result.
    void ExpectNoWorkingFolderLeft() {
        EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(vexo_app_test::HomeDir() + "/VexoOFDTemp"));
    }

    // dir holds the pictures and the packages, out the unpacked parts, tmp the working folders.
    // Keeping tmp apart is what allows the check that it is empty.
    QTemporaryDir dir, out, tmp;
    CombineImage2PFDOrOFD writer;
};

TEST_F(OfdWriter, PackageWithoutTextLayer) {
    WritePicture(file("a.png"), 600, 400, 11811);  // 300 dpi
    WritePicture(file("b.jpg"), 800, 1000, 7874);  // 200 dpi
    ASSERT_TRUE(QDir(dir.path()).mkdir("again"));
    WritePicture(file("again/a.png"), 300, 300, 3780);  // same name as the first
    const QString ofd = file("doc.ofd");
    // The pictures are passed as one string with | between the paths, one page for each in that
    // order; 1 means success.
    ASSERT_EQ(writer.Images2OFD(file("a.png") + "|" + file("b.jpg") + "|" + file("again/a.png"), ofd, false), 1);
    ExpectNoWorkingFolderLeft();

    const QStringList entries = Unpack(ofd);
    // The third picture has the same file name as the first, so it is stored with its page index
    // in front and does not overwrite it.
    EXPECT_EQ(entries, (QStringList{"OFD.xml", "Doc_0/Document.xml", "Doc_0/PublicRes.xml", "Doc_0/DocumentRes.xml",
                                    "Doc_0/Pages/Page_0/Content.xml", "Doc_0/Pages/Page_1/Content.xml",
                                    "Doc_0/Pages/Page_2/Content.xml", "Doc_0/Res/a.png", "Doc_0/Res/b.jpg",
                                    "Doc_0/Res/Page_2_a.png"}));
    ExpectValid(part("OFD.xml"), "OFD.xsd");
    ExpectValid(part("Doc_0/Document.xml"), "Document.xsd");
    ExpectValid(part("Doc_0/PublicRes.xml"), "Res.xsd");
    ExpectValid(part("Doc_0/DocumentRes.xml"), "Res.xsd");
    for (int i = 0; i < 3; ++i) ExpectValid(part(QStringLiteral("Doc_0/Pages/Page_%1/Content.xml").arg(i)), "Page.xsd");

    // The pictures are copied unchanged.
    EXPECT_EQ(Bytes(part("Doc_0/Res/a.png")), Bytes(file("a.png")));
    EXPECT_EQ(Bytes(part("Doc_0/Res/b.jpg")), Bytes(file("b.jpg")));
    EXPECT_EQ(Bytes(part("Doc_0/Res/Page_2_a.png")), Bytes(file("again/a.png")));

    const std::vector<Element> entry = Elements(part("OFD.xml"));
    // The root, DocBody and DocInfo, plus the five elements whose text is read below.
    ASSERT_EQ(entry.size(), 8u);
    EXPECT_EQ(entry[0].attributes.value("DocType"), QStringLiteral("OFD"));
    EXPECT_EQ(entry[0].attributes.value("Version"), QStringLiteral("1.0"));
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(Named(entry, "DocID")[0].text).hasMatch());
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}$").match(Named(entry, "CreationDate")[0].text).hasMatch());
    EXPECT_EQ(Named(entry, "Author")[0].text, QStringLiteral("tarn"));
    EXPECT_EQ(Named(entry, "Creator")[0].text, QStringLiteral("VexoPallexOFD"));
    EXPECT_EQ(Named(entry, "DocRoot")[0].text, QStringLiteral("Doc_0/Document.xml"));

    // Four IDs per page: page, picture, picture layer, picture object.
    const std::vector<Element> document = Elements(part("Doc_0/Document.xml"));
    // Three pages of four IDs: the value is the highest ID in use, not the next free one.
    EXPECT_EQ(Named(document, "MaxUnitID")[0].text, QStringLiteral("12"));
    const std::vector<Element> pages = Named(document, "Page");
    ASSERT_EQ(pages.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The pages get 1, 5 and 9, as each one's picture, layer and object take the three IDs
        // after it.
        EXPECT_EQ(pages[size_t(i)].attributes.value("ID").toInt(), 1 + 4 * i);
        EXPECT_EQ(pages[size_t(i)].attributes.value("BaseLoc"),
                  QStringLiteral("/Doc_0/Pages/Page_%1/Content.xml").arg(i));
    }
    const std::vector<Element> media = Named(Elements(part("Doc_0/DocumentRes.xml")), "MultiMedia");
    ASSERT_EQ(media.size(), 3u);
    // The third page has ID 9 and its picture the next one.
    EXPECT_EQ(media[2].attributes.value("ID").toInt(), 10);
    EXPECT_EQ(Named(Elements(part("Doc_0/DocumentRes.xml")), "MediaFile")[2].text, QStringLiteral("Page_2_a.png"));
    const std::vector<Element> publicRes = Elements(part("Doc_0/PublicRes.xml"));
    // Without a text layer there is no font to list, so only the root element remains.
    ASSERT_EQ(publicRes.size(), 1u);
    EXPECT_EQ(publicRes[0].attributes.value("BaseLoc"), QStringLiteral("Res"));

    // Millimetres at each picture's resolution: 600 px at 300 dpi is 50.8001 mm.
    const std::vector<Element> page0 = Elements(part("Doc_0/Pages/Page_0/Content.xml"));
    // 600 / 11811 m is 50.8001 mm and 400 / 11811 m is 33.8667 mm. Six significant digits are
    // written and trailing zeros dropped, so the second page's width reads 101.6 and its height
    // 127.
    EXPECT_EQ(Named(page0, "PhysicalBox")[0].text, QStringLiteral("0 0 50.8001 33.8667"));
    const std::vector<Element> layers = Named(page0, "Layer");
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].attributes.value("Type"), QStringLiteral("Body"));
    const Element image = Named(page0, "ImageObject")[0];
    EXPECT_EQ(image.attributes.value("Boundary"), QStringLiteral("0 0 50.8001 33.8667"));
    // The matrix stretches the unit square of the picture to the full page, with no rotation or
    // shift.
    EXPECT_EQ(image.attributes.value("CTM"), QStringLiteral("50.8001 0 0 33.8667 0 0"));
    // Refers to the first page's picture, which has ID 2 after the page's own 1.
    EXPECT_EQ(image.attributes.value("ResourceID").toInt(), 2);
    EXPECT_EQ(Named(Elements(part("Doc_0/Pages/Page_1/Content.xml")), "PhysicalBox")[0].text,
              QStringLiteral("0 0 101.6 127"));

    // Every call is a new document.
    ASSERT_EQ(writer.Images2OFD(file("a.png"), file("doc2.ofd"), false), 1);
    // A folder of its own, because out already holds files with the same names and unzip would ask
    // before replacing them.
    QTemporaryDir second;
    RunTool(QStringLiteral("unzip"), {QStringLiteral("-q"), file("doc2.ofd"), QStringLiteral("-d"), second.path()});
    EXPECT_NE(Named(Elements(second.filePath("OFD.xml")), "DocID")[0].text, Named(entry, "DocID")[0].text);
}

TEST_F(OfdWriter, FailuresWriteNothingAndLeaveNoWorkingFolder) {
    WritePicture(file("a.png"), 60, 40, 3780);
    // The target has content beforehand, so a failed call that truncated or replaced it would be
    // noticed.
    vexo_test::WriteFile(file("kept.ofd").toStdString(), "earlier package");
    vexo_test::WriteFile(file("broken.png").toStdString(), "not a picture");

    // A path that names no file gives -1, and so does the empty part after a trailing separator. A
    // file that exists but is no picture gives 0.
    EXPECT_EQ(writer.Images2OFD(file("a.png") + "|" + file("missing.png"), file("kept.ofd"), false), -1);
    EXPECT_EQ(writer.Images2OFD(file("a.png") + "|", file("kept.ofd"), false), -1);
    EXPECT_EQ(writer.Images2OFD(file("a.png") + "|" + file("broken.png"), file("kept.ofd"), false), 0);
    EXPECT_EQ(Bytes(file("kept.ofd")), QByteArray("earlier package"));
    // A missing output folder gives 0, and no part of its path is created.
    EXPECT_EQ(writer.Images2OFD(file("a.png"), file("no/such/folder/doc.ofd"), false), 0);
    EXPECT_FALSE(QFileInfo::exists(file("no")));
    ExpectNoWorkingFolderLeft();
    // The same target now succeeds, so the failures above came from the pictures and not from the
    // path.
    EXPECT_EQ(writer.Images2OFD(file("a.png"), file("kept.ofd"), false), 1);
    ExpectNoWorkingFolderLeft();
}

TEST_F(OfdWriter, DoubleLayerPutsTheTextUnderThePicture) {
    // Puts clean.png, blank.png and truth.txt, all used below, into the folder.
    ASSERT_TRUE(vexo_app_test::MakeOcrPages(dir.path()));
    const QString ofd = file("double.ofd");
    ASSERT_EQ(writer.Images2OFD(file("clean.png") + "|" + file("blank.png"), ofd, true), 1);
    ExpectNoWorkingFolderLeft();
    const QStringList entries = Unpack(ofd);
    EXPECT_EQ(entries.last(), QStringLiteral("Doc_0/Res/") + TextLayerFont::FileName());
    // The font is embedded whole, byte for byte, not as a subset.
    EXPECT_EQ(Bytes(part("Doc_0/Res/" + TextLayerFont::FileName())), Bytes(TextLayerFont::FilePath()));
    ExpectValid(part("Doc_0/PublicRes.xml"), "Res.xsd");
    for (int i = 0; i < 2; ++i) ExpectValid(part(QStringLiteral("Doc_0/Pages/Page_%1/Content.xml").arg(i)), "Page.xsd");

    const std::vector<Element> fonts = Named(Elements(part("Doc_0/PublicRes.xml")), "Font");
    ASSERT_EQ(fonts.size(), 1u);
    // The font takes the first ID, which moves all page IDs up by one compared with a package
    // without text.
    EXPECT_EQ(fonts[0].attributes.value("ID").toInt(), 1);
    EXPECT_EQ(fonts[0].attributes.value("FontName"), QStringLiteral("Droid Sans Fallback"));
    EXPECT_EQ(Named(Elements(part("Doc_0/PublicRes.xml")), "FontFile")[0].text, TextLayerFont::FileName());

    const std::vector<Element> page = Elements(part("Doc_0/Pages/Page_0/Content.xml"));
    const std::vector<Element> layers = Named(page, "Layer");
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].attributes.value("Type"), QStringLiteral("Background"));  // under the picture
    EXPECT_EQ(layers[1].attributes.value("Type"), QStringLiteral("Body"));
    // IDs: font 1, page 2, picture 3, text layer 4, text objects 5.., then the picture layer and object.
    EXPECT_EQ(layers[0].attributes.value("ID").toInt(), 4);
    const std::vector<Element> texts = Named(page, "TextObject");
    const std::vector<Element> codes = Named(page, "TextCode");
    ASSERT_EQ(texts.size(), 18u);
    // The 18 text objects use IDs 5 to 22, so the picture layer gets 23.
    EXPECT_EQ(layers[1].attributes.value("ID").toInt(), 5 + 18);

    std::string text;
    for (size_t i = 0; i < texts.size(); ++i) {
        const Element& t = texts[i];
        const Element& code = codes[i];
        EXPECT_EQ(t.attributes.value("ID").toInt(), int(5 + i));
        EXPECT_EQ(t.attributes.value("Font"), QStringLiteral("1"));
        const double size = t.attributes.value("Size").toDouble();
        // Y is measured from the top of the object's box, so the baseline lies one font size below
        // it.
        EXPECT_EQ(code.attributes.value("Y"), t.attributes.value("Size"));
        EXPECT_EQ(code.attributes.value("X"), QStringLiteral("0"));
        // Lines of 12-point text (4.2 mm) or larger, inside the A4 page.
        EXPECT_GT(size, 2.5);
        EXPECT_LT(size, 12.0);
        const QStringList box = t.attributes.value("Boundary").toString().split(' ');
        ASSERT_EQ(box.size(), 4);
        // 160 / 200 * 25.4 is 20.32 mm; the tolerance leaves room for where recognition places the
        // box.
        EXPECT_NEAR(box[0].toDouble(), 20.3, 3.0);  // the left margin, 160 px at 200 dpi
        EXPECT_GT(box[1].toDouble(), 0);
        EXPECT_LT(box[1].toDouble() + box[3].toDouble(), 297);
        // One advance per character after the first, all within the box
        // (the layout itself: TextLayerTest).
        const QStringList advances = code.attributes.value("DeltaX").toString().split(' ', Qt::SkipEmptyParts);
        // A line of one character has no advances; skipping empty parts makes that 0 and not 1.
        ASSERT_EQ(advances.size(), code.text.size() - 1) << code.text.toStdString();
        double run = 0;
        for (const QString& advance : advances) run += advance.toDouble();
        // The sum is where the last character starts, so it must stay below the width to leave
        // that character room.
        EXPECT_LT(run, box[2].toDouble()) << code.text.toStdString();
        text += code.text.toStdString() + "\n";
    }
    const std::string truth = vexo_ocr_pages::Join(vexo_ocr_pages::ReadLines(file("truth.txt").toStdString()));
    // Compares the whole page at once, so lines in the wrong order count as errors as well as
    // misread characters.
    EXPECT_LT(vexo_ocr_pages::CharErrorRate(truth, text), 0.01) << text;

    // Nothing recognised on the blank page: the picture layer only.
    EXPECT_EQ(Named(Elements(part("Doc_0/Pages/Page_1/Content.xml")), "Layer").size(), 1u);
}

}  // namespace
