/*
 * Lets the document tests put bytes on disk, read them back, look up a document's recovery record
 * and open a file as if the call were synchronous. recordOf() finds its file through recordPath(),
 * so both look in the shared RecoveryStore's folder, not in one a test made for itself.
 */
#pragma once

#include "document/RecoveryStore.h"
#include "document/TavelinDocument.h"
#include "document/TavelinDocumentController.h"
#include "platform/Json.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// Small helpers shared by the document suites.
namespace DocumentTestSupport {
inline QByteArray contents(const QString &path)
{
    QFile file(path);
    // The marker tells a missing or unreadable file from an empty one in a failed comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

inline QString recordPath(const QUuid &id)
{
    return QDir(RecoveryStore::shared().directory()).filePath(Json::fromUuid(id) + ".json");
}

inline std::optional<RecoveryRecord> recordOf(const TavelinDocument &document)
{
    QFile file(recordPath(document.recoveryID()));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return RecoveryRecord::fromJson(file.readAll());
}

// Opens a file through the controller and waits for the open to finish.
inline TavelinDocument *open(DocumentController &controller, const QString &path, std::optional<Error> *failure = nullptr)
{
    bool done = false;
    Document *opened = nullptr;
    controller.openDocument(path, true, [&](Document *document, bool, const std::optional<Error> &error) {
        opened = document;
        if (failure)
            *failure = error;
        done = true;
    });
    // The callback runs from the event loop. After 200 rounds the wait ends and the result is
    // null.
    for (int i = 0; i < 200 && !done; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return qobject_cast<TavelinDocument *>(opened);
}
}
