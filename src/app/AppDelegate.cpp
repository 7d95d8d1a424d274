#include "app/AppDelegate.h"

#include "app/settings/Localization.h"
#include "document/PlainWindowController.h"
#include "document/TavelinDocument.h"
#include "platform/UndoManager.h"
#include "writing/TavelinWritingDocument.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QSessionManager>
#include <QTimer>

namespace {
QString menuTitle(const QString &key)
{
    return L(key).replace(QLatin1Char('&'), QLatin1String("&&"));
}
}

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationWillFinishLaunching()
{
    QPointer<AppDelegate> self(this);
    m_documentController.documentDidOpen = [self](Document &document) {
        if (self)
            self->didOpenDocument(document);
    };
    DocumentWritingTools::install();
    PlainWindowController::menuInstaller = [self](QMainWindow &window, TavelinDocument &document) {
        if (self)
            self->installMenus(window, document);
    };
    // The last window closes only through its close review, so quitting then loses nothing.
    QApplication::setQuitOnLastWindowClosed(true);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &AppDelegate::commitData, Qt::DirectConnection);
}

QStringList AppDelegate::filesFromArguments(const QStringList &arguments)
{
    QStringList files;
    bool optionsEnded = false;
    for (const QString &argument : arguments.mid(1)) {
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument.startsWith(QLatin1Char('-')))
            continue;
        files << QFileInfo(argument).absoluteFilePath();
    }
    return files;
}

void AppDelegate::openFiles(const QStringList &paths)
{
    for (const QString &path : paths)
        m_documentController.openDocument(path, true, [](Document *, bool, const std::optional<Error> &error) {
            if (error)
                DocumentController::presentApplicationError(*error);
        });
}

void AppDelegate::applicationDidFinishLaunching()
{
    m_documentController.setAutosavingDelay(1.0);
    if (m_documentController.pendingOpenCount() == 0 && m_documentController.documents().empty())
        m_startupDocument = m_documentController.newDocument();
}

void AppDelegate::didOpenDocument(Document &document)
{
    if (m_startupDocument && m_startupDocument != &document && !m_startupDocument->isDocumentEdited()
        && m_startupDocument->filePath().isEmpty()) {
        m_startupDocument->close();
        m_startupDocument.clear();
    }
    document.showWindows();
}

void AppDelegate::quit()
{
    if (!m_documentController.reviewForQuit(true))
        return;
    // exit() leaves the event loop without the close events that quit() would send.
    QCoreApplication::exit(0);
}

void AppDelegate::commitData(QSessionManager &manager)
{
    if (!m_documentController.reviewForQuit(manager.allowsInteraction()))
        manager.cancel();
}

void AppDelegate::installMenus(QMainWindow &window, TavelinDocument &document)
{
    QPointer<TavelinDocument> target(&document);
    QMenuBar *bar = window.menuBar();
    QMenu *file = bar->addMenu(menuTitle(QStringLiteral("file")));
    file->addAction(menuTitle(QStringLiteral("new")), QKeySequence::New, this, [this] { m_documentController.newDocument(); });
    file->addAction(menuTitle(QStringLiteral("open")), QKeySequence::Open, this,
                    [this, &window] { m_documentController.openDocumentPanel(&window); });
    file->addSeparator();
    file->addAction(menuTitle(QStringLiteral("close")), QKeySequence(Qt::CTRL | Qt::Key_W), this, [target] {
        if (target && target->editorController())
            target->editorController()->performClose();
    });
    file->addAction(menuTitle(QStringLiteral("save")), QKeySequence::Save, this, [target] {
        if (target)
            target->saveDocument();
    });
    QAction *saveAs = file->addAction(menuTitle(QStringLiteral("saveAs")), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                                      this, [target] {
                                          if (target && target->validateUserInterfaceItem(QStringLiteral("saveAsNewFile")))
                                              target->saveAsNewFile();
                                      });
    connect(file, &QMenu::aboutToShow, saveAs, [target, saveAs] {
        saveAs->setEnabled(target && target->validateUserInterfaceItem(QStringLiteral("saveAsNewFile")));
    });
    file->addSeparator();
    file->addAction(menuTitle(QStringLiteral("quit")), QKeySequence(Qt::CTRL | Qt::Key_Q), this, &AppDelegate::quit);

    QMenu *edit = bar->addMenu(menuTitle(QStringLiteral("edit")));
    QAction *undo = edit->addAction(menuTitle(QStringLiteral("undo")), QKeySequence::Undo, this, [target] {
        if (target && target->undoManager() && target->undoManager()->canUndo())
            target->undoManager()->undo();
    });
    QAction *redo = edit->addAction(menuTitle(QStringLiteral("redo")), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), this,
                                    [target] {
                                        if (target && target->undoManager() && target->undoManager()->canRedo())
                                            target->undoManager()->redo();
                                    });
    connect(edit, &QMenu::aboutToShow, undo, [target, undo, redo] {
        UndoManager *manager = target ? target->undoManager() : nullptr;
        undo->setEnabled(manager && manager->canUndo());
        redo->setEnabled(manager && manager->canRedo());
        const QString undoName = manager ? manager->undoActionName() : QString();
        const QString redoName = manager ? manager->redoActionName() : QString();
        undo->setText(menuTitle(QStringLiteral("undo")) + (undoName.isEmpty() ? QString() : QLatin1Char(' ') + undoName));
        redo->setText(menuTitle(QStringLiteral("redo")) + (redoName.isEmpty() ? QString() : QLatin1Char(' ') + redoName));
    });
    connect(edit, &QMenu::aboutToHide, undo, [undo, redo] {
        // Shortcuts stay live while the menu is closed; the actions check for themselves.
        undo->setEnabled(true);
        redo->setEnabled(true);
    });
}
