#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;
class DocumentController;

// The menu bar of every document window, built from one table over one set of shared actions.
// An action runs its command through the command chain, validated when its menu opens and again
// when it fires (a shortcut fires without any menu). Titles come from the string tables and are
// set again one event-loop turn after a language switch; "Tavelin" stays.
class MainMenu : public QObject {
    Q_OBJECT
public:
    explicit MainMenu(DocumentController &documents, QObject *parent = nullptr);
    ~MainMenu() override;

    // Gives a document window its bar; the window keeps it until the next rebuild.
    void install(QMainWindow &window);
    // The application-wide shortcuts (quit, new, open, close, settings) for a window without a bar.
    void installShortcuts(QWidget &window);

    // The shared action of a command and tag; null when the table has none.
    QAction *action(const QString &command, int tag = 0) const;
    // New bars for every window, titled in the current language.
    void rebuild();

    // Fills a recent-documents menu from the controller's list (done each time it opens).
    void fillRecent(QMenu &menu);
    // Fills the window list below the Window menu's own items.
    void fillWindows(QMenu &menu);

private:
    QMenuBar *makeBar();
    void retitle();
    void validate(QMenu &menu);
    void openRecent(const QString &path);

    DocumentController &m_documents;
    QHash<QString, QAction *> m_actions;  // by "command#tag"
    QList<QPointer<QMainWindow>> m_windows;
    QString m_language;
};
