#pragma once

#include "platform/Error.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class Defaults;
class Document;
class QWidget;

using OpenCompletion = std::function<void(Document *document, bool alreadyOpen, const std::optional<Error> &error)>;

// Holds the open documents from open to close, opens files (finishing each open on a later
// event-loop turn, so that an open is really in flight until its completion), keeps the recent
// documents and makes untitled documents. The first controller made becomes the shared one.
class DocumentController : public QObject {
    Q_OBJECT
public:
    explicit DocumentController(QObject *parent = nullptr);
    ~DocumentController() override;

    static DocumentController *shared();

    // Document classes by the class name the type table gives.
    using Factory = std::function<Document *()>;
    static void registerDocumentClass(const QString &className, Factory factory);
    // A new document of the class that opens the type; null when none is registered.
    static Document *makeDocument(const QString &type);

    virtual void openDocument(const QString &path, bool display, OpenCompletion completion);
    // The Open panel: every chosen file is opened with display; failures are presented.
    void openDocumentPanel(QWidget *parent);
    // A new untitled text document with its window shown.
    Document *newDocument();

    const std::vector<Document *> &documents() const { return m_documents; }
    // Takes ownership.
    void addDocument(Document *document);
    void removeDocument(Document *document);
    bool contains(const Document *document) const;
    // The open document whose file is at the path (same file, whatever the spelling).
    Document *documentForPath(const QString &path) const;

    // Most recent first, no duplicates, at most ten.
    QStringList recentDocumentURLs() const;
    void noteNewRecentDocument(const QString &path);
    void clearRecentDocuments();
    // Where the recent documents are stored; the standard defaults unless set (tests).
    void setDefaults(Defaults *defaults) { m_defaults = defaults; }

    void setAutosavingDelay(double seconds);
    double autosavingDelay() const;

    // The quit review over every document; false when the user cancelled the quit.
    bool reviewForQuit(bool interactionAllowed);

    // Presents an error that belongs to no document (a failed open).
    static void presentApplicationError(const Error &error);
    static std::function<void(const Error &error)> applicationErrorPresenter;

signals:
    void documentsChanged();

private:
    void finishOpen(const QString &path, bool display, const OpenCompletion &completion);
    Defaults &defaults() const;

    std::vector<Document *> m_documents;
    Defaults *m_defaults = nullptr;
};
