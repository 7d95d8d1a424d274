/*
 * Follows an RTF file from bytes to edited text and back. The constructor of RichTextContent
 * either accepts the data or throws an Error; an accepted file keeps its bytes, its parsed text
 * and its document attributes. The tests load that text into a QTextDocument, change it or leave
 * it, and pass the document to data(), which returns the original bytes for unchanged text and
 * newly written RTF otherwise. Content such as pictures is refused both on opening and on writing.
 */
#include "app/settings/Localization.h"
#include "document/rtf/RichTextContent.h"
#include "document/rtf/RtfReader.h"
#include "support/TestMain.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

namespace {
// Page sizes and margins are in twips, twenty to a point: 12240 by 15840 is 612 by 792 pt, and a
// margin of 1440 is 72 pt.
const QByteArray letter = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times;}}"
                          "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440"
                          "\\f0\\fs24 Dear reader,\\par the end.}";

// Expects the operation to throw an Error and compares its three fields, the text through L() so
// that the check holds in whichever language is active. A failed check returns from this helper,
// not from the calling test.
void compareError(const std::function<void()> &operation, const QString &domain, int code, const QString &key)
{
    try {
        operation();
        QFAIL("no error");
    } catch (const Error &error) {
        QCOMPARE(error.domain, domain);
        QCOMPARE(error.code, code);
        QCOMPARE(error.description, L(key));
    }
}
}

class RichTextContentTest : public QObject {
    Q_OBJECT

private slots:
    void type() { QCOMPARE(RichTextContent::type, QString("public.rtf")); }

