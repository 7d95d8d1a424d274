/*
 * Supplies the real clock behind WritingClock: steady seconds for differences, UTC dates for
 * storage, through one shared instance built on first use.
 */
#include "writing/WritingClock.h"

#include <chrono>

namespace {
class SystemClock final : public WritingClock {
public:
    double uptime() const override
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};
}

WritingClock &WritingClock::system()
{
    static SystemClock clock;
    return clock;
}
