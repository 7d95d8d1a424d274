// The text document's export commands and the undo of Word edits.
#include "document/TavelinDocument.h"

#include "app/settings/Localization.h"
#include "document/PlainText.h"
#include "document/DocumentFormats.h"
#include "app/settings/Settings.h"
#include "document/word/WordTextDifference.h"
#include "document/StorageText.h"
#include "document/PrintTextView.h"
#include "platform/AtomicFile.h"
#include "platform/DocumentController.h"
#include "platform/DocumentTypes.h"
#include "platform/FileError.h"
#include "platform/SavePanel.h"
#include "platform/UndoManager.h"

#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>

namespace {
// Drops the last suffix from a title, but only when it looks like a file extension.
// "report.final.docx" becomes "report.final". "Notes v1. draft" stays whole because its suffix "
// draft" holds a space, and ".profile" stays whole because removing the suffix and its dot would
// leave nothing.
QString withoutExtension(const QString &name)
{
    const QString suffix = QFileInfo(name).suffix();
    if (suffix.isEmpty() || suffix.contains(QLatin1Char(' ')) || suffix.size() + 1 >= name.size())
        return name;
    return name.left(name.size() - suffix.size() - 1);
}
}

void TavelinDocument::exportWord()
{
    exportCopy(DocumentTypes::word, [this] { return wordData(); });
}

void TavelinDocument::exportRTF()
{
    exportCopy(DocumentTypes::rtf, [this] { return rtfData(); });
}

// Shared path of the Word and RTF exports. The bytes callback runs only once a target is accepted,
// so a cancelled panel costs no conversion, and an Error thrown while converting is presented just
// like one thrown while writing.
void TavelinDocument::exportCopy(const QString &type, const std::function<QByteArray()> &bytes)
{
    QWidget *sheetWindow = window();
    if (!sheetWindow)
        return;
    SavePanel panel;
    panel.allowedType = type;
    panel.nameFieldStringValue = withoutExtension(displayName()) + QLatin1Char('.') + DocumentTypes::preferredExtension(type);
    panel.directory = filePath().isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                           : QFileInfo(filePath()).absolutePath();
    // The document can go away while the modal panel is up, so self is tested right after runModal
    // returns and before any member is touched again.
    QPointer<TavelinDocument> self(this);
    if (!panel.runModal(sheetWindow) || !self || panel.url().isEmpty())
        return;
    const QString target = panel.url();
    if (DocumentController *controller = DocumentController::shared(); controller && controller->documentForPath(target)) {
        // Writing over an open document's file would be overwritten again by its next autosave.
        presentError(Error::cocoa(CocoaError::fileWriteUnknown,
                                  Lf(QStringLiteral("fileOpenElsewhere"), {QFileInfo(target).fileName()})));
        return;
    }
    try {
        writeFileAtomically(target, bytes());
    } catch (const Error &error) {
        presentError(error);
    }
}

void TavelinDocument::exportPDF()
{
    if (!pdfExportFactoryInstalled())
        return;
    // One exporter is held at a time: the previous one is closed first, then destroyed by the
    // assignment. The factory may still give null, hence the second test.
    if (m_pdfExporter)
        m_pdfExporter->close();
    m_pdfExporter = makePdfExporter(*this);
    if (m_pdfExporter)
        m_pdfExporter->showWindow();
}

void TavelinDocument::printDocument()
{
    // open() returns at once, so the operation and printer must outlive this function. The
    // lambda's shared pointers keep them alive for the dialog, which holds only a raw printer
    // pointer.
    auto operation = std::make_shared<PrintOperation>(PrintOperation::forDocument(*this));
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    operation->configure(*printer);
    QWidget *parent = window();
    auto *dialog = new QPrintDialog(printer.get(), parent);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TavelinDocument> self(this);
    connect(dialog, &QDialog::accepted, this, [self, operation, printer] {
        if (!operation->print(*printer) && self)
            self->presentError(fileError(CocoaError::fileWriteUnknown));
    });
    dialog->open();
}

