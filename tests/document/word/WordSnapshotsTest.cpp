// What undo keeps of Word packages, and how the editor's text is told apart from a package's.
#include "document/word/WordPackage.h"
#include "document/word/WordSnapshots.h"
#include "document/word/WordTextDifference.h"

#include "WordTestSupport.h"
#include "support/TestMain.h"

namespace {
QByteArray manyParagraphs(int count)
{
    QByteArray body;
    for (int i = 0; i < count; ++i)
        body += "<w:p><w:r><w:t>Paragraph " + QByteArray::number(i) + " of the kept document.</w:t></w:r></w:p>";
    return WordTest::makeDocx(WordTest::documentXml(body));
}
}

class WordSnapshotsTest : public QObject {
    Q_OBJECT
private slots:
    void difference_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<qsizetype>("location");
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<QString>("replacement");
        QTest::newRow("insert inside") << "abc" << "abXc" << qsizetype(2) << qsizetype(0) << "X";
        QTest::newRow("delete all") << "abc" << "" << qsizetype(0) << qsizetype(3) << "";
        QTest::newRow("suffix stops at the prefix") << "aaa" << "aa" << qsizetype(2) << qsizetype(1) << "";
        QTest::newRow("equal") << "same" << "same" << qsizetype(4) << qsizetype(0) << "";
        // U+1F600 → U+1F601 share their high surrogate: the whole pair is replaced.
        QTest::newRow("surrogate pair kept whole")
            << QString::fromUtf8("a\U0001F600b") << QString::fromUtf8("a\U0001F601b") << qsizetype(1) << qsizetype(2)
            << QString::fromUtf8("\U0001F601");
        QTest::newRow("decomposed accent is a real change")
            << QString::fromUtf8("caf\u00e9") << QString::fromUtf8("cafe\u0301") << qsizetype(3) << qsizetype(1)
            << QString::fromUtf8("e\u0301");
    }
    void difference()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(qsizetype, location);
        QFETCH(qsizetype, length);
        QFETCH(QString, replacement);
        const TextDifference found = textDifference(oldText, newText);
        QCOMPARE(found.range.location, location);
        QCOMPARE(found.range.length, length);
        QCOMPARE(found.replacement, replacement);
        QString applied = oldText;
        applied.replace(found.range.location, found.range.length, found.replacement);
        QCOMPARE(applied, newText);
    }

    void keptStepsCostTheirEditAndComeBackExactly()
    {
        const QByteArray archive = manyParagraphs(2000);
        const auto original = std::make_shared<const WordPackage>(archive);
        const WordPackagePtr first = original->replacing({10, 0}, QStringLiteral("X"));
        const WordPackagePtr second = first->replacing({50000, 3}, QStringLiteral("typed"));

        WordSnapshots snapshots;
        const WordSnapshots::Handle keptOriginal = snapshots.keep(original);
        snapshots.compact();
        const WordSnapshots::Handle keptFirst = snapshots.keep(first);
        snapshots.compact();
        const WordSnapshots::Handle keptSecond = snapshots.keep(second);
        QCOMPARE(WordSnapshots::package(keptSecond).get(), second.get());  // not frozen yet: the same package
        snapshots.compact();

        const qsizetype part = original->freeze().documentPart.size();
        QVERIFY(part > 100000);
        QVERIFY2(WordSnapshots::heldBytes(keptOriginal) < 200, qPrintable(QString::number(WordSnapshots::heldBytes(keptOriginal))));
        QVERIFY(WordSnapshots::heldBytes(keptFirst) < 200);
        QVERIFY(WordSnapshots::heldBytes(keptSecond) >= part - 10);  // the newest holds the whole part

        const WordPackagePtr backToOriginal = WordSnapshots::package(keptOriginal);
        QCOMPARE(backToOriginal->text(), original->text());
        QVERIFY(!backToOriginal->isChanged());
        QCOMPARE(backToOriginal->data(), archive);  // an unchanged package stores the file as read
        const WordPackagePtr backToFirst = WordSnapshots::package(keptFirst);
        QCOMPARE(backToFirst->text(), first->text());
        QVERIFY(backToFirst->isChanged());
        QCOMPARE(WordSnapshots::package(keptSecond)->text(), second->text());
    }

    void droppedSnapshotsLeaveTheChainWhole()
    {
        const auto original = std::make_shared<const WordPackage>(manyParagraphs(50));
        WordSnapshots snapshots;
        WordSnapshots::Handle older = snapshots.keep(original);
        snapshots.compact();
        WordPackagePtr edited = original->replacing({0, 1}, QStringLiteral("p"));
        {
            // A middle snapshot that no undo step keeps any more still carries the older one's base.
            const WordSnapshots::Handle middle = snapshots.keep(edited);
            snapshots.compact();
        }
        const WordSnapshots::Handle newest = snapshots.keep(edited->replacing({1, 0}, QStringLiteral("!")));
        snapshots.compact();
        QCOMPARE(WordSnapshots::package(older)->text(), original->text());
        QVERIFY(WordSnapshots::package(newest)->text().startsWith(QStringLiteral("p!aragraph")));
    }
};

TAVELIN_TEST_MAIN(WordSnapshotsTest)
#include "WordSnapshotsTest.moc"
