#pragma once

#include "platform/Commands.h"

#include <QHash>
#include <functional>

// The end of every command chain: the application's own commands (about, settings, quit, new,
// open, the demo, the onboarding, bring all to front …), registered by the delegate, and the
// standard edit commands for a plain field that has the focus (the search fields, the settings).
class ApplicationCommands : public CommandReceiver {
public:
    using Handler = std::function<void(int tag)>;
    using Validator = std::function<bool(int tag)>;

    void add(const QString &command, Handler handler, Validator validator = {});

    std::optional<bool> validateCommand(const QString &command, int tag) const override;
    void performCommand(const QString &command, int tag) override;

private:
    struct Entry {
        Handler handler;
        Validator validator;
    };
    QHash<QString, Entry> m_entries;
};
