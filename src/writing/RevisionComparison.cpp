/*
 * Shows how a stored revision differs from the present text and lets the user bring the revision
 * back. The constructor builds the fixed-size form once and connects it to the signals for errors
 * and settings; the difference itself is computed only when the sheet is shown. Restoring goes
 * through WritingTools, whose error state decides whether the sheet closes or stays open with the
 * message.
 */
#include "writing/RevisionComparison.h"

#include "app/settings/Helpers.h"
#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "platform/Appearance.h"
#include "writing/RevisionDiff.h"
#include "writing/WritingPanelParts.h"
#include "writing/WritingTools.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

using PanelStyle::Text;

namespace {
constexpr int paddingPx = 24;
constexpr int spacingPx = 14;
constexpr int titlePx = 22;
constexpr int textInsetPx = 16;
constexpr std::uint32_t textBackgroundHex = 0x171614;
} // namespace

// The revision is held as the sheet's own copy, so what is compared is also what gets restored.
// tools is kept by reference and must outlive the sheet; settings is used only here, for its
// signal.
RevisionComparison::RevisionComparison(WritingTools &tools, DocumentRevision revision, std::function<QString()> currentText,
                                       Settings &settings, QWidget *parent)
    : QDialog(parent), m_tools(tools), m_revision(std::move(revision)), m_currentText(std::move(currentText))
{
    Appearance::applyDark(*this);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colorFromHex(PanelStyle::backgroundHex));
    palette.setColor(QPalette::WindowText, colorFromHex(PanelStyle::foregroundHex));
    setPalette(palette);
    setAutoFillBackground(true);
    setFixedSize(widthPx, heightPx);
    setWindowModality(Qt::WindowModal);

    QVBoxLayout *stack = PanelStyle::column(this, spacingPx);
    stack->setContentsMargins(paddingPx, paddingPx, paddingPx, paddingPx);
    m_name = PanelStyle::label(Text::headline, false, this);
    QFont title = m_name->font();
    title.setPixelSize(titlePx);
    title.setWeight(QFont::Bold);
    m_name->setFont(title);
    m_name->setText(m_revision.name);
    stack->addWidget(m_name);
    m_hint = PanelStyle::label(Text::body, true, this);
    stack->addWidget(m_hint);

    m_difference = new QTextEdit(this);
    m_difference->setReadOnly(true);
    // Set after setReadOnly(), which replaces the interaction flags with its own and would drop
    // selection by keyboard.
    m_difference->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_difference->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_difference->setFrameShape(QFrame::NoFrame);
    m_difference->document()->setDocumentMargin(textInsetPx);
    QPalette textPalette = m_difference->palette();
    textPalette.setColor(QPalette::Base, colorFromHex(textBackgroundHex));
    m_difference->setPalette(textPalette);
    // The only stretching item in the column, so the difference takes the height the other rows
    // leave.
    stack->addWidget(m_difference, 1);

    m_restoreHint = PanelStyle::label(Text::caption, true, this);
    stack->addWidget(m_restoreHint);
    m_error = PanelStyle::label(Text::caption, false, this);
    QPalette orange = m_error->palette();
    orange.setColor(QPalette::WindowText, colorFromHex(PanelStyle::orangeHex));
    m_error->setPalette(orange);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    stack->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    m_close = new QPushButton(this);
    m_restore = new QPushButton(this);
    // No keyboard shortcuts: Return presses neither.
    for (QPushButton *button : {m_close, m_restore}) {
        // Push buttons in a dialog are auto-default unless told otherwise, and Return would then
        // press one of them.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    buttons->addWidget(m_close);
    buttons->addStretch(1);
    buttons->addWidget(m_restore);
    stack->addLayout(buttons);

    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_restore, &QPushButton::clicked, this, &RevisionComparison::restore);
    connect(&tools, &WritingTools::errorChanged, this, &RevisionComparison::showError);
    // Any change of settings looks the texts up again, which covers a change of language while the
    // sheet is open.
    connect(&settings, &Settings::changed, this, &RevisionComparison::retext);
    retext();
    // An error that WritingTools already holds raises no new signal, so it is read once here.
    showError();
}

void RevisionComparison::retext()
{
    setWindowTitle(m_revision.name);
    m_hint->setText(L(QStringLiteral("diffHint")));
    m_restoreHint->setText(L(QStringLiteral("restoreHint")));
    m_close->setText(L(QStringLiteral("close")));
    m_restore->setText(L(QStringLiteral("restoreRevision")));
}

// Without an error the line is hidden rather than left blank, so it takes no room in the column.
void RevisionComparison::showError()
{
    const std::optional<QString> &error = m_tools.error();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
}

// With no currentText function the revision is compared with an empty text. The document is filled
// before the base class handles the event.
void RevisionComparison::showEvent(QShowEvent *event)
{
    // Once per appearance; not recomputed while the sheet stays open.
    const QString current = m_currentText ? m_currentText() : QString();
    RevisionDiff::render(*m_difference->document(), RevisionDiff::compare(m_revision.text, current));
    // render() works on the document itself, so the margin is set again afterwards to keep the
    // inset whatever it did there.
    m_difference->document()->setDocumentMargin(textInsetPx);
    m_difference->moveCursor(QTextCursor::Start);
    QDialog::showEvent(event);
}

void RevisionComparison::restore()
{
    // Success is judged by the absence of an error after the call, so one left from an earlier
    // action has to be cleared first or it would keep the sheet open.
    m_tools.setError(std::nullopt);
    m_tools.restore(m_revision);
    // On failure the sheet stays open, so the message can be read and the restore tried again.
    if (!m_tools.error())
        accept();
}
