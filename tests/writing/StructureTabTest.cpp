// The structure tab over the real writing tools: the filter, the indents, plain titles, detached
// bookmarks, and removal written to disk at once (and nothing written while read-only).
#include "PanelTestSupport.h"
#include "app/settings/Settings.h"
#include "support/TestMain.h"
#include "writing/StructureTab.h"
#include "writing/WritingPanel.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {
// Maps the path of each file below the root to its bytes. Comparing two such maps shows files that
// were added, removed or changed, including those in subfolders.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        (void)file.open(QIODevice::ReadOnly);
        files.insert(file.fileName(), file.readAll());
    }
    return files;
}
} // namespace

// init() makes only the store. Each test that needs a panel calls open() itself, so it can choose
// the text and can prepare the store's files before the tools read them.
class StructureTabTest : public PanelTestBase {
    Q_OBJECT


    StructureTab &tab() { return *panel->structureTab(); }

    void open(const QString &text)
    {
        makeTools(text, 1, dir.filePath("doc.txt"));
        QVERIFY(showPanel());
    }

    // Replaces the bookmark list and leaves the rest of the metadata as it was. Setting the list
    // whole lets a test choose positions and the detached flag, which adding through the tools
    // would not offer.
    void setBookmarks(const QList<TextBookmark> &bookmarks)
    {
        WritingMetadata metadata = tools->metadata();
        metadata.bookmarks = bookmarks;
        tools->setMetadata(metadata);
    }

    QStringList shownBookmarks()
    {
        QStringList titles;
        // A row holds an icon label as well as the title, and the title is the last label in it.
        for (QAbstractButton *button : tab().bookmarkButtons())
            titles << button->findChildren<QLabel *>().last()->text();
        return titles;
    }

private slots:
    void init()
    {
        makeStore();
    }

    void cleanup() { tearDown(); }

