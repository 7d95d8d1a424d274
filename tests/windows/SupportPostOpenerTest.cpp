/*
 * Tests how the support post is opened: the application for the tg address is tried first, then
 * the browser, and an attempt can be cancelled in between. The decision table runs on substitute
 * operations that log each lookup and open, while the last test uses the default operations with
 * desktop entries and a recording script of its own. Answers come through a callback on a later
 * turn, so the tests wait for it before they read the logs.
 */
#include "support/TestMain.h"

#include "windows/SupportPostOpener.h"

#include <QClipboard>
#include <QMimeData>
#include <QTimer>

namespace {
// Substitute operations that answer on a later turn, as the desktop's do, and log every call.
struct FakeDesktop {
    QString deepLinkApplication;  // empty: none
    bool deepLinkOpens = false;
    QString browser;              // empty: none
    bool browserOpens = false;
    bool cancelDuringDeepLink = false;
    // Shared with the opener, so a cancel set here while an open is running is seen by that same
    // attempt.
    std::shared_ptr<SupportAttempt> attempt = std::make_shared<SupportAttempt>();
    QStringList lookups;
    QStringList opens;

    // Both operations hold a pointer to this object and write to its logs, so it has to outlive
    // the whole attempt, not just the opener it returns.
    SupportPostOpener opener()
    {
        return SupportPostOpener(
            [this](const QUrl &url, std::function<void(std::optional<QString>)> done) {
                // Logged when asked, before an answer exists, so a lookup that finds no
                // application counts as well.
                lookups << url.toString();
                const QString answer = url.scheme() == QLatin1String("tg") ? deepLinkApplication : browser;
                // The answer and the callback are captured by value, because this function has
                // returned by the time the timer fires. An empty name becomes nullopt, which means
                // no application.
                QTimer::singleShot(0, [answer, done] { done(answer.isEmpty() ? std::nullopt : std::optional(answer)); });
            },
            [this](const QUrl &url, const QString &application, std::function<void(bool)> done) {
                // One entry holds the address and the application, parted by a bar, so the order
                // of attempts and the chosen application are checked together.
                opens << url.toString() + QLatin1Char('|') + application;
                const bool deepLink = url.scheme() == QLatin1String("tg");
                // The cancel falls after the open has been requested and before its result
                // arrives, which is the moment the two last rows of the table need.
                if (deepLink && cancelDuringDeepLink)
                    attempt->cancelled = true;
                const bool ok = deepLink ? deepLinkOpens : browserOpens;
                QTimer::singleShot(0, [ok, done] { done(ok); });
            });
    }
};

// The owner's execute bit is what lets the script be started straight from an Exec line. The
// desktop entries are written through here as well and get the same bit.
void writeExecutable(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}
}

class SupportPostOpenerTest : public QObject {
    Q_OBJECT

private slots:
    void addressesNameTheSamePost()
    {
        const QUrl deepLink = SupportPostOpener::telegramURL();
        QCOMPARE(deepLink.scheme(), QStringLiteral("tg"));
        QCOMPARE(deepLink.host(), QStringLiteral("resolve"));
        // Channel and number are compared with the same constants that make up the public address
        // below, so the two addresses can't drift apart.
        QCOMPARE(QUrlQuery(deepLink).queryItemValue(QStringLiteral("domain")), SupportPost::channel);
        QCOMPARE(QUrlQuery(deepLink).queryItemValue(QStringLiteral("post")), QString::number(SupportPost::postNumber));
        QCOMPARE(SupportPostOpener::publicURL().toString(),
                 QStringLiteral("https://%1/%2/%3").arg(SupportPost::webHost, SupportPost::channel).arg(SupportPost::postNumber));
        QCOMPARE(SupportPostOpener::browserSchemeURL().toString(), QStringLiteral("https:"));
    }

