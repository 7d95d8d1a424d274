#pragma once

// Helpers shared by the Word package suites: packages built from XML with /usr/bin/zip,
// committed fixtures, entries read back with /usr/bin/unzip, and the workspace check.

#include "platform/Error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <utility>

namespace WordTest {

inline const QByteArray wordNamespaces =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"";

inline QByteArray documentXml(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document " + wordNamespaces
           + "><w:body>" + body + "</w:body></w:document>";
}

inline QByteArray stylesXml(const QByteArray &styles)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles " + wordNamespaces + ">" + styles + "</w:styles>";
}

inline QByteArray runTool(const QString &program, const QStringList &arguments, const QString &folder = {})
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}

// A zip archive of the entries, in order.
inline QByteArray makeArchive(const QList<std::pair<QString, QByteArray>> &entries)
{
    QTemporaryDir folder;
    QStringList names;
    for (const auto &[name, bytes] : entries) {
        const QString path = folder.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        file.write(bytes);
        names << name;
    }
    runTool(QStringLiteral("/usr/bin/zip"), QStringList{QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("out.zip")} + names,
            folder.path());
    QFile result(folder.filePath(QStringLiteral("out.zip")));
    result.open(QIODevice::ReadOnly);
    return result.readAll();
}

// A package with a document part and optionally a styles part.
inline QByteArray makeDocx(const QByteArray &documentPart, const QByteArray &stylesPart = {})
{
    QList<std::pair<QString, QByteArray>> entries{
        {QStringLiteral("[Content_Types].xml"),
         "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {QStringLiteral("word/document.xml"), documentPart}};
    if (!stylesPart.isEmpty())
        entries.append({QStringLiteral("word/styles.xml"), stylesPart});
    return makeArchive(entries);
}

inline QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(TAVELIN_FIXTURES "/word/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

inline QString writeTemporary(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

inline QStringList entryNames(const QByteArray &archive)
{
    QTemporaryDir folder;
    const QString path = writeTemporary(folder, QStringLiteral("a.zip"), archive);
    return QString::fromUtf8(runTool(QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-Z1"), path}))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

inline QByteArray entry(const QByteArray &archive, const QString &name)
{
    QTemporaryDir folder;
    const QString path = writeTemporary(folder, QStringLiteral("a.zip"), archive);
    // unzip reads names as wildcard patterns: "[" opens a set.
    QString pattern = name;
    pattern.replace(QLatin1String("["), QLatin1String("[[]"));
    return runTool(QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-p"), path, pattern});
}

// The body of a document part as written, for comparing edits.
inline QByteArray bodyOf(const QByteArray &documentPart)
{
    const qsizetype start = documentPart.indexOf("<w:body>");
    const qsizetype end = documentPart.lastIndexOf("</w:body>");
    return start < 0 || end < 0 ? QByteArray() : documentPart.mid(start + 8, end - start - 8);
}

inline QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The workspace folders in the temporary folder.
inline QStringList workspaces()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("Tavelin-Word-*")}, QDir::AllEntries | QDir::Hidden);
}

// Gives the suite a temporary folder of its own, so the workspace check sees only its folders.
struct PrivateTemporaryFolder {
    QTemporaryDir folder;
    QByteArray previous = qgetenv("TMPDIR");
    PrivateTemporaryFolder() { qputenv("TMPDIR", folder.path().toUtf8()); }
    ~PrivateTemporaryFolder() { qputenv("TMPDIR", previous); }
};
}

Q_DECLARE_METATYPE(Error)
