/*
 * Turns text into PDF bytes in one pass: options are checked, the page geometry is worked out and
 * checked, the text is laid out and split into pages, and the pages are drawn into a memory
 * buffer. Text without rich attributes is first rebuilt with the profile's typography, while rich
 * text is laid out as it is. Failures leave as exceptions, so a caller gets complete bytes or
 * none. One unit is one point throughout, in layout, pagination and drawing alike.
 */
#include "pdf/PDFRenderer.h"

#include "app/settings/Localization.h"
#include "document/PrintTextView.h"
#include "document/StorageText.h"
#include "platform/FileError.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

namespace {
const QColor labelColor(0x55, 0x55, 0x55);  // one third white

Error invalidOptions()
{
    return Error::cocoa(CocoaError::validation, L(QStringLiteral("pdfInvalidOptions")));
}

// Fonts are sized in pixels: the layout device and the writer both take one pixel as one point.
QFont sized(QFont font, double points)
{
    // Pixel sizes are whole numbers, so a fractional point size is cut down.
    font.setPixelSize(int(points));
    return font;
}

QFont systemFont(double points)
{
    return sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), points);
}

struct Typography {
    QFont font;
    double lineSpacing = 0;
    double paragraphSpacing = 0;
};

Typography typography(const QString &profile)
{
    if (profile == QLatin1String("article")) {
        // Georgia is rarely installed here; the serif hint lets fontconfig pick the desktop's serif.
        QFont georgia(QStringLiteral("Georgia"));
        georgia.setStyleHint(QFont::Serif);
        return {sized(georgia, PDFRenderer::bodyFontPoints), 5, 8};
    }
    if (profile == QLatin1String("letter"))
        return {systemFont(PDFRenderer::bodyFontPoints), 4, 10};
    // Reached for any profile but the two above, "original" included when the text has no rich
    // attributes.
    QFont mono = sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), PDFRenderer::bodyFontPoints);
    mono.setStyleHint(QFont::Monospace);
    mono.setWeight(QFont::Normal);
    return {mono, 8, 0};
}

// The plain text with nothing but the profile's font, black ink and spacing.
std::unique_ptr<QTextDocument> typeset(const QTextDocument &source, const QString &profile)
{
    const Typography type = typography(profile);
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(type.font);
    // The text goes in before the formats are applied, because the selection below covers just
    // what the document holds at that moment.
    document->setPlainText(StorageText::text(source));
    QTextCharFormat chars;
    chars.setFont(type.font);
    chars.setForeground(Qt::black);
    QTextBlockFormat blocks;
    // LineDistanceHeight adds this distance between lines on top of the font's own height, rather
    // than setting the whole line height.
    blocks.setLineHeight(type.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    if (type.paragraphSpacing > 0)
        blocks.setBottomMargin(type.paragraphSpacing);
    QTextCursor all(document.get());
    all.select(QTextCursor::Document);
    all.setBlockFormat(blocks);
    all.setCharFormat(chars);
    return document;
}

// Whole lines per page; throws 640 for a line no page can take or a text past the page limit.
QList<PrintTextView::Page> paginate(const PrintTextView &view, double height)
{
    constexpr double tolerance = 1e-6;
    const QList<PrintTextView::Page> pages = view.paginate(height);
    if (pages.size() > PDFRenderer::maximumPages)
        throw fileError(CocoaError::fileWriteOutOfSpace);
    // A line taller than the page stands alone on one.
    for (const PrintTextView::Page &page : pages)
        if (!page.lines.isEmpty() && view.lines()[page.lines.first()].bottom - page.top > height + tolerance)
            throw fileError(CocoaError::fileWriteOutOfSpace);
    return pages;
}
}

PDFRenderer::Geometry PDFRenderer::geometry(const std::optional<DocumentAttributes> &richAttributes,
                                            const PDFExportOptions &options)
{
    Geometry result;
    result.page = options.paper == QLatin1String("a4") ? QSizeF(a4WidthPoints, a4HeightPoints)
                                                       : QSizeF(letterWidthPoints, letterHeightPoints);
    // 25.4 mm become 72 points, and 20 mm about 56.7.
    const double margin = options.marginMM * pointsPerInch / millimetersPerInch;
    result.margins = QMarginsF(margin, margin, margin, margin);
    // The paper and margin from the options stand unless the profile is "original" and there are
    // rich attributes to read.
    if (options.profile != QLatin1String("original") || !richAttributes)
        return result;
    if (const auto paper = DocumentAttribute::statedPaperSize(*richAttributes))
        result.page = *paper;
    result.margins = DocumentAttribute::statedMargins(*richAttributes, result.margins);
    return result;
}

