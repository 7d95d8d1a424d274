/*
 * Builds menu bars from a static table and turns clicks and shortcuts into commands. The
 * constructor makes one QAction for each table row that has a command and files it under command
 * and tag; makeBar() walks the same table and hangs those shared actions in fresh menus. A menu
 * about to open enables or disables its actions, after refreshing its window list if it has one;
 * when it hides, all the shared actions are enabled again. A language change retitles the actions
 * once and gives each remembered window a new bar.
 */
#include "app/MainMenu.h"

#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "platform/Appearance.h"
#include "platform/Commands.h"
#include "platform/Document.h"
#include "platform/DocumentController.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace {
// Plain ints, so that ctrl | shift | Qt::Key_S is again one int, a form QKeySequence takes.
constexpr int ctrl = int(Qt::CTRL), shift = int(Qt::SHIFT), alt = int(Qt::ALT);

// A row has one of three shapes: both strings null for a separator, a title key alone for the
// recent submenu, both set for an action. The constructor tests command while makeBar() tests
// titleKey first, so a command without a title key would get an action but show as a separator.
struct Item {
    const char *titleKey;  // null: a separator; "recent": the recent-documents submenu
    const char *command;
    int tag;
    QList<QKeySequence> keys;
};

struct MenuDef {
    const char *titleKey;  // null: the application menu, titled "Tavelin"
    QList<Item> items;
};

// Built on the first call, then shared by the constructor and each makeBar(). A pair of command
// and tag may occur only once: a second row with the same pair would replace the first in
// m_actions.
const QList<MenuDef> &table()
{
    static const QList<MenuDef> menus {
        {nullptr,
         {{"about", "showAbout", 0, {}},
          {nullptr, nullptr, 0, {}},
          {"settings", "showSettings", 0, {QKeySequence(ctrl | Qt::Key_Comma)}},
          {nullptr, nullptr, 0, {}},
          {"quit", "quit", 0, {QKeySequence(ctrl | Qt::Key_Q)}}}},
        {"file",
         {{"new", "newDocument", 0, {QKeySequence(ctrl | Qt::Key_N)}},
          {"open", "openDocument", 0, {QKeySequence(ctrl | Qt::Key_O)}},
          {"recent", nullptr, 0, {}},
          {nullptr, nullptr, 0, {}},
          {"close", "close", 0, {QKeySequence(ctrl | Qt::Key_W)}},
          {"save", "save", 0, {QKeySequence(ctrl | Qt::Key_S)}},
          {"saveAs", "saveAs", 0, {QKeySequence(ctrl | shift | Qt::Key_S)}},
          {nullptr, nullptr, 0, {}},
          {"exportPDF", "exportPDF", 0, {QKeySequence(ctrl | shift | Qt::Key_E)}},
          {"exportRTF", "exportRTF", 0, {}},
          {"exportWord", "exportWord", 0, {}},
          {"print", "print", 0, {QKeySequence(ctrl | Qt::Key_P)}},
          {nullptr, nullptr, 0, {}},
          {"newDemo", "newDemo", 0, {}}}},
        {"edit",
         {{"undo", "undo", 0, {QKeySequence(ctrl | Qt::Key_Z)}},
          {"redo", "redo", 0, {QKeySequence(ctrl | shift | Qt::Key_Z)}},
          {nullptr, nullptr, 0, {}},
          {"cut", "cut", 0, {QKeySequence(ctrl | Qt::Key_X)}},
          {"copy", "copy", 0, {QKeySequence(ctrl | Qt::Key_C)}},
          {"paste", "paste", 0, {QKeySequence(ctrl | Qt::Key_V)}},
          {"selectAll", "selectAll", 0, {QKeySequence(ctrl | Qt::Key_A)}},
          {nullptr, nullptr, 0, {}},
          {"find", "performFindPanelAction", 1, {QKeySequence(ctrl | Qt::Key_F)}},
          {"findNext", "performFindPanelAction", 2, {QKeySequence(ctrl | Qt::Key_G)}},
          {"findPrevious", "performFindPanelAction", 3, {QKeySequence(ctrl | shift | Qt::Key_G)}}}},
        {"view",
         {{"writingTools", "toggleTools", 0, {QKeySequence(ctrl | alt | Qt::Key_I)}},
          {"paragraphFocus", "toggleFocus", 0, {QKeySequence(ctrl | alt | Qt::Key_D)}},
          {"sessionTab", "showSession", 0, {}},
          {"structureTab", "showStructure", 0, {}},
          {"revisionsTab", "showRevisions", 0, {}},
          {nullptr, nullptr, 0, {}},
          {"toggleMode", "toggleMode", 0, {QKeySequence(ctrl | alt | Qt::Key_E)}},
          {"toCursor", "returnToCursor", 0, {QKeySequence(ctrl | alt | Qt::Key_L)}},
          {nullptr, nullptr, 0, {}},
          // "Ctrl++" needs Shift on most layouts; Ctrl+= is the same key without it.
          {"increaseFont", "increaseFont", 0, {QKeySequence(ctrl | Qt::Key_Plus), QKeySequence(ctrl | Qt::Key_Equal)}},
          {"decreaseFont", "decreaseFont", 0, {QKeySequence(ctrl | Qt::Key_Minus)}},
          {"fullscreen", "fullscreen", 0, {QKeySequence(Qt::Key_F11)}}}},
        {"window",
         {{"minimize", "minimize", 0, {QKeySequence(ctrl | Qt::Key_M)}},
          {"zoom", "zoom", 0, {}},
          {"bringAll", "bringAll", 0, {}}}},
        {"help", {{"onboardingWindow", "showOnboarding", 0, {}}}},
    };
    return menus;
}

