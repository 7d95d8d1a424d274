/*
 * Builds and paints a fixed-size dark about window and runs its support button. The widgets are
 * created once by build, and refresh then fills in the texts, at construction and again whenever
 * the settings change. A click on the button starts an attempt that is shared with the opener and
 * its callback. Hiding or destroying the window marks that attempt cancelled, which silences the
 * failure alert, while a busy flag stops a second attempt until the callback has run.
 */
#include "windows/AboutWindow.h"

#include "app/settings/Helpers.h"
#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "platform/Accessibility.h"
#include "platform/Appearance.h"
#include "platform/Bundle.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

namespace {
// Used both for the window's side margins and for the card's width hint, so the two must change
// together.
constexpr int sidePaddingPx = 38;
constexpr int cardRadiusPx = 10;
// Shown in place of a version or build number that is empty.
const QString missingValue = QStringLiteral("—");

// Sizes are in pixels, not points, so the text keeps its proportion to the fixed pixel layout
// around it.
QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// Plain text format makes any markup in a translated string show literally. The colour goes into
// the WindowText role, which QLabel uses for its text.
QLabel *textLabel(QWidget *parent, int pixelSize, std::uint32_t hex, QFont::Weight weight = QFont::Normal)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(systemFont(pixelSize, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colorFromHex(hex));
    label->setPalette(palette);
    return label;
}

// Looks up the language on each call, so running refresh again is enough to switch it.
QString text(const char *key)
{
    return Localization::text(QString::fromLatin1(key), Settings::shared().language());
}

// The version and build in a capsule of faint ink.
class Pill : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        // A radius of half the height turns both ends into half circles, whatever the font makes
        // of the label's height.
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(capsule, colorFromHex(AboutWindow::inkHex, 0.06));
        // The base class opens its own painter on this widget, and Qt allows only one active
        // painter per device. The text is drawn after the capsule so that it lies on top.
        painter.end();
        QLabel::paintEvent(event);
    }
};

// A line one pixel high that asks the window for its opacity at each paint, so it keeps no copy of
// the contrast setting. The window passed in is also its parent.
class Rule : public QWidget {
public:
    Rule(QWidget *parent, const AboutWindow &window) : QWidget(parent), window(window) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), colorFromHex(AboutWindow::inkHex, window.currentRuleAlpha()));
    }

private:
    const AboutWindow &window;
};
}

// The whole card is one button, so the clicked signal also covers activation from the keyboard,
// which QAbstractButton provides.
AboutAuthorCard::AboutAuthorCard(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setToolTip(QUrl(AboutAuthor::profileAddress).toString());
    connect(this, &QAbstractButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(AboutAuthor::profileAddress)); });
}

void AboutAuthorCard::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

// The height adds up what paintEvent lays out: padding 13, caption 14, gap 4, handle 22 and
// padding 13, 66 in all. A change to the insets or the gap there has to be made here too.
QSize AboutAuthorCard::sizeHint() const
{
    return {AboutWindow::widthPx - 2 * sidePaddingPx, 13 + 14 + 4 + 22 + 13};
}

void AboutAuthorCard::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AboutAuthorCard::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Draws everything itself, as QAbstractButton has no look of its own: the plate first, then the
// caption and handle on the left, then the arrow and service name on the right.
void AboutAuthorCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inward puts the middle of the 1 px border on pixel centres, so straight edges
    // stay sharp. On a card 66 px high the plate runs from 0.5 to 65.5 and the border fills the
    // first and last rows.
    const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(plate, cardRadiusPx, cardRadiusPx);
    painter.fillPath(path, colorFromHex(AboutWindow::inkHex, m_hovered ? hoveredFillAlpha : fillAlpha));
    painter.setPen(QPen(colorFromHex(AboutWindow::accentHex, Accessibility::increaseContrast() ? strongBorderAlpha : borderAlpha), 1));
    painter.drawPath(path);

    const QRect inner = rect().adjusted(16, 13, -16, -13);
    painter.setFont(systemFont(11, QFont::Medium));
    painter.setPen(colorFromHex(AboutWindow::mutedHex));
    // Measured from the font actually in use; the handle gets what remains. In a 66 px card the
    // inner height is 40, so a 14 px caption leaves 40 - 14 - 4 = 22.
    const int captionHeight = painter.fontMetrics().height();
    painter.drawText(QRect(inner.left(), inner.top(), inner.width() / 2, captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     m_caption);
    painter.setFont(systemFont(17, QFont::DemiBold));
    painter.setPen(colorFromHex(AboutWindow::inkHex));
    painter.drawText(QRect(inner.left(), inner.top() + captionHeight + 4, inner.width() * 2 / 3, inner.height() - captionHeight - 4),
                     Qt::AlignLeft | Qt::AlignVCenter, AboutAuthor::handle);

    const QColor accent = colorFromHex(AboutWindow::accentHex);
    constexpr int arrowPx = 12;
    // QRect::right() is the last column inside the rectangle, hence the + 1. With inner.right() at
    // 99 the arrow starts at 88 and covers columns 88 to 99.
    const QRect arrow(inner.right() - arrowPx + 1, inner.center().y() - arrowPx / 2, arrowPx, arrowPx);
    painter.drawPixmap(arrow, SymbolIcon::pixmap(QStringLiteral("arrow.up.right"), accent, arrow.size(), devicePixelRatioF()));
    painter.setFont(systemFont(13, QFont::Medium));
    painter.setPen(accent);
    // The rectangle ends 24 px short of the inner edge, 12 for the arrow and 12 for the gap before
    // it.
    painter.drawText(QRect(inner.left(), inner.top(), inner.width() - arrowPx - 12, inner.height()), Qt::AlignRight | Qt::AlignVCenter,
                     AboutAuthor::service);
}

