/*
 * Fills the tab from two sources: the shared panel state, which holds the search text and the
 * bookmark name being typed, and the tools, which hold the bookmarks and the outline. Typing
 * writes to the state first, and refresh() then brings the fields, texts, hints and rows in line
 * with it. The rows are rebuilt from a copy of the list they show, and that copy is what the next
 * refresh() compares with. Clicks go back to the tools, by location for a jump and by id for a
 * removal.
 */
#include "writing/StructureTab.h"

#include "app/settings/Helpers.h"
#include "app/settings/Localization.h"
#include "platform/Appearance.h"
#include "writing/WritingTools.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using PanelStyle::Text;

namespace {
constexpr int symbolPx = 16;
constexpr int headingPadPx = 3;

QString folded(const QString &text)
{
    // Case folding can leave a text that is no longer composed; compose it again.
    return text.normalized(QString::NormalizationForm_C).toCaseFolded().normalized(QString::NormalizationForm_C);
}

// Makes a label that lies over a button. It lets the mouse through, or a click on the text would
// never reach the button.
QLabel *buttonLabel(QWidget *button, int lines = 1)
{
    QLabel *label = PanelStyle::label(Text::body, false, button);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A height cap rather than a fixed height, so short texts stay small: three lines at a line
    // spacing of 17 px stop at 51 px. A single line gets no cap.
    if (lines > 1)
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * lines);
    return label;
}
} // namespace

StructureTab::StructureTab(WritingTools &tools, WritingPanelState &state, QWidget *parent)
    : QWidget(parent), m_tools(tools), m_state(state)
{
    QVBoxLayout *items = PanelStyle::column(this);
    m_query = new QLineEdit(this);
    m_query->setClearButtonEnabled(false);
    m_query->setText(m_state.query);
    items->addWidget(m_query);
    // textEdited comes only from the user's typing, not from setText(), so refresh() can write to
    // the field without ending up here again.
    connect(m_query, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_state.query = text;
        refresh();
    });

    m_bookmarksTitle = PanelStyle::label(Text::headline, false, this);
    items->addWidget(m_bookmarksTitle);
    m_name = new QLineEdit(this);
    m_name->setText(m_state.bookmarkName);
    items->addWidget(m_name);
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) { m_state.bookmarkName = text; });
    m_add = new QPushButton(this);
    // In a dialog, Return would otherwise press this button while the user types in a field.
    m_add->setAutoDefault(false);
    items->addWidget(m_add, 0, Qt::AlignLeft);
    connect(m_add, &QPushButton::clicked, this, [this] {
        // Copied first, because the state it comes from is emptied before the name is used.
        const QString name = m_state.bookmarkName;
        // Cleared whatever the outcome.
        m_state.bookmarkName.clear();
        // clear() doesn't emit textEdited, so emptying the field alone would leave the old name in
        // the state.
        m_name->clear();
        m_tools.addBookmark(name);
        refresh();
    });

    // The rows live in a widget of their own, so that the whole list can be hidden when it has
    // none.
    auto *bookmarkList = new QWidget(this);
    m_bookmarkRows = PanelStyle::column(bookmarkList);
    items->addWidget(bookmarkList);
    m_detachedHint = PanelStyle::label(Text::caption, true, this);
    items->addWidget(m_detachedHint);
    items->addWidget(PanelStyle::divider(this));
    m_headingsTitle = PanelStyle::label(Text::headline, false, this);
    items->addWidget(m_headingsTitle);
    m_outlineHint = PanelStyle::label(Text::caption, true, this);
    items->addWidget(m_outlineHint);
    auto *headingList = new QWidget(this);
    m_headingRows = PanelStyle::column(headingList, 0);
    items->addWidget(headingList);

    // Comes last, since it uses the widgets made above and gives them their translated texts.
    refresh();
}

bool StructureTab::matches(const QString &title, const QString &query)
{
    if (query.isEmpty())
        return true;
    // Both sides are folded alike, so a query typed as "CAFE" plus a combining acute finds "Café".
    // A plain "cafe" doesn't, because the composed é is a different character from e.
    return folded(title).contains(folded(query));
}