// The row for "findNext" gets "performFindPanelAction#2"; the tag keeps the three find rows apart.
QString actionKey(const QString &command, int tag)
{
    return command + QLatin1Char('#') + QString::number(tag);
}

QString title(const char *key)
{
    return Appearance::escapedTitle(L(QString::fromLatin1(key)));
}

// The actions every window carries, with or without a bar.
const QStringList &applicationWide()
{
    // Each name needs a row with tag 0 in table(), since installShortcuts() looks it up without a
    // tag and passes the result on unchecked.
    static const QStringList commands {QStringLiteral("quit"), QStringLiteral("newDocument"),
                                       QStringLiteral("openDocument"), QStringLiteral("close"),
                                       QStringLiteral("showSettings")};
    return commands;
}

// These properties tie an action back to its table row. validate() leaves an action without the
// command property alone: separators, submenus, window entries.
constexpr const char *commandProperty = "tavelinCommand";
constexpr const char *tagProperty = "tavelinTag";
constexpr const char *titleKeyProperty = "tavelinTitleKey";
}

MainMenu::MainMenu(DocumentController &documents, QObject *parent)
    : QObject(parent), m_documents(documents), m_language(Settings::shared().language().rawValue())
{
    for (const MenuDef &menu : table())
        for (const Item &item : menu.items) {
            if (!item.command)
                continue;
            // Owned by this object and not by a menu, so the action and its shortcuts outlive a
            // bar that is replaced.
            auto *action = new QAction(this);
            action->setProperty(commandProperty, QString::fromLatin1(item.command));
            action->setProperty(tagProperty, item.tag);
            action->setProperty(titleKeyProperty, QString::fromLatin1(item.titleKey));
            action->setShortcuts(item.keys);
            const QString command = QString::fromLatin1(item.command);
            const int tag = item.tag;
            connect(action, &QAction::triggered, this, [command, tag] { Commands::perform(command, tag); });
            m_actions.insert(actionKey(command, tag), action);
        }
    retitle();
    connect(&Settings::shared(), &Settings::changed, this, [this] {
        // Compares raw values, so a change that leaves the language alone causes no rebuild.
        const QString language = Settings::shared().language().rawValue();
        if (language == m_language)
            return;
        m_language = language;
        // Never inside the signal that may come from a menu of the bar being replaced.
        QTimer::singleShot(0, this, &MainMenu::rebuild);
    });
}

MainMenu::~MainMenu() = default;

QAction *MainMenu::action(const QString &command, int tag) const
{
    return m_actions.value(actionKey(command, tag));
}

void MainMenu::retitle()
{
    for (QAction *action : std::as_const(m_actions))
        action->setText(title(action->property(titleKeyProperty).toString().toLatin1().constData()));
}

void MainMenu::install(QMainWindow &window)
{
    // A destroyed window turns its QPointer null and is swept out here. Installing twice in one
    // window replaces its bar but adds no second entry.
    m_windows.removeAll(nullptr);
    if (!m_windows.contains(&window))
        m_windows.append(&window);
    // The old bar is hidden and deleted later by the window itself.
    window.setMenuBar(makeBar());
}

void MainMenu::installShortcuts(QWidget &window)
{
    for (const QString &command : applicationWide())
        window.addAction(action(command));
}

