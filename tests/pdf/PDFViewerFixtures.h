#pragma once

// PDF files for the viewer's tests, written with QPdfWriter; the encrypted ones are committed
// under fixtures/pdf with the script that made them.
#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>

namespace PDFViewerFixtures {
inline constexpr QSizeF a4Points(595, 842);

// One page per entry, each line of it set in 14-pt sans from the top.
inline QByteArray pages(const QStringList &pageTexts, QSizeF pagePoints = a4Points)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(QPageSize(pagePoints, QPageSize::Point, QString(), QPageSize::ExactMatch));
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    painter.setFont(font);
    for (int i = 0; i < pageTexts.size(); ++i) {
        if (i > 0)
            writer.newPage();
        int y = 60;
        for (const QString &line : pageTexts[i].split(QLatin1Char('\n'))) {
            painter.drawText(QPointF(50, y), line);
            y += 20;
        }
    }
    painter.end();
    return bytes;
}

// Two pages with six matches of "hello" in three spellings of case.
inline QByteArray sixHellos()
{
    return pages({QStringLiteral("hello world\nsay Hello again\nHELLO in capitals"),
                  QStringLiteral("a second page\nhello there\nand hello and hello, bye")});
}

inline QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(TAVELIN_FIXTURES "/pdf/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}
