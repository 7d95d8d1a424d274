#pragma once

#include <QElapsedTimer>

// Seconds on a clock that never steps back. The carriage's motion is a function of elapsed
// time on it, so a late frame never stretches an animation; tests put in a clock they move.
class MediaClock {
public:
    virtual ~MediaClock() = default;
    virtual double now() const = 0;

    // The process's monotonic clock.
    static const MediaClock &monotonic();
};

class MonotonicClock final : public MediaClock {
public:
    MonotonicClock() { timer.start(); }
    double now() const override { return double(timer.nsecsElapsed()) / 1e9; }

private:
    QElapsedTimer timer;
};

// A clock that stands still until told otherwise.
class ManualClock final : public MediaClock {
public:
    explicit ManualClock(double seconds = 0) : seconds(seconds) {}
    double now() const override { return seconds; }
    void set(double value) { seconds = value; }
    void advance(double by) { seconds += by; }

private:
    double seconds;
};