    void opening_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("outcome");  // "ok", "invalid" or "unsupported"
        QTest::newRow("minimal document") << QByteArray("{\\rtf1 hi}") << "ok";
        QTest::newRow("prefix in capitals") << QByteArray("{\\RTF1 hi}") << "invalid";
        QTest::newRow("empty data") << QByteArray() << "invalid";
        // The prefix has to be the very first bytes, so even a byte-order mark in front makes the
        // data invalid.
        QTest::newRow("leading byte-order mark") << QByteArray("\xef\xbb\xbf{\\rtf1 hi}") << "invalid";
        QTest::newRow("plain text") << QByteArray("hello") << "invalid";
        QTest::newRow("prefix only") << QByteArray("{\\rtf") << "ok";
        QTest::newRow("picture") << QByteArray("{\\rtf1 {\\pict\\pngblip 89}}") << "unsupported";
        QTest::newRow("picture deep in groups")
            << QByteArray("{\\rtf1 {{{{\\*\\shppict{\\pict\\wmetafile8 00}}}}}}") << "unsupported";
        QTest::newRow("picture word with a parameter") << QByteArray("{\\rtf1 \\pict1}") << "unsupported";
        // The file itself holds two backslashes here: an escaped backslash followed by the plain
        // text "pict". The next row has three, so the third one starts a real control word.
        QTest::newRow("text backslash before pict") << QByteArray("{\\rtf1 a \\\\pict b}") << "ok";
        QTest::newRow("escaped backslash then a real picture") << QByteArray("{\\rtf1 a \\\\\\pict b}") << "unsupported";
        // These words merely begin like \header and \footer. The check has to match whole control
        // words, as the rows below with the real ones show.
        QTest::newRow("header distance") << QByteArray("{\\rtf1\\headery720\\footery720 x}") << "ok";
        QTest::newRow("header group") << QByteArray("{\\rtf1 {\\header running}x}") << "unsupported";
        QTest::newRow("header with a brace right after") << QByteArray("{\\rtf1 \\header{x}}") << "unsupported";
        QTest::newRow("left header") << QByteArray("{\\rtf1 {\\headerl x}}") << "unsupported";
        QTest::newRow("first footer") << QByteArray("{\\rtf1 {\\footerf x}}") << "unsupported";
        QTest::newRow("shape instructions word") << QByteArray("{\\rtf1 {\\*\\shpinst x}y}") << "ok";
        QTest::newRow("shape") << QByteArray("{\\rtf1 {\\shp{\\*\\shpinst x}}}") << "unsupported";
        QTest::newRow("embedded object") << QByteArray("{\\rtf1 {\\object\\objemb x}}") << "unsupported";
        QTest::newRow("footnote") << QByteArray("{\\rtf1 a{\\footnote b}}") << "unsupported";
        QTest::newRow("annotation") << QByteArray("{\\rtf1 {\\*\\annotation x}}") << "unsupported";
        QTest::newRow("tracked insertion") << QByteArray("{\\rtf1 {\\revised1 x}}") << "unsupported";
        QTest::newRow("tracked deletion") << QByteArray("{\\rtf1 {\\deleted x}}") << "unsupported";
        QTest::newRow("revision table word") << QByteArray("{\\rtf1 {\\*\\revtbl{Unknown;}}x}") << "ok";
        QTest::newRow("non-shape picture") << QByteArray("{\\rtf1 {\\nonshppict x}}") << "unsupported";
        // The byte 0xFF never occurs in valid UTF-8, so finding the picture must not depend on
        // decoding the data as UTF-8.
        QTest::newRow("invalid UTF-8 around a picture") << QByteArray("{\\rtf1 \xff\\pict}") << "unsupported";
        QTest::newRow("attachment the screen does not list")
            << QByteArray("{\\rtf1 {{\\NeXTGraphic pic.tiff \\width100 \\height100}\\'ac}}") << "unsupported";
    }

    // An accepted file must also keep its bytes unchanged. Code 259 in the Cocoa domain marks data
    // that cannot be read as RTF; code 1 in the RTF domain marks RTF with content that is refused.
    void opening()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, outcome);
        if (outcome == "ok") {
            RichTextContent content(data);
            QCOMPARE(content.originalData(), data);
        } else if (outcome == "invalid") {
            compareError([&] { RichTextContent content(data); }, cocoaErrorDomain, 259, "rtfInvalid");
        } else {
            compareError([&] { RichTextContent content(data); }, rtfErrorDomain, 1, "rtfUnsupported");
        }
    }

    void screenAloneMissesAnEscapedBackslashBeforeAPicture()
    {
        // The expression lets this through; the reader refuses the word it really is.
        QVERIFY(!RichTextContent::failsScreen("{\\rtf1 \\\\\\pict}"));
        QVERIFY(RichTextContent::failsScreen("{\\rtf1 \\pict}"));
    }

    void minimalFileReportsNoAttributes()
    {
        QVERIFY(RichTextContent("{\\rtf1 hi}").documentAttributes().isEmpty());
    }

    // Loading into a document must not count as an edit, so data() has to hand back the stored
    // bytes instead of writing the text anew.
    void unchangedTextWritesTheOriginalBytes()
    {
        // Bytes our writer would never produce: odd spacing, a stylesheet, a Word-only word.
        const QByteArray data = "{\\rtf1\\ansi {\\stylesheet{\\s0 Normal;}}\\widowctrl  \\f0 Hello\r\n\\par   world}";
        const RichTextContent content(data);
        QTextDocument document;
        content.originalText().loadInto(document);
        QCOMPARE(content.data(document), data);
    }

    void edits_data()
    {
        QTest::addColumn<bool>("boldOnly");
        QTest::newRow("one character") << false;
        QTest::newRow("bold only") << true;
    }

    void edits()
    {
        QFETCH(bool, boldOnly);
        const RichTextContent content(letter);
        QTextDocument document;
        content.originalText().loadInto(document);
        QTextCursor cursor(&document);
        // Positions 0 to 4 select "Dear" for the bold case; the other case moves the selection to
        // the single letter between 1 and 2.
        cursor.setPosition(0);
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        if (boldOnly) {
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            cursor.mergeCharFormat(bold);
        } else {
            cursor.setPosition(1);
            cursor.setPosition(2, QTextCursor::KeepAnchor);
            cursor.insertText("o");  // "Dear" → "Doar", in the run's own format
        }
        // Taken from the edited document as the reference: reading the written bytes back must
        // give an equal RichText.
        const RichText edited = RichText::fromDocument(document);
        const QByteArray written = content.data(document);
        QVERIFY(written != letter);
        // Output that failed the program's own screen could not be opened again after saving.
        QVERIFY(!RichTextContent::failsScreen(written));
        const RichTextContent reread(written);
        QCOMPARE(reread.originalText(), edited);
        QCOMPARE(reread.originalText().text(), boldOnly ? QString("Dear reader,\nthe end.") : QString("Doar reader,\nthe end."));
        QCOMPARE(reread.originalText().paragraphs[0].runs[0].format.bold, boldOnly);
        const DocumentAttributes &attributes = reread.documentAttributes();
        // The page setup must survive a rewrite that only a text edit caused: 12240 / 20 = 612 and
        // 15840 / 20 = 792.
        QCOMPARE(attributes.value(DocumentAttribute::paperSize).toSizeF(), QSizeF(612, 792));
        for (const QString &key : {DocumentAttribute::leftMargin, DocumentAttribute::rightMargin,
                                   DocumentAttribute::topMargin, DocumentAttribute::bottomMargin})
            QCOMPARE(attributes.value(key).toDouble(), 72.0);
        // The stored attributes are the file's; only the written copy states the type.
        QVERIFY(!content.documentAttributes().contains(DocumentAttribute::documentType));
    }

    void changedTextOfAFileWithoutAttributesStatesNone()
    {
        const RichTextContent content("{\\rtf1 hi}");
        QTextDocument document;
        content.originalText().loadInto(document);
        QTextCursor(&document).insertText("o");
        const QByteArray written = content.data(document);
        // The source has no page, margin, view or info words, so the writer must not fill in
        // defaults for them.
        for (const char *word : {"\\paperw", "\\margl", "\\viewkind", "\\info"})
            QVERIFY2(!written.contains(word), word);
        QCOMPARE(RichTextContent(written).originalText().text(), QString("ohi"));
    }

    // The image needs no real picture behind its name; the inserted image format is enough to be
    // refused. checkAttachments() and data() throw the same error, and the content keeps its old
    // bytes and text afterwards.
    void pastedImageIsRefusedAndTheContentKept()
    {
        const RichTextContent content(letter);
        QTextDocument document;
        content.originalText().loadInto(document);
        QTextCursor cursor(&document);
        QTextImageFormat image;
        image.setName("pasted.png");
        cursor.insertImage(image);
        compareError([&] { RichTextContent::checkAttachments(document); }, rtfErrorDomain, 1, "rtfUnsupported");
        compareError([&] { content.data(document); }, rtfErrorDomain, 1, "rtfUnsupported");
        QCOMPARE(content.originalData(), letter);
        QCOMPARE(content.originalText().text(), QString("Dear reader,\nthe end."));
    }

    // Qt holds a table as a frame within the document, and checkAttachments() must not take that
    // for an embedded object. An Error thrown by the bare call would fail the test.
    void tablesAreNoAttachments()
    {
        const RichTextContent content("{\\rtf1 \\trowd\\cellx1000\\intbl a\\cell\\row\\pard b}");
        QTextDocument document;
        content.originalText().loadInto(document);
        RichTextContent::checkAttachments(document);
        QCOMPARE(content.data(document), content.originalData());
    }

    // If L() merely returned its key, comparing the description with L() would still succeed; the
    // last check rules out such a missing translation.
    void errorTextFollowsTheLanguage()
    {
        const Error error = RichTextContent::unsupportedError();
        QCOMPARE(error.domain, QString("Tavelin.RTF"));
        QCOMPARE(error.code, 1);
        QCOMPARE(error.description, L("rtfUnsupported"));
        QVERIFY(error.description != "rtfUnsupported");
    }
};

TAVELIN_TEST_MAIN(RichTextContentTest)
#include "RichTextContentTest.moc"
