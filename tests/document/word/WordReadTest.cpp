// Reading packages: the errors, the styles part, real documents, and the workspace.
#include "WordTestSupport.h"
#include "document/word/WordPackage.h"
#include "document/word/WordWorkspace.h"
#include "support/TestMain.h"

#include <QRandomGenerator>
#include <QUuid>

using namespace WordTest;

class WordReadTest : public QObject {
    Q_OBJECT

    PrivateTemporaryFolder temporary;

private slots:
    void readErrors_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("code");
        const QString word = wordErrorDomain;
        const int invalid = WordError::invalidCode;
        QByteArray random(4096, Qt::Uninitialized);
        QRandomGenerator generator(7);
        for (char &c : random)
            c = char(generator.bounded(256));
        QTest::newRow("not a zip archive") << random << word << invalid;
        QTest::newRow("empty bytes") << QByteArray() << word << invalid;
        QTest::newRow("no document part") << fixture("no-document.docx") << word << invalid;
        QTest::newRow("legacy .doc bytes") << fixture("legacy.doc") << word << invalid;
        QTest::newRow("DOCTYPE in lower case") << fixture("doctype.docx") << word << invalid;
        QTest::newRow("document part over the limit (zip bomb)") << fixture("bomb.docx") << word << invalid;
        QTest::newRow("encrypted entry") << fixture("encrypted.docx") << word << invalid;
        QTest::newRow("two document parts") << fixture("duplicate.docx") << word << invalid;
        QTest::newRow("empty document part") << makeDocx(QByteArray()) << word << invalid;
        QTest::newRow("no paragraph") << makeDocx(documentXml("<w:tbl/>")) << word << invalid;
        QTest::newRow("malformed document part: the parser's error")
            << makeDocx(documentXml("<w:p>")) << cocoaErrorDomain << CocoaError::fileReadCorruptFile;
    }

    void readErrors()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, domain);
        QFETCH(int, code);
        try {
            WordPackage package(bytes);
            QFAIL("the package was read");
        } catch (const Error &error) {
            QCOMPARE(error.domain, domain);
            QCOMPARE(error.code, code);
            QVERIFY(!error.description.isEmpty());
        }
        QCOMPARE(workspaces(), QStringList());
    }

    void errorsHaveTheirKeysAndCodes()
    {
        QCOMPARE(WordError::invalid().domain, QStringLiteral("Tavelin.Word"));
        QCOMPARE(WordError::invalid().code, 1);
        QCOMPARE(WordError::protectedStructure().code, 2);
        QCOMPARE(WordError::legacyFormat().code, 3);
        QVERIFY(WordError::legacyFormat().description != QStringLiteral("wordLegacy"));
        QCOMPARE(WordPackage::type, QStringLiteral("org.openxmlformats.wordprocessingml.document"));
    }

    void stylesPartGivesHeadingLevels_data()
    {
        QTest::addColumn<QByteArray>("styles");
        QTest::addColumn<int>("entries");
        const QByteArray heading = stylesXml("<w:style w:styleId=\"H\"><w:name w:val=\"heading 1\"/></w:style>");
        QTest::newRow("styles part") << heading << 1;
        QTest::newRow("no styles part") << QByteArray() << 0;
        QTest::newRow("malformed styles part") << QByteArray("<w:styles") << 0;
        QTest::newRow("styles part with a DOCTYPE") << ("<!DOCTYPE x>" + heading) << 0;
    }

    void stylesPartGivesHeadingLevels()
    {
        QFETCH(QByteArray, styles);
        QFETCH(int, entries);
        const WordPackage package(makeDocx(
            documentXml("<w:p><w:pPr><w:pStyle w:val=\"H\"/></w:pPr><w:r><w:t>Title</w:t></w:r></w:p><w:p/>"), styles));
        QCOMPARE(package.text(), QStringLiteral("Title\n"));
        QCOMPARE(package.outline().size(), entries);
    }

    void documents_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("outline");
        QTest::newRow("our sample")
            << "sample.docx"
            << QStringLiteral("Chapter One\nIt was late.\tRain\nfell.\nA link added\nPage 7\nPicture \uFFFC here\n"
                              "Cell one\nmore\nCell two\nIn a control\nГлава \U0001F600\nLast")
            << QStringList{"1:0:Chapter One", "2:94:In a control", "3:107:Глава \U0001F600", "1:116:Last"};
        QTest::newRow("UTF-16 document part") << "utf16.docx" << QStringLiteral("UTF-16 text é\n") << QStringList{};
        QTest::newRow("written by pandoc")
            << "pandoc.docx"
            << QStringLiteral("The Lighthouse\nThe keeper climbed the stairs at dusk. Every night the same ninety-two steps.\n"
                              "The Storm\nWind\nRain\nnorth\nheavy\nA line with a link and bold words — and «quotes».")
            << QStringList{"1:0:The Lighthouse", "2:93:The Storm"};
        QTest::newRow("written by LibreOffice")
            << "libreoffice.docx"
            << QStringLiteral("Letters Home\nDear Anna,\nthe sea is calm today.\nSecond letter\nWrite soon. Ваш друг.\n"
                              "Monday\nTuesday\nThe end.")
            << QStringList{"1:0:Letters Home", "2:47:Second letter"};
    }

    void documents()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(QStringList, outline);
        const WordPackage package(fixture(file));
        QCOMPARE(package.text(), text);
        QStringList entries;
        for (const OutlineEntry &entry : package.outline())
            entries << QStringLiteral("%1:%2:%3").arg(entry.level).arg(entry.location).arg(entry.title);
        QCOMPARE(entries, outline);
        QVERIFY(!package.isChanged());
        QCOMPARE(workspaces(), QStringList());
    }

    void workspaceIsPrivateAndGoesAway()
    {
        QString path;
        {
            const WordWorkspace workspace;
            path = workspace.path();
            const QString name = QFileInfo(path).fileName();
            QVERIFY(name.startsWith(QLatin1String("Tavelin-Word-")));
            const QString id = name.mid(13);
            QCOMPARE(id, id.toUpper());
            QVERIFY(!QUuid::fromString(id).isNull());
            QCOMPARE(QFileInfo(path).path(), QDir::tempPath());
            QCOMPARE(QFileInfo(path).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                              | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
            workspace.write(QStringLiteral("source.docx"), "x");
        }
        QVERIFY(!QFileInfo::exists(path));
    }
};

TAVELIN_TEST_MAIN(WordReadTest)
#include "WordReadTest.moc"
