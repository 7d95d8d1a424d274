// The flat text of a document part, its map, heading levels and the outline.
#include "WordTestSupport.h"
#include "document/word/WordDocumentPart.h"
#include "document/word/WordPackage.h"
#include "support/TestMain.h"

using namespace WordTest;
using Kind = WordDocumentPart::Kind;

class WordTextTest : public QObject {
    Q_OBJECT

private slots:
    void flatText_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("runs join") << QByteArray("<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Hel</w:t></w:r><w:r><w:t>lo</w:t></w:r></w:p>")
                                   << "Hello";
        QTest::newRow("tab and breaks of any type")
            << QByteArray("<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br w:type=\"page\"/><w:cr/></w:r></w:p>") << "a\tb\n\n";
        QTest::newRow("paragraphs, empty last") << QByteArray("<w:p><w:r><w:t>A</w:t></w:r></w:p><w:p/><w:p><w:r><w:t>B</w:t></w:r></w:p><w:p/>")
                                                << "A\n\nB\n";
        QTest::newRow("tab stops in properties are invisible")
            << QByteArray("<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr><w:r><w:t>x</w:t></w:r></w:p>") << "x";
        QTest::newRow("field shows its result, not its code")
            << QByteArray("<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
                          "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r>"
                          "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:fldSimple w:instr=\"DATE\"><w:r><w:t>today</w:t></w:r></w:fldSimple></w:p>")
            << "7today";
        QTest::newRow("drawing is one object, whatever it holds")
            << QByteArray("<w:p><w:r><w:t>a</w:t><w:drawing><wp:inline><w:txbxContent><w:p><w:r><w:t>box</w:t></w:r></w:p>"
                          "</w:txbxContent></wp:inline></w:drawing><w:t>b</w:t></w:r></w:p>")
            << QStringLiteral("a\uFFFCb");
        QTest::newRow("picture and embedded object")
            << QByteArray("<w:p><w:r><w:pict><v/></w:pict><w:object/></w:r></w:p>") << QStringLiteral("\uFFFC\uFFFC");
        QTest::newRow("content controls, inline and block")
            << QByteArray("<w:sdt><w:sdtPr/><w:sdtContent><w:p><w:sdt><w:sdtContent><w:r><w:t>in</w:t></w:r></w:sdtContent></w:sdt></w:p>"
                          "</w:sdtContent></w:sdt><w:p><w:r><w:t>out</w:t></w:r></w:p>")
            << "in\nout";
        QTest::newRow("insertion shown, deletion hidden")
            << QByteArray("<w:p><w:ins><w:r><w:t>new</w:t></w:r></w:ins><w:del><w:r><w:delText>old</w:delText></w:r></w:del>"
                          "<w:del><w:r><w:t>gone</w:t></w:r></w:del></w:p>")
            << "new";
        QTest::newRow("hyperlink and smart tag")
            << QByteArray("<w:p><w:hyperlink r:id=\"rId1\"><w:r><w:t>link</w:t></w:r></w:hyperlink>"
                          "<w:smartTag><w:r><w:t>tag</w:t></w:r></w:smartTag></w:p>")
            << "linktag";
        QTest::newRow("table cells are lines")
            << QByteArray("<w:tbl><w:tr><w:tc><w:p><w:r><w:t>one</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>two</w:t></w:r></w:p>"
                          "</w:tc></w:tr></w:tbl><w:p><w:r><w:t>after</w:t></w:r></w:p>")
            << "one\ntwo\nafter";
        QTest::newRow("outside the Basic Multilingual Plane")
            << QByteArray("<w:p><w:r><w:t>\xF0\x9F\x98\x80 &#x1F4D6;</w:t></w:r></w:p>") << QStringLiteral("\U0001F600 \U0001F4D6");
        QTest::newRow("entities and spaces as written")
            << QByteArray("<w:p><w:r><w:t xml:space=\"preserve\"> a &amp; b &lt;c&gt; </w:t></w:r></w:p>") << " a & b <c> ";
        QTest::newRow("symbols, soft hyphens and note references give nothing")
            << QByteArray("<w:p><w:r><w:sym w:char=\"F04A\"/><w:softHyphen/><w:footnoteReference w:id=\"1\"/><w:t>x</w:t></w:r></w:p>")
            << "x";
        QTest::newRow("text outside text elements gives nothing")
            << QByteArray("<w:p>stray<w:r>loose<!--c--><?pi x?><w:t>x</w:t></w:r></w:p>") << "x";
        QTest::newRow("alternate content gives each alternative")
            << QByteArray("<w:p><w:r><mc:AlternateContent><mc:Choice><w:drawing/></mc:Choice><mc:Fallback><w:pict/>"
                          "</mc:Fallback></mc:AlternateContent></w:r></w:p>")
            << QStringLiteral("\uFFFC\uFFFC");
        QTest::newRow("elements of another namespace are not Word")
            << QByteArray("<w:p><x:t xmlns:x=\"urn:other\">no</x:t><w:r><w:t>yes</w:t></w:r></w:p><p><r><t>none</t></r></p>")
            << "yes";
        QTest::newRow("prefix does not matter, a rebound one does")
            << QByteArray("<w:p><q:r xmlns:q=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><q:t>q</q:t></q:r>"
                          "<w:r xmlns:w=\"urn:not-word\"><w:t>hidden</w:t></w:r></w:p>")
            << "q";
    }

    void flatText()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QCOMPARE(WordDocumentPart(documentXml(body)).text(), text);
    }

    void strictNamespaceAndDefaultPrefix()
    {
        const WordDocumentPart part("<document xmlns=\"http://purl.oclc.org/ooxml/wordprocessingml/main\"><body>"
                                    "<p><r><t>strict</t></r></p></body></document>");
        QCOMPARE(part.text(), QStringLiteral("strict"));
    }

    void unitsCoverTheText_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<int>>("kinds"); // kind, location, length triples
        QTest::newRow("A b then an empty paragraph")
            << QByteArray("<w:p><w:r><w:t>Ab</w:t></w:r></w:p><w:p/>") << QList<int>{int(Kind::text), 0, 2, int(Kind::paragraph), 2, 1};
        QTest::newRow("text, tab, text, break")
            << QByteArray("<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/></w:r></w:p>")
            << QList<int>{int(Kind::text), 0, 1, int(Kind::tab), 1, 1, int(Kind::text), 2, 1, int(Kind::lineBreak), 3, 1};
        QTest::newRow("empty text element has a unit of length 0")
            << QByteArray("<w:p><w:r><w:t/><w:drawing/></w:r></w:p>") << QList<int>{int(Kind::text), 0, 0, int(Kind::object), 0, 1};
        QTest::newRow("emoji counts two")
            << QByteArray("<w:p><w:r><w:t>\xF0\x9F\x98\x80</w:t></w:r></w:p><w:p><w:r><w:t>x</w:t></w:r></w:p>")
            << QList<int>{int(Kind::text), 0, 2, int(Kind::paragraph), 2, 1, int(Kind::text), 3, 1};
    }

    void unitsCoverTheText()
    {
        QFETCH(QByteArray, body);
        QFETCH(QList<int>, kinds);
        const WordDocumentPart part(documentXml(body));
        QList<int> actual;
        for (const auto &unit : part.units())
            actual << int(unit.kind) << int(unit.location) << int(unit.length);
        QCOMPARE(actual, kinds);
    }

    void partErrors_data()
    {
        QTest::addColumn<QByteArray>("part");
        QTest::addColumn<int>("code");
        const QString word = wordErrorDomain;
        QTest::newRow("empty part") << QByteArray() << WordError::invalidCode;
        QTest::newRow("DOCTYPE") << ("<!DOCTYPE w:document>" + documentXml("<w:p/>")) << WordError::invalidCode;
        QTest::newRow("doctype in lower case") << ("<!doctype x [<!ENTITY e 'x'>]>" + documentXml("<w:p/>")) << WordError::invalidCode;
        QTest::newRow("DOCTYPE in UTF-16")
            << [] {
                   const QString text = QStringLiteral("\uFEFF<!DocType x><w:document/>");
                   return QByteArray(reinterpret_cast<const char *>(text.utf16()), 2 * text.size());
               }()
            << WordError::invalidCode;
        QTest::newRow("DOCTYPE inside the body, as the parser finds it")
            << documentXml("<w:p/><!DOCTYPE x>") << WordError::invalidCode;
        QTest::newRow("root is not a document") << QByteArray("<w:styles " + wordNamespaces + "><w:body><w:p/></w:body></w:styles>")
                                                << WordError::invalidCode;
        QTest::newRow("no body") << QByteArray("<w:document " + wordNamespaces + "><w:p/></w:document>") << WordError::invalidCode;
        QTest::newRow("body in another namespace")
            << QByteArray("<w:document " + wordNamespaces + "><x:body xmlns:x=\"urn:x\"><w:p/></x:body></w:document>")
            << WordError::invalidCode;
        QTest::newRow("empty body") << documentXml("") << WordError::invalidCode;
        QTest::newRow("no paragraph") << documentXml("<w:sectPr/>") << WordError::invalidCode;
        QTest::newRow("too deep") << documentXml("<w:p>" + QByteArray("<w:r>").repeated(100000) + "<w:t>x</w:t>"
                                                 + QByteArray("</w:r>").repeated(100000) + "</w:p>")
                                  << WordError::invalidCode;
        QTest::newRow("a million levels inside properties nobody reads")
            << documentXml("<w:p><w:pPr>" + QByteArray("<a>").repeated(1000000) + QByteArray("</a>").repeated(1000000)
                           + "</w:pPr></w:p>")
            << WordError::invalidCode;
        QTest::newRow("not well-formed: the parser's own error") << documentXml("<w:p><w:r></w:p>") << CocoaError::fileReadCorruptFile;
    }

    void partErrors()
    {
        QFETCH(QByteArray, part);
        QFETCH(int, code);
        try {
            WordDocumentPart parsed(part);
            QFAIL("read");
        } catch (const Error &error) {
            QCOMPARE(error.code, code);
            QCOMPARE(error.domain, code == CocoaError::fileReadCorruptFile ? cocoaErrorDomain : wordErrorDomain);
        }
    }

    void headingLevels_data()
    {
        QTest::addColumn<QByteArray>("styles");
        QTest::addColumn<QString>("expected"); // "id=level" sorted, comma separated
        QTest::newRow("a style based on a later heading resolves in the second pass")
            << stylesXml("<w:style w:styleId=\"MyHeading\"><w:name w:val=\"Mine\"/><w:basedOn w:val=\"Heading2\"/></w:style>"
                         "<w:style w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/></w:style>")
            << "Heading2=2,MyHeading=2";
        QTest::newRow("names in English and Russian, any case, optional space")
            << stylesXml("<w:style w:styleId=\"a\"><w:name w:val=\"HEADING3\"/></w:style>"
                         "<w:style w:styleId=\"b\"><w:name w:val=\"Заголовок 4\"/></w:style>"
                         "<w:style w:styleId=\"c\"><w:name w:val=\"heading 10\"/></w:style>"
                         "<w:style w:styleId=\"d\"><w:name w:val=\"Heading 0\"/></w:style>")
            << "a=3,b=4";
        QTest::newRow("outline level in range wins; out of range falls through")
            << stylesXml("<w:style w:styleId=\"o\"><w:name w:val=\"heading 5\"/><w:pPr><w:outlineLvl w:val=\"+2\"/></w:pPr></w:style>"
                         "<w:style w:styleId=\"nine\"><w:name w:val=\"heading 6\"/><w:pPr><w:outlineLvl w:val=\"9\"/></w:pPr></w:style>"
                         "<w:style w:styleId=\"huge\"><w:pPr><w:outlineLvl w:val=\"99999999999999999999999\"/></w:pPr></w:style>"
                         "<w:style w:styleId=\"neg\"><w:pPr><w:outlineLvl w:val=\"-1\"/></w:pPr></w:style>")
            << "nine=6,o=3";
        QTest::newRow("a style without an identifier is skipped")
            << stylesXml("<w:style><w:name w:val=\"heading 1\"/></w:style>") << "";
        QTest::newRow("a styles part with a DOCTYPE gives nothing")
            << ("<!DOCTYPE s>" + stylesXml("<w:style w:styleId=\"H\"><w:name w:val=\"heading 1\"/></w:style>")) << "";
        QTest::newRow("a malformed styles part gives nothing") << QByteArray("<w:styles><w:style") << "";
        QTest::newRow("a styles part nested too deep gives nothing")
            << stylesXml(QByteArray("<a>").repeated(1000000) + QByteArray("</a>").repeated(1000000)) << "";
    }

    void headingLevels()
    {
        QFETCH(QByteArray, styles);
        QFETCH(QString, expected);
        const HeadingLevels levels = WordDocumentPart::readHeadingLevels(styles);
        QStringList pairs;
        for (auto it = levels.cbegin(); it != levels.cend(); ++it)
            pairs << it.key() + QLatin1Char('=') + QString::number(it.value());
        pairs.sort();
        QCOMPARE(pairs.join(QLatin1Char(',')), expected);
    }

    void outline_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("entries"); // "level:location:title"
        const auto p = [](const QByteArray &properties, const QByteArray &text) {
            return "<w:p><w:pPr>" + properties + "</w:pPr><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
        };
        QTest::newRow("styles give levels, titles trimmed")
            << (p("<w:pStyle w:val=\"Heading1\"/>", " Title ") + p("", "body") + p("<w:pStyle w:val=\"Sub\"/>", "Part"))
            << QStringList{"1:0:Title", "2:13:Part"};
        QTest::newRow("own outline level wins over the style")
            << p("<w:pStyle w:val=\"Heading1\"/><w:outlineLvl w:val=\"2\"/>", "Three") << QStringList{"3:0:Three"};
        QTest::newRow("own outline level 0 is a top heading whatever the style")
            << p("<w:pStyle w:val=\"Normal\"/><w:outlineLvl w:val=\"0\"/>", "Top") << QStringList{"1:0:Top"};
        QTest::newRow("own outline level 9 is body text, even with a heading style")
            << p("<w:pStyle w:val=\"Heading1\"/><w:outlineLvl w:val=\"9\"/>", "Body") << QStringList{};
        QTest::newRow("an outline level too large to count is range-checked")
            << p("<w:outlineLvl w:val=\"9223372036854775807\"/>", "Big") + p("<w:outlineLvl w:val=\"-9223372036854775808\"/>", "Small")
            << QStringList{};
        QTest::newRow("an unreadable own level falls back to the style")
            << p("<w:pStyle w:val=\"Heading1\"/><w:outlineLvl w:val=\"one\"/>", "Style") << QStringList{"1:0:Style"};
        QTest::newRow("a heading of spaces gives no entry") << p("<w:pStyle w:val=\"Heading1\"/>", "   ") << QStringList{};
        QTest::newRow("a heading after an emoji counts UTF-16")
            << (p("", "\xF0\x9F\x98\x80") + p("<w:pStyle w:val=\"Heading1\"/>", "After")) << QStringList{"1:3:After"};
        QTest::newRow("a heading paragraph without units gives no entry")
            << ("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr></w:p>" + p("", "x")) << QStringList{};
    }

    void outline()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, entries);
        HeadingLevels levels{{QStringLiteral("Heading1"), 1}, {QStringLiteral("Sub"), 2}};
        QStringList actual;
        for (const OutlineEntry &entry : WordDocumentPart(documentXml(body)).outline(levels))
            actual << QStringLiteral("%1:%2:%3").arg(entry.level).arg(entry.location).arg(entry.title);
        QCOMPARE(actual, entries);
    }
};

TAVELIN_TEST_MAIN(WordTextTest)
#include "WordTextTest.moc"
