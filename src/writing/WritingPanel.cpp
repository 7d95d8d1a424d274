/*
 * Builds the writing side panel and keeps its widgets in step with the tools and the settings.
 * User input goes out to Settings or WritingTools; their change signals come back to refresh(),
 * which rewrites the widgets from the models, so the models stay the source of what is shown. The
 * frame is refreshed before the tabs, since it decides which tab is visible and only that one is
 * updated. Comparing a revision opens one dialog at a time, tracked by m_comparison until it
 * finishes. Two static helpers format durations and dates.
 */
#include "writing/WritingPanel.h"

#include "app/settings/Helpers.h"
#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "platform/Appearance.h"
#include "writing/RevisionComparison.h"
#include "writing/RevisionsTab.h"
#include "writing/SessionTab.h"
#include "writing/StructureTab.h"
#include "writing/WritingTools.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <array>
#include <cmath>

using PanelStyle::Text;

namespace {
constexpr int paddingPx = 16;
constexpr int scrollPadPx = 4;
// The position is the tab's number: it is the button's id, the value given to setSelectedTab() and
// the number refreshFrame() compares when it shows a tab. Reordering the keys means changing those
// visibility tests too.
constexpr std::array<const char *, 3> tabKeys {"sessionTab", "structureTab", "revisionsTab"};

// The segments of the tab switch: one row of joined buttons, the chosen one in the tint.
QString segmentStyle()
{
    // The first two colours are translucent, so they are written with their alpha; the plain
    // name() would drop it. %5 is used twice, as fill and as border of the checked segment.
    return QStringLiteral("QPushButton { border: 1px solid %1; background: %2; color: %3; padding: 4px 6px; font-size: %4px; }"
                          "QPushButton:checked { background: %5; color: %6; border-color: %5; }")
        .arg(colorFromHex(PanelStyle::foregroundHex, 0.25).name(QColor::HexArgb),
             colorFromHex(PanelStyle::foregroundHex, 0.06).name(QColor::HexArgb),
             colorFromHex(PanelStyle::foregroundHex).name(), QString::number(PanelStyle::calloutPx),
             colorFromHex(PanelStyle::tintHex).name(), colorFromHex(PanelStyle::backgroundHex).name());
}
} // namespace

