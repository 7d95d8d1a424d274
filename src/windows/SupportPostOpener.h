#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QClipboard;

// Where the support post lives: the application's public channel on its messaging service.
// Both addresses below are made from these, so they always name the same post.
namespace SupportPost {
inline const QString channel = QStringLiteral("tavelin_app");
inline constexpr int postNumber = 2;
inline const QString webHost = QStringLiteral("t.me");
inline const QString messagingScheme = QStringLiteral("tg");
}

// The cancellation flag of one support attempt; whoever awaits open() may set it.
struct SupportAttempt {
    bool cancelled = false;
};

// Opens the support post: in the messaging application through its deep link when one is
// installed, else as the public web page in the default browser. Both desktop operations are
// fields, so the decision runs against substitutes in tests. Main thread only; the operations
// report back on the main thread.
struct SupportPostOpener {
    // The desktop entry of the application that opens a URL's scheme, or nothing.
    using ApplicationForURL = std::function<void(const QUrl &url, std::function<void(std::optional<QString>)> done)>;
    // Opens the URL with that application; done(false) when it could not be handed over.
    using OpenURL = std::function<void(const QUrl &url, const QString &application, std::function<void(bool)> done)>;

    ApplicationForURL applicationForURL;
    OpenURL openURL;

    // The desktop's own operations (xdg-mime and gio, off the main thread).
    SupportPostOpener();
    SupportPostOpener(ApplicationForURL applicationForURL, OpenURL openURL);

    static ApplicationForURL defaultApplicationForURL();
    static OpenURL defaultOpenURL();

    static const QUrl &telegramURL();
    static const QUrl &publicURL();
    // Never opened: asked only which application opens web links, the default browser.
    static const QUrl &browserSchemeURL();

    // done(true) once the post was handed to an application; never fails otherwise. The
    // attempt's flag is looked at before starting and before falling back to the browser.
    void open(std::shared_ptr<const SupportAttempt> attempt, std::function<void(bool)> done) const;

    // Leaves exactly the public address on the clipboard as plain text; whether it took it.
    static bool copyPublicLink(QClipboard *clipboard = nullptr);
};
