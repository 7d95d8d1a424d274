/*
 * Holds one document's text storage with the Word package, rich text or plain-text form that
 * belongs to it, and moves it between file, recovery record, windows and exports. A reported
 * change restarts a timer; when it fires, a checkpoint writes the recovery record and then
 * autosaves if there is a file. Saves go through the base class and come back to one finishing
 * step, which settles the kept form, writes the record and reports the state. A save in progress
 * holds checkpoints off. Closing writes a closed record before the base class closes the document.
 */
#include "document/TavelinDocument.h"

#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "document/PlainWindowController.h"
#include "document/RecoveryStore.h"
#include "document/StorageText.h"
#include "document/WordExport.h"
#include "platform/AtomicFile.h"
#include "platform/DocumentController.h"
#include "platform/DocumentTypes.h"
#include "platform/FileRead.h"
#include "platform/SavePanel.h"
#include "platform/UndoManager.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// These factories are shared by all documents and stay empty until their static setters are
// called; code that uses them has to cope with an empty one.
WritingToolsFactory writingToolsFactory;
TavelinDocument::WindowFactory windowFactory;
PdfExportFactory pdfExportFactory;

// Exported copies are black, not the screen's ink.
TypingAttributes exportAttributes()
{
    TypingAttributes attributes = Settings::shared().attributes();
    attributes.ink = QColor(Qt::black);
    return attributes;
}

// A title's base name: the name without its extension, when it has one.
QString baseName(const QString &title)
{
    const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
    // A leading dot is part of the name, so ".profile" stays whole. "notes.txt" has its dot at 5
    // and gives "notes"; "v1. draft" stays whole because what follows the dot holds a space.
    if (dot <= 0)
        return title;
    const QString extension = title.mid(dot + 1);
    if (extension.isEmpty() || extension.contains(QLatin1Char(' ')) || extension.contains(QLatin1Char('/')))
        return title;
    return title.left(dot);
}
}

TavelinDocument::TavelinDocument(QObject *parent) : Document(parent), m_recoveryID(QUuid::createUuid())
{
    // The document's own undo manager records edits; the storage keeps no history of its own.
    m_storage.setUndoRedoEnabled(false);
    connect(&m_storage, &QTextDocument::contentsChange, this, &TavelinDocument::storageContentsChange);
    // An untitled document types in the preferences' typography from its first key.
    StorageText::replace(m_storage, QString(), Settings::shared().attributes());
    m_checkpointTimer.setSingleShot(true);
    m_checkpointTimer.setInterval(checkpointDelayMs);
    connect(&m_checkpointTimer, &QTimer::timeout, this, &TavelinDocument::checkpoint);
    setFileType(DocumentTypes::plainText);
    setHasUndoManager(true);
    // Undo and redo put text back step by step; the package follows once the whole group is back.
    connect(undoManager(), &UndoManager::replayFinished, this, &TavelinDocument::syncWordPackage);
    // Kept packages are frozen once typing pauses, never on a keystroke.
    m_wordCompactTimer.setSingleShot(true);
    m_wordCompactTimer.setInterval(wordCompactDelayMs);
    connect(&m_wordCompactTimer, &QTimer::timeout, this, [this] { m_wordSnapshots.compact(); });
}

TavelinDocument::~TavelinDocument()
{
    // The windows show the storage: they go before it does.
    deleteWindowControllers();
}

QString TavelinDocument::text() const
{
    return StorageText::text(m_storage);
}

void TavelinDocument::setSaveState(const QString &state)
{
    m_saveState = state;
    emit saveStatusChanged();
}

void TavelinDocument::setSaveDetail(const QString &detail)
{
    m_saveDetail = detail;
    emit saveStatusChanged();
}

WritingToolsLink *TavelinDocument::writing()
{
    // Built on first use and then kept. Without a factory the result is null, so callers test it
    // before use.
    if (!m_writing && writingToolsFactory)
        m_writing = writingToolsFactory(*this);
    return m_writing.get();
}

void TavelinDocument::setWritingToolsFactory(WritingToolsFactory factory)
{
    writingToolsFactory = std::move(factory);
}

void TavelinDocument::setWindowFactory(WindowFactory factory)
{
    windowFactory = std::move(factory);
}

void TavelinDocument::setPdfExportFactory(PdfExportFactory factory)
{
    pdfExportFactory = std::move(factory);
}

bool TavelinDocument::pdfExportFactoryInstalled()
{
    return bool(pdfExportFactory);
}

std::unique_ptr<PdfExportLink> TavelinDocument::makePdfExporter(TavelinDocument &document)
{
    return pdfExportFactory ? pdfExportFactory(document) : nullptr;
}

