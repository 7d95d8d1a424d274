#pragma once

// What several benchmarks measure alike: the process's resident memory and whether a window has
// painted yet.
#include <QEvent>
#include <QFile>
#include <QObject>

#include <malloc.h>

namespace BenchSupport {
// The resident set in megabytes (MiB); with trimming, freed heap is handed back first so the figure
// is what stays in use.
inline double residentMegabytes(bool trimFirst = false)
{
    if (trimFirst)
        malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Counts the paint events of the widgets it filters, so a run can end at the first painted frame.
class PaintSpy : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
}
