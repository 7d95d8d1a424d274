/*
 * Reads and sets one boolean under a fixed key, in the given store or else in the standard
 * defaults.
 */
#include "windows/OnboardingPreferences.h"

#include "platform/Defaults.h"

Defaults &OnboardingPreferences::store() const
{
    return defaults ? *defaults : Defaults::standard();
}

bool OnboardingPreferences::isComplete() const
{
    return store().boolean(QString::fromLatin1(key));
}

void OnboardingPreferences::complete() const
{
    Defaults &target = store();
    target.set(QString::fromLatin1(key), true);
    target.sync();
}