int StructureTab::indent(qint64 level)
{
    // Clamped in 64 bits before the cast, so a huge level can't overflow int. Level 1 gives 0,
    // level 3 gives 20 and level 9 gives 50; level 0 or below gives 0 too.
    return indentStepPx * int(std::clamp<qint64>(level - 1, 0, maxIndentSteps));
}

// May be called as often as needed: texts and hints are set each time, while rows are made again
// only after a difference is found.
void StructureTab::refresh()
{
    // Written only when different, since setText() moves the cursor to the end and drops the undo
    // history, which would disturb someone typing in the middle.
    if (m_query->text() != m_state.query) {
        const QSignalBlocker blocker(m_query);
        m_query->setText(m_state.query);
    }
    if (m_name->text() != m_state.bookmarkName) {
        const QSignalBlocker blocker(m_name);
        m_name->setText(m_state.bookmarkName);
    }
    m_query->setPlaceholderText(L(QStringLiteral("outlineSearch")));
    m_bookmarksTitle->setText(L(QStringLiteral("bookmarks")));
    m_name->setPlaceholderText(L(QStringLiteral("bookmarkName")));
    m_add->setText(L(QStringLiteral("addBookmark")));
    m_headingsTitle->setText(L(QStringLiteral("headings")));

    const QList<TextBookmark> &bookmarks = m_tools.metadata().bookmarks;
    // The hints look at the whole lists, never at the filtered ones.
    m_detachedHint->setVisible(std::any_of(bookmarks.begin(), bookmarks.end(), [](const TextBookmark &b) { return b.detached; }));
    m_detachedHint->setText(L(QStringLiteral("detachedBookmarkHint")));
    m_outlineHint->setVisible(m_tools.outlineEntries().isEmpty());
    m_outlineHint->setText(L(QStringLiteral("outlineHint")));

    // This text stands for the language: the rows carry it as a tooltip, so they need rebuilding
    // when its translation changes.
    const QString language = L(QStringLiteral("removeBookmark"));
    // The m_built flag forces the first build even if everything equals the empty defaults, so
    // that the empty lists get hidden as well.
    const bool queryChanged = m_state.query != m_shownQuery || language != m_shownLanguage || !m_built;
    m_shownQuery = m_state.query;
    m_shownLanguage = language;
    m_built = true;
    if (queryChanged || bookmarks != m_shownBookmarks)
        rebuildBookmarks();
    if (queryChanged || m_tools.outlineEntries() != m_shownHeadings)
        rebuildHeadings();
}

