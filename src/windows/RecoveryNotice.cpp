/*
 * Shows a one-page warning with two buttons and reports which way the user left it. make() builds
 * and centres the hidden window, present() stores the completion and shows it, and finish() or
 * closeEvent() ends it. Both endings take the completion out of m_onFinish before calling it, and
 * that emptied member is all that prevents a second call. No lasting flag is kept, so the same
 * notice can be presented again with a new completion.
 */
#include "windows/RecoveryNotice.h"
#include "windows/SecondaryWindow.h"

#include "app/settings/Helpers.h"
#include "app/settings/Localization.h"
#include "platform/Appearance.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

namespace {
constexpr std::uint32_t creamHex = 0xF2EBDD;
constexpr std::uint32_t secondaryHex = 0xC5BDAF;
constexpr std::uint32_t goldHex = 0xDFC58F;
constexpr std::uint32_t backgroundHex = 0x211E19;
constexpr int buttonHeightPx = 32;

// Changes a copy in pixels, to suit the window's fixed pixel size.
QFont pixelFont(const QFont &base, int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}
}

RecoveryNotice *RecoveryNotice::make(qint64 count, bool directoryUnavailable)
{
    auto *notice = new RecoveryNotice;
    // build() fixes the size that the centring below measures, so the two cannot be swapped.
    notice->build(count, directoryUnavailable);
    SecondaryWindow::centre(*notice);
    return notice;
}

void RecoveryNotice::build(qint64 count, bool directoryUnavailable)
{
    SecondaryWindow::setUp(*this, QSize(widthPx, heightPx), backgroundHex, creamHex);
    setWindowTitle(L(QStringLiteral("recoveryWarningTitle")));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(28, 28, 28, 28);
    root->setSpacing(18);

    auto *symbol = new QLabel(this);
    symbol->setPixmap(SymbolIcon::pixmap(QStringLiteral("exclamationmark.triangle"), colorFromHex(goldHex), QSize(30, 30),
                                         devicePixelRatioF()));
    root->addWidget(symbol);

    auto *title = new QLabel(L(QStringLiteral("recoveryWarningTitle")), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(pixelFont(font(), 20, QFont::DemiBold));
    root->addWidget(title);

    // An unavailable folder takes precedence over the count: make(3, true) shows the folder text
    // and the 3 appears nowhere.
    m_body = new QLabel(directoryUnavailable ? L(QStringLiteral("recoveryDirectoryUnavailable"))
                                             : Lf(QStringLiteral("recoveryWarningBody"), {count}),
                        this);
    m_body->setObjectName(QStringLiteral("body"));
    m_body->setTextFormat(Qt::PlainText);
    m_body->setWordWrap(true);
    m_body->setFont(pixelFont(font(), 13));
    QPalette bodyPalette = m_body->palette();
    bodyPalette.setColor(QPalette::WindowText, colorFromHex(secondaryHex));
    m_body->setPalette(bodyPalette);
    root->addWidget(m_body);
    // The spare height goes between the body and the buttons, so a short text leaves the buttons
    // at the bottom.
    root->addStretch(1);

    auto *buttons = new QHBoxLayout;
    auto *showFolder = new QPushButton(Appearance::escapedTitle(L(QStringLiteral("recoveryShowFolder"))), this);
    showFolder->setObjectName(QStringLiteral("showFolder"));
    auto *continueButton = new QPushButton(Appearance::escapedTitle(L(QStringLiteral("recoveryContinue"))), this);
    continueButton->setObjectName(QStringLiteral("continue"));
    for (QPushButton *each : {showFolder, continueButton}) {
        // With auto-default off, focus on the folder button does not make it the one that Return
        // presses.
        each->setAutoDefault(false);
        each->setMinimumHeight(buttonHeightPx);
        each->setFont(pixelFont(each->font(), 13));
    }
    // Continue is the default: drawn as such, and Return reaches it whatever has the focus.
    continueButton->setDefault(true);
    buttons->addWidget(showFolder);
    buttons->addStretch();
    buttons->addWidget(continueButton);
    root->addLayout(buttons);

    connect(showFolder, &QPushButton::clicked, this, [this] { finish(true); });
    connect(continueButton, &QPushButton::clicked, this, [this] { finish(false); });
    for (int key : {Qt::Key_Return, Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, [this] { finish(false); });
    // A plain QWidget does not close on Esc by itself, as a QDialog would.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] { finish(false); });
}

QString RecoveryNotice::bodyText() const
{
    return m_body->text();
}

void RecoveryNotice::present(std::function<void(bool showFolder)> completion)
{
    // Stored before the window is shown, so that a close at any later moment finds it.
    m_onFinish = std::move(completion);
    show();
    raise();
    activateWindow();
}

void RecoveryNotice::finish(bool showFolder)
{
    // The completion is taken before close(), because close() runs closeEvent() at once. For the
    // folder button, closeEvent() then finds the member empty and stays silent, and the call below
    // reports true; in the other order false would be reported first.
    const std::function<void(bool)> callback = std::exchange(m_onFinish, {});
    close();
    if (callback)
        callback(showFolder);
}

void RecoveryNotice::closeEvent(QCloseEvent *event)
{
    event->accept();
    // Empty when finish() started the close, or when nothing was presented; then the window closes
    // without a report.
    const std::function<void(bool)> callback = std::exchange(m_onFinish, {});
    if (callback)
        callback(false);
}
