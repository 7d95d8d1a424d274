#pragma once

#include "platform/DocumentController.h"

// The application's document controller: counts the opens in flight and reports every
// displayed opened document to one callback.
class TavelinDocumentController : public DocumentController {
    Q_OBJECT
public:
    explicit TavelinDocumentController(QObject *parent = nullptr);

    qint64 pendingOpenCount() const { return m_pendingOpenCount; }
    std::function<void(Document &document)> documentDidOpen;

    void openDocument(const QString &path, bool display, OpenCompletion completion) override;

private:
    qint64 m_pendingOpenCount = 0;
};