    void decision_data()
    {
        QTest::addColumn<QString>("deepLinkApplication");
        QTest::addColumn<bool>("deepLinkOpens");
        QTest::addColumn<QString>("browser");
        QTest::addColumn<bool>("browserOpens");
        QTest::addColumn<bool>("cancelBefore");
        QTest::addColumn<bool>("cancelDuringDeepLink");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("opens");
        QTest::addColumn<int>("lookups");
        const QString tg = SupportPostOpener::telegramURL().toString();
        const QString web = SupportPostOpener::publicURL().toString();
        QTest::newRow("no messaging app, browser opens the page")
            << "" << false << "browser.desktop" << true << false << false << true << QStringList{web + "|browser.desktop"} << 2;
        // Traced: the tg lookup finds tg.desktop, its open answers false, the second lookup finds
        // browser.desktop and its open answers true. That makes two opens, two lookups and a true
        // result.
        QTest::newRow("deep link fails, the browser follows")
            << "tg.desktop" << false << "browser.desktop" << true << false << false << true
            << QStringList{tg + "|tg.desktop", web + "|browser.desktop"} << 2;
        QTest::newRow("deep link fails and so does the browser")
            << "tg.desktop" << false << "browser.desktop" << false << false << false << false
            << QStringList{tg + "|tg.desktop", web + "|browser.desktop"} << 2;
        // One lookup, not two: once the deep link has opened, the browser isn't even searched for.
        QTest::newRow("deep link opens, browser never asked")
            << "tg.desktop" << true << "browser.desktop" << true << false << false << true << QStringList{tg + "|tg.desktop"} << 1;
        QTest::newRow("no application for either address")
            << "" << false << "" << false << false << false << false << QStringList{} << 2;
        QTest::newRow("cancelled before it starts") << "tg.desktop" << true << "browser.desktop" << true << true << false
                                                    << false << QStringList{} << 0;
        // The cancel stops the fallback: the deep link fails, and the count of one shows that no
        // browser lookup follows.
        QTest::newRow("cancelled while a failing deep link runs")
            << "tg.desktop" << false << "browser.desktop" << true << false << true << false << QStringList{tg + "|tg.desktop"} << 1;
        // A cancel can't take back an application that has opened, so the result is still true.
        QTest::newRow("cancelled while a deep link that opens runs")
            << "tg.desktop" << true << "browser.desktop" << true << false << true << true << QStringList{tg + "|tg.desktop"} << 1;
    }

