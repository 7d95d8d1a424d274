/*
 * Carries a document from edit to disk and decides when its windows may close. Edits reach
 * updateChangeCount, which marks the document and restarts a timer; the timer, a Save command, the
 * save panel and the close and quit reviews all lead into save, which writes the bytes and then
 * updates path, type, change count and file stamp. A close request on a window is held back by the
 * event filter, passes through canClose, and ends in Document::close, which closes the windows in
 * turn. The reviews rely on save running its completion before it returns.
 */
#include "platform/Document.h"

#include "platform/PlatformText.h"
#include "platform/AtomicFile.h"
#include "platform/DocumentController.h"
#include "platform/DocumentTypes.h"
#include "platform/FileError.h"
#include "platform/SavePanel.h"
#include "platform/UndoManager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QWidget>

// While these two are empty, presentError and ask show a QMessageBox; a function set here replaces
// the dialog for all documents.
std::function<void(const Error &, Document &)> Document::errorPresenter;
std::function<int(const Alert &, Document &)> Document::alertPresenter;

namespace {
// Read each time a change restarts the timer, so a new delay takes effect from the next change and
// not for a timer already running.
double autosaveDelaySeconds = 1.0;
// Shared by all documents and kept only in memory; an untitled document's panel starts here once a
// path has been chosen in this run.
QString lastSaveDirectory;

// Qt reads a single ampersand in button text as a shortcut marker, so "A & B" becomes "A && B" to
// show as written.
QString escapedTitle(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}
}

// ---- WindowController

namespace {
constexpr const char *controllerProperty = "tavelinWindowController";
}

// The window gets a property pointing back to its controller, which is how of() finds it. The
// pointer is raw, but the destructor deletes the window too, so the property does not outlive the
// controller.
WindowController::WindowController(QWidget *window, QObject *parent) : QObject(parent), m_window(window)
{
    if (m_window) {
        m_window->installEventFilter(this);
        m_window->setProperty(controllerProperty, QVariant::fromValue<QObject *>(this));
    }
}

// A window without the property yields an empty variant, which turns into a null pointer here.
WindowController *WindowController::of(const QWidget *window)
{
    return window ? qobject_cast<WindowController *>(window->property(controllerProperty).value<QObject *>()) : nullptr;
}

WindowController::~WindowController()
{
    // The QPointer is null if the window was already destroyed elsewhere, and deleting null does
    // nothing.
    delete m_window.data();
}

