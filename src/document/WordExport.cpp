/*
 * Builds a small Word package in memory, either from plain text with one look throughout or from a
 * QTextDocument with each fragment's own format. Both ways turn lines or blocks into paragraphs,
 * let runs() split the text at tabs and line separators, and pass the body with a base style to
 * package(). The base becomes the defaults in the styles part, while each run also carries its
 * full properties. Text is escaped just before it enters the markup.
 */
#include "document/WordExport.h"

#include "app/settings/Settings.h"
#include "document/ZipWriter.h"

#include <QFontInfo>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <cmath>

namespace {
// The part names here, the relationship targets below and the entry names in package() have to
// agree, because a reader finds the parts through them.
const QByteArray contentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "</Types>";

const QByteArray packageRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

// The target is relative to the folder of the part that owns the relationships, so "styles.xml"
// means word/styles.xml.
const QByteArray documentRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";

const char *const wordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// XML 1.0 cannot hold most control characters; they have no visible form in a Word file either.
QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default:
            // Line feeds and carriage returns are dropped too: "a", carriage return, "b" comes out
            // as "ab". Both halves of a surrogate pair pass and are joined again by toUtf8.
            if (c.unicode() >= 0x20 || c == QLatin1Char('\t'))
                out += c;
        }
    }
    return out;
}

QString colorHex(const QColor &color)
{
    // Word wants six hex digits without the number sign: "#ff8000" becomes "FF8000". Any alpha is
    // lost.
    return color.name(QColor::HexRgb).mid(1).toUpper();
}

struct RunStyle {
    QString family;
    double points = 12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    QColor color = Qt::black;
};

// The elements follow the order in which the WordprocessingML schema lists them, so a new property
// belongs at its place in that order, not simply at the end.
QString runProperties(const RunStyle &style)
{
    QString p = QStringLiteral("<w:rPr>");
    if (!style.family.isEmpty()) {
        const QString family = escaped(style.family);
        p += QStringLiteral("<w:rFonts w:ascii=\"%1\" w:hAnsi=\"%1\" w:cs=\"%1\" w:eastAsia=\"%1\"/>").arg(family);
    }
    if (style.bold)
        p += QStringLiteral("<w:b/>");
    if (style.italic)
        p += QStringLiteral("<w:i/>");
    if (style.strike)
        p += QStringLiteral("<w:strike/>");
    p += QStringLiteral("<w:color w:val=\"%1\"/>").arg(colorHex(style.color));
    // Word counts sizes in half points: 10.5 points gives 21. The floor of 2 keeps a tiny or zero
    // size at one point.
    const int halfPoints = std::max(2, int(std::lround(style.points * 2)));
    p += QStringLiteral("<w:sz w:val=\"%1\"/><w:szCs w:val=\"%1\"/>").arg(halfPoints);
    if (style.underline)
        p += QStringLiteral("<w:u w:val=\"single\"/>");
    return p + QStringLiteral("</w:rPr>");
}

// One run's text: tabs and line separators become their own elements.
QString runs(const QString &text, const QString &properties)
{
    QString out;
    QString pending;
    // Closes the text collected so far, so "a", tab, "b" makes three runs with the same
    // properties. Empty text makes none. The preserve attribute keeps leading and trailing spaces,
    // which a reader may otherwise strip.
    auto flush = [&] {
        if (!pending.isEmpty())
            out += QStringLiteral("<w:r>") + properties + QStringLiteral("<w:t xml:space=\"preserve\">")
                   + escaped(pending) + QStringLiteral("</w:t></w:r>");
        pending.clear();
    };
    for (const QChar c : text) {
        if (c == QLatin1Char('\t') || c == QChar::LineSeparator) {
            flush();
            out += QStringLiteral("<w:r>") + properties
                   + (c == QLatin1Char('\t') ? QStringLiteral("<w:tab/>") : QStringLiteral("<w:br/>"))
                   + QStringLiteral("</w:r>");
        } else {
            pending += c;
        }
    }
    flush();
    return out;
}

// The section properties must be the last child of the body. Page measures are in twentieths of a
// point, so each 1440 margin is 72 points.
QByteArray documentPart(const QString &body)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document xmlns:w=\"")
           + wordNamespace + "\"><w:body>" + body.toUtf8()
           + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
             "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\" "
             "w:footer=\"708\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>";
}

// The defaults reach text that has no run properties of its own. Normal sets nothing, so they show
// through it unchanged.
QByteArray stylesPart(const RunStyle &base)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:styles xmlns:w=\"")
           + wordNamespace + "\"><w:docDefaults><w:rPrDefault>" + runProperties(base).toUtf8()
           + "</w:rPrDefault><w:pPrDefault><w:pPr/></w:pPrDefault></w:docDefaults>"
             "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
             "</w:styles>";
}

