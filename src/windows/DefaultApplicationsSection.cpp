/*
 * Builds the rows once and then rewrites them from the model whenever the model or the settings
 * change. A click goes to assign, whose progress and result come back through changed into update,
 * the one place that sets texts, button states, spinners and the alert. Showing the section,
 * focusing a window of the application while the section is visible, or changing the language asks
 * the desktop again.
 */
#include "windows/DefaultApplicationsSection.h"

#include "app/settings/Helpers.h"
#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "platform/Appearance.h"
#include "windows/SettingsFormParts.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

namespace {
constexpr int spinnerSizePx = 16;
constexpr int spinnerStepMs = 80;
constexpr int spinnerSpokes = 8;
constexpr int rowSpacingPx = 3;
const QString noName = QStringLiteral("—");

// A small turning indicator while a kind is being assigned.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(spinnerSizePx, spinnerSizePx);
        m_timer.setInterval(spinnerStepMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_step = (m_step + 1) % spinnerSpokes;
            QWidget::update();
        });
    }

protected:
    // The timer runs only while the spinner is shown, so the hidden ones in idle rows cause no
    // wakeups.
    void showEvent(QShowEvent *) override { m_timer.start(); }
    void hideEvent(QHideEvent *) override { m_timer.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        for (int i = 0; i < spinnerSpokes; ++i) {
            // Adding spinnerSpokes keeps the remainder from going negative. At m_step 1, spoke 1
            // gets 0 and alpha 0.25 while spoke 0 gets 7 and alpha 1.0, so the brightest spoke is
            // the one just behind m_step and moves on with each tick.
            const double alpha = 0.25 + 0.75 * ((i - m_step + spinnerSpokes) % spinnerSpokes) / (spinnerSpokes - 1.0);
            painter.setPen(QPen(colorFromHex(SettingsStyle::primaryHex, alpha), 1.6, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(0, -3.5), QPointF(0, -6.5));
            painter.rotate(360.0 / spinnerSpokes);
        }
    }

private:
    QTimer m_timer;
    int m_step = 0;
};
}

DefaultApplicationsSection::DefaultApplicationsSection(Settings &settings, DesktopOperations operations, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_applications(std::move(operations)), m_language(settings.language())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_header = SettingsStyle::header(this);
    layout->addWidget(m_header);
    m_group = new SettingsGroup(this);
    for (FileAssociation kind : FileAssociation::allCases()) {
        // The enum value is the index (text 0, word 1, rtf 2), so m_rows needs an element for each
        // kind.
        Row &row = m_rows[kind];
        auto *box = new QWidget;
        auto *line = new QHBoxLayout(box);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(rowSpacingPx);
        row.title = SettingsStyle::label(box);
        row.title->setText(kind.title());
        row.current = SettingsStyle::caption(box);
        texts->addWidget(row.title);
        texts->addWidget(row.current);
        line->setContentsMargins(0, 0, 0, 0);
        line->addLayout(texts, 1);
        row.progress = new Spinner(box);
        row.progress->hide();
        line->addWidget(row.progress);
        row.button = new QPushButton(box);
        // In a dialog, Enter could press an auto-default button and change a desktop setting
        // unasked.
        row.button->setAutoDefault(false);
        row.button->setFont(SettingsStyle::bodyFont());
        connect(row.button, &QPushButton::clicked, this, [this, kind] { m_applications.assign(kind); });
        line->addWidget(row.button);
        m_group->addRow(box);
    }
    layout->addWidget(m_group);
    m_footnote = SettingsStyle::caption(this);
    m_footnote->setContentsMargins(10, 0, 10, 0);
    layout->addWidget(m_footnote);

    connect(&m_applications, &DefaultApplications::changed, this, &DefaultApplicationsSection::update);
    connect(&m_settings, &Settings::changed, this, &DefaultApplicationsSection::settingsChanged);
    // Changes made elsewhere show when the user comes back to any window of the application.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
        // The window is null when the application loses focus. A hidden section is left to
        // showEvent.
        if (window && isVisible())
            m_applications.refresh();
    });
    // Fills the texts before the first answer; names are still empty, so each row shows the dash.
    update();
}

void DefaultApplicationsSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_applications.refresh();
}

void DefaultApplicationsSection::settingsChanged()
{
    update();
    // For other settings update is enough, but the stored handler names are in the language of the
    // last query and need a new one.
    if (m_settings.language() == m_language)
        return;
    // The "none" text follows the interface language.
    m_language = m_settings.language();
    m_applications.refresh();
}

// Hides QWidget::update, so a plain update() in this class rewrites the widgets instead of
// scheduling a repaint.
void DefaultApplicationsSection::update()
{
    m_header->setText(Localization::text(QStringLiteral("defaultApps"), m_settings.language()));
    const bool canAssign = m_applications.canAssign();
    const std::optional<FileAssociation> applying = m_applications.applying();
    for (FileAssociation kind : FileAssociation::allCases()) {
        Row &row = m_rows[kind];
        const bool assigned = m_applications.assigned().contains(kind);
        row.current->setText(L(QStringLiteral("defaultAppCurrent")) + QLatin1Char(' ')
                             + m_applications.names().value(kind, noName));
        row.progress->setVisible(applying && *applying == kind);
        const QString title = L(assigned ? QStringLiteral("defaultAppActive") : QStringLiteral("defaultAppAssign"));
        row.button->setText(Appearance::escapedTitle(title));
        // While one kind is being applied every button is off, matching assign, which ignores
        // requests until it is done.
        row.button->setEnabled(!applying && !assigned && canAssign);
        row.button->setAccessibleName(kind.title() + QStringLiteral(": ") + title);
    }
    m_footnote->setText(L(canAssign ? QStringLiteral("defaultAppNote") : QStringLiteral("defaultAppInstall")));

    const std::optional<QString> error = m_applications.error();
    // changed can arrive several times while one error stands; m_alert keeps a second box from
    // opening.
    if (error && !m_alert) {
        auto *alert = new QMessageBox(QMessageBox::Warning, L(QStringLiteral("defaultAppError")), *error,
                                      QMessageBox::NoButton, window());
        alert->setTextFormat(Qt::PlainText);
        alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        alert->setWindowModality(Qt::WindowModal);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        // However the alert goes away, the error goes with it.
        connect(alert, &QMessageBox::finished, this, [this] {
            // Cleared first: clearError emits changed, which runs update at once, and with m_alert
            // still set that would close the box again.
            m_alert = nullptr;
            m_applications.clearError();
        });
        m_alert = alert;
        alert->open();
    } else if (!error && m_alert) {
        QMessageBox *alert = m_alert;
        // Cleared before close, whose finished handler leads back into update; with neither an
        // error nor an alert left, that nested call leaves the box alone.
        m_alert = nullptr;
        alert->close();
    }
}