void StructureTab::rebuildBookmarks()
{
    // The copy is both what the loop reads and what the next refresh() compares with.
    m_shownBookmarks = m_tools.metadata().bookmarks;
    PanelStyle::clearLater(*m_bookmarkRows);
    const QColor ink = colorFromHex(PanelStyle::foregroundHex);
    for (const TextBookmark &bookmark : m_shownBookmarks) {
        if (!matches(bookmark.title, m_state.query))
            continue;
        auto *row = new QWidget(m_bookmarkRows->parentWidget());
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);

        auto *go = new PanelButton(row);
        go->setAccessibleName(bookmark.title);
        auto *label = new QWidget(go);
        // Symbol and title sit in this one widget, which passes clicks on to the button beneath.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *inner = new QHBoxLayout(label);
        inner->setContentsMargins(0, 2, 0, 2);
        auto *symbol = new QLabel(label);
        const QString symbolName = bookmark.detached ? QStringLiteral("bookmark.slash") : QStringLiteral("bookmark");
        symbol->setPixmap(SymbolIcon::icon(symbolName, ink).pixmap(QSize(symbolPx, symbolPx), devicePixelRatioF(),
                                                                      bookmark.detached ? QIcon::Disabled : QIcon::Normal));
        symbol->setObjectName(symbolName);
        QLabel *title = buttonLabel(label);
        title->setText(bookmark.title);
        inner->addWidget(symbol, 0, Qt::AlignTop);
        inner->addWidget(title, 1);
        go->content().addWidget(label);
        // A detached bookmark can't be jumped to, but its remove button is a child of the row, not
        // of this button, and stays usable.
        go->setEnabled(!bookmark.detached);
        const qint64 location = bookmark.location;
        connect(go, &QAbstractButton::clicked, this, [this, location] { m_tools.navigate(location); });

        auto *remove = new QToolButton(row);
        remove->setAutoRaise(true);
        remove->setIcon(SymbolIcon::icon(QStringLiteral("minus.circle"), ink));
        remove->setIconSize(QSize(symbolPx, symbolPx));
        remove->setToolTip(L(QStringLiteral("removeBookmark")));
        remove->setAccessibleName(L(QStringLiteral("removeBookmark")));
        // The id is captured by value and not the index, which would go wrong under a filter or
        // after another removal.
        const QUuid id = bookmark.id;
        connect(remove, &QToolButton::clicked, this, [this, id] { removeBookmark(id); });

        line->addWidget(go, 1);
        line->addWidget(remove, 0, Qt::AlignVCenter);
        m_bookmarkRows->addWidget(row);
    }
    m_bookmarkRows->parentWidget()->setVisible(m_bookmarkRows->count() > 0);
}

void StructureTab::rebuildHeadings()
{
    m_shownHeadings = m_tools.outlineEntries();
    PanelStyle::clearLater(*m_headingRows);
    for (const OutlineEntry &heading : m_shownHeadings) {
        if (!matches(heading.title, m_state.query))
            continue;
        auto *button = new PanelButton(m_headingRows->parentWidget());
        button->setAccessibleName(heading.title);
        // The indent is the left margin, so the whole width stays clickable: a level 3 heading
        // starts 20 px in.
        button->content().setContentsMargins(indent(heading.level), headingPadPx, 0, headingPadPx);
        QLabel *title = buttonLabel(button, headingLines);
        title->setText(heading.title);
        button->content().addWidget(title);
        const qsizetype location = heading.location;
        connect(button, &QAbstractButton::clicked, this, [this, location] { m_tools.navigate(location); });
        m_headingRows->addWidget(button);
    }
    m_headingRows->parentWidget()->setVisible(m_headingRows->count() > 0);
}

void StructureTab::removeBookmark(const QUuid &id)
{
    // One change of the metadata, stored at once; no confirmation and no undo.
    WritingMetadata metadata = m_tools.metadata();
    // Takes out each bookmark with this id. An unknown id changes nothing in the list, yet the
    // metadata is still set and stored.
    metadata.bookmarks.removeIf([&id](const TextBookmark &bookmark) { return bookmark.id == id; });
    m_tools.setMetadata(metadata);
    m_tools.persist();
}

// Follows the layout, so index i here and in removeButtons() is the same bookmark, counted among
// those that pass the filter.
QList<QAbstractButton *> StructureTab::bookmarkButtons() const
{
    QList<QAbstractButton *> buttons;
    for (int i = 0; i < m_bookmarkRows->count(); ++i)
        buttons << m_bookmarkRows->itemAt(i)->widget()->findChild<PanelButton *>();
    return buttons;
}

QList<QToolButton *> StructureTab::removeButtons() const
{
    QList<QToolButton *> buttons;
    for (int i = 0; i < m_bookmarkRows->count(); ++i)
        buttons << m_bookmarkRows->itemAt(i)->widget()->findChild<QToolButton *>();
    return buttons;
}

// A heading's row is the button itself, so it is cast and not searched for as in the bookmark
// rows.
QList<QAbstractButton *> StructureTab::headingButtons() const
{
    QList<QAbstractButton *> buttons;
    for (int i = 0; i < m_headingRows->count(); ++i)
        buttons << qobject_cast<QAbstractButton *>(m_headingRows->itemAt(i)->widget());
    return buttons;
}