QByteArray package(const QString &body, const RunStyle &base)
{
    return ZipWriter::archive({{QStringLiteral("[Content_Types].xml"), contentTypes},
                               {QStringLiteral("_rels/.rels"), packageRelationships},
                               {QStringLiteral("word/_rels/document.xml.rels"), documentRelationships},
                               {QStringLiteral("word/document.xml"), documentPart(body)},
                               {QStringLiteral("word/styles.xml"), stylesPart(base)}});
}

double fontPoints(const QFont &font)
{
    // Our on-screen "points" are pixels; Word's points are the same number.
    if (font.pixelSize() > 0)
        return font.pixelSize();
    // QFont answers -1 for the unit it was not set in, so a font sized in points falls through to
    // here, and 12 remains for one with no usable size.
    return font.pointSizeF() > 0 ? font.pointSizeF() : 12;
}

RunStyle styleOf(const QTextCharFormat &format, const QFont &fallback)
{
    RunStyle style;
    const QFont font = format.font();
    const QStringList families = format.fontFamilies().toStringList();
    style.family = !families.isEmpty() ? families.first() : QFontInfo(fallback).family();
    // Without an explicit size, format.font() would carry the application's default size, so the
    // document's default font is used instead.
    style.points = format.hasProperty(QTextFormat::FontPointSize) || format.hasProperty(QTextFormat::FontPixelSize)
                       ? fontPoints(font)
                       : fontPoints(fallback);
    // DemiBold and heavier become bold, since a run is either bold or not; Medium stays regular.
    style.bold = format.fontWeight() >= QFont::DemiBold;
    style.italic = format.fontItalic();
    style.underline = format.fontUnderline();
    style.strike = format.fontStrikeOut();
    if (format.hasProperty(QTextFormat::ForegroundBrush))
        style.color = format.foreground().color();
    return style;
}

// An empty result means no alignment element is written, which Word shows as left aligned. "both"
// is its word for justified.
QString alignment(Qt::Alignment align)
{
    if (align & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (align & Qt::AlignRight)
        return QStringLiteral("right");
    if (align & Qt::AlignJustify)
        return QStringLiteral("both");
    return {};
}
}

namespace WordExport {
QByteArray fromPlainText(const QString &text, const TypingAttributes &attributes)
{
    RunStyle style;
    // The family the font resolves to: a generic name like "monospace" means nothing to Word.
    style.family = QFontInfo(attributes.font).family();
    style.points = fontPoints(attributes.font);
    style.color = attributes.ink;
    const QString properties = runProperties(style);
    // Line spacing is in twentieths of a point: a height of 18.4 gives 368. Zero or less leaves
    // the spacing to Word.
    const int lineTwips = int(std::lround(attributes.lineHeight * 20));
    const QString paragraphProperties =
        lineTwips > 0 ? QStringLiteral("<w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"%1\" w:lineRule=\"exact\"/></w:pPr>").arg(lineTwips)
                      : QString();
    QString body;
    // Splitting keeps empty parts, so empty text still gives one paragraph, and a final newline
    // gives an empty last one.
    for (const QString &line : text.split(QLatin1Char('\n')))
        body += QStringLiteral("<w:p>") + paragraphProperties + runs(line, properties) + QStringLiteral("</w:p>");
    return package(body, style);
}

QByteArray fromDocument(const QTextDocument &document)
{
    const QFont fallback = document.defaultFont();
    QString body;
    // The walk visits blocks inside tables as well, and they come out as ordinary paragraphs. A
    // block without fragments still writes its paragraph, which keeps blank lines.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        body += QStringLiteral("<w:p>");
        const QString jc = alignment(block.blockFormat().alignment());
        if (!jc.isEmpty())
            body += QStringLiteral("<w:pPr><w:jc w:val=\"%1\"/></w:pPr>").arg(jc);
        // The break is a run and must follow the paragraph properties, which have to come first in
        // a paragraph. Standing before the text, it moves the whole paragraph to the new page.
        if (block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            body += QStringLiteral("<w:r><w:br w:type=\"page\"/></w:r>");
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                body += runs(fragment.text(), runProperties(styleOf(fragment.charFormat(), fallback)));
        }
        body += QStringLiteral("</w:p>");
    }
    // Only family and size come from the default font; the rest keeps RunStyle's regular weight
    // and black.
    RunStyle base;
    base.family = QFontInfo(fallback).family();
    base.points = fontPoints(fallback);
    return package(body, base);
}
}
