/*
 * Keeps the list of open documents, creates them through registered factories and remembers recent
 * files. Opening a path runs on a later event-loop turn: an already open document is reused,
 * otherwise a factory makes one, its bytes are read, and only then does it join the list and get
 * its windows. The controller owns the documents it lists, and Document::close takes them off
 * again. Paths are compared in resolved form, both to find an open document and to avoid repeated
 * recent entries.
 */
#include "platform/DocumentController.h"

#include "platform/Defaults.h"
#include "platform/Document.h"
#include "platform/DocumentTypes.h"
#include "platform/FileError.h"
#include "platform/FileRead.h"
#include "platform/FileStamp.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

std::function<void(const Error &)> DocumentController::applicationErrorPresenter;

namespace {
DocumentController *sharedController = nullptr;
const QString recentKey = QStringLiteral("recentDocuments");
constexpr int maxRecentDocuments = 10;

QHash<QString, DocumentController::Factory> &factories()
{
    // A function-local static exists from its first use, so classes can be registered during
    // static initialisation in any order.
    static QHash<QString, DocumentController::Factory> table;
    return table;
}

// Two spellings of one file compare equal once resolved; a file that is gone keeps its path.
QString identityPath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}
}

DocumentController::DocumentController(QObject *parent) : QObject(parent)
{
    // The first controller created becomes the shared one; later ones work but are not returned by
    // shared().
    if (!sharedController)
        sharedController = this;
}

DocumentController::~DocumentController()
{
    if (sharedController == this)
        sharedController = nullptr;
    // The list is cleared before the deletes, so a document that looks itself up while being
    // destroyed finds nothing instead of a dangling pointer. Deleting a child also detaches it
    // from this parent, so QObject does not delete it again.
    const std::vector<Document *> documents = m_documents;
    m_documents.clear();
    for (Document *document : documents)
        delete document;
}

DocumentController *DocumentController::shared()
{
    return sharedController;
}

// Registering a name again replaces its earlier factory.
void DocumentController::registerDocumentClass(const QString &className, Factory factory)
{
    factories().insert(className, std::move(factory));
}

// An undeclared type falls back to the default class name. The result is null when no factory is
// registered under the name, and callers must check for that.
Document *DocumentController::makeDocument(const QString &type)
{
    const DocumentType *declared = DocumentTypes::byIdentifier(type);
    const QString className = declared ? declared->className : QStringLiteral("TavelinDocument");
    const auto it = factories().constFind(className);
    return it == factories().constEnd() ? nullptr : (*it)();
}

// The completion must hold a function, since finishOpen calls it without testing. If the
// controller is destroyed before the timer fires, the completion does not run.
void DocumentController::openDocument(const QString &path, bool display, OpenCompletion completion)
{
    // Finished on a later turn: the caller sees the open in flight until its completion runs.
    QTimer::singleShot(0, this, [this, path, display, completion] { finishOpen(path, display, completion); });
}

void DocumentController::finishOpen(const QString &path, bool display, const OpenCompletion &completion)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // A second document on the same file is avoided here; the true passed to the completion says
    // it was already open.
    if (Document *existing = documentForPath(absolute)) {
        if (display)
            existing->showWindows();
        completion(existing, true, std::nullopt);
        return;
    }
    const QString type = DocumentTypes::typeForPath(absolute);
    Document *document = makeDocument(type);
    if (!document) {
        completion(nullptr, false, fileError(CocoaError::fileReadCorruptFile));
        return;
    }
    try {
        // The stamp is taken before reading, so a change made while we read is noticed later.
        const std::optional<FileStamp> stamp = FileStamp::of(absolute);
        document->read(readWholeFile(absolute, maxDocumentBytes), type);
        document->setFilePath(absolute);
        document->setFileType(type);
        document->setFileStamp(stamp);
    } catch (const Error &error) {
        // The document has not been listed, parented or given windows yet, so deleting it undoes
        // the attempt, and the failed path does not enter the recent list.
        delete document;
        completion(nullptr, false, error);
        return;
    }
    noteNewRecentDocument(absolute);
    // Listed before its windows are made, so window code can already find the document through
    // contains() or documentForPath().
    addDocument(document);
    document->makeWindowControllers();
    if (display)
        document->showWindows();
    completion(document, false, std::nullopt);
}

