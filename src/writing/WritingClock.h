#pragma once

#include <QDateTime>

// Where the writing tools read time: a monotonic uptime in seconds for every difference, and
// the wall clock for the dates stored in sessions and revisions. Tests step their own.
class WritingClock {
public:
    virtual ~WritingClock() = default;
    virtual double uptime() const = 0;
    virtual QDateTime now() const = 0;

    // The system's clocks.
    static WritingClock &system();
};
