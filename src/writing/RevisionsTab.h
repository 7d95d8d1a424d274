#pragma once

#include "writing/WritingPanelParts.h"

#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;
class WritingTools;

// The writing panel's revisions tab: save a named revision, and the saved ones, newest first,
// each opening the comparison with the current text.
class RevisionsTab : public QWidget {
    Q_OBJECT
public:
    using Compare = std::function<void(const DocumentRevision &revision)>;

    RevisionsTab(WritingTools &tools, WritingPanelState &state, Compare compare, QWidget *parent = nullptr);

    void refresh();

    // For tests and the panel's snapshots.
    QLineEdit *nameField() const { return m_name; }
    QPushButton *saveButton() const { return m_save; }
    QList<QAbstractButton *> revisionButtons() const;
    // Each row's three lines as shown.
    QList<QStringList> rowTexts() const;

private:
    void rebuild();

    // What a row shows of a revision: rows are made again only when this changes.
    struct Shown {
        QUuid id;
        QString name;
        QDateTime date;
        bool operator==(const Shown &other) const = default;
    };

    WritingTools &m_tools;
    WritingPanelState &m_state;
    Compare m_compare;
    QLabel *m_title;
    QLineEdit *m_name;
    QPushButton *m_save;
    QLabel *m_hint;
    QVBoxLayout *m_rows;
    QList<Shown> m_shown;
    QString m_shownLanguage;
    bool m_built = false;
};