QString TavelinDocument::displayName() const
{
    // A custom title, such as the one given to a recovered document, wins over the file's name
    // until a save or save-as succeeds and clears it.
    if (m_customTitle)
        return *m_customTitle;
    if (filePath().isEmpty())
        return QStringLiteral("Tavelin");
    return Document::displayName();
}

void TavelinDocument::makeWindowControllers()
{
    WindowController *controller = windowFactory ? windowFactory(*this) : new PlainWindowController(*this);
    // Stored only once built, so the construction finds no controller yet.
    addWindowController(controller);
    m_editorController = controller;
}

QString TavelinDocument::fileNameExtension(const QString &type, SaveOperation) const
{
    if (type == DocumentTypes::word)
        return QStringLiteral("docx");
    if (type == DocumentTypes::rtf)
        return QStringLiteral("rtf");
    return QStringLiteral("txt");
}

bool TavelinDocument::prepareSavePanel(SavePanel &panel)
{
    const bool answer = Document::prepareSavePanel(panel);
    // Runs after the base class so that this name is the one left in the panel. An untitled Word
    // document with the custom title "notes.txt" is offered as "notes.docx".
    if (filePath().isEmpty()) {
        const QString base = m_customTitle ? baseName(*m_customTitle) : QStringLiteral("Tavelin");
        const QString type = fileType().isEmpty() ? DocumentTypes::plainText : fileType();
        panel.nameFieldStringValue = base + QLatin1Char('.') + fileNameExtension(type, SaveOperation::saveAs);
    }
    return answer;
}

QStringList TavelinDocument::writableTypes(SaveOperation) const
{
    // Offers just the current type, so the save choices don't switch format; other formats are
    // reached through the export commands.
    return {fileType().isEmpty() ? DocumentTypes::plainText : fileType()};
}

void TavelinDocument::saveAsNewFile()
{
    saveDocumentAs();
}

bool TavelinDocument::validateUserInterfaceItem(const QString &action) const
{
    if (action == QLatin1String("saveAsNewFile"))
        return !m_saveInProgress;
    if (action == QLatin1String("exportPDF"))
        return bool(pdfExportFactory);
    return Document::validateUserInterfaceItem(action);
}

std::optional<bool> TavelinDocument::validateCommand(const QString &command, int tag) const
{
    // The menu's "saveAs" goes by another name in the item check, which turns it off while a save
    // is running.
    if (command == QLatin1String("saveAs"))
        return validateUserInterfaceItem(QStringLiteral("saveAsNewFile"));
    if (command == QLatin1String("exportPDF"))
        return validateUserInterfaceItem(command);
    if (command == QLatin1String("exportRTF") || command == QLatin1String("exportWord") || command == QLatin1String("print"))
        return true;
    return Document::validateCommand(command, tag);
}

void TavelinDocument::performCommand(const QString &command, int tag)
{
    if (command == QLatin1String("saveAs"))
        saveAsNewFile();
    else if (command == QLatin1String("exportPDF"))
        exportPDF();
    else if (command == QLatin1String("exportRTF"))
        exportRTF();
    else if (command == QLatin1String("exportWord"))
        exportWord();
    else if (command == QLatin1String("print"))
        printDocument();
    else
        Document::performCommand(command, tag);
}

QByteArray TavelinDocument::data(const QString &type)
{
    if (type == DocumentTypes::word)
        return wordData();
    if (type == DocumentTypes::rtf)
        return rtfData();
    // Encodes through the plain-text form kept from reading, not through a fresh one.
    return m_plain.encode(text());
}

void TavelinDocument::read(const QByteArray &bytes, const QString &type)
{
    readOnMain(bytes, type);
}

void TavelinDocument::readOnMain(const QByteArray &bytes, const QString &type)
{
    if (type == DocumentTypes::legacyWord)
        throw DocumentFormats::legacyWordError();
    if (type == DocumentTypes::rtf) {
        // Parsed before anything is changed, so bytes that can't be opened throw while the old
        // content is still in place.
        RichTextContentPtr content = DocumentFormats::openRtf(bytes);
        m_replacingContent = true;
        DocumentFormats::loadRtf(*content, m_storage);
        m_replacingContent = false;
        m_richText = std::move(content);
        // The kept forms exclude one another: taking rich text drops the Word package and resets
        // the plain-text form.
        m_word.reset();
        m_plain = PlainText();
        setSaveState(QStringLiteral("saved"));
        setSaveDetail(QStringLiteral("rtfSaved"));
        emit contentReplaced();
        return;
    }
    // Word and plain text are read into locals first; the members change only once the bytes have
    // been opened and their text drawn out, so a failure up to there leaves the document as it
    // was.
    WordPackagePtr package;
    PlainText plain;
    QString shown;
    if (type == DocumentTypes::word) {
        package = DocumentFormats::openWord(bytes);
        shown = DocumentFormats::wordText(*package);
    } else {
        plain = PlainText::decode(bytes);
        shown = plain.text();
    }
    m_word = std::move(package);
    m_richText.reset();
    m_plain = std::move(plain);
    m_replacingContent = true;
    StorageText::replace(m_storage, shown, Settings::shared().attributes());
    m_replacingContent = false;
    setSaveState(QStringLiteral("saved"));
    setSaveDetail(m_word ? QStringLiteral("wordSaved") : QStringLiteral("fileSaved"));
    emit contentReplaced();
}