// The parsed results are thrown away; only whether parsing throws matters. A document without a
// file type refuses every revision.
void TavelinDocument::validateRevision(const QString &type, const QByteArray &data) const
{
    if (fileType().isEmpty() || type != fileType())
        throw fileError(CocoaError::fileReadInapplicableStringEncoding);
    if (type == DocumentTypes::word)
        DocumentFormats::openWord(data);
    else if (type == DocumentTypes::rtf)
        DocumentFormats::openRtf(data);
    else
        PlainText::decode(data);
}

void TavelinDocument::restoreRevision(const QString &type, const QByteArray &data)
{
    // Validation and the copy of the current bytes both come before the read. A refused revision
    // therefore throws with the text unchanged, and the copy holds the state undo has to return
    // to.
    validateRevision(type, data);
    const QString currentType = fileType().isEmpty() ? DocumentTypes::plainText : fileType();
    const QByteArray current = this->data(currentType);
    emit revisionWillRestore();
    readOnMain(data, type);
    if (UndoManager *undo = undoManager()) {
        QPointer<TavelinDocument> self(this);
        // Undo runs restoreRevision with the old bytes, which registers the opposite step in turn.
        // It also validates again, so if the file type has changed since, the undo presents an
        // error and leaves the text alone.
        undo->registerUndo(this, [self, currentType, current] {
            if (!self)
                return;
            try {
                self->restoreRevision(currentType, current);
            } catch (const Error &error) {
                self->presentError(error);
            }
        });
        undo->setActionName(L(QStringLiteral("restoreRevision")));
    }
    emit revisionRestored();
    if (WritingToolsLink *tools = writing())
        tools->textChanged(false, std::nullopt);
    changed();
}

void TavelinDocument::installWordEdit(const WordPackagePtr &package)
{
    if (!m_word)
        return;
    UndoManager *undo = undoManager();
    if (undo && !undo->isUndoing() && !undo->isRedoing()) {
        // Runs typed without a pause would keep a whole package each until the pause: freeze the
        // earlier ones first, so at most one is ever kept whole.
        if (m_wordSnapshots.needsCompacting())
            m_wordSnapshots.compact();
        // The capture keeps the old package, so this must run before m_word is assigned below.
        // During undo or redo no step is added here, and the package is simply swapped.
        undo->registerUndo(this, [this, kept = m_wordSnapshots.keep(m_word)] { restoreWordSnapshot(kept); }, &m_word);
        scheduleWordCompaction();
    }
    m_word = package;
}

// Runs as an undo step and registers the package it replaces, which gives undo and redo their way
// back. The snapshot is unpacked first, so a failure leaves both m_word and the registered steps
// as they were.
void TavelinDocument::restoreWordSnapshot(const WordSnapshots::Handle &snapshot)
{
    if (!m_word)
        return;
    WordPackagePtr package;
    try {
        package = WordSnapshots::package(snapshot);
    } catch (const Error &error) {
        presentError(error);
        return;
    }
    if (UndoManager *undo = undoManager())
        undo->registerUndo(this, [this, kept = m_wordSnapshots.keep(m_word)] { restoreWordSnapshot(kept); }, &m_word);
    scheduleWordCompaction();
    m_word = package;
}

void TavelinDocument::scheduleWordCompaction()
{
    // Starting a running QTimer begins its interval again, so steady typing keeps pushing
    // compaction back until a pause.
    m_wordCompactTimer.start();
}

bool TavelinDocument::syncWordPackage()
{
    if (!m_word)
        return true;
    // True here means only that nothing was refused: the texts have not been compared yet.
    if (UndoManager *undo = undoManager(); undo && (undo->isUndoing() || undo->isRedoing()))
        return true;
    const QString shown = text();
    const QString &packaged = DocumentFormats::wordText(*m_word);
    if (packaged == shown)
        return true;
    const TextDifference difference = textDifference(packaged, shown);
    try {
        // The new package is built before installWordEdit is entered. If replacing throws, m_word
        // is unchanged and packaged is still the text to put back.
        installWordEdit(m_word->replacing(difference.range, difference.replacement));
        return true;
    } catch (const Error &error) {
        // The flag marks the rollback as not an edit. It is cleared before contentReplaced goes
        // out, so listeners to that signal see the normal state again.
        m_replacingContent = true;
        StorageText::replace(m_storage, packaged, Settings::shared().attributes());
        m_replacingContent = false;
        emit contentReplaced();
        presentError(error);
        return false;
    }
}