AboutWindow::AboutWindow(const SupportPostOpener &opener, QWidget *parent) : QWidget(parent), m_opener(opener)
{
    Appearance::applyDark(*this);
    setFixedSize(widthPx, heightPx);
    // Neither resized nor minimised: a title and a close box only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(L(QStringLiteral("about")));
    setProperty("excludedFromWindowsMenu", true);
    // Has to come before refresh, which writes into the widgets created here.
    build();
    connect(&Settings::shared(), &Settings::changed, this, &AboutWindow::refresh);
    refresh();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The callback shares ownership of the attempt and may run after the window is gone, so the flag
// is left on the attempt, not in the window.
AboutWindow::~AboutWindow()
{
    if (m_attempt)
        m_attempt->cancelled = true;
}

// show does nothing for a window that is already visible, so raising and activating bring an open
// one to the front.
void AboutWindow::present()
{
    show();
    raise();
    activateWindow();
}

void AboutWindow::build()
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(sidePaddingPx, 0, sidePaddingPx, 0);
    stack->setSpacing(0);
    // This stretch and the one at the end share the spare height equally, which centres the
    // content vertically.
    stack->addStretch(1);

    auto *icon = new QLabel(this);
    QIcon appIcon = QGuiApplication::windowIcon();
    // Without an application icon the bundled SVG is used, so the label does not stay blank.
    if (appIcon.isNull())
        appIcon = QIcon(Bundle::resource(QStringLiteral("tavelin"), QStringLiteral("svg"), QStringLiteral("icons")));
    icon->setPixmap(appIcon.pixmap(QSize(iconSizePx, iconSizePx), devicePixelRatioF()));
    icon->setFixedSize(iconSizePx, iconSizePx);
    auto *shadow = new QGraphicsDropShadowEffect(icon);
    shadow->setColor(QColor(0, 0, 0, 64));
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 6);
    icon->setGraphicsEffect(shadow);
    stack->addWidget(icon, 0, Qt::AlignHCenter);

    QLabel *name = textLabel(this, 34, inkHex, QFont::DemiBold);
    QFont nameFont = name->font();
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.8);
    name->setFont(nameFont);
    name->setText(QStringLiteral("Tavelin"));
    stack->addSpacing(13);
    stack->addWidget(name);

    m_tagline = textLabel(this, 14, mutedHex);
    stack->addSpacing(7);
    stack->addWidget(m_tagline);

    m_version = new Pill(this);
    m_version->setTextFormat(Qt::PlainText);
    // DejaVu Sans's digits are all one width.
    m_version->setFont(systemFont(12, QFont::Medium));
    m_version->setContentsMargins(12, 6, 12, 6);
    QPalette pillPalette = m_version->palette();
    pillPalette.setColor(QPalette::WindowText, colorFromHex(mutedHex));
    m_version->setPalette(pillPalette);
    stack->addSpacing(18);
    stack->addWidget(m_version, 0, Qt::AlignHCenter);

    m_rule = new Rule(this, *this);
    stack->addSpacing(23);
    stack->addWidget(m_rule);
    stack->addSpacing(23);

    m_card = new AboutAuthorCard(this);
    stack->addWidget(m_card);

    m_support = new QPushButton(this);
    m_support->setAutoDefault(false);
    m_support->setFont(systemFont(14, QFont::Medium));
    m_support->setMinimumHeight(36);
    QPalette buttonPalette = m_support->palette();
    // The Disabled group is left alone, so the button keeps its ordinary greyed look while an
    // attempt runs.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        buttonPalette.setColor(group, QPalette::Button, colorFromHex(0x4A4132));
        buttonPalette.setColor(group, QPalette::ButtonText, colorFromHex(accentHex));
    }
    m_support->setPalette(buttonPalette);
    connect(m_support, &QPushButton::clicked, this, &AboutWindow::openSupport);
    // The shortcut belongs to the window, not the button, so it still fires while the button is
    // disabled; the busy check in openSupport is what stops it.
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K), this);
    connect(shortcut, &QShortcut::activated, this, &AboutWindow::openSupport);
    stack->addSpacing(16);
    stack->addWidget(m_support);

    m_caption = textLabel(this, 12, mutedHex);
    m_caption->setWordWrap(true);
    stack->addSpacing(7);
    stack->addWidget(m_caption);

    m_copyright = textLabel(this, 11, mutedHex);
    stack->addSpacing(20);
    stack->addWidget(m_copyright);
    stack->addStretch(1);
}

