#pragma once

#include "writing/WritingRecords.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTextEdit;
class Settings;
class WritingTools;

// The window-modal sheet that compares a revision with the current text line by line and
// restores it. The comparison is made each time the sheet appears and kept while it stays open.
class RevisionComparison : public QDialog {
    Q_OBJECT
public:
    static constexpr int widthPx = 790;
    static constexpr int heightPx = 620;

    // currentText gives the document's text now; empty when the document is gone.
    RevisionComparison(WritingTools &tools, DocumentRevision revision, std::function<QString()> currentText,
                       Settings &settings, QWidget *parent = nullptr);

    const DocumentRevision &revision() const { return m_revision; }

    // For tests and the panel's snapshots.
    QTextEdit *differenceView() const { return m_difference; }
    QLabel *errorLine() const { return m_error; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *restoreButton() const { return m_restore; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void retext();
    void showError();
    void restore();

    WritingTools &m_tools;
    const DocumentRevision m_revision;
    std::function<QString()> m_currentText;
    QLabel *m_name;
    QLabel *m_hint;
    QTextEdit *m_difference;
    QLabel *m_restoreHint;
    QLabel *m_error;
    QPushButton *m_close;
    QPushButton *m_restore;
};