    void filter_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("listed");
        QTest::newRow("empty query lists all") << "anything" << "" << true;
        QTest::newRow("a space is a query") << "one two" << " " << true;
        QTest::newRow("a space needs a space") << "onetwo" << " " << false;
        QTest::newRow("case ignored") << "Das KAPITEL eins" << "kap" << true;
        QTest::newRow("diacritics kept") << "\u00E9" << "e" << false;
        QTest::newRow("accented query against plain letter") << "e" << "\u00E9" << false;
        QTest::newRow("NFC title, NFD query") << "caf\u00E9" << "e\u0301" << true;
        QTest::newRow("NFD title, NFC query") << "cafe\u0301" << "\u00E9" << true;
        QTest::newRow("Cyrillic case") << "Глава первая" << "ГЛАВА" << true;
    }

    void filter()
    {
        QFETCH(QString, title);
        QFETCH(QString, query);
        QFETCH(bool, listed);
        QCOMPARE(StructureTab::matches(title, query), listed);
    }

    // The indent is 10 for each level below the first and stops at 50. Level 6 gives 5 * 10 = 50,
    // and level 9 stays at 50 where the same step would give 80.
    void headingIndents_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("indent");
        QTest::newRow("level 1") << 1 << 0;
        QTest::newRow("level 2") << 2 << 10;
        QTest::newRow("level 6") << 6 << 50;
        QTest::newRow("level 9") << 9 << 50;
    }

    void headingIndents()
    {
        QFETCH(int, level);
        QFETCH(int, indent);
        open("text");
        // The outline entry is handed over directly, which allows a level such as 9 whatever the
        // text says. The tab shows it only after refresh().
        document.word = QList<OutlineEntry> {{"Heading", 0, level}};
        tools->refresh();
        const QList<QAbstractButton *> rows = tab().headingButtons();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0]->findChild<QLabel *>()->geometry().left(), indent);
    }

    void titlesArePlainText()
    {
        open("# <b>x</b>\nTom & Jerry\n");
        setBookmarks({TextBookmark {QUuid::createUuid(), "Tom & Jerry", 0, "x", false}});
        QCOMPARE(tab().headingButtons().size(), 1);
        QLabel *heading = tab().headingButtons()[0]->findChild<QLabel *>();
        // Only the leading "# " is taken off; the tags belong to the title and stay visible as
        // text.
        QCOMPARE(heading->text(), QStringLiteral("<b>x</b>"));
        QCOMPARE(heading->textFormat(), Qt::PlainText);
        // A button's own text would take the ampersand for a shortcut marker, so the title must
        // arrive with it intact.
        QCOMPARE(shownBookmarks(), QStringList {"Tom & Jerry"});
        QVERIFY(!tab().outlineHint()->isVisible());
    }

    void queryFiltersBothListsAndHintsLookAtAll()
    {
        open("# KAPITEL eins\n# Other\n");
        setBookmarks({TextBookmark {QUuid::createUuid(), "kapitel mark", 0, "a", false},
                      TextBookmark {QUuid::createUuid(), "lost", 5, "b", true}});
        QVERIFY(tab().detachedHint()->isVisible());
        QTest::keyClicks(tab().queryField(), "kap");
        QCOMPARE(shownBookmarks(), QStringList {"kapitel mark"});
        QCOMPARE(tab().headingButtons().size(), 1);
        // The detached bookmark is filtered out at this point, yet its hint stays, because the
        // hint depends on the whole list and not on the rows shown.
        QVERIFY(tab().detachedHint()->isVisible());
        // Without clearing, the next keys would be added to "kap" and the query would be "kapzzz".
        tab().queryField()->clear();
        QTest::keyClicks(tab().queryField(), "zzz");
        QVERIFY(tab().headingButtons().isEmpty());
        // No heading matches, but the document has headings, so the hint for an empty outline must
        // stay hidden.
        QVERIFY(!tab().outlineHint()->isVisible());
    }

    void detachedBookmarkCannotBeReachedButCanBeRemoved()
    {
        open("one\ntwo\n");
        setBookmarks({TextBookmark {QUuid::createUuid(), "live", 4, "two\n", false},
                      TextBookmark {QUuid::createUuid(), "lost", 1, "gone", true}});
        const QList<QAbstractButton *> rows = tab().bookmarkButtons();
        QVERIFY(rows[0]->isEnabled());
        QVERIFY(!rows[1]->isEnabled());
        QVERIFY(rows[1]->findChild<QLabel *>("bookmark.slash"));
        QVERIFY(rows[0]->findChild<QLabel *>("bookmark"));
        // "live" sits at 4, right behind "one\n", and a click must navigate exactly there.
        QTest::mouseClick(rows[0], Qt::LeftButton);
        QCOMPARE(document.navigations, QList<qsizetype> {4});
        // The row is disabled, so the click does nothing and the count of navigations stays at 1.
        QTest::mouseClick(rows[1], Qt::LeftButton);
        QCOMPARE(document.navigations.size(), 1);
        QVERIFY(tab().removeButtons()[1]->isEnabled());
        QCOMPARE(tab().removeButtons()[1]->toolTip(), L("removeBookmark"));
    }

    void removingABookmarkRewritesTheMetadataAtOnce()
    {
        open("one\ntwo\n");
        tools->addBookmark("first");
        tools->addBookmark("second");
        const QString path = store->folder(tools->id()) + "/metadata.json";
        // Adding has already written the file, so what is read further down shows whether the
        // removal rewrote it.
        QVERIFY(QFile::exists(path));
        tab().removeButtons()[0]->click();
        // Memory and disk are checked right after the click, without running the event loop. Only
        // the visible rows are given time to catch up.
        QCOMPARE(tools->metadata().bookmarks.size(), 1);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto stored = WritingMetadata::fromJson(QJsonDocument::fromJson(file.readAll()).object());
        QVERIFY(stored);
        QCOMPARE(stored->bookmarks.size(), 1);
        QCOMPARE(stored->bookmarks[0].title, QStringLiteral("second"));
        QTRY_COMPARE(shownBookmarks(), QStringList {"second"});
    }

    void readOnlyChangesNothingOnDisk()
    {
        // The root folder may not exist yet, and the broken index must be in place before open()
        // builds the tools, which then come up read-only.
        QDir().mkpath(store->root());
        QFile index(store->root() + "/index.json");
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[");
        index.close();
        open("one\ntwo\n");
        QVERIFY(!tools->isWritable());
        // Metadata can still be set in memory while read-only, which gives the test a bookmark to
        // remove.
        setBookmarks({TextBookmark {QUuid::createUuid(), "kept in memory", 0, "one\n", false}});
        // Taken after the tools have opened, so only the removal and the attempt to add are
        // measured.
        const auto before = snapshot(store->root());
        tab().removeButtons()[0]->click();
        QVERIFY(tools->metadata().bookmarks.isEmpty());
        QTest::keyClicks(tab().nameField(), "new");
        tab().addButton()->click();
        // While read-only, removing takes effect in memory but adding does not; the name field is
        // cleared all the same.
        QVERIFY(tools->metadata().bookmarks.isEmpty());
        QVERIFY(tab().nameField()->text().isEmpty());
        QCOMPARE(snapshot(store->root()), before);
        QVERIFY(panel->errorLine()->isVisible());
        QVERIFY(panel->errorLine()->text().startsWith(L("writingLoadError")));
    }

    void addWithAnEmptyNameStillAdds()
    {
        open("A paragraph to mark\n");
        tab().addButton()->click();
        QCOMPARE(tools->metadata().bookmarks.size(), 1);
        // With no name typed, the bookmark takes its title from the paragraph.
        QCOMPARE(shownBookmarks(), QStringList {"A paragraph to mark"});
        QVERIFY(tab().nameField()->text().isEmpty());
    }
};

TAVELIN_TEST_MAIN(StructureTabTest)
#include "StructureTabTest.moc"
