/*
 * Sends a named command to the first object that answers for it, from the focus widget outwards.
 * chain() lists the candidates, route() picks one, and both validate() and perform() go through
 * route(), so a menu item's state and its action follow the same rule.
 */
#include "platform/Commands.h"

#include "platform/Document.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace {
CommandReceiver *&applicationReceiver()
{
    static CommandReceiver *receiver = nullptr;
    return receiver;
}

void append(std::vector<CommandReceiver *> &receivers, QObject *object)
{
    // An object that is null or no receiver is skipped; a repeated one keeps its first place.
    if (auto *receiver = dynamic_cast<CommandReceiver *>(object))
        if (std::find(receivers.begin(), receivers.end(), receiver) == receivers.end())
            receivers.push_back(receiver);
}
}

namespace Commands {
void setApplicationReceiver(CommandReceiver *receiver)
{
    // The pointer is not owned: set null before the receiver is destroyed.
    applicationReceiver() = receiver;
}

std::vector<CommandReceiver *> chain(QWidget *start)
{
    std::vector<CommandReceiver *> receivers;
    QWidget *widget = start;
    if (!widget)
        widget = QApplication::focusWidget();
    if (!widget)
        widget = QApplication::activeWindow();
    QWidget *window = widget ? widget->window() : nullptr;
    for (QWidget *at = widget; at; at = at->parentWidget()) {
        append(receivers, at);
        // Stops at the window itself, since a dialog's parent would lead on into another window's
        // widgets.
        if (at == window)
            break;
    }
    if (WindowController *controller = WindowController::of(window)) {
        append(receivers, controller);
        append(receivers, controller->document());
    }
    if (applicationReceiver())
        receivers.push_back(applicationReceiver());
    return receivers;
}

Route route(const QString &command, int tag, QWidget *start)
{
    for (CommandReceiver *receiver : chain(start))
        if (const std::optional<bool> enabled = receiver->validateCommand(command, tag))
            return {receiver, *enabled};
    return {};
}

bool validate(const QString &command, int tag, QWidget *start)
{
    return route(command, tag, start).enabled;
}

bool perform(const QString &command, int tag, QWidget *start)
{
    const Route found = route(command, tag, start);
    if (!found.receiver || !found.enabled)
        return false;
    found.receiver->performCommand(command, tag);
    return true;
}
}