void MainMenu::rebuild()
{
    // Covers the shared actions only; the titles of menus and submenus are set anew by makeBar().
    retitle();
    m_windows.removeAll(nullptr);
    for (const QPointer<QMainWindow> &window : std::as_const(m_windows))
        window->setMenuBar(makeBar());
}

QMenuBar *MainMenu::makeBar()
{
    // Made without a parent: setMenuBar() in install() and rebuild() hands it to the window.
    auto *bar = new QMenuBar;
    for (const MenuDef &def : table()) {
        QMenu *menu = bar->addMenu(def.titleKey ? title(def.titleKey) : QStringLiteral("Tavelin"));
        for (const Item &item : def.items) {
            if (!item.titleKey) {
                menu->addSeparator();
            } else if (!item.command) {
                QMenu *recent = menu->addMenu(title(item.titleKey));
                // QMenu shows no tool tips by default; here they give the full path behind each
                // file name.
                recent->setToolTipsVisible(true);
                connect(recent, &QMenu::aboutToShow, this, [this, recent] { fillRecent(*recent); });
            } else {
                menu->addAction(action(QString::fromLatin1(item.command), item.tag));
            }
        }
        // Connected before validate(), and Qt runs slots in the order of connection, so the window
        // list is already fresh when validate() walks the menu.
        if (def.titleKey && QLatin1String(def.titleKey) == QLatin1String("window"))
            connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillWindows(*menu); });
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { validate(*menu); });
        // Shortcuts fire only from enabled actions: enable them again, and check when they fire.
        connect(menu, &QMenu::aboutToHide, this, [this] {
            for (QAction *action : std::as_const(m_actions))
                action->setEnabled(true);
        });
    }
    return bar;
}

void MainMenu::validate(QMenu &menu)
{
    for (QAction *action : menu.actions()) {
        const QVariant command = action->property(commandProperty);
        if (command.isValid())
            action->setEnabled(Commands::validate(command.toString(), action->property(tagProperty).toInt()));
    }
}

void MainMenu::fillRecent(QMenu &menu)
{
    menu.clear();
    for (const QString &path : m_documents.recentDocumentURLs()) {
        QAction *entry = menu.addAction(Appearance::escapedTitle(QFileInfo(path).fileName()));
        entry->setToolTip(path);
        // Files of the same name in two folders look alike in the menu; the captured path decides
        // which one opens.
        connect(entry, &QAction::triggered, this, [this, path] { openRecent(path); });
    }
    // Must come before the separator and the clear entry are added, as the menu is no longer empty
    // after them.
    if (menu.isEmpty())
        menu.addAction(title("noRecent"))->setEnabled(false);
    menu.addSeparator();
    connect(menu.addAction(title("clearRecent")), &QAction::triggered, this,
            [this] { m_documents.clearRecentDocuments(); });
}

void MainMenu::openRecent(const QString &path)
{
    m_documents.openDocument(path, true, [](Document *, bool, const std::optional<Error> &error) {
        if (error)
            DocumentController::presentApplicationError(*error);
    });
}

void MainMenu::fillWindows(QMenu &menu)
{
    // The menu's own items stay; the list after them is made anew.
    for (QAction *action : menu.actions())
        if (action->property("tavelinWindowEntry").toBool()) {
            // Taken out at once, because deleteLater() waits for the event loop and the old entry
            // would still show in the menu now opening. The loop runs over the copy of the list
            // that actions() returned.
            menu.removeAction(action);
            action->deleteLater();
        }
    bool separated = false;
    QWidget *active = QApplication::activeWindow();
    for (Document *document : m_documents.documents())
        for (WindowController *controller : document->windowControllers()) {
            QWidget *window = controller->window();
            if (!window || controller->isClosed())
                continue;
            // The separator comes with the first open window, so without windows there is no stray
            // line. It is marked like the entries and goes with them next time: two windows make
            // three marked actions.
            if (!separated) {
                menu.addSeparator()->setProperty("tavelinWindowEntry", true);
                separated = true;
            }
            QAction *entry = menu.addAction(Appearance::escapedTitle(window->windowTitle()));
            entry->setProperty("tavelinWindowEntry", true);
            entry->setCheckable(true);
            entry->setChecked(window == active);
            // The controller may be gone by the time the entry is clicked; the pointer is then
            // null and the click does nothing.
            QPointer<WindowController> target(controller);
            connect(entry, &QAction::triggered, this, [target] {
                if (target)
                    target->showWindow();
            });
        }
}
