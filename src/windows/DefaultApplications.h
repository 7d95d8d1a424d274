#pragma once

#include "windows/FileAssociation.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// What the default-applications model asks of the desktop. Every operation but entryInstalled
// may wait on a tool and runs on a worker thread; tests substitute their own.
struct DesktopOperations {
    // The desktop entry that opens a MIME type, or nothing.
    std::function<std::optional<QString>(const QString &mimeType)> handler;
    // Makes an entry the default for a MIME type; false when the desktop refused.
    std::function<bool(const QString &desktopId, const QString &mimeType)> setDefault;
    // The entry's name in a language code ("ru", "en").
    std::function<QString(const QString &desktopId, const QString &languageCode)> name;
    // Whether this application's own desktop entry is installed (read on the main thread).
    std::function<bool()> entryInstalled;

    static DesktopOperations system();
};

// Which applications open the three document kinds now, and making this application their
// default, one kind at a time. Main thread only; the desktop is asked on worker threads.
class DefaultApplications : public QObject {
    Q_OBJECT
public:
    explicit DefaultApplications(DesktopOperations operations = DesktopOperations::system(), QObject *parent = nullptr);

    // Per kind, the line naming its current handlers; empty until the first refresh.
    const QMap<FileAssociation::Value, QString> &names() const { return m_names; }
    // The kinds this application opens for every one of their MIME types.
    const QSet<FileAssociation::Value> &assigned() const { return m_assigned; }
    std::optional<FileAssociation> applying() const { return m_applying; }
    std::optional<QString> error() const { return m_error; }
    void clearError();

    // Read afresh each time: this application can be made a default only once its desktop
    // entry is installed (xdg-mime accepts a missing entry and then changes nothing).
    bool canAssign() const;
    // Asks the desktop again; requests while a query runs are folded into one more query.
    void refresh();
    // Returns at once; the work runs off the main thread.
    void assign(FileAssociation kind);
    bool refreshing() const { return m_refreshing; }

signals:
    // Every published change: names, assigned, applying, error.
    void changed();
    // A refresh's results were stored.
    void refreshed();

private:
    struct Snapshot {
        QMap<FileAssociation::Value, QString> names;
        QSet<FileAssociation::Value> assigned;
    };
    struct Outcome {
        bool failed = false;
        Snapshot after;
    };

    // Runs on a worker thread.
    static Snapshot query(const DesktopOperations &operations, const QString &languageCode, const QString &noneText);
    void store(const Snapshot &snapshot);
    void finishAssign(FileAssociation kind, const Outcome &outcome);

    DesktopOperations m_operations;
    QMap<FileAssociation::Value, QString> m_names;
    QSet<FileAssociation::Value> m_assigned;
    std::optional<FileAssociation> m_applying;
    std::optional<QString> m_error;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
};
