#pragma once

class Defaults;

// The flag that records that the first-run introduction was left once, by any way.
struct OnboardingPreferences {
    static constexpr const char *key = "didFinishOnboarding";

    // The store holding the flag; the standard defaults unless given.
    Defaults *defaults = nullptr;

    bool isComplete() const;
    // Sets the flag; nothing ever clears it.
    void complete() const;

    bool operator==(const OnboardingPreferences &) const = default;

private:
    Defaults &store() const;
};
