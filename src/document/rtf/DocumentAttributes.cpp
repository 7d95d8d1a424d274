#include "document/rtf/DocumentAttributes.h"

#include <QDateTime>
#include <QSizeF>

namespace DocumentAttribute {
const QList<InfoString> &infoStrings()
{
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
}
