#pragma once

// Reading a PDF from outside, as a user's tools would: poppler's pdftotext and pdfinfo.
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace PopplerTools {
// One word of a page with its box in points, pages counted from 1.
struct Word {
    double xMin, yMin, xMax, yMax;
    QString text;
    int page;
};

// A tool's standard output; empty when it failed.
inline QString tool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline QList<Word> words(const QString &pdf)
{
    QList<Word> result;
    int page = 0;
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (const QString &line : tool("pdftotext", {"-bbox", pdf, "-"}).split('\n')) {
        if (line.contains("<page "))
            ++page;
        const auto match = word.match(line);
        if (match.hasMatch())
            result.append({match.captured(1).toDouble(), match.captured(2).toDouble(), match.captured(3).toDouble(),
                           match.captured(4).toDouble(), match.captured(5), page});
    }
    return result;
}

// A field of pdfinfo's report ("Pages", "Page size" …), its spaces folded.
inline QString info(const QString &pdf, const QString &field)
{
    for (const QString &line : tool("pdfinfo", {pdf}).split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).simplified();
    return {};
}
}
