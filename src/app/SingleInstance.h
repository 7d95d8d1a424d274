#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

// One Tavelin per user and drafts folder. The first process holds a lock and listens on a local
// socket in the user's runtime folder; a later launch hands its file paths over that socket and
// leaves. The socket is the owner's alone (a 0700 folder, a 0600 socket, the peer's uid checked);
// a request carries absolute paths only, within a size limit, and nothing in it is ever run.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        primary,    // holds the lock and (when it could) listens
        forwarded,  // handed its request to the running instance: leave now
        isolated,   // another live process holds the lock but could not be reached
    };

    static constexpr qint64 maxRequestBytes = 256 * 1024;
    static constexpr int maxPaths = 1024;
    static constexpr int maxPathBytes = 4096;
    static constexpr int connectionTimeoutMs = 5000;
    static constexpr int reachTimeoutMs = 3000;

    // The folder holds the socket and the lock; the key names the drafts folder served.
    SingleInstance(const QString &folder, const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The runtime folder and a key derived from the user's drafts location.
    static QString defaultFolder();
    static QString defaultKey();

    // Takes the lock and listens, or hands the paths (empty: a new document) to the running
    // process, waiting at most reachTimeoutMs for it.
    Role start(const QStringList &paths);
    QString socketPath() const;
    bool isListening() const;

    // The wire form of a request, and its strict reading (nothing when anything is off).
    static QByteArray encode(const QStringList &paths);
    static std::optional<QStringList> decode(const QByteArray &bytes);
    // Whether the bytes received so far hold one whole request (or can never become one).
    enum class Framing { incomplete, complete, invalid };
    static Framing framing(const QByteArray &bytes);

signals:
    // A later launch's paths; empty when it named no file.
    void openRequested(const QStringList &paths);

private:
    bool listen();
    bool forward(const QStringList &paths);
    void accept();
    void serve(QLocalSocket *socket);

    QString m_folder;
    QString m_key;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
