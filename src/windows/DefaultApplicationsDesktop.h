#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

// The freedesktop side of default applications and URL handlers: desktop entries found in the
// XDG data folders, and the desktop's own tools (xdg-mime, gio) run through the one tool runner.
// The tool calls wait for the tool: run them through inBackground, never on the main thread.
namespace Desktop {
// The desktop entry that installs this application.
inline const QString applicationEntry = QStringLiteral("tavelin.desktop");

// The "applications" folders, most important first: XDG_DATA_HOME's, then XDG_DATA_DIRS'.
QStringList applicationFolders();
// The file of an installed desktop entry, or empty.
QString entryPath(const QString &desktopId);
// The entry's Name in a language ("ru", "en"); the id without ".desktop" when it names nothing.
QString entryName(const QString &desktopId, const QString &languageCode);
// Whether a text is a MIME type (type/subtype) that may be handed to a tool.
bool isMimeType(const QString &text);

// The desktop entry that opens a MIME type, as xdg-mime answers; nothing when none does or the
// tool fails.
std::optional<QString> defaultHandler(const QString &mimeType);
// Makes an entry the default for a MIME type; false when the tool fails.
bool setDefaultHandler(const QString &desktopId, const QString &mimeType);
// Opens a URL with the application of a desktop entry file; returns as soon as it is launched.
bool launch(const QString &entryFile, const QUrl &url);

// Runs work on a thread of its own and hands its result to done on context's thread, unless
// context is gone by then.
template <typename Result>
void inBackground(QObject *context, std::function<Result()> work, std::function<void(Result)> done)
{
    auto result = std::make_shared<Result>();
    QThread *thread = QThread::create([work = std::move(work), result] { *result = work(); });
    QObject::connect(thread, &QThread::finished, context,
                     [result, done = std::move(done)] { done(std::move(*result)); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
}
