#pragma once

// The panel suites' common ground: the real writing tools over a fake document in a store of
// their own, and the panel over them.
#include "FakeDocument.h"
#include "app/settings/Settings.h"
#include "writing/WritingPanel.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <optional>

class PanelTestBase : public QObject {
protected:
    QTemporaryDir dir;
    std::unique_ptr<WritingStore> store;
    FakeClock clock;
    FakeDocument document;
    std::unique_ptr<WritingTools> tools;
    std::unique_ptr<WritingPanel> panel;

    // An empty store, as at the first start.
    void makeStore()
    {
        QDir(dir.path()).removeRecursively();
        store = std::make_unique<WritingStore>(dir.filePath("Writing"));
    }

    // New tools over the text, with a tab selected when given and a file path when given.
    void makeTools(const QString &text, std::optional<int> tab = std::nullopt, const QString &path = {})
    {
        panel.reset();
        document = FakeDocument();
        document.content = text;
        if (!path.isEmpty())
            document.path = path;
        tools = std::make_unique<WritingTools>(document, *store, clock);
        document.tools = tools.get();
        if (tab)
            tools->setSelectedTab(*tab);
    }

    // The panel over the tools, shown at its width; false when it never appeared.
    bool showPanel(int height = 800)
    {
        panel = std::make_unique<WritingPanel>(*tools, Settings::shared());
        panel->setCurrentText([this] { return document.content; });
        panel->resize(WritingPanel::widthPx, height);
        panel->show();
        return QTest::qWaitForWindowExposed(panel.get());
    }

    void tearDown()
    {
        panel.reset();
        tools.reset();
    }
};
