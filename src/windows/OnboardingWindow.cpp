/*
 * Builds one set of widgets and swaps their contents as the user pages through the introduction.
 * make() runs build(), which ends in setPage(0); a page change clamps m_page, chooses the visible
 * buttons and calls refresh(), which fills in texts and symbols from the pages table. refresh()
 * also runs by itself when the settings change or the window's activation does, so it works from
 * m_page and current state alone. Leaving goes through finish() or closeEvent(), which share
 * m_didFinish and m_onFinish so that the callback runs once.
 */
#include "windows/OnboardingWindow.h"
#include "windows/SecondaryWindow.h"

#include "app/settings/Helpers.h"
#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "platform/Accessibility.h"
#include "platform/Appearance.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

namespace {
constexpr std::uint32_t creamHex = 0xF2EBDD;
constexpr std::uint32_t secondaryHex = 0xC5BDAF;
constexpr std::uint32_t goldHex = 0xDFC58F;
constexpr std::uint32_t primaryLabelHex = 0x241F18;
constexpr std::uint32_t gradientTopHex = 0x302B23;
constexpr std::uint32_t gradientBottomHex = 0x1D1B17;
constexpr std::uint32_t backgroundHex = 0x211E19;
constexpr int buttonHeightPx = 32;

// Holds symbol names and text keys instead of texts, so the table can be constant while refresh()
// looks each key up in the current language.
struct PageContent {
    const char *tile;
    const char *title;  // key
    const char *intro;  // key
    const char *rows[3][3];  // symbol, title key, body key
};

// The array length is tied to pageCount: raising the count without adding an entry leaves that
// page with null pointers. Three rows per page must also match m_rows and the loop in refresh().
constexpr PageContent pages[OnboardingWindow::pageCount] = {
    {"text.cursor", "onboardingTitle0", "onboardingIntro0",
     {{"keyboard", "onboardingMachine", "onboardingMachineBody"},
      {"pencil.line", "onboardingEditing", "onboardingEditingBody"},
      {"arrow.up.and.down", "onboardingNavigation", "onboardingNavigationBody"}}},
    {"doc.badge.arrow.up", "onboardingTitle1", "onboardingIntro1",
     {{"internaldrive", "onboardingDrafts", "onboardingDraftsBody"},
      {"square.and.arrow.down", "onboardingFiles", "onboardingFilesBody"},
      {"doc.text", "onboardingFormats", "onboardingFormatsBody"}}},
    {"slider.horizontal.3", "onboardingTitle2", "onboardingIntro2",
     {{"paintbrush", "onboardingPersonal", "onboardingPersonalBody"},
      {"globe", "onboardingLanguage", "onboardingLanguageBody"},
      {"doc.on.doc", "onboardingDefaults", "onboardingDefaultsBody"}}},
};

// Works on a copy, so the base font keeps its size. Pixel sizes keep the text in proportion to a
// window whose size is fixed in pixels.
QFont pixelFont(const QFont &base, int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QLabel *label(QWidget *parent, const QFont &font, std::uint32_t colorHex, bool wraps = false)
{
    auto *result = new QLabel(parent);
    // Plain text keeps Qt from guessing that a looked-up string with angle brackets is rich text.
    result->setTextFormat(Qt::PlainText);
    result->setFont(font);
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, colorFromHex(colorHex));
    result->setPalette(palette);
    if (wraps) {
        result->setWordWrap(true);
        // With a Minimum policy the size hint is the least height, so the layout does not squeeze
        // wrapped lines.
        result->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    }
    return result;
}

// The button comes back without a text; refresh() sets it, and sets it again after a language
// change.
QPushButton *button(QWidget *parent, const char *name)
{
    auto *result = new QPushButton(parent);
    result->setObjectName(QString::fromLatin1(name));
    // Return belongs to the primary button alone, whichever button has the focus.
    result->setAutoDefault(false);
    result->setDefault(false);
    result->setMinimumHeight(buttonHeightPx);
    result->setFont(pixelFont(result->font(), 13));
    return result;
}
}

OnboardingWindow::OnboardingWindow() = default;

OnboardingWindow::~OnboardingWindow() = default;

OnboardingWindow *OnboardingWindow::make(std::function<void(bool openSettings)> onFinish)
{
    auto *window = new OnboardingWindow;
    window->m_onFinish = std::move(onFinish);
    // build() must run before centring, because it fixes the size that centre() measures.
    window->build();
    SecondaryWindow::centre(*window);
    return window;
}

