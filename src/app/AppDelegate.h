#pragma once

#include "document/TavelinDocumentController.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class Document;
class QMainWindow;
class QSessionManager;
class TavelinDocument;

// The application's start-up and its document commands: the document controller made first,
// files from the command line, an untitled document when nothing else opened, and quitting
// that keeps every draft.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;

    TavelinDocumentController &documentController() { return m_documentController; }

    void applicationWillFinishLaunching();
    // Files handed to the application: each becomes a pending open.
    void openFiles(const QStringList &paths);
    void applicationDidFinishLaunching();

    // Quit: writes every pending checkpoint now and saves the documents that have a file, then
    // leaves without closing any document, so open recovery records return at the next start.
    void quit();
    // The file paths among the command-line arguments.
    static QStringList filesFromArguments(const QStringList &arguments);

private:
    void didOpenDocument(Document &document);
    void installMenus(QMainWindow &window, TavelinDocument &document);
    void commitData(QSessionManager &manager);

    // Made first, before anything can ask for a document controller.
    TavelinDocumentController m_documentController;
    QPointer<Document> m_startupDocument;
};
