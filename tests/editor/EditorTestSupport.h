#pragma once

// The editor suites' common ground: a document and its typewriter window.
#include "app/settings/Settings.h"
#include "document/StorageText.h"
#include "document/TavelinDocument.h"
#include "editor/EditorWindowController.h"
#include "platform/DocumentTypes.h"

#include <QtTest>
#include <memory>

namespace EditorTest {
// An untitled plain-text document holding the text in the typing attributes.
inline std::unique_ptr<TavelinDocument> plainDocument(const QString &text)
{
    auto document = std::make_unique<TavelinDocument>();
    StorageText::replace(document->storage(), text, Settings::shared().attributes());
    document->setFileType(DocumentTypes::plainText);
    return document;
}

// A document read from the bytes of a type, as an open of a file reads it.
inline std::unique_ptr<TavelinDocument> documentFrom(const QByteArray &bytes, const QString &type)
{
    auto document = std::make_unique<TavelinDocument>();
    document->read(bytes, type);
    document->setFileType(type);
    return document;
}

// The document's typewriter window, shown; null when it never appeared. The document owns it.
inline EditorWindowController *showInEditor(TavelinDocument &document)
{
    auto *controller = new EditorWindowController(document);
    document.addWindowController(controller);
    controller->showWindow();
    return QTest::qWaitForWindowExposed(controller->window()) ? controller : nullptr;
}
}
