#pragma once

#include "writing/WritingRecords.h"

#include <QColor>
#include <QKeySequence>
#include <QPixmap>
#include <QString>
#include <optional>

// What the header and footer show, as a pure function of the document, the preferences and
// the writing session. Nothing is kept between updates: every text is looked up again.
struct ChromeInput {
    enum class Kind { plain, word, rtf };
    QString displayName;
    QString filePath;
    Kind kind = Kind::plain;
    bool hasRecovery = false;
    QString saveState = QStringLiteral("unsaved");
    QString saveDetail;
    bool saveInProgress = false;
    bool sound = true;
    bool counter = false;
    QString text;  // read only with the counter on
    std::optional<WritingSession> session;
    bool sessionPaused = false;
};

struct ChromeTexts {
    QString windowTitle;
    QString documentLabel, documentToolTip;
    QString status, statusToolTip, statusAccessible;
    QColor statusColor;
    bool counterVisible = false;
    QString counter;
    QString session;
    QString tools, machine, editing, mode;
    QString newToolTip, settingsToolTip, saveToolTip, saveAsToolTip, pdfToolTip, rtfToolTip;
    QString newLabel, settingsLabel, saveLabel, saveAsLabel, pdfLabel, rtfLabel, soundLabel;
    QString soundToolTip, soundSymbol;
    bool saveEnabled = true;
    QString toCursor, toCursorHelp, documentText;

    bool operator==(const ChromeTexts &) const = default;
};

namespace EditorChrome {
constexpr quint32 labelHex = 0xB8B4AD;
constexpr quint32 titleHex = 0xEEECE7;
constexpr quint32 errorHex = 0xF4B390;
constexpr quint32 sessionHex = 0xC8A569;
constexpr quint32 barHex = 0x24211D;
constexpr quint32 rootHex = 0x171614;

ChromeTexts texts(const ChromeInput &input);

// Words: pieces between Unicode white space. Characters: extended grapheme clusters.
qsizetype wordCount(const QString &text);
qsizetype characterCount(const QString &text);
QString counterText(const QString &text);
QString sessionText(const WritingSession &session, bool paused);
// " (Ctrl+S)": a shortcut as the desktop writes it, for a tool tip.
QString shortcutSuffix(const QKeySequence &keys);

// The page icon of the export buttons: an outline with a folded corner and a short label.
QPixmap documentIcon(const QString &label, const QColor &color, qreal devicePixelRatio = 1.0);
}
