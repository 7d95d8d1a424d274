/*
 * Keeps the model of which applications open each document kind, and changes them on request. Both
 * refresh and assign copy the operations and take the language and texts on the main thread, then
 * let a worker thread ask the desktop; the worker touches no member and returns a Snapshot or an
 * Outcome. The answer is stored on the object's own thread, where changed is emitted. m_refreshing
 * and m_applying each admit one job of their sort at a time, and a finished assignment ends with a
 * refresh.
 */
#include "windows/DefaultApplications.h"

#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "windows/DefaultApplicationsDesktop.h"

namespace {
const QString nameSeparator = QStringLiteral(" / ");

QString interfaceLanguageCode()
{
    return Settings::shared().language().resolved(Localization::systemLanguages());
}
}

DesktopOperations DesktopOperations::system()
{
    // Filled by position, so the order must follow the fields of DesktopOperations.
    return {
        &Desktop::defaultHandler,
        &Desktop::setDefaultHandler,
        &Desktop::entryName,
        [] { return !Desktop::entryPath(Desktop::applicationEntry).isEmpty(); },
    };
}

DefaultApplications::DefaultApplications(DesktopOperations operations, QObject *parent)
    : QObject(parent), m_operations(std::move(operations))
{
}

void DefaultApplications::clearError()
{
    m_error.reset();
    emit changed();
}

bool DefaultApplications::canAssign() const
{
    // An unset function counts as not installed, since calling an empty std::function would throw.
    return m_operations.entryInstalled && m_operations.entryInstalled();
}

DefaultApplications::Snapshot DefaultApplications::query(const DesktopOperations &operations,
                                                         const QString &languageCode, const QString &noneText)
{
    Snapshot snapshot;
    for (FileAssociation kind : FileAssociation::allCases()) {
        QStringList names;
        bool mine = true;
        for (const QString &mimeType : kind.mimeTypes()) {
            const std::optional<QString> handler = operations.handler(mimeType);
            const QString name = handler ? operations.name(*handler, languageCode) : noneText;
            // Two types opened by one application give its name once; opened by A and B they give
            // "A / B".
            if (!names.contains(name))
                names << name;
            // An empty optional never equals the entry, so one type without a handler keeps the
            // kind out of assigned.
            mine = mine && handler == Desktop::applicationEntry;
        }
        snapshot.names.insert(kind, names.join(nameSeparator));
        if (mine)
            snapshot.assigned.insert(kind);
    }
    return snapshot;
}

void DefaultApplications::store(const Snapshot &snapshot)
{
    m_names = snapshot.names;
    emit changed();
    m_assigned = snapshot.assigned;
    emit changed();
}

void DefaultApplications::refresh()
{
    if (m_refreshing) {
        // Three calls during one query still lead to just one more.
        m_refreshAgain = true;
        return;
    }
    m_refreshing = true;
    // The texts are taken here, on the main thread, in the language of now.
    const DesktopOperations operations = m_operations;
    const QString languageCode = interfaceLanguageCode();
    const QString noneText = L(QStringLiteral("defaultAppNone"));
    Desktop::inBackground<Snapshot>(
        this, [operations, languageCode, noneText] { return query(operations, languageCode, noneText); },
        [this](Snapshot snapshot) {
            // Cleared before the call to refresh below, which would otherwise only set
            // m_refreshAgain and start nothing.
            m_refreshing = false;
            if (m_refreshAgain) {
                // The answer may predate the change that asked again: ask once more first.
                m_refreshAgain = false;
                refresh();
                return;
            }
            store(snapshot);
            emit refreshed();
        });
}

void DefaultApplications::assign(FileAssociation kind)
{
    if (m_applying)
        return;
    if (!canAssign()) {
        m_error = L(QStringLiteral("defaultAppInstall"));
        emit changed();
        return;
    }
    // Set before the thread starts, so a second assign, whatever its kind, returns early until
    // finishAssign resets it.
    m_applying = kind;
    emit changed();
    const DesktopOperations operations = m_operations;
    const QString languageCode = interfaceLanguageCode();
    const QString noneText = L(QStringLiteral("defaultAppNone"));
    Desktop::inBackground<Outcome>(
        this,
        [operations, kind, languageCode, noneText] {
            Outcome outcome;
            // One type after another; the first refusal leaves the rest as they were.
            for (const QString &mimeType : kind.mimeTypes()) {
                if (operations.handler(mimeType) == Desktop::applicationEntry)
                    continue;
                if (!operations.setDefault(Desktop::applicationEntry, mimeType)) {
                    outcome.failed = true;
                    break;
                }
            }
            // Asked even after a refusal, because types handled before it may already have
            // changed.
            outcome.after = query(operations, languageCode, noneText);
            return outcome;
        },
        [this, kind](Outcome outcome) { finishAssign(kind, outcome); });
}

void DefaultApplications::finishAssign(FileAssociation kind, const Outcome &outcome)
{
    store(outcome.after);
    // The desktop may accept the call and still answer otherwise afterwards: judge by the answer.
    if (outcome.failed || !m_assigned.contains(kind)) {
        m_error = L(QStringLiteral("defaultAppNotApplied"));
        emit changed();
    }
    m_applying.reset();
    emit changed();
    // A refresh begun before the change may still be running; this call makes it drop its answer
    // and ask again.
    refresh();
}