QByteArray TavelinDocument::wordData()
{
    if (m_word) {
        // A kept package is written only while its text equals the storage's. When they differ it
        // throws instead of writing a package that lacks the shown text.
        if (text() != DocumentFormats::wordText(*m_word))
            throw DocumentFormats::protectedStructureError();
        return DocumentFormats::wordBytes(*m_word);
    }
    if (m_richText)
        return WordExport::fromDocument(m_storage);
    return WordExport::fromPlainText(text(), exportAttributes());
}

QByteArray TavelinDocument::rtfData()
{
    if (m_richText)
        return DocumentFormats::rtfBytes(*m_richText, m_storage);
    // A plain document is copied into a temporary storage with black ink, so the storage on screen
    // keeps its own colours.
    QTextDocument plain;
    plain.setUndoRedoEnabled(false);
    StorageText::replace(plain, text(), exportAttributes());
    return DocumentFormats::rtfFromText(plain);
}

QString TavelinDocument::detailForType(const QString &type) const
{
    if (type == DocumentTypes::word)
        return QStringLiteral("wordSaved");
    if (type == DocumentTypes::rtf)
        return QStringLiteral("rtfSaved");
    return QStringLiteral("fileSaved");
}

void TavelinDocument::save(const QString &path, const QString &type, SaveOperation operation, SaveCompletion completion)
{
    // State and flag are set before the base class starts, as the completion may need to clear
    // them again. The completion holds a guarded pointer because the document can be gone by then;
    // the caller's completion runs either way, after finishSave.
    setSaveState(QStringLiteral("saving"));
    m_saveInProgress = true;
    QPointer<TavelinDocument> self(this);
    const QString target = QFileInfo(path).absoluteFilePath();
    Document::save(path, type, operation, [self, operation, target, type, completion](const std::optional<Error> &error) {
        if (self)
            self->finishSave(operation, target, type, error);
        if (completion)
            completion(error);
    });
}

void TavelinDocument::finishSave(SaveOperation operation, const QString &path, const QString &type,
                                 const std::optional<Error> &error)
{
    // Cleared before the error test, so a failed or cancelled save also lets checkpoints run
    // again.
    m_saveInProgress = false;
    if (error) {
        if (error->isCancel()) {
            // The user chose not to overwrite: nothing was saved, nothing failed.
            setSaveDetail(QString());
            setSaveState(QStringLiteral("unsaved"));
        } else {
            setSaveDetail(error->description);
            setSaveState(QStringLiteral("saveError"));
        }
        emit saveStatusChanged();
        return;
    }
    // Only these two operations settle the document's form: afterwards it keeps a Word package
    // only if saved as Word, and rich text only if saved as RTF. Autosaves leave title and form
    // alone.
    if (operation == SaveOperation::save || operation == SaveOperation::saveAs) {
        if (WritingToolsLink *tools = writing())
            tools->documentSaved(path);
        m_customTitle.reset();
        if (type == DocumentTypes::word) {
            if (!m_word) {
                try {
                    // The document had no package, so the file just written is read back to become
                    // the kept one. If that fails the save still counts, and later Word data is
                    // built from the storage.
                    m_word = DocumentFormats::openWord(readWholeFile(path, maxDocumentBytes));
                } catch (const Error &) {
                    m_word.reset();
                }
            }
        } else {
            m_word.reset();
        }
        if (type == DocumentTypes::rtf) {
            // Rich text already kept stays as it is; only a document that has just become RTF
            // reads its file back.
            if (!m_richText) {
                try {
                    m_richText = DocumentFormats::openRtf(readWholeFile(path, maxDocumentBytes));
                } catch (const Error &) {
                    m_richText.reset();
                }
            }
        } else {
            m_richText.reset();
        }
        emit contentReplaced();
    }
    if (operation == SaveOperation::save || operation == SaveOperation::saveAs
        || operation == SaveOperation::autosaveInPlace) {
        if (WritingToolsLink *tools = writing())
            tools->fileWritten(path);
    }
    bool closeRecord = false;
    QString detail = QStringLiteral("draftSaved");
    // Once the text is in the document's own file the record can be closed. After an autosave
    // elsewhere, or with no file, the record stays open and the status says "draftSaved".
    if (operation != SaveOperation::autosaveElsewhere && !filePath().isEmpty()) {
        closeRecord = true;
        detail = detailForType(type);
    }
    setSaveDetail(detail);
    setSaveState(QStringLiteral("saved"));
    // Comes after the saved state is set, so a record that can't be written replaces "saved" with
    // the error even though the file itself was written.
    if (m_recoveryEnabled) {
        try {
            writeRecovery(closeRecord);
        } catch (const Error &failure) {
            setSaveDetail(failure.description);
            setSaveState(QStringLiteral("saveError"));
        }
    }
    emit saveStatusChanged();
}

