// Installing into a prefix puts the program, its resources, the desktop entry and the icon where
// the freedesktop conventions look for them.
#include "support/TestMain.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

class InstallTest : public QObject {
    Q_OBJECT

private slots:
    void theTreeFollowsTheConventions()
    {
        // The build folder is two levels above the tools folder.
        const QString build = QStringLiteral(TAVELIN_TOOLS_DIR "/../..");
        if (!QFileInfo(build + "/tavelin").isExecutable())
            QSKIP("the tavelin binary is not built");
        QTemporaryDir prefix;
        QProcess install;
        // Unspecified is CMake's name for install rules without a component of their own, so only
        // those run.
        install.start("cmake", {"--install", build, "--prefix", prefix.path(), "--component", "Unspecified"});
        // Allows a minute, as the default of 30 seconds may be short for a full install.
        QVERIFY(install.waitForFinished(60000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
        const QString root = prefix.path();
        QVERIFY(QFileInfo(root + "/bin/tavelin").isExecutable());
        QVERIFY(QFileInfo::exists(root + "/share/tavelin/en.lproj/Onboarding.strings"));
        QVERIFY(QFileInfo::exists(root + "/share/tavelin/icons/symbols/text.cursor.svg"));
        QVERIFY(QFileInfo::exists(root + "/share/icons/hicolor/scalable/apps/tavelin.svg"));
        QFile entry(root + "/share/applications/tavelin.desktop");
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        // The line breaks on both sides demand the whole line, so extra arguments would fail. %F
        // is the desktop entry code for a list of files.
        QVERIFY(text.contains("\nExec=tavelin %F\n"));
        // The semicolon ends each type in the list, so a longer name that merely begins the same
        // does not pass.
        for (const char *type : {"text/plain;", "application/rtf;",
                                 "application/vnd.openxmlformats-officedocument.wordprocessingml.document;",
                                 "application/pdf;"})
            QVERIFY2(text.contains(type), type);
        if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
            QProcess validate;
            validate.start("desktop-file-validate", {entry.fileName()});
            QVERIFY(validate.waitForFinished(10000));
            // Silence is required as well as exit code 0, since remarks may be printed without
            // changing the code.
            QVERIFY2(validate.exitCode() == 0 && validate.readAllStandardOutput().isEmpty(), "desktop-file-validate complains");
        }
    }
};

TAVELIN_TEST_MAIN(InstallTest)
#include "InstallTest.moc"
