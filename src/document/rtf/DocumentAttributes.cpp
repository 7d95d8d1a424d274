/*
 * Reads the attribute map that describes a document as a whole: as text lines, as a paper size and
 * as margins. The values are variants, so each function looks at the stored type first and treats
 * a missing key or an unsuitable type as not stated.
 */
#include "document/rtf/DocumentAttributes.h"

#include <QDateTime>
#include <QSizeF>

namespace DocumentAttribute {
const QList<InfoString> &infoStrings()
{
    // Each entry refers to its key string rather than copying it, so a key must be an object that
    // outlives this list, as the namespace constants do.
    static const QList<InfoString> list = {
        {"title", title},       {"subject", subject},   {"author", author},
        {"company", company},   {"keywords", keywords}, {"doccomm", comment},
    };
    return list;
}

QStringList describe(const DocumentAttributes &attributes)
{
    QStringList lines;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        const QVariant &value = it.value();
        QString text;
        // A size of 612 by 792 points gives "612x792"; sizes and times are formatted here to keep
        // the output independent of locale.
        if (value.typeId() == QMetaType::QSizeF) {
            const QSizeF size = value.toSizeF();
            text = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        } else if (value.typeId() == QMetaType::QDateTime) {
            text = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        } else {
            text = value.toString();
        }
        lines.append(it.key() + QLatin1Char('=') + text);
    }
    return lines;  // QVariantMap iterates in key order
}

std::optional<QSizeF> statedPaperSize(const DocumentAttributes &attributes)
{
    // A missing key yields an invalid variant, which fails both type tests and so ends as nullopt.
    const QVariant paper = attributes.value(paperSize);
    if (paper.typeId() == QMetaType::QSizeF || paper.typeId() == QMetaType::QSize)
        return paper.toSizeF();
    return std::nullopt;
}

QMarginsF statedMargins(const DocumentAttributes &attributes, QMarginsF margins)
{
    // Takes the setter as a member pointer so that one type check serves all four sides. A left
    // margin stated as 90 replaces the given one; a string, or no value, leaves the given one
    // standing.
    const auto stated = [&](const QString &key, void (QMarginsF::*set)(qreal)) {
        const QVariant value = attributes.value(key);
        switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            (margins.*set)(value.toDouble());
            break;
        default:
            break;
        }
    };
    stated(leftMargin, &QMarginsF::setLeft);
    stated(rightMargin, &QMarginsF::setRight);
    stated(topMargin, &QMarginsF::setTop);
    stated(bottomMargin, &QMarginsF::setBottom);
    return margins;
}
}
