#pragma once

#include "platform/Commands.h"
#include "platform/Error.h"
#include "platform/FileStamp.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Document;
class SavePanel;
class UndoManager;

// The save operations, with the numbers the rest of the system uses for them.
enum class SaveOperation { save = 0, saveAs = 1, saveTo = 2, autosaveElsewhere = 3, autosaveInPlace = 4, autosaveAs = 5 };
enum class ChangeKind { done, undone, redone, cleared };

using SaveCompletion = std::function<void(const std::optional<Error> &error)>;

// The controller of one document window. Owns the window; a request to close it (the close
// button, Ctrl+W) goes through the document's close review first.
class WindowController : public QObject, public CommandReceiver {
    Q_OBJECT
public:
    explicit WindowController(QWidget *window, QObject *parent = nullptr);
    ~WindowController() override;

    QWidget *window() const { return m_window; }
    // The controller of a document window; null for any other window.
    static WindowController *of(const QWidget *window);
    Document *document() const { return m_document; }
    void setDocument(Document *document) { m_document = document; }

    // Shows the window, raises and activates it.
    void showWindow();
    // Asks the document whether it may close, then closes it (the close button's path).
    void performClose();
    // Closes the window at once, without asking.
    void close();
    bool isClosed() const { return m_closed; }

    // "close", "minimize", "zoom", "fullscreen".
    std::optional<bool> validateCommand(const QString &command, int tag) const override;
    void performCommand(const QString &command, int tag) override;

protected:
    // Called once, as the window closes.
    virtual void windowWillClose() {}
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    QPointer<Document> m_document;
    bool m_closed = false;
    bool m_closing = false;
};

// A question to the user with its buttons; the answer is the index of the chosen button.
struct Alert {
    QString kind;  // what is asked, for tests: "close", "closeFailed", "quitFailed", "changedOnDisk"
    QString text;
    QString detail;
    QStringList buttons;
    int defaultButton = 0;
    int cancelButton = -1;
};

// The base of every document: file, type, change count, reading and writing hooks, the save
// flows, autosave in place, the close and quit reviews, error presentation and windows.
class Document : public QObject, public CommandReceiver {
    Q_OBJECT
public:
    explicit Document(QObject *parent = nullptr);
    ~Document() override;

    virtual bool autosavesInPlace() const { return true; }

    // The local path of the document's file; empty when it has none.
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &path);
    QString fileType() const { return m_fileType; }
    void setFileType(const QString &type) { m_fileType = type; }

    // The override when one was set, else the file name with its extension, else "Untitled".
    virtual QString displayName() const;
    virtual void setDisplayName(const QString &name) { m_displayName = name; }

    void updateChangeCount(ChangeKind kind);
    bool isDocumentEdited() const { return m_changeCount != 0; }
    // Changes made since the file was last written (by a save or an autosave).
    bool hasUnautosavedChanges() const { return m_unautosaved; }

    void setHasUndoManager(bool has);
    UndoManager *undoManager() const { return m_undoManager.get(); }

    virtual void makeWindowControllers() {}
    // Takes ownership of the controller.
    void addWindowController(WindowController *controller);
    std::vector<WindowController *> windowControllers() const;
    void showWindows();
    // The first window, for sheets and alerts; null without one.
    QWidget *window() const;

    // Reads the whole file's bytes of a type; throws and leaves the document unchanged.
    virtual void read(const QByteArray &bytes, const QString &type);
    // The bytes a save of the type writes; throws.
    virtual QByteArray data(const QString &type);
    virtual QString fileNameExtension(const QString &type, SaveOperation operation) const;
    virtual QStringList writableTypes(SaveOperation operation) const;
    // Adjusts the Save and Save As panel before it shows; false cancels.
    virtual bool prepareSavePanel(SavePanel &panel);

    // Actions.
    virtual void saveDocument();
    virtual void saveDocumentAs();
    virtual bool validateUserInterfaceItem(const QString &action) const;
    // "save", "undo", "redo"; subclasses add theirs and pass the rest on.
    std::optional<bool> validateCommand(const QString &command, int tag) const override;
    void performCommand(const QString &command, int tag) override;

    // The save flow: bytes from data(), an atomic write, then the document's file, type, change
    // count, recent documents and file stamp, all before the completion runs (synchronously).
    // A save in place onto a file that another program changed since we read or wrote it asks
    // first when explicit, and fails when it is an autosave.
    virtual void save(const QString &path, const QString &type, SaveOperation operation, SaveCompletion completion);
    // Saves in place now when the document has a file and autosaves in place; always runs the
    // save flow, even when nothing changed since the last write.
    void autosave(SaveCompletion completion);
    // Runs the Save (untitled) or Save As panel and saves; the completion learns whether it saved.
    void runSavePanel(SaveOperation operation, std::function<void(bool saved)> completion = {});

    // Closes the windows, leaves the controller and is deleted later when a controller held it.
    // Never asks anything.
    virtual void close();
    // The close review of a close request: an edited document is saved in place or the user is
    // asked (Save / Don't Save / Cancel); the answer says whether it may close.
    void canClose(std::function<void(bool mayClose)> done);
    // The quit review: pending work written now, a document with a file saved in place. False
    // when the user cancels the quit after a failed save.
    bool prepareForQuit(bool interactionAllowed);

    // Shows an error to the user; a user's cancel is silent.
    void presentError(const Error &error);

    std::optional<FileStamp> fileStamp() const { return m_stamp; }
    void setFileStamp(const std::optional<FileStamp> &stamp) { m_stamp = stamp; }

    // Replaceable for tests: how errors and questions reach the user.
    static std::function<void(const Error &error, Document &document)> errorPresenter;
    static std::function<int(const Alert &alert, Document &document)> alertPresenter;
    static int ask(const Alert &alert, Document &document);

    // The delay of the periodic autosave, shared by all documents (the controller sets it).
    static void setAutosavingDelay(double seconds);
    static double autosavingDelay();

signals:
    void windowControllersChanged();

protected:
    // Work that must reach the disk before the process quits (a pending checkpoint).
    virtual void flushPendingWork() {}
    // Deletes the windows; a subclass whose windows show its own members calls it first.
    void deleteWindowControllers();

private:
    void periodicAutosave();

    QString m_filePath;
    QString m_fileType;
    QString m_displayName;
    int m_changeCount = 0;
    bool m_unautosaved = false;
    bool m_closed = false;
    std::optional<FileStamp> m_stamp;
    std::unique_ptr<UndoManager> m_undoManager;
    std::vector<QPointer<WindowController>> m_windowControllers;
    QTimer m_autosaveTimer;
};
