/*
 * Makes the text document class known to the base controller and wraps its open call, passing the
 * result on to the caller before the opened-document callback hears of it.
 */
#include "document/TavelinDocumentController.h"

#include "document/TavelinDocument.h"

#include <QPointer>

TavelinDocumentController::TavelinDocumentController(QObject *parent) : DocumentController(parent)
{
    registerDocumentClass(QStringLiteral("TavelinDocument"), [] { return new TavelinDocument; });
}

void TavelinDocumentController::openDocument(const QString &path, bool display, OpenCompletion completion)
{
    ++m_pendingOpenCount;
    QPointer<TavelinDocumentController> self(this);
    DocumentController::openDocument(path, display,
                                     [self, display, completion](Document *document, bool alreadyOpen,
                                                                 const std::optional<Error> &error) {
                                         // The count drops before completion runs, so a completion
                                         // reading it no longer sees its own open.
                                         if (self)
                                             --self->m_pendingOpenCount;
                                         if (completion)
                                             completion(document, alreadyOpen, error);
                                         // self is tested again because completion may have
                                         // destroyed the controller. A document that was already
                                         // open is reported as well.
                                         if (document && display && self && self->documentDidOpen)
                                             self->documentDidOpen(*document);
                                     });
}
