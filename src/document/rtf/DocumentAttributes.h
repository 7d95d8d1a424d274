#pragma once

#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <optional>

// What an RTF file states about the document as a whole, by fixed key names. Sizes, margins
// and tab intervals in points (QSizeF or double), the view mode an int, the zoom in percent,
// the info strings QString and the times QDateTime. Only what the file states is present.
using DocumentAttributes = QVariantMap;

namespace DocumentAttribute {
inline const QString paperSize = QStringLiteral("PaperSize");
inline const QString leftMargin = QStringLiteral("LeftMargin");
inline const QString rightMargin = QStringLiteral("RightMargin");
inline const QString topMargin = QStringLiteral("TopMargin");
inline const QString bottomMargin = QStringLiteral("BottomMargin");
inline const QString viewSize = QStringLiteral("ViewSize");
inline const QString viewMode = QStringLiteral("ViewMode");
inline const QString viewZoom = QStringLiteral("ViewZoom");
inline const QString defaultTabInterval = QStringLiteral("DefaultTabInterval");
inline const QString title = QStringLiteral("Title");
inline const QString subject = QStringLiteral("Subject");
inline const QString author = QStringLiteral("Author");
inline const QString company = QStringLiteral("Company");
inline const QString keywords = QStringLiteral("Keywords");
inline const QString comment = QStringLiteral("Comment");
inline const QString creationTime = QStringLiteral("CreationTime");
inline const QString modificationTime = QStringLiteral("ModificationTime");
inline const QString documentType = QStringLiteral("DocumentType");
inline const QString rtfDocumentType = QStringLiteral("RTF");

// RTF's own page when a file gives only one side of it.
inline constexpr int defaultPaperWidthTwips = 12240;
inline constexpr int defaultPaperHeightTwips = 15840;

// The info group's string entries: the RTF destination word and the key it fills.
struct InfoString {
    const char *word;
    const QString &key;
};
const QList<InfoString> &infoStrings();

// One "key=value" line per attribute, sorted by key, for tools and tests.
QStringList describe(const DocumentAttributes &attributes);

// The paper size the file states, whatever its value; absent when it states none.
std::optional<QSizeF> statedPaperSize(const DocumentAttributes &attributes);
// The margins the file states, each over its side of the given ones.
QMarginsF statedMargins(const DocumentAttributes &attributes, QMarginsF margins);
}
