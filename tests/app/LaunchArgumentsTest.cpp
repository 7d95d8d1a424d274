// What the command line may name: paths against the working directory, local file URLs, the
// demo flag; URLs of any other kind are refused, never fetched.
#include "app/LaunchArguments.h"
#include "support/TestMain.h"

#include <QtTest>

class LaunchArgumentsTest : public QObject {
    Q_OBJECT

private slots:
    void argumentsBecomeLocalFiles_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<bool>("demo");
        const QStringList none;
        // Each row gives the arguments, the files expected from them, the refused ones and the
        // demo flag.
        QTest::newRow("relative path against the working directory") << QStringList {"notes/a.txt"} << QStringList {"/work/dir/notes/a.txt"} << none << false;
        // The path is cleaned as text, with ".." resolved.
        QTest::newRow("absolute path cleaned") << QStringList {"/tmp/../tmp/b.rtf"} << QStringList {"/tmp/b.rtf"} << none << false;
        QTest::newRow("file URL with escapes") << QStringList {"file:///home/u/My%20Novel.docx"} << QStringList {"/home/u/My Novel.docx"} << none << false;
        // A file URL naming localhost means the same as one without a host.
        QTest::newRow("file URL on localhost") << QStringList {"file://localhost/tmp/c.txt"} << QStringList {"/tmp/c.txt"} << none << false;
        // Any other host would mean a network path. The argument is reported exactly as given.
        QTest::newRow("file URL of another host refused") << QStringList {"file://server/share/d.txt"} << none << QStringList {"file://server/share/d.txt"} << false;
        QTest::newRow("web URL refused") << QStringList {"https://example.com/e.txt"} << none << QStringList {"https://example.com/e.txt"} << false;
        // A colon alone does not make a URL, so file names containing one still open.
        QTest::newRow("colon without slashes is a path") << QStringList {"draft:one.txt"} << QStringList {"/work/dir/draft:one.txt"} << none << false;
        QTest::newRow("demo flag with a file") << QStringList {"--demo", "f.txt"} << QStringList {"/work/dir/f.txt"} << none << true;
        // Even --demo is a file name here, and the demo flag stays off.
        QTest::newRow("after -- everything is a file") << QStringList {"--", "--demo", "-x"} << QStringList {"/work/dir/--demo", "/work/dir/-x"} << none << false;
        // An unknown option lands neither among the files nor among the refused.
        QTest::newRow("unknown options skipped") << QStringList {"--verbose", "g.txt"} << QStringList {"/work/dir/g.txt"} << none << false;
    }

    void argumentsBecomeLocalFiles()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, files);
        QFETCH(QStringList, refused);
        QFETCH(bool, demo);
        // The program name goes first, as in a real argument list, and must not turn up among the
        // files. The working directory is passed in, so the results do not depend on where the
        // test runs.
        const LaunchArguments parsed = LaunchArguments::parse(QStringList {"tavelin"} + arguments, "/work/dir");
        QCOMPARE(parsed.files, files);
        QCOMPARE(parsed.refused, refused);
        QCOMPARE(parsed.demo, demo);
    }
};

TAVELIN_TEST_MAIN(LaunchArgumentsTest)
#include "LaunchArgumentsTest.moc"
