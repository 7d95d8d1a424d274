#pragma once

#include "document/word/OutlineEntry.h"
#include "writing/WritingPanelParts.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class WritingTools;

// The writing panel's structure tab: one search field over the bookmarks and the headings, the
// bookmarks with go-to and remove, and the headings to jump to. The rows are made again only
// when the listed items or the query changed, never for a tick of the session clock.
class StructureTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int indentStepPx = 10;
    static constexpr int maxIndentSteps = 5;
    static constexpr int headingLines = 3;

    StructureTab(WritingTools &tools, WritingPanelState &state, QWidget *parent = nullptr);

    void refresh();

    // Case-insensitive and diacritic-sensitive; canonically equivalent forms match; an empty
    // query matches everything, and the query is never trimmed.
    static bool matches(const QString &title, const QString &query);
    // 10 px per level below the first, at most 50.
    static int indent(qint64 level);

    // For tests and the panel's snapshots.
    QLineEdit *queryField() const { return m_query; }
    QLineEdit *nameField() const { return m_name; }
    QPushButton *addButton() const { return m_add; }
    QLabel *detachedHint() const { return m_detachedHint; }
    QLabel *outlineHint() const { return m_outlineHint; }
    // The shown rows, in order.
    QList<QAbstractButton *> bookmarkButtons() const;
    QList<QToolButton *> removeButtons() const;
    QList<QAbstractButton *> headingButtons() const;

private:
    void removeBookmark(const QUuid &id);
    void rebuildBookmarks();
    void rebuildHeadings();

    WritingTools &m_tools;
    WritingPanelState &m_state;
    QLineEdit *m_query;
    QLabel *m_bookmarksTitle;
    QLineEdit *m_name;
    QPushButton *m_add;
    QVBoxLayout *m_bookmarkRows;
    QLabel *m_detachedHint;
    QLabel *m_headingsTitle;
    QLabel *m_outlineHint;
    QVBoxLayout *m_headingRows;

    // What the rows show now.
    QList<TextBookmark> m_shownBookmarks;
    QList<OutlineEntry> m_shownHeadings;
    QString m_shownQuery;
    QString m_shownLanguage;
    bool m_built = false;
};