void WindowController::showWindow()
{
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// The answer may come after a dialog has run its own event loop, so the controller can be gone by
// then; the QPointer catches that. On a yes the whole document closes, which closes this window
// along with its others; a controller without a document closes only itself.
void WindowController::performClose()
{
    if (m_closed)
        return;
    if (!m_document) {
        close();
        return;
    }
    QPointer<WindowController> self(this);
    m_document->canClose([self](bool mayClose) {
        if (!self || !mayClose)
            return;
        if (self->m_document)
            self->m_document->close();
        else
            self->close();
    });
}

// An empty result means the command is not one of this controller's; false means it is known but
// unavailable, because the window is gone or closed.
std::optional<bool> WindowController::validateCommand(const QString &command, int) const
{
    static const QStringList handled {QStringLiteral("close"), QStringLiteral("minimize"), QStringLiteral("zoom"),
                                      QStringLiteral("fullscreen")};
    if (!handled.contains(command))
        return std::nullopt;
    return m_window && !m_closed;
}

void WindowController::performCommand(const QString &command, int)
{
    if (!m_window)
        return;
    if (command == QLatin1String("close"))
        performClose();
    else if (command == QLatin1String("minimize"))
        m_window->showMinimized();
    else if (command == QLatin1String("zoom"))
        m_window->isMaximized() ? m_window->showNormal() : m_window->showMaximized();
    else if (command == QLatin1String("fullscreen"))
        m_window->isFullScreen() ? m_window->showNormal() : m_window->showFullScreen();
}

void WindowController::close()
{
    if (m_closed)
        return;
    // Set before windowWillClose so that a nested call returns at the top and the hook runs once.
    // It also makes eventFilter let through the close event that m_window->close() sends, instead
    // of turning it into a new request.
    m_closed = true;
    windowWillClose();
    if (m_window) {
        m_closing = true;
        m_window->close();
        m_closing = false;
    }
}

bool WindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Only a close that did not start in close() is held back. Returning true keeps the event from
    // the window, so it stays open until performClose gets a yes.
    if (watched == m_window && event->type() == QEvent::Close && !m_closing && !m_closed) {
        // A close request: the document decides, one event-loop turn later so that no
        // dialog runs inside the window system's close handling.
        event->ignore();
        QMetaObject::invokeMethod(this, &WindowController::performClose, Qt::QueuedConnection);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// ---- Document

Document::Document(QObject *parent) : QObject(parent)
{
    // Each start() restarts the single-shot timer, so a run of quick changes leads to one autosave
    // after the last of them.
    m_autosaveTimer.setSingleShot(true);
    connect(&m_autosaveTimer, &QTimer::timeout, this, &Document::periodicAutosave);
}

Document::~Document()
{
    // Done here while the members still exist; left to QObject's child cleanup, the windows would
    // be destroyed after them.
    deleteWindowControllers();
}

void Document::deleteWindowControllers()
{
    // The list is emptied before anything is deleted, so code that runs during a window's
    // destruction and calls windowControllers() or window() finds no half-destroyed controllers.
    const std::vector<QPointer<WindowController>> controllers = std::move(m_windowControllers);
    m_windowControllers.clear();
    for (const QPointer<WindowController> &controller : controllers)
        delete controller.data();
}

void Document::setFilePath(const QString &path)
{
    // Stored absolute because save() compares it as a string with its absolute target to recognise
    // a save in place. An empty path stays empty and means the document has no file.
    m_filePath = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

QString Document::displayName() const
{
    if (!m_displayName.isEmpty())
        return m_displayName;
    if (!m_filePath.isEmpty())
        return QFileInfo(m_filePath).fileName();
    return PlatformText::text(QStringLiteral("untitled"));
}

// The count is the distance from the last save and may go negative: two edits, a save and one undo
// give 2, 0, -1, which still counts as edited. An edit followed by its undo returns to 0 but
// leaves m_unautosaved set, since an autosave may have written the state in between; the reviews
// therefore test both.
void Document::updateChangeCount(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::done:
    case ChangeKind::redone:
        ++m_changeCount;
        break;
    case ChangeKind::undone:
        --m_changeCount;
        break;
    case ChangeKind::cleared:
        m_changeCount = 0;
        // Leaves before the flag and timer below, so save() has to reset m_unautosaved itself. A
        // timer still running is harmless, as periodicAutosave checks the flag.
        return;
    }
    m_unautosaved = true;
    // The periodic autosave waits for a pause like the checkpoint does.
    m_autosaveTimer.start(int(autosaveDelaySeconds * 1000));
}

void Document::setHasUndoManager(bool has)
{
    // An existing manager is kept when asked for again, so its undo history survives; passing
    // false destroys it.
    if (has && !m_undoManager)
        m_undoManager = std::make_unique<UndoManager>();
    else if (!has)
        m_undoManager.reset();
}

// Parenting gives the document ownership, while the list holds only QPointers. A controller
// deleted on its own therefore turns to null in the list and is skipped by windowControllers().
// The controller must not be null.
void Document::addWindowController(WindowController *controller)
{
    controller->setParent(this);
    controller->setDocument(this);
    m_windowControllers.emplace_back(controller);
    emit windowControllersChanged();
}

std::vector<WindowController *> Document::windowControllers() const
{
    std::vector<WindowController *> list;
    for (const QPointer<WindowController> &controller : m_windowControllers)
        if (controller)
            list.push_back(controller);
    return list;
}

void Document::showWindows()
{
    for (WindowController *controller : windowControllers())
        controller->showWindow();
}

QWidget *Document::window() const
{
    for (WindowController *controller : windowControllers())
        if (controller->window() && !controller->isClosed())
            return controller->window();
    return nullptr;
}

// A subclass that can read its type overrides this; otherwise opening fails with the error thrown
// here.
void Document::read(const QByteArray &, const QString &)
{
    throw fileError(CocoaError::featureUnsupported);
}

// save() catches this error and hands it to its completion, so a subclass without an override
// fails to save without touching the file.
QByteArray Document::data(const QString &)
{
    throw fileError(CocoaError::featureUnsupported);
}

QString Document::fileNameExtension(const QString &type, SaveOperation) const
{
    return DocumentTypes::preferredExtension(type);
}

// runSavePanel takes the first entry as the type to save.
QStringList Document::writableTypes(SaveOperation) const
{
    return {m_fileType.isEmpty() ? DocumentTypes::plainText : m_fileType};
}

bool Document::prepareSavePanel(SavePanel &)
{
    return true;
}

bool Document::validateUserInterfaceItem(const QString &) const
{
    return true;
}

// Undo and redo are reported as unavailable, not as unknown, when there is no undo manager. Save
// goes through validateUserInterfaceItem, so a subclass can disable it there.
std::optional<bool> Document::validateCommand(const QString &command, int) const
{
    if (command == QLatin1String("save"))
        return validateUserInterfaceItem(QStringLiteral("saveDocument"));
    if (command == QLatin1String("undo"))
        return m_undoManager && m_undoManager->canUndo();
    if (command == QLatin1String("redo"))
        return m_undoManager && m_undoManager->canRedo();
    return std::nullopt;
}

void Document::performCommand(const QString &command, int)
{
    if (command == QLatin1String("save"))
        saveDocument();
    else if (command == QLatin1String("undo") && m_undoManager)
        m_undoManager->undo();
    else if (command == QLatin1String("redo") && m_undoManager)
        m_undoManager->redo();
}

void Document::saveDocument()
{
    if (m_filePath.isEmpty()) {
        runSavePanel(SaveOperation::save);
        return;
    }
    // The completion holds a QPointer because the save can ask a question, and the document may be
    // deleted while that dialog is up.
    QPointer<Document> self(this);
    save(m_filePath, m_fileType.isEmpty() ? DocumentTypes::plainText : m_fileType, SaveOperation::save,
         [self](const std::optional<Error> &error) {
             if (self && error)
                 self->presentError(*error);
         });
}

void Document::saveDocumentAs()
{
    runSavePanel(SaveOperation::saveAs);
}

// The completion gets false when the hook refuses, the panel is cancelled, the file is open in
// another document or the write fails, and true only after a successful save. Errors are presented
// before it runs.
void Document::runSavePanel(SaveOperation operation, std::function<void(bool)> completion)
{
    const QStringList types = writableTypes(operation);
    const QString type = types.isEmpty() ? DocumentTypes::plainText : types.first();
    SavePanel panel;
    panel.allowedType = type;
    if (!m_filePath.isEmpty()) {
        panel.directory = QFileInfo(m_filePath).absolutePath();
        panel.nameFieldStringValue = QFileInfo(m_filePath).fileName();
    } else {
        panel.directory = !lastSaveDirectory.isEmpty()
                              ? lastSaveDirectory
                              : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        panel.nameFieldStringValue = displayName() + QLatin1Char('.') + fileNameExtension(type, operation);
    }
    // The hook runs after the directory and name are filled in, so a subclass can replace them.
    if (!prepareSavePanel(panel) || !panel.runModal(window())) {
        if (completion)
            completion(false);
        return;
    }
    const QString path = panel.url();
    lastSaveDirectory = QFileInfo(path).absolutePath();
    DocumentController *controller = DocumentController::shared();
    if (Document *other = controller ? controller->documentForPath(path) : nullptr; other && other != this) {
        // Two documents on one file would autosave over each other.
        presentError(Error::cocoa(CocoaError::fileWriteUnknown,
                                  PlatformText::format(QStringLiteral("fileOpenElsewhere"), {QFileInfo(path).fileName()})));
        if (completion)
            completion(false);
        return;
    }
    QPointer<Document> self(this);
    save(path, type, operation, [self, completion](const std::optional<Error> &error) {
        if (self && error)
            self->presentError(*error);
        if (completion)
            completion(!error);
    });
}

void Document::save(const QString &path, const QString &type, SaveOperation operation, SaveCompletion completion)
{
    // Both sides of the comparison below must be absolute; the match is by spelling, so links are
    // not resolved here.
    const QString target = QFileInfo(path).absoluteFilePath();
    std::optional<Error> failure;
    try {
        const bool inPlace = !m_filePath.isEmpty() && target == m_filePath;
        // Nothing is compared when the document has no stamp or FileStamp::of returns none for the
        // target; the write then goes ahead.
        if (inPlace && m_stamp) {
            const std::optional<FileStamp> now = FileStamp::of(target);
            if (now && *now != *m_stamp) {
                // Only an explicit Save may stop to ask. An autosave can fire from the timer while
                // the user is typing, so it fails and leaves the decision to a later save or
                // review.
                if (operation != SaveOperation::save)
                    throw Error::cocoa(CocoaError::fileWriteUnknown,
                                       PlatformText::format(QStringLiteral("fileChangedElsewhere"), {QFileInfo(target).fileName()}));
                Alert alert{QStringLiteral("changedOnDisk"),
                            PlatformText::format(QStringLiteral("fileChangedQuestion"), {QFileInfo(target).fileName()}),
                            PlatformText::text(QStringLiteral("fileChangedDetail")),
                            {PlatformText::text(QStringLiteral("overwrite")), PlatformText::text(QStringLiteral("cancel"))},
                            1,
                            1};
                // Button 0 is Overwrite. Any other answer becomes a cancel error, which tells the
                // caller that nothing was written yet gives presentError nothing to show.
                if (ask(alert, *this) != 0)
                    throw fileError(CocoaError::userCancelled);
            }
        }
        const QByteArray bytes = data(type);
        // Everything that can refuse the save, including data(), comes before this, so a refusal
        // leaves the old file as it was.
        writeFileAtomically(target, bytes);
    } catch (const Error &error) {
        failure = error;
    }
    if (!failure) {
        // Must be read before setFilePath below, which would make the path non-empty and keep a
        // first save out of the recent documents.
        const bool firstSave = m_filePath.isEmpty();
        switch (operation) {
        case SaveOperation::save:
        case SaveOperation::saveAs:
            setFilePath(target);
            m_fileType = type;
            updateChangeCount(ChangeKind::cleared);
            m_unautosaved = false;
            if (DocumentController *controller = DocumentController::shared();
                controller && (firstSave || operation == SaveOperation::saveAs))
                controller->noteNewRecentDocument(target);
            break;
        case SaveOperation::autosaveInPlace:
            updateChangeCount(ChangeKind::cleared);
            m_unautosaved = false;
            break;
        // The remaining operations write a copy, so the document keeps its own path and still
        // counts as edited.
        default:
            break;
        }
        // Refreshed after the write; with the old stamp the next save in place would take our own
        // write for another program's change. A copy written elsewhere leaves the stamp alone.
        if (target == m_filePath)
            m_stamp = FileStamp::of(target);
    }
    if (completion)
        completion(failure);
}

void Document::autosave(SaveCompletion completion)
{
    // Having nothing to write to is reported as no error, so a caller that needs to know the file
    // was written must check the path and autosavesInPlace() first.
    if (m_filePath.isEmpty() || !autosavesInPlace()) {
        if (completion)
            completion(std::nullopt);
        return;
    }
    save(m_filePath, m_fileType.isEmpty() ? DocumentTypes::plainText : m_fileType, SaveOperation::autosaveInPlace,
         std::move(completion));
}

// The result is dropped. After a failure m_unautosaved stays true, so the next change starts
// another attempt and the close and quit reviews try again.
void Document::periodicAutosave()
{
    if (m_closed || m_filePath.isEmpty() || !autosavesInPlace() || !m_unautosaved)
        return;
    autosave({});
}

void Document::close()
{
    if (m_closed)
        return;
    // Set first so that a nested call, for instance from a controller's windowWillClose, returns
    // at once.
    m_closed = true;
    m_autosaveTimer.stop();
    for (WindowController *controller : windowControllers())
        controller->close();
    // Deletion is deferred because the call often comes from performClose of a controller this
    // document owns, which is still on the stack. A document not held by a controller is left to
    // its owner.
    if (DocumentController *controller = DocumentController::shared(); controller && controller->contains(this)) {
        controller->removeDocument(this);
        deleteLater();
    }
}

// An untouched document gets its yes at once. One that autosaves into a file is written without a
// question, and the user is asked only if that fails; the others get Save, Don't Save or Cancel.
void Document::canClose(std::function<void(bool)> done)
{
    if (!isDocumentEdited() && !m_unautosaved) {
        done(true);
        return;
    }
    QPointer<Document> self(this);
    if (!m_filePath.isEmpty() && autosavesInPlace()) {
        std::optional<Error> failure;
        // Capturing a local by reference works only because save() runs its completion before
        // returning; an override that finished later would write to a dead variable.
        autosave([&failure](const std::optional<Error> &error) { failure = error; });
        // Success answers true and a cancel answers false, both without an alert; other failures
        // go on to the question.
        if (!failure || failure->isCancel()) {
            done(!failure);
            return;
        }
        Alert alert{QStringLiteral("closeFailed"), PlatformText::format(QStringLiteral("closeSaveFailed"), {displayName()}),
                    failure->description,
                    {PlatformText::text(QStringLiteral("saveAsButton")), PlatformText::text(QStringLiteral("discard")), PlatformText::text(QStringLiteral("cancel"))},
                    0,
                    2};
        switch (ask(alert, *this)) {
        case 0:
            // The answer follows the panel: backing out of it, or a failed write, keeps the
            // document open.
            runSavePanel(SaveOperation::saveAs, [done](bool saved) { done(saved); });
            return;
        case 1:
            done(true);
            return;
        default:
            done(false);
            return;
        }
    }
    Alert alert{QStringLiteral("close"), PlatformText::format(QStringLiteral("closeQuestion"), {displayName()}),
                PlatformText::text(QStringLiteral("closeDetail")),
                {PlatformText::text(QStringLiteral("save")), PlatformText::text(QStringLiteral("dontSave")), PlatformText::text(QStringLiteral("cancel"))},
                0,
                2};
    switch (ask(alert, *this)) {
    case 0:
        if (m_filePath.isEmpty())
            runSavePanel(SaveOperation::save, [done](bool saved) { done(saved); });
        else
            save(m_filePath, m_fileType, SaveOperation::save, [self, done](const std::optional<Error> &error) {
                if (self && error)
                    self->presentError(*error);
                done(!error);
            });
        return;
    case 1:
        done(true);
        return;
    default:
        done(false);
        return;
    }
}

// Pending work is flushed first, even for documents that then need no save. A failed save holds up
// the quit only if interaction is allowed and the user chooses to stay.
bool Document::prepareForQuit(bool interactionAllowed)
{
    flushPendingWork();
    if (m_filePath.isEmpty() || !autosavesInPlace() || (!isDocumentEdited() && !m_unautosaved))
        return true;
    std::optional<Error> failure;
    autosave([&failure](const std::optional<Error> &error) { failure = error; });
    if (!failure || !interactionAllowed)
        return true;
    Alert alert{QStringLiteral("quitFailed"), PlatformText::format(QStringLiteral("quitSaveFailed"), {displayName()}),
                failure->description,
                {PlatformText::text(QStringLiteral("cancelQuit")), PlatformText::text(QStringLiteral("quitAnyway"))},
                0,
                0};
    // Index 1 is the button to quit anyway. Default and cancel are both 0, so Return, Escape or
    // closing the box keeps the application running.
    return ask(alert, *this) == 1;
}

void Document::presentError(const Error &error)
{
    if (error.isCancel())
        return;
    if (errorPresenter) {
        errorPresenter(error, *this);
        return;
    }
    // open() returns at once, so the box lives on the heap and deletes itself when closed. Plain
    // text keeps markup in a file name or message from being interpreted.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tavelin"), error.description, QMessageBox::Ok,
                                window());
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window() ? Qt::WindowModal : Qt::ApplicationModal);
    box->open();
}

