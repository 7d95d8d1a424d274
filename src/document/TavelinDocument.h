#pragma once

#include "document/DocumentFormats.h"
#include "document/PdfExportLink.h"
#include "document/PlainText.h"
#include "document/WritingToolsLink.h"
#include "document/word/WordSnapshots.h"
#include "platform/Document.h"

#include <QTextDocument>
#include <QTimer>
#include <QUuid>
#include <memory>
#include <optional>

// The document of the three editable text types: plain UTF-8 text, RTF and Word packages. Owns
// the edited text, the opened package or RTF content, its recovery identity and save state.
class TavelinDocument : public Document {
    Q_OBJECT
public:
    static constexpr int checkpointDelayMs = 900;
    static constexpr int wordCompactDelayMs = 250;

    explicit TavelinDocument(QObject *parent = nullptr);
    ~TavelinDocument() override;

    QTextDocument &storage() { return m_storage; }
    const QTextDocument &storage() const { return m_storage; }
    // The storage's text, through the one accessor.
    QString text() const;

    const WordPackagePtr &word() const { return m_word; }
    const RichTextContentPtr &richText() const { return m_richText; }

    QUuid recoveryID() const { return m_recoveryID; }
    void setRecoveryID(const QUuid &id) { m_recoveryID = id; }
    std::optional<QUuid> writingIdentity() const { return m_writingIdentity; }
    void setWritingIdentity(const std::optional<QUuid> &id) { m_writingIdentity = id; }
    std::optional<QString> customTitle() const { return m_customTitle; }
    void setCustomTitle(const std::optional<QString> &title) { m_customTitle = title; }
    bool recoveryEnabled() const { return m_recoveryEnabled; }
    void setRecoveryEnabled(bool enabled) { m_recoveryEnabled = enabled; }
    bool isCheckpointPending() const { return m_checkpointTimer.isActive(); }

    // Status keys the editor shows; every assignment announces saveStatusChanged.
    QString saveState() const { return m_saveState; }
    void setSaveState(const QString &state);
    QString saveDetail() const { return m_saveDetail; }
    void setSaveDetail(const QString &detail);
    bool hasRecovery() const { return m_hasRecovery; }
    void setHasRecovery(bool has) { m_hasRecovery = has; }
    bool saveInProgress() const { return m_saveInProgress; }
    // True while a read replaces the storage's contents: not an edit.
    bool isReplacingContent() const { return m_replacingContent; }

    WindowController *editorController() const { return m_editorController; }
    // The writing tools, made on first use; null when the application installed no factory.
    WritingToolsLink *writing();
    static void setWritingToolsFactory(WritingToolsFactory factory);
    // The window the document makes for itself; a plain text window unless replaced.
    using WindowFactory = std::function<WindowController *(TavelinDocument &document)>;
    static void setWindowFactory(WindowFactory factory);
    static void setPdfExportFactory(PdfExportFactory factory);
    static bool pdfExportFactoryInstalled();
    static std::unique_ptr<PdfExportLink> makePdfExporter(TavelinDocument &document);
    PdfExportLink *pdfExporter() const { return m_pdfExporter.get(); }

    // The document platform's questions.
    bool autosavesInPlace() const override { return true; }
    QString displayName() const override;
    void makeWindowControllers() override;
    QString fileNameExtension(const QString &type, SaveOperation operation) const override;
    bool prepareSavePanel(SavePanel &panel) override;
    QStringList writableTypes(SaveOperation operation) const override;
    bool validateUserInterfaceItem(const QString &action) const override;
    // Adds "saveAs", "exportPDF", "exportRTF", "exportWord" and "print".
    std::optional<bool> validateCommand(const QString &command, int tag) const override;
    void performCommand(const QString &command, int tag) override;
    QByteArray data(const QString &type) override;
    void read(const QByteArray &bytes, const QString &type) override;
    void readOnMain(const QByteArray &bytes, const QString &type);
    void save(const QString &path, const QString &type, SaveOperation operation, SaveCompletion completion) override;
    void close() override;

    QByteArray wordData();
    QByteArray rtfData();

    // Changes and checkpoints.
    void changed();
    void checkpoint();
    void writeRecovery(bool closed);

    // Actions.
    void saveAsNewFile();
    void exportWord();
    void exportRTF();
    void exportPDF();
    // Shows the print dialog on the document's window and prints the text as it prints
    // (PrintTextView); each job starts from its own page set-up.
    void printDocument();

    // Revisions, given as their content type and bytes: whether one can be restored here (the
    // same type, bytes that read as it; throws otherwise), and restoring one as one undo step.
    void validateRevision(const QString &type, const QByteArray &data) const;
    void restoreRevision(const QString &type, const QByteArray &data);

    // A new package after an applied edit, with an undo step back to the previous one; one step
    // per undo group, so a typing run keeps one package to go back to.
    void installWordEdit(const WordPackagePtr &package);
    // Brings the Word package to the storage's text when text reached the storage without a
    // vetted package (undo, redo, a change from outside the editor's own paths): the difference
    // becomes one package edit. When the package refuses it, the storage gets the package's text
    // back and the error is presented; returns false then. Deferred to the end of an undo or redo.
    bool syncWordPackage();
    // The packages kept by undo steps (for measurements and tests).
    WordSnapshots &wordSnapshots() { return m_wordSnapshots; }

signals:
    // After every assignment of the save state or detail: the editor refreshes its chrome.
    void saveStatusChanged();
    // After a read replaced the contents, or a save changed whether the text is rich.
    void contentReplaced();
    // After a restored revision: the editor ends its typing coalescing first (before), then
    // puts the caret at the start and lays out again (after).
    void revisionWillRestore();
    void revisionRestored();
    // The storage's contentsChange, re-sent from a connection made before any window's, so a
    // listener made later still hears of a change before the window reports it.
    void storageContentsChange(int position, int removed, int added);

protected:
    void flushPendingWork() override;

private:
    void finishSave(SaveOperation operation, const QString &path, const QString &type, const std::optional<Error> &error);
    void restoreWordSnapshot(const WordSnapshots::Handle &snapshot);
    void scheduleWordCompaction();
    void exportCopy(const QString &type, const std::function<QByteArray()> &bytes);
    QString detailForType(const QString &type) const;

    QTextDocument m_storage;
    WordPackagePtr m_word;
    WordSnapshots m_wordSnapshots;
    QTimer m_wordCompactTimer;
    RichTextContentPtr m_richText;
    QUuid m_recoveryID;
    std::optional<QUuid> m_writingIdentity;
    std::optional<QString> m_customTitle;
    bool m_recoveryEnabled = true;
    QTimer m_checkpointTimer;
    QString m_saveState = QStringLiteral("unsaved");
    QString m_saveDetail;
    bool m_hasRecovery = false;
    bool m_saveInProgress = false;
    bool m_replacingContent = false;
    QPointer<WindowController> m_editorController;
    std::unique_ptr<WritingToolsLink> m_writing;
    std::unique_ptr<PdfExportLink> m_pdfExporter;
    PlainText m_plain;
};
