/*
 * Checks the three file kinds in their fixed order: each row takes one kind by its index, compares
 * its raw value, id, title and MIME types, and looks the raw value up again to arrive at the same
 * kind. A second test covers strings that must give no kind.
 */
#include "support/TestMain.h"

#include "windows/FileAssociation.h"

class FileAssociationTest : public QObject {
    Q_OBJECT

private slots:
    void kindsInOrder_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("mimeTypes");
        QTest::newRow("plain text, both content types one MIME type")
            << 0 << "text" << QString::fromUtf8("TXT · UTF-8") << QStringList{"text/plain"};
        QTest::newRow("word package") << 1 << "word" << QString::fromUtf8("Word · DOCX")
                                      << QStringList{"application/vnd.openxmlformats-officedocument.wordprocessingml.document"};
        // text/rtf is an alias xdg-mime does not resolve.
        QTest::newRow("rich text") << 2 << "rtf" << QString::fromUtf8("Rich Text · RTF") << QStringList{"application/rtf"};
    }

    void kindsInOrder()
    {
        QFETCH(int, index);
        QFETCH(QString, raw);
        QFETCH(QString, title);
        QFETCH(QStringList, mimeTypes);
        const FileAssociation kind = FileAssociation::allCases().at(index);
        QCOMPARE(kind.rawValue(), raw);
        QCOMPARE(kind.id(), raw);
        QCOMPARE(kind.title(), title);
        QCOMPARE(kind.mimeTypes(), mimeTypes);
        QCOMPARE(FileAssociation::fromRawValue(raw), std::optional<FileAssociation>(kind));
    }

    void otherRawValuesMakeNoKind()
    {
        QCOMPARE(FileAssociation::allCases().size(), 3);
        // The lookup is exact: "Text" differs from a real value only in case and "rtf " only by a
        // trailing space, yet both must give nothing.
        for (const char *raw : {"Text", "", "pdf", "rtf "})
            QVERIFY(!FileAssociation::fromRawValue(QString::fromLatin1(raw)));
        // Two content types here against one MIME type for the same kind above, so the two lists
        // need not have the same length.
        QCOMPARE(FileAssociation(FileAssociation::text).contentTypes(),
                 (QStringList{"public.plain-text", "public.utf8-plain-text"}));
    }
};

TAVELIN_TEST_MAIN(FileAssociationTest)
#include "FileAssociationTest.moc"