    void decision()
    {
        QFETCH(QString, deepLinkApplication);
        QFETCH(bool, deepLinkOpens);
        QFETCH(QString, browser);
        QFETCH(bool, browserOpens);
        QFETCH(bool, cancelBefore);
        QFETCH(bool, cancelDuringDeepLink);
        QFETCH(bool, result);
        QFETCH(QStringList, opens);
        QFETCH(int, lookups);
        FakeDesktop desktop;
        desktop.deepLinkApplication = deepLinkApplication;
        desktop.deepLinkOpens = deepLinkOpens;
        desktop.browser = browser;
        desktop.browserOpens = browserOpens;
        desktop.cancelDuringDeepLink = cancelDuringDeepLink;
        desktop.attempt->cancelled = cancelBefore;
        std::optional<bool> answer;
        // The opener is a temporary and is gone when this statement ends, while the answers come
        // on later turns. The attempt has to go on without it.
        desktop.opener().open(desktop.attempt, [&answer](bool opened) { answer = opened; });
        // Waiting here runs the event loop, which the zero timers need in order to fire.
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, result);
        QCOMPARE(desktop.opens, opens);
        QCOMPARE(desktop.lookups.size(), lookups);
    }

    void copyLeavesExactlyThePublicAddress()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        // The clipboard takes ownership of this object, so it isn't deleted here. Its HTML is
        // there to show that copying replaces the old content and doesn't just add a text to it.
        auto *old = new QMimeData;
        old->setHtml(QStringLiteral("<b>old</b>"));
        clipboard->setMimeData(old);
        QVERIFY(SupportPostOpener::copyPublicLink(clipboard));
        QCOMPARE(clipboard->text(), SupportPostOpener::publicURL().toString());
        QVERIFY(!clipboard->mimeData()->hasHtml());
    }

    // The desktop's own operations, in an XDG environment whose handlers record what they got.
    void desktopOpensTheDeepLinkWhenItsHandlerExists_data()
    {
        QTest::addColumn<bool>("messagingInstalled");
        QTest::addColumn<bool>("browserInstalled");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("url");
        // Both handlers are present in this row, so it also shows that the deep link goes before
        // the browser.
        QTest::newRow("messaging application installed")
            << true << true << true << "tg" << SupportPostOpener::telegramURL().toString(QUrl::FullyEncoded);
        QTest::newRow("only a browser") << false << true << true << "web" << SupportPostOpener::publicURL().toString();
        QTest::newRow("neither") << false << false << false << "" << "";
    }

    void desktopOpensTheDeepLinkWhenItsHandlerExists()
    {
        QFETCH(bool, messagingInstalled);
        QFETCH(bool, browserInstalled);
        QFETCH(bool, result);
        QFETCH(QString, record);
        QFETCH(QString, url);
        QTemporaryDir root;
        const QString applications = root.filePath(QStringLiteral("dirs/applications"));
        QDir().mkpath(applications);
        QDir().mkpath(root.filePath(QStringLiteral("config")));
        // The search for applications is confined to the temporary folder: the data home names a
        // folder that is never created, and the entries lie in the applications folder under the
        // data directory. Handlers installed on the machine stay out of it.
        qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_DIRS", root.filePath(QStringLiteral("dirs")).toUtf8());
        // Without these variables the desktop tools don't recognise a particular desktop and hand
        // the work to its own opener, which might not use the entries written here.
        for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
            qunsetenv(name);
        const QString script = root.filePath(QStringLiteral("record.sh"));
        // Called with a tag and a URL, the script writes the URL to a file named after the tag
        // beside itself, so tag tg gives tg.txt. printf adds no newline, so the content can be
        // compared with the URL as it is.
        writeExecutable(script, "#!/bin/sh\nprintf '%s' \"$2\" > \"$(dirname \"$0\")/$1.txt\"\n");
        // Only %1 to %3 are filled in by arg(); %u stays in the Exec line, where the launcher puts
        // the URL. For the tag tg the command is the script path, then tg, then the URL.
        auto entry = [&](const QString &file, const QString &tag, const QString &mimeType) {
            writeExecutable(applications + QLatin1Char('/') + file,
                            QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 %1 %u\nMimeType=%3;\n")
                                .arg(tag, script, mimeType)
                                .toUtf8());
        };
        if (messagingInstalled)
            entry(QStringLiteral("messenger.desktop"), QStringLiteral("tg"), QStringLiteral("x-scheme-handler/tg"));
        if (browserInstalled)
            entry(QStringLiteral("browser.desktop"), QStringLiteral("web"), QStringLiteral("x-scheme-handler/https"));

        std::optional<bool> answer;
        SupportPostOpener().open(std::make_shared<SupportAttempt>(), [&answer](bool opened) { answer = opened; });
        // Real programs are started here, so the wait is longer than the usual five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 15000);
        QCOMPARE(*answer, result);
        if (!record.isEmpty()) {
            QFile recorded(root.filePath(record + QStringLiteral(".txt")));
            // The answer can come before the handler has finished. The shell creates the file
            // before printf fills it, so its existence alone isn't enough and the size is checked
            // too.
            QTRY_VERIFY_WITH_TIMEOUT(recorded.exists() && recorded.size() > 0, 10000);
            QVERIFY(recorded.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(recorded.readAll()), url);
        }
        // The browser's record may exist only in the row that expects it; in the first row it
        // would mean that both applications were opened.
        QVERIFY(!QFile::exists(root.filePath(QStringLiteral("web.txt"))) || record == QLatin1String("web"));
    }
};

TAVELIN_TEST_MAIN(SupportPostOpenerTest)
#include "SupportPostOpenerTest.moc"
