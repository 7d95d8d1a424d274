/*
 * Decides by a lock file which process is the running one and passes file paths to it over a local
 * socket. start() loops: whoever gets the lock listens, and whoever does not tries forward() until
 * it succeeds or the deadline passes. On the listening side accept() gives each connection to
 * serve(), which collects bytes until framing() sees a whole or hopeless request, then decodes,
 * answers and emits openRequested. encode() and decode() are the two ends of one format and must
 * change together.
 */
#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray header = QByteArrayLiteral("TAVELIN-OPEN 1\n");
const QByteArray accepted = QByteArrayLiteral("OK\n");
const QByteArray refusedReply = QByteArrayLiteral("ERR\n");
constexpr int maxLengthDigits = 7;
constexpr int connectAttemptMs = 500;
constexpr int retryPauseMs = 50;

// Only a folder of our own that nobody else may enter holds the socket and the lock.
bool isPrivateFolder(const QString &folder)
{
    // lstat() does not follow links, so a symbolic link to a folder is refused too. Mode 0700
    // leaves 0 under the mask 077, while 0750 leaves 050 and fails.
    struct stat info {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

bool peerIsUs(const QLocalSocket &socket)
{
    // The kernel fills in the uid of the other end, so it does not depend on anything the peer
    // sends.
    ucred credentials {};
    socklen_t length = sizeof credentials;
    const int descriptor = int(socket.socketDescriptor());
    return descriptor >= 0 && ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
        && credentials.uid == ::geteuid();
}
}

SingleInstance::SingleInstance(const QString &folder, const QString &key, QObject *parent)
    : QObject(parent), m_folder(folder), m_key(key)
{
}

SingleInstance::~SingleInstance()
{
    // Closing removes the socket file and must happen while m_lock is still held. Left to the
    // QObject base, which deletes its children after the members are gone, it could remove the
    // socket of a process that has just taken the lock.
    if (m_server)
        m_server->close();
}

QString SingleInstance::defaultFolder()
{
    // Qt makes sure the runtime folder is the user's own, with 0700.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString SingleInstance::defaultKey()
{
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Resolves links, so two spellings of one folder give the same key; it is empty for a folder
    // that does not exist, and the plain path then serves.
    const QString canonical = QDir(data).canonicalPath();
    if (!canonical.isEmpty())
        data = canonical;
    const QByteArray digest = QCryptographicHash::hash(data.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(16));
}

QString SingleInstance::socketPath() const
{
    return m_folder + QStringLiteral("/tavelin-") + m_key + QStringLiteral(".socket");
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

SingleInstance::Role SingleInstance::start(const QStringList &paths)
{
    QDir().mkpath(m_folder);
    if (!isPrivateFolder(m_folder))
        return Role::primary;  // nowhere safe to meet: run on our own, as without this guard
    m_lock = std::make_unique<QLockFile>(m_folder + QStringLiteral("/tavelin-") + m_key + QStringLiteral(".lock"));
    // Never stale by age: only a lock whose process is gone is taken over.
    m_lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(reachTimeoutMs);
    while (true) {
        if (m_lock->tryLock(0)) {
            listen();
            return Role::primary;
        }
        // The lock could not be tried at all, for example for lack of permission, so no other
        // process is known to hold it.
        if (m_lock->error() != QLockFile::LockFailedError)
            return Role::primary;
        // A live process holds the lock; it may still be starting up.
        if (forward(paths))
            return Role::forwarded;
        if (deadline.hasExpired())
            return Role::isolated;
        QThread::msleep(retryPauseMs);
    }
}

bool SingleInstance::listen()
{
    // A socket left by a process that died is ours to replace: we hold the lock.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(8);
    if (!m_server->listen(socketPath())) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

bool SingleInstance::forward(const QStringList &paths)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    // The peer is checked before any path is written to it.
    if (!socket.waitForConnected(connectAttemptMs) || !peerIsUs(socket))
        return false;
    socket.write(encode(paths));
    if (!socket.waitForBytesWritten(reachTimeoutMs))
        return false;
    QByteArray reply;
    const QDeadlineTimer deadline(reachTimeoutMs);
    while (reply.size() < accepted.size() && !deadline.hasExpired()) {
        if (!socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        reply += socket.read(accepted.size() - reply.size());
    }
    // Only three bytes are read: "OK\n" matches, while a refusal arrives as "ERR" and counts as a
    // failure.
    return reply == accepted;
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection())
        serve(socket);
}

void SingleInstance::serve(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsUs(*socket)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // 262144 + 15 + 7 + 1 = 262167 bytes, enough for the header, the length line and a payload at
    // the limit.
    socket->setReadBufferSize(maxRequestBytes + header.size() + maxLengthDigits + 1);
    // A client that never finishes its request is dropped.
    QTimer::singleShot(connectionTimeoutMs, socket, [socket] { socket->abort(); });
    struct Request {
        QByteArray bytes;
        bool answered = false;
    };
    // Shared with the lambda, because a request may arrive in pieces over several readyRead
    // signals.
    auto request = std::make_shared<Request>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, request] {
        if (request->answered) {
            socket->readAll();
            return;
        }
        request->bytes += socket->readAll();
        const Framing state = framing(request->bytes);
        if (state == Framing::incomplete)
            return;
        request->answered = true;
        const std::optional<QStringList> paths = state == Framing::complete ? decode(request->bytes) : std::nullopt;
        request->bytes.clear();
        // The answer goes out before openRequested, so the waiting launch is not held up while
        // files are opened.
        socket->write(paths ? accepted : refusedReply);
        socket->flush();
        socket->disconnectFromServer();
        if (paths)
            emit openRequested(*paths);
    });
}

// Each path ends in a zero byte, and the payload's length precedes it: "/a" and "/bc" take 3 + 4 =
// 7 bytes, so the header is followed by "7\n" and those bytes. An empty list gives "0\n".
QByteArray SingleInstance::encode(const QStringList &paths)
{
    QByteArray payload;
    for (const QString &path : paths)
        payload += path.toUtf8() + '\0';
    return header + QByteArray::number(payload.size()) + '\n' + payload;
}

SingleInstance::Framing SingleInstance::framing(const QByteArray &bytes)
{
    if (bytes.size() < header.size())
        return header.startsWith(bytes) ? Framing::incomplete : Framing::invalid;
    if (!bytes.startsWith(header))
        return Framing::invalid;
    const qsizetype newline = bytes.indexOf('\n', header.size());
    const qsizetype digits = (newline < 0 ? bytes.size() : newline) - header.size();
    // Also tested while the newline is missing, so an endless length line is refused early.
    if (digits > maxLengthDigits)
        return Framing::invalid;
    if (newline < 0)
        return Framing::incomplete;
    const QByteArray number = bytes.mid(header.size(), digits);
    bool ok = !number.isEmpty();
    // Digits only: toLongLong() alone would also take a sign or surrounding spaces.
    for (char c : number)
        ok = ok && c >= '0' && c <= '9';
    const qint64 length = ok ? number.toLongLong(&ok) : -1;
    if (!ok || length > maxRequestBytes)
        return Framing::invalid;
    // For a length of 7 the newline is at index 16, so the total is 16 + 1 + 7 = 24; a byte more
    // makes the request invalid.
    const qint64 total = newline + 1 + length;
    if (bytes.size() < total)
        return Framing::incomplete;
    return bytes.size() == total ? Framing::complete : Framing::invalid;
}

std::optional<QStringList> SingleInstance::decode(const QByteArray &bytes)
{
    if (framing(bytes) != Framing::complete)
        return std::nullopt;
    const QByteArray payload = bytes.mid(bytes.indexOf('\n', header.size()) + 1);
    QStringList paths;
    if (payload.isEmpty())
        return paths;
    if (!payload.endsWith('\0'))
        return std::nullopt;
    // The last terminator is cut off first, or split() would yield an empty part at the end and
    // the loop would refuse the request.
    const QList<QByteArray> parts = payload.left(payload.size() - 1).split('\0');
    if (parts.size() > maxPaths)
        return std::nullopt;
    for (const QByteArray &part : parts) {
        if (part.isEmpty() || part.size() > maxPathBytes || !part.startsWith('/'))
            return std::nullopt;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The conversion to QString does the decoding, so hasError() means something only after
        // it. One bad path refuses the whole request.
        const QString path = decoder.decode(part);
        if (decoder.hasError())
            return std::nullopt;
        paths << QDir::cleanPath(path);
    }
    return paths;
}
