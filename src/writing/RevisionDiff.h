#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class QTextDocument;

// The line-by-line comparison of a revision's text with the current text. The comparison is
// a pure function returning runs; the styled text shown by the comparison dialog is built from
// them separately.
namespace RevisionDiff {

// Beyond either limit (both texts together) no lines are matched: the texts are shown whole.
constexpr qsizetype maxLines = 4000;
constexpr qsizetype maxUtf8Bytes = 1'000'000;

enum class Kind { removed = -1, common = 0, inserted = 1 };

// One shown line, or in the whole-text fallback one whole text, without its prefix or line feed.
struct Run {
    Kind kind = Kind::common;
    QString text;
    bool operator==(const Run &other) const = default;
};

// The shortest edit script turning oldLines into newLines: positions of oldLines removed and
// positions of newLines inserted; everything else is common.
struct Script {
    QSet<qsizetype> removed;
    QSet<qsizetype> inserted;
};

// Splits at U+000A only: n line feeds give n + 1 lines; a carriage return stays in its line.
QStringList lines(const QString &text);
// The UTF-8 length of a text without encoding it.
qsizetype utf8Length(const QString &text);
// Myers' shortest edit script in linear space; lines are equal under canonical equivalence.
Script editScript(const QStringList &oldLines, const QStringList &newLines);

// The comparison of old (the revision's text) with new (the current text): a notice when they
// are canonically equal; the notice and both whole texts beyond the limits; otherwise the
// lines, the removed before the inserted at each place, common lines taken from the new text.
QList<Run> compare(const QString &oldText, const QString &newText);

// The styled text of the runs: 13-px monospaced lines, each "prefix, text, line feed".
void render(QTextDocument &document, const QList<Run> &runs);
// The prefix of a kind: "− " removed, "  " common, "+ " inserted.
QString prefix(Kind kind);
}
