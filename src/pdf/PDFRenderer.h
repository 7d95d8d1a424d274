#pragma once

#include "document/rtf/DocumentAttributes.h"
#include "pdf/PDFExportOptions.h"

#include <QByteArray>
#include <QMarginsF>
#include <QSizeF>
#include <optional>

class QTextDocument;

// Turns a document's text into the bytes of a paginated PDF. Stateless; main thread only.
class PDFRenderer {
public:
    static constexpr double a4WidthPoints = 595.28;
    static constexpr double a4HeightPoints = 841.89;
    static constexpr double letterWidthPoints = 612;
    static constexpr double letterHeightPoints = 792;
    static constexpr double pointsPerInch = 72;
    static constexpr double millimetersPerInch = 25.4;
    static constexpr double footerPoints = 24;
    static constexpr double labelRisePoints = 12;
    static constexpr double labelFontPoints = 10;
    static constexpr double bodyFontPoints = 12;
    static constexpr double leastTextPoints = 72;
    static constexpr int maximumPages = 10000;

    // The page and its four margins in points, before any check.
    struct Geometry {
        QSizeF page;
        QMarginsF margins;
        bool operator==(const Geometry &other) const = default;
    };

    // The whole PDF. Plain and Word text (no rich attributes) takes the profile's typography;
    // rich text keeps its own, and with "original" its own paper and margins where stated.
    // Throws Cocoa 1570 for invalid options, 512 for an unusable page or output, 640 for more
    // than maximumPages pages or a page that takes no text.
    static QByteArray render(const QTextDocument &text, const std::optional<DocumentAttributes> &richAttributes,
                             const PDFExportOptions &options);

    // The page set-up render uses: the options' paper and margin, replaced value by value by
    // the rich text's own for "original".
    static Geometry geometry(const std::optional<DocumentAttributes> &richAttributes, const PDFExportOptions &options);
};
