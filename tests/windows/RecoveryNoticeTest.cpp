// The start-up recovery warning: its two forms, Continue as the default, and one completion per
// notice whichever way it is left.
#include "app/settings/Settings.h"
#include "support/TestMain.h"
#include "windows/RecoveryNotice.h"

#include <QPushButton>
#include <QtTest>

class RecoveryNoticeTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first data function, so the texts looked up for the rows and those in
    // the notices are in the same language.
    void initTestCase()
    {
        Settings::shared().setLanguage(AppLanguage::en);
    }

    void theBodyNamesTheCountOrTheFolder_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<bool>("directoryUnavailable");
        QTest::addColumn<QString>("body");
        QTest::newRow("three unreadable files") << qint64(3) << false << Lf("recoveryWarningBody", {qint64(3)});
        QTest::newRow("folder unavailable ignores the count") << qint64(5) << true << L("recoveryDirectoryUnavailable");
    }

    void theBodyNamesTheCountOrTheFolder()
    {
        QFETCH(qint64, count);
        QFETCH(bool, directoryUnavailable);
        QFETCH(QString, body);
        std::unique_ptr<RecoveryNotice> notice(RecoveryNotice::make(count, directoryUnavailable));
        QVERIFY(!notice->isVisible());
        QCOMPARE(notice->size(), QSize(500, 310));
        QCOMPARE(notice->windowTitle(), L("recoveryWarningTitle"));
        QCOMPARE(notice->bodyText(), body);
        // The two sides must differ: with 3 files the body has to contain "3" and the flag is
        // false, while with the folder unavailable the flag is true and "5" must not appear.
        QVERIFY(body.contains(QString::number(count)) != directoryUnavailable);
    }

    void everyWayOutCompletesOnce_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("expected");
        QTest::newRow("Continue") << "continue" << false;
        QTest::newRow("Return, with Show Folder focused") << "return" << false;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("close box") << "close" << false;
        QTest::newRow("Show Folder") << "showFolder" << true;
    }

    void everyWayOutCompletesOnce()
    {
        QFETCH(QString, way);
        QFETCH(bool, expected);
        std::unique_ptr<RecoveryNotice> notice(RecoveryNotice::make(1, false));
        QList<bool> results;
        notice->present([&](bool showFolder) { results << showFolder; });
        QVERIFY(QTest::qWaitForWindowActive(notice.get()));
        auto *showFolder = notice->findChild<QPushButton *>("showFolder");
        // For these two rows the way is also the object name of the button to click.
        if (way == "continue" || way == "showFolder") {
            notice->findChild<QPushButton *>(way)->click();
        } else if (way == "return") {
            // Show Folder would answer true if it took the key, so the expected false shows that
            // Return goes to Continue whatever has the focus.
            showFolder->setFocus();
            QTest::keyClick(showFolder, Qt::Key_Return);
        } else if (way == "escape") {
            QTest::keyClick(notice.get(), Qt::Key_Escape);
        } else {
            notice->close();
        }
        QCOMPARE(results, QList<bool> {expected});
        QVERIFY(!notice->isVisible());
        notice->close();
        // click() works on a hidden button too. A completion still held would add true to the list
        // here.
        showFolder->click();
        QCOMPARE(results, QList<bool> {expected});
    }

    void aReplacedCompletionIsNeverCalled()
    {
        std::unique_ptr<RecoveryNotice> notice(RecoveryNotice::make(2, false));
        QList<int> calls;
        notice->present([&](bool) { calls << 1; });
        notice->present([&](bool) { calls << 2; });
        notice->close();
        // Only the second completion may run: a 1 in the list would mean that the first was
        // called, either when it was replaced or on closing.
        QCOMPARE(calls, QList<int> {2});
    }

    void aNoticeNeverPresentedCallsNothing()
    {
        std::unique_ptr<RecoveryNotice> notice(RecoveryNotice::make(2, false));
        // Closing and destroying are separate steps, so both paths run without a completion.
        notice->close();
        notice.reset();  // nothing to call, nothing to crash
    }

    void theNoticeIsDark()
    {
        std::unique_ptr<RecoveryNotice> notice(RecoveryNotice::make(1, false));
        // An empty completion is passed because only the drawing matters here; the notice is never
        // closed by a user action.
        notice->present({});
        QVERIFY(QTest::qWaitForWindowExposed(notice.get()));
        const QImage image = notice->grab().toImage();
        // One pixel near the top left corner stands for the background. The match is exact, so a
        // new background colour has to be entered here too.
        QCOMPARE(image.pixelColor(5, 5), QColor(0x21, 0x1E, 0x19));
    }
};

TAVELIN_TEST_MAIN(RecoveryNoticeTest)
#include "RecoveryNoticeTest.moc"
