#pragma once

#include "platform/Document.h"

#include <QString>
#include <functional>

class QMainWindow;
class QTextEdit;
class TavelinDocument;

// A plain window over a document's storage: its title and its text, nothing more. Edits are
// recorded in the document's undo manager and reported as changes.
class PlainWindowController : public WindowController {
    Q_OBJECT
public:
    explicit PlainWindowController(TavelinDocument &document);
    ~PlainWindowController() override;

    QTextEdit *textView() const { return m_textView; }

    // The application fills each window's menu bar; set once at start-up.
    static std::function<void(QMainWindow &window, TavelinDocument &document)> menuInstaller;

protected:
    void windowWillClose() override;

private:
    void storageChanged();
    void updateTitle();
    void replace(qsizetype location, qsizetype length, const QString &text);

    TavelinDocument &m_document;
    QTextEdit *m_textView = nullptr;
    QString m_lastText;
    bool m_applying = false;
};