WritingPanel::WritingPanel(WritingTools &tools, Settings &settings, QWidget *parent)
    : QWidget(parent), m_tools(tools), m_settings(settings)
{
    setFixedWidth(widthPx);
    Appearance::applyDark(*this);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colorFromHex(PanelStyle::backgroundHex));
    palette.setColor(QPalette::WindowText, colorFromHex(PanelStyle::foregroundHex));
    palette.setColor(QPalette::Highlight, colorFromHex(PanelStyle::tintHex));
    // Set apart from the general WindowText colour above, which covers the disabled group as well;
    // in the other order it would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, colorFromHex(PanelStyle::foregroundHex, 0.35));
    setPalette(palette);
    setAutoFillBackground(true);

    QVBoxLayout *stack = PanelStyle::column(this);
    stack->setContentsMargins(paddingPx, paddingPx, paddingPx, paddingPx);

    m_focus = new QCheckBox(this);
    stack->addWidget(m_focus);
    connect(m_focus, &QCheckBox::toggled, this, [this](bool on) { m_settings.setParagraphFocus(on); });

    m_intensityRow = new QWidget(this);
    auto *intensity = new QHBoxLayout(m_intensityRow);
    intensity->setContentsMargins(0, 0, 0, 0);
    m_intensityLabel = PanelStyle::label(Text::caption, false, m_intensityRow, false);
    m_intensity = new QSlider(Qt::Horizontal, m_intensityRow);
    // Gives 150 to 650. The range is set before valueChanged is connected: it lifts the slider's
    // initial 0 to 150, and a connected slot would store that as the user's intensity.
    m_intensity->setRange(int(std::lround(minIntensity * sliderScale)), int(std::lround(maxIntensity * sliderScale)));
    // Every step while dragging is written, stored and announced.
    m_intensity->setTracking(true);
    intensity->addWidget(m_intensityLabel);
    intensity->addWidget(m_intensity, 1);
    stack->addWidget(m_intensityRow);
    connect(m_intensity, &QSlider::valueChanged, this,
            [this](int value) { m_settings.setFocusIntensity(double(value) / sliderScale); });

    m_tabSwitch = new QWidget(this);
    m_tabSwitch->setStyleSheet(segmentStyle());
    auto *segments = new QHBoxLayout(m_tabSwitch);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    m_tabs = new QButtonGroup(this);
    m_tabs->setExclusive(true);
    for (int tab = 0; tab < int(tabKeys.size()); ++tab) {
        auto *segment = new QPushButton(m_tabSwitch);
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        segment->setFocusPolicy(Qt::TabFocus);
        m_tabs->addButton(segment, tab);
        segments->addWidget(segment, 1);
    }
    stack->addWidget(m_tabSwitch);
    // idClicked comes from clicks only, so the setChecked() calls in refreshFrame() do not select
    // a tab again.
    connect(m_tabs, &QButtonGroup::idClicked, this, [this](int tab) { m_tools.setSelectedTab(tab); });

    m_scroll = new QScrollArea(this);
    // The content takes the viewport's width, so long labels wrap instead of needing the
    // horizontal bar that is switched off below.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *content = new QWidget(m_scroll);
    // Neither the content nor the viewport fills itself, so the panel's own background shows
    // through.
    content->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    QVBoxLayout *tabs = PanelStyle::column(content);
    tabs->setContentsMargins(0, scrollPadPx, 0, scrollPadPx);
    m_session = new SessionTab(tools, m_state, content);
    m_structure = new StructureTab(tools, m_state, content);
    m_revisions = new RevisionsTab(tools, m_state, [this](const DocumentRevision &revision) { compare(revision); }, content);
    tabs->addWidget(m_session);
    tabs->addWidget(m_structure);
    tabs->addWidget(m_revisions);
    // Takes up the spare height, so a short tab stays at the top.
    tabs->addStretch(1);
    m_scroll->setWidget(content);
    stack->addWidget(m_scroll, 1);

    m_error = PanelStyle::label(Text::caption, false, this);
    QPalette orange = m_error->palette();
    orange.setColor(QPalette::WindowText, colorFromHex(PanelStyle::orangeHex));
    m_error->setPalette(orange);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    stack->addWidget(m_error);

    // Every signal leads to the same full refresh, so no slot has to know which part of the panel
    // a change touches. The signals share one signature, which lets a single list hold them.
    for (auto signal : {&WritingTools::metadataChanged, &WritingTools::revisionsChanged, &WritingTools::statisticsChanged,
                        &WritingTools::selectionStatisticsChanged, &WritingTools::outlineChanged,
                        &WritingTools::errorChanged, &WritingTools::selectedTabChanged, &WritingTools::sessionPausedChanged})
        connect(&tools, signal, this, &WritingPanel::refresh);
    connect(&settings, &Settings::changed, this, &WritingPanel::refresh);
    // Must come last: it touches all the widgets made above and fills in their texts, which are
    // not set at construction.
    refresh();
}

QList<QAbstractButton *> WritingPanel::tabButtons() const
{
    return m_tabs->buttons();
}

