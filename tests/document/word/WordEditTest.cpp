// Edits of a package's flat text: where they land in the XML, and the edits that are refused.
#include "WordTestSupport.h"
#include "document/word/WordPackage.h"
#include "support/TestMain.h"

using namespace WordTest;

namespace {
// A bare run and paragraph, to keep the rows short.
QByteArray p(const QByteArray &inside)
{
    return "<w:p>" + inside + "</w:p>";
}

QByteArray r(const QByteArray &inside)
{
    return "<w:r>" + inside + "</w:r>";
}

QByteArray t(const QByteArray &text)
{
    return "<w:t>" + text + "</w:t>";
}

// The form of a text element that an edit has written to, with xml:space so that spaces at its
// edges survive. Expected rows use t() for elements the edit must leave byte for byte as they
// were, so the choice between the two is part of each check.
QByteArray kept(const QByteArray &text)
{
    return text.isEmpty() ? QByteArray("<w:t xml:space=\"preserve\"/>") : "<w:t xml:space=\"preserve\">" + text + "</w:t>";
}
}

class WordEditTest : public QObject {
    Q_OBJECT

    PrivateTemporaryFolder temporary;

    // Wraps the body in a complete document and archive, so each row goes through the real reading
    // of a package.
    static WordPackage package(const QByteArray &body) { return WordPackage(makeDocx(documentXml(body))); }

private slots:
    void editsLandInTheXml_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Locations and lengths count UTF-16 units of the flat text, in which a tab, a line break
        // and the separator between two paragraphs take one unit each.
        QTest::addColumn<int>("location");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray bold = "<w:rPr><w:b/></w:rPr>";
        QTest::newRow("typing inside a word keeps its run properties")
            << p("<w:r>" + bold + t("helo") + "</w:r>") << 3 << 0 << "l" << p("<w:r>" + bold + kept("hello") + "</w:r>");
        // Location 2 is both the end of "ab" and the start of "cd". The run before wins, so the X
        // turns bold and the second run stays untouched.
        QTest::newRow("typing at a run boundary extends the run before")
            << p("<w:r>" + bold + t("ab") + "</w:r>" + r(t("cd"))) << 2 << 0 << "X"
            << p("<w:r>" + bold + kept("abX") + "</w:r>" + r(t("cd")));
        QTest::newRow("typing at the start of a paragraph goes into its first text")
            << p(r(t("ab"))) << 0 << 0 << "X" << p(r(kept("Xab")));
        // With no run to extend, a new one without run properties is added, and it has to follow
        // w:pPr, which comes first in a paragraph.
        QTest::newRow("typing into an empty paragraph adds a plain run")
            << p("<w:pPr><w:jc w:val=\"center\"/></w:pPr>") << 0 << 0 << "X"
            << p("<w:pPr><w:jc w:val=\"center\"/></w:pPr>" + r(kept("X")));
        // The flat text is "a" and a separator, so location 2 lies in the empty last paragraph,
        // whose self-closed element has to be opened.
        QTest::newRow("typing at the end after an empty last paragraph")
            << p(r(t("a"))) + "<w:p/>" << 2 << 0 << "X" << p(r(t("a"))) + p(r(kept("X")));
        // The tab holds position 0 and no text element stands before it, so the new text needs a
        // run of its own. Going into the "a" would put the X after the tab.
        QTest::newRow("typing before a leading tab puts a run in front of it")
            << p(r("<w:tab/>" + t("a"))) << 0 << 0 << "X" << p(r(kept("X")) + r("<w:tab/>" + t("a")));
        QTest::newRow("replacing a word inside a run") << p(r(t("one two"))) << 4 << 3 << "three" << p(r(kept("one three")));
        QTest::newRow("deleting the only character leaves the element empty") << p(r(t("a"))) << 0 << 1 << "" << p(r(kept("")));
        // The empty replacement still gets a place, as in the row above: a new run in front, here
        // with an empty text element.
        QTest::newRow("deleting a leading tab leaves an empty run in front")
            << p(r("<w:tab/>" + t("a"))) << 0 << 1 << "" << p(r(kept("")) + r(t("a")));
        // "a" changes to the kept form although its letters stay, because the empty replacement is
        // put into the text before the deleted break. "b" is not touched.
        QTest::newRow("deleting a line break removes its element")
            << p(r(t("a") + "<w:br/>" + t("b"))) << 1 << 1 << "" << p(r(kept("a") + t("b")));
        QTest::newRow("deleting across runs trims both")
            << p(r(t("abc")) + r(t("def"))) << 1 << 4 << "" << p(r(kept("a")) + r(kept("f")));
        // The flat text has 3 + 1 + 3 + 1 + 3 = 11 units. Removing 8 from location 1 takes "bc", a
        // separator, "def", a separator and "g". The middle run stays with an empty text, and the
        // right alignment goes with the last paragraph's properties.
        QTest::newRow("merging three paragraphs keeps the first one's properties")
            << p("<w:pPr><w:jc w:val=\"left\"/></w:pPr>" + r(t("abc"))) + p(r(t("def")))
                   + p("<w:pPr><w:jc w:val=\"right\"/></w:pPr>" + r(t("ghi")))
            << 1 << 8 << ""
            << p("<w:pPr><w:jc w:val=\"left\"/></w:pPr>" + r(kept("a")) + r(kept("")) + r(kept("hi")));
        // Allowed because both paragraphs share a cell. The refusal rows show the same deletion
        // across two cells.
        QTest::newRow("merging two paragraphs of one table cell")
            << "<w:tbl><w:tr><w:tc>" + p(r(t("a"))) + p(r(t("b"))) + "</w:tc></w:tr></w:tbl>" << 1 << 1 << ""
            << "<w:tbl><w:tr><w:tc>" + p(r(kept("a")) + r(t("b"))) + "</w:tc></w:tr></w:tbl>";
        // Paragraph and text identifiers must be unique within a document, so the new second
        // paragraph goes without them, while w:rsidR may repeat and is copied.
        QTest::newRow("a line feed splits the paragraph with its properties, not its identifiers")
            << "<w:p w14:paraId=\"1A2B3C4D\" w14:textId=\"77777777\" w:rsidR=\"00AB\"><w:pPr><w:jc w:val=\"center\"/></w:pPr>"
                   "<w:r><w:rPr><w:i/></w:rPr>" + t("abcd") + "</w:r></w:p>"
            << 2 << 0 << "\n"
            << "<w:p w14:paraId=\"1A2B3C4D\" w14:textId=\"77777777\" w:rsidR=\"00AB\"><w:pPr><w:jc w:val=\"center\"/></w:pPr>"
                   "<w:r><w:rPr><w:i/></w:rPr>" + kept("ab") + "</w:r></w:p>"
                   "<w:p w:rsidR=\"00AB\"><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:i/></w:rPr>" + kept("cd") + "</w:r></w:p>";
        // Both halves carry the same relationship id and so lead to the same target. The "!" after
        // the link moves along into the second paragraph.
        QTest::newRow("a line feed inside a hyperlink recreates the hyperlink")
            << p("<w:hyperlink r:id=\"rId1\"><w:r><w:rPr><w:u/></w:rPr>" + t("link") + "</w:r></w:hyperlink>" + r(t("!")))
            << 2 << 0 << "\n"
            << p("<w:hyperlink r:id=\"rId1\"><w:r><w:rPr><w:u/></w:rPr>" + kept("li") + "</w:r></w:hyperlink>")
                   + p("<w:hyperlink r:id=\"rId1\"><w:r><w:rPr><w:u/></w:rPr>" + kept("nk") + "</w:r></w:hyperlink>" + r(t("!")));
        // A w:sectPr in a paragraph's properties ends the section at that paragraph. Left on the
        // first half, it would push "b" into the next section.
        QTest::newRow("a line feed before a section break leaves it on the second paragraph")
            << p("<w:pPr><w:sectPr/></w:pPr>" + r(t("ab"))) + p(r(t("z"))) << 1 << 0 << "\n"
            << p("<w:pPr/>" + r(kept("a"))) + p("<w:pPr><w:sectPr/></w:pPr>" + r(kept("b"))) + p(r(t("z")));
        // The first line joins the text before the location ("a1") and the last joins the text
        // after it ("3b"). Alignment and bold are repeated in all three, the section break is kept
        // for the last.
        QTest::newRow("pasting three lines makes three paragraphs")
            << p("<w:pPr><w:jc w:val=\"center\"/><w:sectPr/></w:pPr><w:r>" + bold + t("ab") + "</w:r>") << 1 << 0 << "1\n2\n3"
            << p("<w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r>" + bold + kept("a1") + "</w:r>")
                   + p("<w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r>" + bold + kept("2") + "</w:r>")
                   + p("<w:pPr><w:jc w:val=\"center\"/><w:sectPr/></w:pPr><w:r>" + bold + kept("3b") + "</w:r>");
        QTest::newRow("a tab becomes a tab element in the same run")
            << p(r(t("xy"))) << 1 << 0 << "a\tb" << p(r(kept("xa") + "<w:tab/>" + kept("by")));
        QTest::newRow("a line feed replacing a selection")
            << p(r(t("abcd"))) << 1 << 2 << "\n" << p(r(kept("a"))) + p(r(kept("d")));
        // The existing character takes two UTF-16 units, so the end of the text is location 2.
        // Location 1 would fall inside the surrogate pair.
        QTest::newRow("text outside the Basic Multilingual Plane")
            << p(r(t("\xF0\x9F\x98\x80"))) << 2 << 0 << QStringLiteral("\U0001F4D6")
            << p(r(kept("\xF0\x9F\x98\x80\xF0\x9F\x93\x96")));
        // The quote stays as it is, since it needs escaping in attribute values but not in element
        // text.
        QTest::newRow("markup characters are escaped") << p(r(t("x"))) << 1 << 0 << "<&>\"" << p(r(kept("x&lt;&amp;&gt;\"")));
    }

    void editsLandInTheXml()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, location);
        QFETCH(int, length);
        QFETCH(QString, replacement);
        QFETCH(QByteArray, expected);
        const WordPackage original = package(body);
        QString text = original.text();
        const auto edited = original.replacing({location, length}, replacement);
        // Plain QString::replace serves as the model: the flat text after an edit must equal the
        // same replacement done on a string.
        text.replace(location, length, replacement);
        QCOMPARE(edited->text(), text);
        QVERIFY(edited->isChanged());
        const QByteArray written = edited->data();
        QCOMPARE(bodyOf(entry(written, QStringLiteral("word/document.xml"))), expected);
        // Reading the written bytes again shows that the XML and the flat text agree, not just the
        // copy held in memory.
        QCOMPARE(WordPackage(written).text(), text);
        QVERIFY(workspaces().isEmpty());
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("location");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("replacement");
        // The flat text is "a", separator, "b", separator, "c". Location 1 is thus the border
        // between the cells and location 3 the border between the table and the paragraph after
        // it.
        const QByteArray cells = "<w:tbl><w:tr><w:tc>" + p(r(t("a"))) + "</w:tc><w:tc>" + p(r(t("b"))) + "</w:tc></w:tr></w:tbl>"
                                 + p(r(t("c")));
        QTest::newRow("merging two table cells") << cells << 1 << 1 << "";
        QTest::newRow("merging a cell with the paragraph after the table") << cells << 3 << 1 << "";
        QTest::newRow("deleting across cells") << cells << 0 << 3 << "x";
        QTest::newRow("merging across a content control")
            << "<w:sdt><w:sdtContent>" + p(r(t("a"))) + "</w:sdtContent></w:sdt>" + p(r(t("b"))) << 1 << 1 << "";
        // Tried from both sides: in this row the first paragraph ends the section, in the next one
        // the second does. Merging either pair is refused.
        QTest::newRow("deleting the separator of a paragraph that ends a section")
            << p("<w:pPr><w:sectPr/></w:pPr>" + r(t("a"))) + p(r(t("b"))) << 1 << 1 << "";
        QTest::newRow("merging into a paragraph that ends a section")
            << p(r(t("a"))) + p("<w:pPr><w:sectPr/></w:pPr>" + r(t("b"))) << 1 << 1 << "";
        // The drawing takes one unit between the letters, so location 1 is the drawing itself and
        // the range 0 to 3 encloses it.
        const QByteArray drawing = p(r(t("a") + "<w:drawing/>" + t("b")));
        QTest::newRow("deleting a drawing") << drawing << 1 << 1 << "";
        QTest::newRow("a selection across a drawing") << drawing << 0 << 3 << "x";
        QTest::newRow("inserting an object character") << p(r(t("a"))) << 1 << 0 << QStringLiteral("\uFFFC");
        QTest::newRow("a carriage return") << p(r(t("ab"))) << 1 << 0 << "\r";
        QTest::newRow("a carriage return before a line feed") << p(r(t("ab"))) << 1 << 0 << "x\r\ny";
        // The text has 2 units and the range would end at 3. Location 2 with length 0 would still
        // be valid, as typing at the end needs it, which is why the next row starts at 3.
        QTest::newRow("a range past the end") << p(r(t("ab"))) << 1 << 2 << "";
        QTest::newRow("a range starting past the end") << p(r(t("ab"))) << 3 << 0 << "x";
        QTest::newRow("a negative location") << p(r(t("ab"))) << -1 << 1 << "";
        // Half of a surrogate pair is not a character and has no valid UTF-8 form.
        QTest::newRow("a lone surrogate") << p(r(t("ab"))) << 1 << 0 << QString(QChar(0xD83D));
        // These values sit at the edges of the gaps in XML 1.0's character range: tab, line feed
        // and carriage return fall between them, and U+FFFE and U+FFFF close the list. The zero is
        // wrapped in a QChar so that the string has length 1 and is not taken for an empty one.
        for (const char16_t c : {u'\u0000', u'\u0008', u'\u000B', u'\u000C', u'\u000E', u'\u001F', u'\uFFFE', u'\uFFFF'})
            QTest::addRow("XML forbids U+%04X", unsigned(c)) << p(r(t("ab"))) << 1 << 0 << QString(QChar(c));
    }

    void refusals()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, location);
        QFETCH(int, length);
        QFETCH(QString, replacement);
        const WordPackage original = package(body);
        const QString before = original.text();
        try {
            // The result is dropped because the call has to throw. If it returns, QFAIL ends the
            // test.
            original.replacing({location, length}, replacement);
            QFAIL("the edit was accepted");
        } catch (const Error &error) {
            QCOMPARE(error.domain, wordErrorDomain);
            QCOMPARE(error.code, WordError::protectedStructureCode);
            QVERIFY(!error.description.isEmpty());
        }
        // A refusal must leave no trace: same text, not marked as changed, and no workspace left
        // behind.
        QCOMPARE(original.text(), before);
        QVERIFY(!original.isChanged());
        QVERIFY(workspaces().isEmpty());
    }

    void aLongSelectionAcrossManyPieces()
    {
        // Enough pieces that the copy's own map is used instead of finding each node.
        QByteArray body;
        for (int i = 0; i < 30; ++i)
            body += p(r(t("ab") + "<w:tab/>" + t("cd")));
        const WordPackage original = package(body);
        // Each paragraph has 5 units, so 30 of them with 29 separators make 179. The range starts
        // after "ab" and the tab, covers 179 - 6 = 173 units and stops at 176, just before the
        // last tab.
        const auto edited = original.replacing({3, original.text().size() - 6}, QStringLiteral("X\nY"));
        QCOMPARE(edited->text(), QStringLiteral("ab\tX\nY\tcd"));
        const QByteArray written = edited->data();
        const QByteArray writtenBody = bodyOf(entry(written, QStringLiteral("word/document.xml")));
        // X takes the place of "cd" in the first paragraph and Y opens the second. The count of
        // two below shows that the 28 paragraphs between are gone.
        QVERIFY(writtenBody.startsWith(p(r(t("ab") + "<w:tab/>" + kept("X"))) + "<w:p><w:r>" + kept("Y") + "</w:r>"));
        QCOMPARE(writtenBody.count("<w:p>"), 2);
        QVERIFY(writtenBody.endsWith("<w:tab/>" + t("cd") + "</w:r></w:p>"));
        QCOMPARE(WordPackage(written).text(), edited->text());
    }

    void anEditLeavesTheReceiverAsItWas()
    {
        const WordPackage original = package(p(r(t("abc"))));
        const QByteArray bytes = original.data();
        const auto first = original.replacing({1, 0}, QStringLiteral("X"));
        // Made from the first edit rather than from the original, so three packages exist side by
        // side and each must keep its own text.
        const auto second = first->replacing({0, 1}, QString());
        QCOMPARE(original.text(), QStringLiteral("abc"));
        QCOMPARE(first->text(), QStringLiteral("aXbc"));
        QCOMPARE(second->text(), QStringLiteral("Xbc"));
        QCOMPARE(original.data(), bytes);
        QCOMPARE(WordPackage(first->data()).text(), QStringLiteral("aXbc"));
    }

    void aLatin1PartRefusesWhatItCannotHold()
    {
        const QByteArray part = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><w:document " + wordNamespaces
                                + "><w:body><w:p><w:r><w:t>caf\xE9</w:t></w:r></w:p></w:body></w:document>";
        const WordPackage original(makeDocx(part));
        QCOMPARE(original.text(), QStringLiteral("café"));
        const auto edited = original.replacing({4, 0}, QStringLiteral("\u00E8"));
        // The part keeps its declared encoding: the new letter is written as the single byte E8
        // and not as the two bytes UTF-8 would need.
        QCOMPARE(bodyOf(entry(edited->data(), QStringLiteral("word/document.xml"))), p(r(kept("caf\xE9\xE8"))));
        // U+0436 has no byte in ISO-8859-1, so the edit is refused instead of storing a substitute
        // character.
        QVERIFY_THROWS_EXCEPTION(Error, original.replacing({4, 0}, QStringLiteral("\u0436")));
    }
};

TAVELIN_TEST_MAIN(WordEditTest)
#include "WordEditTest.moc"
