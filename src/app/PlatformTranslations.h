#pragma once

class QString;

// Loads Qt's own translations (standard buttons, file dialogs) for an interface language code.
void installPlatformTranslations(const QString &code);
