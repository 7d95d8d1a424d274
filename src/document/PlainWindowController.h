#pragma once

#include "document/EditorLink.h"
#include "platform/Document.h"

#include <QString>
#include <functional>

class QMainWindow;
class QTextEdit;
class TavelinDocument;

// A plain window over a document's storage: its title and its text, nothing more. Edits are
// recorded in the document's undo manager and reported as changes.
class PlainWindowController : public WindowController, public EditorLink {
    Q_OBJECT
public:
    explicit PlainWindowController(TavelinDocument &document);
    ~PlainWindowController() override;

    QTextEdit *textView() const { return m_textView; }

    std::optional<TextRange> selectedRange() const override;
    bool isKeyWindow() const override;
    void navigate(qsizetype location) override;
    // The plain window has no header to show a session in.
    void updateSessionIndicator() override {}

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