QByteArray PDFRenderer::render(const QTextDocument &text, const std::optional<DocumentAttributes> &richAttributes,
                               const PDFExportOptions &options)
{
    if (!options.valid())
        throw invalidOptions();

    const Geometry set = geometry(richAttributes, options);
    const QSizeF page = set.page;
    const QMarginsF margins = set.margins;
    const Error unusable = fileError(CocoaError::fileWriteUnknown);
    // The attributes may state any numbers, so infinities, NaN and empty sizes are stopped before
    // they reach the layout.
    if (!std::isfinite(page.width()) || !std::isfinite(page.height()) || !(page.width() > 0) || !(page.height() > 0))
        throw unusable;
    for (double margin : {margins.left(), margins.right(), margins.top(), margins.bottom()})
        if (!std::isfinite(margin) || margin < 0)
            throw unusable;
    const double footer = options.pageNumbers ? footerPoints : 0;
    const double width = page.width() - margins.left() - margins.right();
    const double height = page.height() - margins.top() - margins.bottom() - footer;
    // Also catches margins that together exceed the page, which make these negative. Letter with
    // 72 point margins and page numbers leaves 612 - 144 = 468 by 792 - 144 - 24 = 624.
    if (!(width >= leastTextPoints) || !(height >= leastTextPoints))
        throw unusable;

    std::unique_ptr<QTextDocument> typeset;
    // The local pointer hides the function of the same name, hence the leading colons.
    if (!richAttributes)
        typeset = ::typeset(text, options.profile);
    const PrintTextView view(QString(), width, typeset ? typeset.get() : &text);
    // Freed before pagination and drawing, so the view must have taken what it needs from the
    // document while it was constructed.
    typeset.reset();
    const QList<PrintTextView::Page> pages = paginate(view, height);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        throw unusable;
    {
        // The inner block ends the painter and then the writer while the buffer still exists,
        // before the bytes are returned.
        QPdfWriter writer(&buffer);
        writer.setCreator(QString());
        // Lay out and draw in points; the writer keeps no margin of its own.
        writer.setResolution(int(pointsPerInch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // The writer rounds the page to whole points, and may keep A4 silently for a size it
        // can't take: check the page it will write.
        const QPageSize size(page, QPageSize::Point, QString(), QPageSize::ExactMatch);
        if (!size.isValid() || !writer.setPageSize(size) || writer.pageLayout().fullRectPoints().size() != size.sizePoints()
            || size.sizePoints().isEmpty())
            throw unusable;
        QPainter painter;
        if (!painter.begin(&writer))
            throw unusable;
        const QFont labelFont = systemFont(labelFontPoints);
        // Measured against the writer, so the widths match its 72 dots per inch and not the
        // screen.
        const QFontMetricsF labelMetrics(labelFont, &writer);
        for (int i = 0; i < pages.size(); ++i) {
            // The painter's begin has already opened the first page.
            if (i > 0 && !writer.newPage())
                throw unusable;
            // Painted before the translation, so the white covers the margins too.
            painter.fillRect(QRectF(QPointF(0, 0), page), Qt::white);
            painter.save();
            painter.translate(margins.left(), margins.top());
            view.drawPage(painter, pages[i]);
            // Undoes the shift by the margins and whatever drawPage changed, since the label is
            // placed from the page's corner.
            painter.restore();
            if (options.pageNumbers) {
                const QString label = QString::number(i + 1);
                const double x = (page.width() - labelMetrics.horizontalAdvance(label)) * 0.5;
                // The top of the label, halfway into the footer strip: on Letter with 72 point
                // margins the text area ends at 696 and the label starts at 708. drawText takes a
                // baseline, so the ascent is added below.
                const double y = page.height() - margins.bottom() - labelRisePoints;
                painter.setFont(labelFont);
                painter.setPen(labelColor);
                painter.drawText(QPointF(x, y + labelMetrics.ascent()), label);
            }
        }
        if (!painter.end())
            throw unusable;
    }
    return bytes;
}