void TavelinDocument::changed()
{
    updateChangeCount(ChangeKind::done);
    setSaveState(QStringLiteral("unsaved"));
    setSaveDetail(QString());
    // Starting a running timer restarts it, so a checkpoint comes only after a full delay without
    // changes.
    m_checkpointTimer.start();
}

void TavelinDocument::checkpoint()
{
    m_checkpointTimer.stop();
    if (!m_recoveryEnabled || m_saveInProgress)
        return;
    // An unedited document with a file has nothing new to keep. An untitled one goes on
    // regardless, as the record is its only stored copy.
    if (!filePath().isEmpty() && !isDocumentEdited())
        return;
    setSaveState(QStringLiteral("saving"));
    try {
        // The record is written before the autosave, so the text is already kept if writing the
        // file fails. If the record itself fails, the autosave isn't tried.
        writeRecovery(false);
    } catch (const Error &error) {
        setSaveDetail(error.description);
        setSaveState(QStringLiteral("saveError"));
        return;
    }
    if (filePath().isEmpty()) {
        setSaveDetail(QStringLiteral("draftSaved"));
        setSaveState(QStringLiteral("saved"));
        return;
    }
    QPointer<TavelinDocument> self(this);
    autosave([self](const std::optional<Error> &error) {
        if (self && error) {
            self->setSaveDetail(error->description);
            self->setSaveState(QStringLiteral("saveError"));
        }
    });
}

void TavelinDocument::writeRecovery(bool closed)
{
    if (!m_recoveryEnabled)
        return;
    RecoveryRecord record;
    record.id = m_recoveryID;
    record.title = displayName();
    // A closed record carries no text and no file data. Having the same id, it replaces the open
    // record, and later scans pass over it.
    record.text = closed ? QString() : text();
    if (!filePath().isEmpty())
        record.originalPath = filePath();
    record.date = QDateTime::currentDateTimeUtc();
    record.closed = closed;
    if (!closed) {
        if (m_word)
            record.wordData = DocumentFormats::wordBytes(*m_word);
        // Made from the current storage, so the record holds the formatting as it is now.
        if (m_richText)
            record.rtfData = rtfData();
    }
    WritingToolsLink *tools = writing();
    // The tools' own id comes first, then the identity restored from an earlier record, and last
    // the recovery id, so the field is set in every record written here.
    record.writingID = tools ? tools->id() : m_writingIdentity.value_or(m_recoveryID);
    RecoveryStore::shared().write(record);
    // Reached only when the write didn't throw; after a failure the flag still describes the last
    // record that was written.
    m_hasRecovery = !closed;
}

void TavelinDocument::close()
{
    if (WritingToolsLink *tools = writing())
        tools->stop();
    if (m_pdfExporter)
        m_pdfExporter->close();
    // Stopped before the closed record is written, so that no late checkpoint replaces it with an
    // open one.
    m_checkpointTimer.stop();
    std::optional<Error> failure;
    if (m_recoveryEnabled) {
        try {
            writeRecovery(true);
        } catch (const Error &error) {
            failure = error;
        }
    }
    // Closing may destroy the document, so the pointer is tested before the error is shown.
    QPointer<TavelinDocument> self(this);
    Document::close();
    // Shown once the window is gone, so the alert outlives it; the document closes all the same.
    if (failure && self)
        presentError(*failure);
}

void TavelinDocument::flushPendingWork()
{
    // A running timer means a change has not been checkpointed yet; it is handled now instead of
    // after the delay. With no timer running this does nothing.
    if (m_checkpointTimer.isActive())
        checkpoint();
}