void WritingPanel::refreshFrame()
{
    m_focus->setText(L(QStringLiteral("paragraphFocus")));
    {
        // Without the blocker setChecked() would emit toggled and write the value just read back
        // into the settings. The slider below is blocked for the same reason.
        const QSignalBlocker blocker(m_focus);
        m_focus->setChecked(m_settings.paragraphFocus());
    }
    m_intensityRow->setVisible(m_settings.paragraphFocus());
    m_intensityLabel->setText(L(QStringLiteral("focusIntensity")));
    m_intensity->setAccessibleName(L(QStringLiteral("focusIntensity")));
    {
        const QSignalBlocker blocker(m_intensity);
        // A stored intensity outside the range is only shown clamped: 0.9 puts the slider at 650,
        // and the blocker keeps 0.65 from replacing the stored value.
        m_intensity->setValue(int(std::lround(clamped(m_settings.focusIntensity(), minIntensity, maxIntensity) * sliderScale)));
    }
    m_tabSwitch->setAccessibleName(L(QStringLiteral("writingTools")));
    const int selected = m_tools.selectedTab();
    // Any number other than 1 or 2 falls back to the session tab, so exactly one tab is shown.
    const int shown = selected == 1 || selected == 2 ? selected : 0;
    for (int tab = 0; tab < int(tabKeys.size()); ++tab) {
        QAbstractButton *segment = m_tabs->button(tab);
        segment->setText(L(QString::fromLatin1(tabKeys[size_t(tab)])));
        const QSignalBlocker blocker(segment);
        // The group is exclusive and ignores unchecking its checked button. Going from tab 0 to
        // tab 2, the call for 0 does nothing, and checking 2 is what releases 0.
        segment->setChecked(tab == shown);
    }
    m_session->setVisible(shown == 0);
    m_structure->setVisible(shown == 1);
    m_revisions->setVisible(shown == 2);

    const std::optional<QString> &error = m_tools.error();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
}

void WritingPanel::refresh()
{
    // Must run first, because it sets the visibility tested below. isVisibleTo() asks whether the
    // tab would show if the panel did, so the right tab is refreshed even while the panel itself
    // is hidden.
    refreshFrame();
    // Only the shown tab follows the models; a tab catches up when it is shown again.
    if (m_session->isVisibleTo(this))
        m_session->refresh();
    else if (m_structure->isVisibleTo(this))
        m_structure->refresh();
    else
        m_revisions->refresh();
}

void WritingPanel::compare(const DocumentRevision &revision)
{
    // One comparison at a time: a second request is ignored while the first dialog exists.
    if (m_comparison)
        return;
    // Keeps the panel's own copy of the revision for as long as the dialog is open.
    m_state.comparison = revision;
    m_comparison = new RevisionComparison(m_tools, revision, m_currentText, m_settings, window());
    connect(m_comparison, &QDialog::finished, this, [this] {
        m_state.comparison.reset();
        // The dialog is still emitting finished here, so it is deleted later. Clearing the pointer
        // at once lets the next compare() open a new dialog.
        m_comparison->deleteLater();
        m_comparison = nullptr;
    });
    // open() returns immediately, so the cleanup belongs in the finished handler and not after
    // this call.
    m_comparison->open();
}

QString WritingPanel::duration(double seconds)
{
    // Defined for finite values in range; anything else reads as no time.
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 9.2e18)
        seconds = 0;
    // The cast drops the fraction: 125.9 becomes 125 and reads "02:05", while 3725 reads "62:05".
    const qint64 whole = qint64(seconds);
    const qint64 minutes = whole / 60;
    const qint64 rest = whole % 60;
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(minutes), static_cast<long long>(rest));
}

QString WritingPanel::dateText(const QDateTime &date)
{
    const QLocale locale;
    // The long date without its weekday and with the month abbreviated: "Dec 18, 2026".
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Four d's stand for the full weekday name, so the day number, "d" or "dd", is left alone.
    // "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy" here and "MMM d, yyyy" after the next step. A
    // weekday at the end leaves a space behind, which trimmed() removes.
    format.remove(QRegularExpression(QStringLiteral("d{4}[,.]?\\s*")));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    // Converted before it is split, since the calendar day can change too: 23:30 UTC is already
    // the next day one hour further east.
    const QDateTime local = date.toLocalTime();
    return locale.toString(local.date(), format.trimmed()) + QStringLiteral(", ")
        + locale.toString(local.time(), QLocale::ShortFormat);
}
