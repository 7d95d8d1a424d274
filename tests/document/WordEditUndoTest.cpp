// A Word document's text and package move together through edits, undo and redo, and text that
// reaches the storage without a vetted package is brought into the package or taken back.
#include "document/StorageText.h"
#include "document/TavelinDocument.h"
#include "document/word/WordPackage.h"
#include "platform/DocumentTypes.h"
#include "platform/UndoManager.h"

#include "document/word/WordTestSupport.h"
#include "support/TestMain.h"

#include <QTextCursor>

namespace {
QByteArray paragraphs(const QByteArray &runs)
{
    return WordTest::makeDocx(WordTest::documentXml("<w:p>" + runs + "</w:p>"));
}

// Replaces a range of the storage with an undo step that puts it back, as the editor's own edits do.
void replaceText(TavelinDocument &document, qsizetype location, qsizetype length, const QString &replacement)
{
    QTextCursor cursor(&document.storage());
    cursor.setPosition(int(location));
    cursor.setPosition(int(location + length), QTextCursor::KeepAnchor);
    const QString removed = StorageText::text(document.storage()).mid(location, length);
    cursor.insertText(replacement);
    QPointer<TavelinDocument> target(&document);
    document.undoManager()->registerUndo(&document, [target, location, replacement, removed] {
        if (target)
            replaceText(*target, location, replacement.size(), removed);
    });
}

// One vetted edit: the package edited first, then the text, then the package installed.
void typeVetted(TavelinDocument &document, qsizetype location, const QString &text)
{
    const WordPackagePtr edited = document.word()->replacing({location, 0}, text);
    replaceText(document, location, 0, text);
    document.installWordEdit(edited);
}
}

class WordEditUndoTest : public QObject {
    Q_OBJECT
    QStringList presented;

private slots:
    void init()
    {
        presented.clear();
        Document::errorPresenter = [this](const Error &error, Document &) { presented << error.description; };
    }

    void typingRunUndoesTextAndPackageTogether()
    {
        const QByteArray source = paragraphs("<w:r><w:t>Hello</w:t></w:r>");
        TavelinDocument document;
        document.read(source, DocumentTypes::word);
        UndoManager &undo = *document.undoManager();

        undo.beginUndoGrouping();
        for (const QString &key : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
            typeVetted(document, document.text().size(), key);
        undo.endUndoGrouping();
        QCOMPARE(document.word()->text(), QStringLiteral("Helloabc"));
        QTRY_VERIFY(!document.wordSnapshots().needsCompacting());  // frozen once typing paused

        undo.undo();
        QCOMPARE(document.text(), QStringLiteral("Hello"));
        QCOMPARE(document.word()->text(), QStringLiteral("Hello"));
        QCOMPARE(document.data(DocumentTypes::word), source);  // byte for byte as read
        QVERIFY(!undo.canUndo());

        undo.redo();
        QCOMPARE(document.text(), QStringLiteral("Helloabc"));
        QCOMPARE(document.word()->text(), QStringLiteral("Helloabc"));
        undo.undo();
        QCOMPARE(document.word()->text(), QStringLiteral("Hello"));
        QVERIFY(presented.isEmpty());
    }

    void rolledBackSyncLeavesNoUndoStep()
    {
        // "ab", a drawing, "cd": deleting across the drawing is refused by the package.
        TavelinDocument document;
        document.read(paragraphs("<w:r><w:t>ab</w:t></w:r><w:r><w:drawing/></w:r><w:r><w:t>cd</w:t></w:r>"),
                      DocumentTypes::word);
        const QString before = document.text();
        QCOMPARE(before, QStringLiteral("ab\uFFFCcd"));
        UndoManager &undo = *document.undoManager();

        const UndoManager::Mark mark = undo.mark();
        replaceText(document, 1, 3, QString());  // reached the storage without vetting
        QVERIFY(!document.syncWordPackage());
        undo.discardSince(mark);
        QCOMPARE(document.text(), before);
        QCOMPARE(presented.size(), 1);

        undo.undo();
        QCOMPARE(document.text(), before);
        QCOMPARE(document.word()->text(), before);
    }

    void unvettedTextReachesThePackageUnitForUnit_data()
    {
        QTest::addColumn<QString>("insertion");
        QTest::newRow("decomposed accent") << QString::fromUtf8("e\u0301");
        QTest::newRow("no-break space") << QString(QChar(0x00A0));
        QTest::newRow("emoji") << QString::fromUtf8("\U0001F600");
    }
    void unvettedTextReachesThePackageUnitForUnit()
    {
        QFETCH(QString, insertion);
        TavelinDocument document;
        document.read(paragraphs(QByteArray("<w:r><w:t>caf\xc3\xa9 ok</w:t></w:r>")), DocumentTypes::word);
        replaceText(document, 4, 0, insertion);
        QVERIFY(document.syncWordPackage());
        QCOMPARE(document.word()->text(), document.text());
        QCOMPARE(document.text(), QString::fromUtf8("caf\u00e9") + insertion + QStringLiteral(" ok"));
        // What is saved reads back to the same text.
        QCOMPARE(WordPackage(document.data(DocumentTypes::word)).text(), document.text());
        QVERIFY(presented.isEmpty());
    }

    void changedEmojiSyncsAsAWholePair()
    {
        TavelinDocument document;
        document.read(paragraphs(QByteArray("<w:r><w:t>a\xf0\x9f\x98\x80""b</w:t></w:r>")), DocumentTypes::word);
        replaceText(document, 1, 2, QString::fromUtf8("\U0001F601"));
        QVERIFY(document.syncWordPackage());
        QCOMPARE(document.word()->text(), QString::fromUtf8("a\U0001F601b"));
        QVERIFY(document.data(DocumentTypes::word).size() > 0);
    }
};

TAVELIN_TEST_MAIN(WordEditUndoTest)
#include "WordEditUndoTest.moc"