void DocumentController::openDocumentPanel(QWidget *parent)
{
    QFileDialog dialog(parent, QString(), QString(), DocumentTypes::openFilters().join(QStringLiteral(";;")));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Each chosen file opens on its own turn with its own completion, so one failure is reported
    // without stopping the rest.
    for (const QString &path : dialog.selectedFiles())
        openDocument(path, true, [](Document *, bool, const std::optional<Error> &error) {
            if (error)
                presentApplicationError(*error);
        });
}

// The document has no path, so its first save goes through the save panel.
Document *DocumentController::newDocument()
{
    Document *document = makeDocument(DocumentTypes::plainText);
    if (!document)
        return nullptr;
    addDocument(document);
    document->makeWindowControllers();
    document->showWindows();
    return document;
}

void DocumentController::addDocument(Document *document)
{
    // A duplicate entry would be deleted twice by the destructor.
    if (!document || contains(document))
        return;
    document->setParent(this);
    m_documents.push_back(document);
    emit documentsChanged();
}

// Only takes the document off the list; it stays a child of the controller, and Document::close
// schedules the deletion.
void DocumentController::removeDocument(Document *document)
{
    const auto it = std::find(m_documents.begin(), m_documents.end(), document);
    if (it == m_documents.end())
        return;
    m_documents.erase(it);
    emit documentsChanged();
}

bool DocumentController::contains(const Document *document) const
{
    return std::find(m_documents.begin(), m_documents.end(), document) != m_documents.end();
}

Document *DocumentController::documentForPath(const QString &path) const
{
    if (path.isEmpty())
        return nullptr;
    // Both paths are resolved, so for an existing file "/a/x/../b.txt" and "/a/b.txt" match, as do
    // links to the same file. Documents without a path are passed over.
    const QString wanted = identityPath(path);
    for (Document *document : m_documents)
        if (!document->filePath().isEmpty() && identityPath(document->filePath()) == wanted)
            return document;
    return nullptr;
}

Defaults &DocumentController::defaults() const
{
    return m_defaults ? *m_defaults : Defaults::standard();
}

QStringList DocumentController::recentDocumentURLs() const
{
    QStringList list = defaults().stringArray(recentKey).value_or(QStringList());
    // Empty entries go before the cut, so they do not use up any of the ten places.
    list.removeAll(QString());
    return list.mid(0, maxRecentDocuments);
}

// An entry for the same file is removed before the new one goes in front. With ten entries,
// reopening the fourth moves it to the top and keeps ten, while a new file makes eleven and the
// oldest drops off. The path is stored as spelled, not resolved.
void DocumentController::noteNewRecentDocument(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString identity = identityPath(absolute);
    QStringList list = recentDocumentURLs();
    list.removeIf([&](const QString &entry) { return identityPath(entry) == identity; });
    list.prepend(absolute);
    defaults().set(recentKey, list.mid(0, maxRecentDocuments));
}

void DocumentController::clearRecentDocuments()
{
    defaults().remove(recentKey);
}

void DocumentController::setAutosavingDelay(double seconds)
{
    Document::setAutosavingDelay(seconds);
}

double DocumentController::autosavingDelay() const
{
    return Document::autosavingDelay();
}

bool DocumentController::reviewForQuit(bool interactionAllowed)
{
    // A review may show an alert whose event loop changes m_documents, so the loop walks a copy to
    // keep its iterators valid. The first refusal ends the review; documents already written stay
    // written.
    const std::vector<Document *> documents = m_documents;
    for (Document *document : documents)
        if (!document->prepareForQuit(interactionAllowed))
            return false;
    return true;
}

// For errors with no document to attach to, such as a failed open; a cancel is not shown, and the
// box deletes itself on closing because open() does not wait.
void DocumentController::presentApplicationError(const Error &error)
{
    if (error.isCancel())
        return;
    if (applicationErrorPresenter) {
        applicationErrorPresenter(error);
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tavelin"), error.description, QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