QString AboutWindow::versionText() const
{
    return versionText(Bundle::infoValue(QStringLiteral("CFBundleShortVersionString")),
                       Bundle::infoValue(QStringLiteral("CFBundleVersion")));
}

// Each part falls back on its own: version 1.4 with an empty build still shows 1.4, with a dash
// for the build.
QString AboutWindow::versionText(const QString &version, const QString &build)
{
    return Lf(QStringLiteral("aboutVersion"), {version.isEmpty() ? missingValue : version, build.isEmpty() ? missingValue : build});
}

double AboutWindow::currentRuleAlpha() const
{
    return Accessibility::increaseContrast() ? strongRuleAlpha : ruleAlpha;
}

// Only sets values on existing widgets, so it can run any number of times.
void AboutWindow::refresh()
{
    m_tagline->setText(text("aboutTagline"));
    m_version->setText(versionText());
    m_card->setCaption(text("aboutAuthor"));
    m_card->setAccessibleName(text("aboutAuthorLink"));
    m_support->setText(Appearance::escapedTitle(text("aboutSupport")));
    m_support->setToolTip(text("aboutSupportHint"));
    m_support->setAccessibleName(text("aboutSupportAccessible"));
    m_support->setAccessibleDescription(text("aboutSupportHint"));
    // A settings change during a running attempt must not enable the button again.
    m_support->setEnabled(!m_openingSupport);
    m_caption->setText(text("aboutSupportCaption"));
    m_copyright->setText(Bundle::infoValue(QStringLiteral("NSHumanReadableCopyright")));
    update();
}

void AboutWindow::openSupport()
{
    if (m_openingSupport)
        return;
    // Set before the opener is called, so that even a callback run from within open finds the flag
    // set and leaves it cleared.
    m_openingSupport = true;
    m_support->setEnabled(false);
    auto attempt = std::make_shared<SupportAttempt>();
    m_attempt = attempt;
    // The window may be destroyed before the callback runs; the guarded pointer is then null and
    // the callback returns without touching it.
    QPointer<AboutWindow> self(this);
    // Checks the attempt it captured instead of m_attempt. The busy state is cleared even for a
    // cancelled attempt, or the button would stay disabled when the window is shown again.
    m_opener.open(attempt, [self, attempt](bool opened) {
        if (!self)
            return;
        self->m_openingSupport = false;
        self->m_support->setEnabled(true);
        // A closed window reports nothing, even a failure.
        if (!attempt->cancelled && !opened)
            self->showSupportAlert();
    });
}

// While m_alert is set, another failure opens no second box. The address is part of the message,
// so it can be read without using the copy button.
void AboutWindow::showSupportAlert()
{
    if (m_alert)
        return;
    const QString address = SupportPostOpener::publicURL().toString();
    auto *alert = new QMessageBox(QMessageBox::Warning, text("aboutSupportError"),
                                  text("aboutSupportErrorBody") + QStringLiteral("\n\n") + address, QMessageBox::NoButton, this);
    alert->setTextFormat(Qt::PlainText);
    QPushButton *copy = alert->addButton(Appearance::escapedTitle(text("aboutSupportCopy")), QMessageBox::AcceptRole);
    QPushButton *close = alert->addButton(Appearance::escapedTitle(text("aboutSupportClose")), QMessageBox::RejectRole);
    // Return and Escape both lead to the close button, so copying takes a deliberate choice.
    alert->setDefaultButton(close);
    alert->setEscapeButton(close);
    connect(copy, &QPushButton::clicked, alert, [] { SupportPostOpener::copyPublicLink(); });
    alert->setWindowModality(Qt::WindowModal);
    // open returns at once instead of waiting for an answer, so the box has to delete itself when
    // closed.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    m_alert = alert;
    alert->open();
}

// Fills the background from corner to corner; child widgets are painted over it afterwards.
void AboutWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, colorFromHex(gradientStartHex));
    gradient.setColorAt(1, colorFromHex(gradientEndHex));
    painter.fillRect(rect(), gradient);
}

// windowHandle is null until the native window exists, and startSystemMove returns false where the
// platform cannot do it. In both cases the press gets the default handling.
void AboutWindow::mousePressEvent(QMouseEvent *event)
{
    // Movable by its background, through the window manager's own move.
    if (event->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Only a bare Escape closes; with a modifier it goes on to the base class. Closing hides the
// window, so hideEvent cancels a running attempt.
void AboutWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AboutWindow::hideEvent(QHideEvent *event)
{
    // The running attempt is cancelled; it still clears the busy state when it returns.
    if (m_attempt)
        m_attempt->cancelled = true;
    QWidget::hideEvent(event);
}