void OnboardingWindow::build()
{
    SecondaryWindow::setUp(*this, QSize(widthPx, heightPx), backgroundHex, creamHex);
    setWindowTitle(L(QStringLiteral("onboardingWindow")));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(34, 44, 34, 25);
    root->setSpacing(0);

    auto *header = new QHBoxLayout;
    QLabel *brand = label(this, pixelFont(font(), 11, QFont::DemiBold), secondaryHex);
    // QLabel hands out its font as a const reference, so the spacing is set on a copy that is then
    // put back.
    QFont brandFont = brand->font();
    brandFont.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
    brand->setFont(brandFont);
    brand->setText(QStringLiteral("TAVELIN"));
    QFont stepFont = pixelFont(font(), 12);
    stepFont.setFamilies({QStringLiteral("DejaVu Sans")});  // tabular digits
    m_step = label(this, stepFont, secondaryHex);
    m_step->setObjectName(QStringLiteral("step"));
    header->addWidget(brand);
    header->addStretch();
    header->addWidget(m_step);
    root->addLayout(header);
    root->addSpacing(24);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(14);
    m_tile = new QLabel(this);
    m_tile->setFixedSize(52, 56);
    m_tile->setAlignment(Qt::AlignCenter);
    // The tint is goldHex written in decimal (223, 197, 143) at 8 percent, so a new gold has to be
    // entered here as well.
    m_tile->setStyleSheet(QStringLiteral("background: rgba(223, 197, 143, 0.08); border-radius: 10px;"));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(7);
    m_title = label(this, pixelFont(font(), 25, QFont::DemiBold), creamHex);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setAccessibleDescription(QStringLiteral("heading"));
    m_intro = label(this, pixelFont(font(), 13), secondaryHex, true);
    m_intro->setObjectName(QStringLiteral("intro"));
    titles->addWidget(m_title);
    titles->addWidget(m_intro);
    titleRow->addWidget(m_tile, 0, Qt::AlignVCenter);
    titleRow->addLayout(titles, 1);
    root->addLayout(titleRow);
    root->addSpacing(23);

    auto *rows = new QVBoxLayout;
    rows->setSpacing(19);
    for (Row &row : m_rows) {
        // The box gathers a row's three labels under one widget, which lets refresh() give the
        // whole row a single accessible name.
        row.box = new QWidget(this);
        auto *line = new QHBoxLayout(row.box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(13);
        row.icon = new QLabel(row.box);
        row.icon->setFixedSize(23, 22);
        row.icon->setAlignment(Qt::AlignCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(5);
        row.title = label(row.box, pixelFont(font(), 14, QFont::DemiBold), creamHex);
        row.body = label(row.box, pixelFont(font(), 13), secondaryHex, true);
        texts->addWidget(row.title);
        texts->addWidget(row.body);
        line->addWidget(row.icon, 0, Qt::AlignTop);
        line->addLayout(texts, 1);
        rows->addWidget(row.box);
    }
    root->addLayout(rows);
    root->addSpacing(16);
    // The stretch takes up the height the texts leave over, which keeps the rule and the buttons
    // at the bottom edge on short pages.
    root->addStretch(1);

    m_rule = new QWidget(this);
    m_rule->setObjectName(QStringLiteral("rule"));
    m_rule->setFixedHeight(1);
    // A plain QWidget child paints its palette's Window colour only with this on; refresh() sets
    // that colour.
    m_rule->setAutoFillBackground(true);
    root->addWidget(m_rule);
    root->addSpacing(18);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_skip = button(this, "skip");
    m_back = button(this, "back");
    m_settings = button(this, "settings");
    m_primary = button(this, "primary");
    // The style sheet repeats goldHex, primaryLabelHex and creamHex as literals, so a change to
    // those constants must be made here too.
    m_primary->setStyleSheet(QStringLiteral("QPushButton { background: #DFC58F; color: #241F18; border: none;"
                                            " border-radius: 6px; padding: 0 18px; }"
                                            "QPushButton:hover { background: #E8D4A6; }"
                                            "QPushButton:pressed { background: #C9AE78; }"
                                            "QPushButton:focus { border: 1px solid #F2EBDD; }"));
    buttons->addWidget(m_skip);
    buttons->addWidget(m_back);
    buttons->addStretch();
    buttons->addWidget(m_settings);
    buttons->addWidget(m_primary);
    root->addLayout(buttons);

    connect(m_skip, &QPushButton::clicked, this, [this] { finish(false); });
    connect(m_back, &QPushButton::clicked, this, [this] { setPage(m_page - 1); });
    connect(m_settings, &QPushButton::clicked, this, [this] { finish(true); });
    connect(m_primary, &QPushButton::clicked, this, &OnboardingWindow::primaryAction);
    // Return and the keypad's Enter are separate keys in Qt, so each needs its own shortcut.
    for (int key : {Qt::Key_Return, Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, &OnboardingWindow::primaryAction);
    // Only QDialog closes on Esc by itself; a plain QWidget needs this shortcut.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] { finish(false); });
    connect(&Settings::shared(), &Settings::changed, this, &OnboardingWindow::refresh);

    // This has to stay last: it reaches refresh(), which writes through the label, rule and button
    // pointers set above.
    setPage(0);
}

// With three pages, page 0 shows Skip, page 1 shows Back, and page 2 shows Back and the settings
// button; the primary button is there throughout. Out-of-range requests are clamped, so -1 becomes
// 0 and 3 becomes 2.
void OnboardingWindow::setPage(int page)
{
    m_page = std::clamp(page, 0, pageCount - 1);
    m_skip->setVisible(m_page == 0);
    m_back->setVisible(m_page > 0);
    m_settings->setVisible(m_page == pageCount - 1);
    refresh();
}

void OnboardingWindow::refresh()
{
    const PageContent &content = pages[m_page];
    const QColor gold = colorFromHex(goldHex);
    // Read anew on each refresh, so the symbols are drawn for the pixel ratio the window has at
    // that moment.
    const qreal ratio = devicePixelRatioF();
    // Pages count from 0 inside and from 1 for the user: m_page 0 gives the numbers 1 and 3.
    m_step->setText(Lf(QStringLiteral("onboardingStep"), {qint64(m_page + 1), qint64(pageCount)}));
    m_tile->setPixmap(SymbolIcon::pixmap(QString::fromLatin1(content.tile), gold, QSize(27, 27), ratio));
    m_title->setText(L(QString::fromLatin1(content.title)));
    m_intro->setText(L(QString::fromLatin1(content.intro)));
    for (int i = 0; i < 3; ++i) {
        Row &row = m_rows[i];
        row.icon->setPixmap(SymbolIcon::pixmap(QString::fromLatin1(content.rows[i][0]), gold, QSize(17, 17), ratio));
        row.title->setText(L(QString::fromLatin1(content.rows[i][1])));
        row.body->setText(L(QString::fromLatin1(content.rows[i][2])));
        // Built from the label texts just set, so it must follow them or it would describe the
        // previous page.
        row.box->setAccessibleName(row.title->text() + QLatin1Char(' ') + row.body->text());
    }
    // QPushButton reads an ampersand in its text as a mnemonic mark, which is why button texts
    // take the extra call that the plain-text labels do not.
    m_skip->setText(Appearance::escapedTitle(L(QStringLiteral("onboardingSkip"))));
    m_back->setText(Appearance::escapedTitle(L(QStringLiteral("onboardingBack"))));
    m_settings->setText(Appearance::escapedTitle(L(QStringLiteral("onboardingSettings"))));
    m_primary->setText(Appearance::escapedTitle(
        L(m_page == pageCount - 1 ? QStringLiteral("onboardingStart") : QStringLiteral("onboardingNext"))));
    // The rule's colour is worked out here and not in build(), so that a changed contrast option
    // shows at the next refresh.
    QPalette rulePalette = m_rule->palette();
    rulePalette.setColor(QPalette::Window, colorFromHex(creamHex, currentRuleAlpha()));
    m_rule->setPalette(rulePalette);
}

double OnboardingWindow::currentRuleAlpha() const
{
    // Asks for the option on each call and caches nothing: 0.7 with increased contrast, 0.14
    // without.
    return Accessibility::increaseContrast() ? strongRuleAlpha : ruleAlpha;
}

// Shared by the primary button, Return and Enter. Pages 0 and 1 move on by one; page 2 finishes
// without opening the settings.
void OnboardingWindow::primaryAction()
{
    if (m_page < pageCount - 1)
        setPage(m_page + 1);
    else
        finish(false);
}

void OnboardingWindow::finish(bool openSettings)
{
    if (m_didFinish)
        return;
    // The flag must be set before close(), which runs closeEvent() at once. Otherwise closeEvent()
    // would take the callback and report false, and a true from the settings button would be lost.
    m_didFinish = true;
    close();
    // Moving the callback into a local empties the member, so whatever it captured is released
    // when this method returns and not when the window is destroyed.
    const std::function<void(bool)> callback = std::exchange(m_onFinish, {});
    if (callback)
        callback(openSettings);
}

void OnboardingWindow::present()
{
    // The window has to be visible before it can be raised and activated.
    show();
    raise();
    activateWindow();
}

// Handles a close that did not start in finish(), such as the close box, and reports false. When
// finish() is the caller the flag is already set, and the event is merely accepted.
void OnboardingWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (m_didFinish)
        return;
    m_didFinish = true;
    const std::function<void(bool)> callback = std::exchange(m_onFinish, {});
    if (callback)
        callback(false);
}

// Paints over the flat background from the palette, from the top left corner to the bottom right;
// children without a fill of their own let the gradient show.
void OnboardingWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, colorFromHex(gradientTopHex));
    gradient.setColorAt(1, colorFromHex(gradientBottomHex));
    painter.fillRect(rect(), gradient);
}

// m_rule is null until build() has made it, so the check keeps refresh() from running on a window
// that has no widgets yet.
void OnboardingWindow::changeEvent(QEvent *event)
{
    // The desktop's contrast option may have changed while another window had the focus.
    if (event->type() == QEvent::ActivationChange && m_rule)
        refresh();
    QWidget::changeEvent(event);
}
