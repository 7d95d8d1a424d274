#include "document/PrintTextView.h"

#include "app/settings/FontCatalog.h"
#include "document/TavelinDocument.h"
#include "document/rtf/DocumentAttributes.h"
#include "document/rtf/RichTextContent.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontDatabase>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>

namespace {
QFont plainPrintFont()
{
    // The print view's unit is the point, held as one pixel (see the layout device).
    if (auto menlo = FontCatalog::fontNamed(QStringLiteral("Menlo-Regular"), PrintTextView::plainFontPoints))
        return *menlo;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(int(PrintTextView::plainFontPoints));
    font.setWeight(QFont::Normal);
    return font;
}

// The box a line takes in its block: fixed-height lines sit one pitch apart from the block's top.
std::pair<double, double> lineBox(const QTextBlock &block, const QTextLine &line)
{
    const QTextBlockFormat format = block.blockFormat();
    if (format.lineHeightType() == QTextBlockFormat::FixedHeight) {
        const double pitch = format.lineHeight();
        return {line.lineNumber() * pitch, (line.lineNumber() + 1) * pitch};
    }
    return {line.y(), line.y() + line.height()};
}
}

PrintTextView::PrintTextView(const QString &text, double width, const QTextDocument *richText)
    : m_metricsBuffer(std::make_unique<QBuffer>()), m_metrics(std::make_unique<QPdfWriter>(m_metricsBuffer.get()))
{
    // Qt's text layout takes format lengths in 96-dpi pixels and font pixel sizes in device
    // pixels; on a 96-dpi device both are one unit, which the view takes as one point, as the
    // editor's formats (rich text's too) hold points as pixels.
    m_metrics->setResolution(96);
    m_document.reset(richText ? richText->clone() : new QTextDocument());
    m_document->setUndoRedoEnabled(false);
    m_document->documentLayout()->setPaintDevice(m_metrics.get());
    m_document->setDocumentMargin(0);
    if (!richText) {
        m_document->setPlainText(text);
        QTextCursor all(m_document.get());
        all.select(QTextCursor::Document);
        QTextCharFormat chars;
        chars.setFont(plainPrintFont());
        chars.setForeground(Qt::black);
        all.mergeCharFormat(chars);
        QTextBlockFormat blocks;
        blocks.setLineHeight(plainLinePoints, QTextBlockFormat::FixedHeight);
        all.mergeBlockFormat(blocks);
        m_document->setDefaultFont(chars.font());
    }
    m_document->setTextWidth(width);

    QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    double used = 0;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        const QRectF rect = layout->blockBoundingRect(block);
        const QTextLayout *text = block.layout();
        const double blockTop = text->position().y();
        for (int i = 0; i < text->lineCount(); ++i) {
            const auto [top, bottom] = lineBox(block, text->lineAt(i));
            m_lines.append({block.blockNumber(), i, blockTop + top, blockTop + bottom});
            used = std::max(used, blockTop + bottom);
        }
        used = std::max(used, rect.bottom());
    }
    m_size = QSizeF(width, std::max(plainLinePoints, std::ceil(used - 1e-9)));
}

PrintTextView::~PrintTextView()
{
    // The layout refers to the metrics device: the text goes first.
    m_document.reset();
}

QList<PrintTextView::Page> PrintTextView::paginate(double pageHeight) const
{
    QList<Page> pages {Page {}};
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        Page *page = &pages.last();
        if (!page->lines.isEmpty() && line.bottom - page->top > pageHeight + 1e-6) {
            pages.append(Page {line.top, {}});
            page = &pages.last();
        } else if (page->lines.isEmpty()) {
            page->top = i == 0 ? 0 : line.top;
        }
        page->lines.append(i);
    }
    return pages;
}

void PrintTextView::drawPage(QPainter &painter, const Page &page) const
{
    for (int index : page.lines) {
        const Line &line = m_lines[index];
        const QTextLayout *text = m_document->findBlockByNumber(line.block).layout();
        // One line at a time, so no glyph of a neighbouring page reaches this one.
        text->lineAt(line.line).draw(&painter, text->position() - QPointF(0, page.top));
    }
}

PrintOperation PrintOperation::forDocument(const TavelinDocument &document)
{
    PrintOperation operation;
    const QTextDocument *rich = nullptr;
    if (const auto &content = document.richText()) {
        rich = &document.storage();
        const DocumentAttributes &attributes = content->documentAttributes();
        // A stated paper counts only with both sides; stated margins apply without a range test.
        if (const auto paper = DocumentAttribute::statedPaperSize(attributes); paper && paper->width() > 0 && paper->height() > 0)
            operation.paper = *paper;
        operation.margins = DocumentAttribute::statedMargins(attributes, operation.margins);
    }
    const double width = std::max(minimumTextWidth,
                                  operation.paper.width() - operation.margins.left() - operation.margins.right());
    operation.view = std::make_shared<PrintTextView>(document.text(), width, rich);
    return operation;
}

void PrintOperation::configure(QPrinter &printer) const
{
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(paper, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                      QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
}

bool PrintOperation::print(QPagedPaintDevice &device) const
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const double deviceScale = device.logicalDpiX() / 72.0;
    const double printable = std::max(1.0, paper.width() - margins.left() - margins.right());
    const double fit = std::min(1.0, printable / view->size().width());
    const double pageHeight = std::max(1.0, (paper.height() - margins.top() - margins.bottom()) / fit);
    const QList<PrintTextView::Page> pages = view->paginate(pageHeight);
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0 && !device.newPage())
            return false;
        painter.resetTransform();
        painter.scale(deviceScale, deviceScale);
        // Paper is white whatever the windows' appearance.
        painter.fillRect(QRectF(QPointF(0, 0), paper), Qt::white);
        painter.translate(margins.left(), margins.top());
        painter.scale(fit, fit);
        view->drawPage(painter, pages[i]);
    }
    return painter.end();
}