// Blocks in a nested event loop until answered, so callers guard what may be deleted meanwhile.
// The result is an index into alert.buttons, whatever order the platform shows them in.
int Document::ask(const Alert &alert, Document &document)
{
    if (alertPresenter)
        return alertPresenter(alert, document);
    QMessageBox box(document.window());
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("Tavelin"));
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.text);
    box.setInformativeText(alert.detail);
    QList<QAbstractButton *> buttons;
    for (int i = 0; i < alert.buttons.size(); ++i) {
        // The cancel test comes first because a cancel button may be button 0, as in the quit
        // alert. With three buttons and cancel at 2, the roles are accept, destructive, reject.
        const QMessageBox::ButtonRole role = i == alert.cancelButton ? QMessageBox::RejectRole
                                             : i == 0               ? QMessageBox::AcceptRole
                                                                    : QMessageBox::DestructiveRole;
        buttons << box.addButton(escapedTitle(alert.buttons[i]), role);
    }
    if (alert.defaultButton >= 0 && alert.defaultButton < buttons.size())
        box.setDefaultButton(qobject_cast<QPushButton *>(buttons[alert.defaultButton]));
    if (alert.cancelButton >= 0 && alert.cancelButton < buttons.size())
        box.setEscapeButton(buttons[alert.cancelButton]);
    box.setWindowModality(document.window() ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
    const int index = int(buttons.indexOf(box.clickedButton()));
    // If no listed button was clicked, indexOf gives -1 and the answer falls back to the cancel
    // button.
    return index < 0 ? alert.cancelButton : index;
}

void Document::setAutosavingDelay(double seconds)
{
    autosaveDelaySeconds = seconds;
}

double Document::autosavingDelay()
{
    return autosaveDelaySeconds;
}
