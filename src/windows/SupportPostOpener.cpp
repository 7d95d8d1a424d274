/*
 * Hands a post to a desktop application, trying the deep link first and the web page second, and
 * reports the outcome through one callback. Each try looks up the default application for a URL's
 * scheme and then launches it. Both steps answer through callbacks, so open() is a chain of
 * closures and returns before the outcome is known. Copying the web address to the clipboard is
 * separate and immediate.
 */
#include "windows/SupportPostOpener.h"

#include "windows/DefaultApplicationsDesktop.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QUrlQuery>

SupportPostOpener::SupportPostOpener() : SupportPostOpener(defaultApplicationForURL(), defaultOpenURL()) {}

// Inside the parentheses each name means the parameter, outside them the field. An empty function
// is replaced by the desktop's own operation, so open() can call both fields without testing them.
SupportPostOpener::SupportPostOpener(ApplicationForURL applicationForURL, OpenURL openURL)
    : applicationForURL(applicationForURL ? std::move(applicationForURL) : defaultApplicationForURL()),
      openURL(openURL ? std::move(openURL) : defaultOpenURL())
{
}

SupportPostOpener::ApplicationForURL SupportPostOpener::defaultApplicationForURL()
{
    return [](const QUrl &url, std::function<void(std::optional<QString>)> done) {
        // Only the scheme counts: a URL with scheme https asks for the handler of
        // x-scheme-handler/https. The string is captured by value because the background job must
        // not depend on the caller's URL.
        const QString mimeType = QStringLiteral("x-scheme-handler/") + url.scheme();
        Desktop::inBackground<std::optional<QString>>(
            QCoreApplication::instance(), [mimeType] { return Desktop::defaultHandler(mimeType); }, std::move(done));
    };
}

SupportPostOpener::OpenURL SupportPostOpener::defaultOpenURL()
{
    return [](const QUrl &url, const QString &application, std::function<void(bool)> done) {
        Desktop::inBackground<bool>(
            QCoreApplication::instance(),
            [url, application] {
                // An application without an entry path counts as a failed launch, which lets
                // open() move on to its next step.
                const QString entry = Desktop::entryPath(application);
                return !entry.isEmpty() && Desktop::launch(entry, url);
            },
            std::move(done));
    };
}

const QUrl &SupportPostOpener::telegramURL()
{
    static const QUrl url = [] {
        QUrl link;
        link.setScheme(SupportPost::messagingScheme);
        link.setHost(QStringLiteral("resolve"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("domain"), SupportPost::channel);
        query.addQueryItem(QStringLiteral("post"), QString::number(SupportPost::postNumber));
        link.setQuery(query);
        return link;
    }();
    return url;
}

const QUrl &SupportPostOpener::publicURL()
{
    // The two-string arg() fills %1 and %2 in one pass; the number then takes the lowest marker
    // left, %3.
    static const QUrl url(QStringLiteral("https://%1/%2/%3")
                              .arg(SupportPost::webHost, SupportPost::channel)
                              .arg(SupportPost::postNumber),
                          QUrl::StrictMode);
    return url;
}

const QUrl &SupportPostOpener::browserSchemeURL()
{
    static const QUrl url(QStringLiteral("https:"));
    return url;
}

void SupportPostOpener::open(std::shared_ptr<const SupportAttempt> attempt, std::function<void(bool)> done) const
{
    if (attempt->cancelled) {
        done(false);
        return;
    }
    // The operations travel with the attempt, whatever happens to this value meanwhile.
    auto self = std::make_shared<const SupportPostOpener>(*this);
    // Kept as a closure because two outcomes lead here: no application for the deep link, and a
    // launch of it that failed.
    auto browser = [self, attempt, done] {
        if (attempt->cancelled) {
            done(false);
            return;
        }
        self->applicationForURL(browserSchemeURL(), [self, done](std::optional<QString> application) {
            if (!application) {
                done(false);
                return;
            }
            self->openURL(publicURL(), *application, done);
        });
    };
    self->applicationForURL(telegramURL(), [self, browser, done](std::optional<QString> application) {
        if (!application) {
            browser();
            return;
        }
        // A failed deep link is silent: the browser follows.
        self->openURL(telegramURL(), *application, [browser, done](bool opened) {
            if (opened)
                done(true);
            else
                browser();
        });
    });
}

bool SupportPostOpener::copyPublicLink(QClipboard *clipboard)
{
    if (!clipboard)
        clipboard = QGuiApplication::clipboard();
    const QString address = publicURL().toString();
    clipboard->clear();
    clipboard->setText(address);
    // The text is read back so that a clipboard that did not take it gives false.
    return clipboard->text() == address;
}
