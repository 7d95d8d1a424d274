#pragma once

#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <memory>

class QBuffer;
class QPagedPaintDevice;
class QPainter;
class QPdfWriter;
class QPrinter;
class QTextDocument;
class TavelinDocument;

// The text as it prints: its own copy of the document's text, laid out once in points at the
// printable width, never edited. Plain text prints in the monospaced fallback at 11 pt with 18-pt
// lines, black; rich text keeps its own formatting.
class PrintTextView {
public:
    static constexpr double plainFontPoints = 11;
    static constexpr double plainLinePoints = 18;

    PrintTextView(const QString &text, double width, const QTextDocument *richText);
    ~PrintTextView();
    PrintTextView(const PrintTextView &) = delete;
    PrintTextView &operator=(const PrintTextView &) = delete;

    // width × the greater of one line and the used height rounded up to a whole point.
    QSizeF size() const { return m_size; }
    const QTextDocument &document() const { return *m_document; }

    // One laid-out line, in the view's points.
    struct Line {
        int block = 0;  // block number
        int line = 0;   // line number within the block
        double top = 0;
        double bottom = 0;
    };
    const QList<Line> &lines() const { return m_lines; }

    // Lines placed on pages of the given height: a page holds whole lines only, the first line
    // of a page starts it; a line taller than a page has a page of its own. Always one page.
    struct Page {
        double top = 0;
        QList<int> lines;  // indexes into lines()
    };
    QList<Page> paginate(double pageHeight) const;

    // Draws exactly the page's lines, the page's top at the painter's origin.
    void drawPage(QPainter &painter, const Page &page) const;

private:
    std::unique_ptr<QBuffer> m_metricsBuffer;
    std::unique_ptr<QPdfWriter> m_metrics;  // the layout's device: one pixel is one point
    std::unique_ptr<QTextDocument> m_document;
    QList<Line> m_lines;
    QSizeF m_size;
};

// One print job of a document: a copy of the page set-up made for it (the document's own never
// changes) and its print view.
struct PrintOperation {
    static constexpr double a4Width = 595.28;
    static constexpr double a4Height = 841.89;
    static constexpr double defaultMargin = 50;
    static constexpr double minimumTextWidth = 72;

    QSizeF paper {a4Width, a4Height};
    QMarginsF margins {defaultMargin, defaultMargin, defaultMargin, defaultMargin};
    std::shared_ptr<PrintTextView> view;

    static PrintOperation forDocument(const TavelinDocument &document);

    // Sets the printer's page to this job's paper with no margins of its own: the job places
    // its text itself.
    void configure(QPrinter &printer) const;
    // Paints every page, scaled down to the printable width when the text is wider; false when
    // the device could not be painted on.
    bool print(QPagedPaintDevice &device) const;
};
