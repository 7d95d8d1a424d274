/*
 * Hands out one shared monotonic clock, started on first use.
 */
#include "editor/MediaClock.h"

const MediaClock &MediaClock::monotonic()
{
    static const MonotonicClock clock;
    return clock;
}
