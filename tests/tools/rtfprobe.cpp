// Reads an RTF file as the editor does and prints what it holds, or rewrites it.
//   rtfprobe text FILE          the text, paragraphs as "\n"
//   rtfprobe attrs FILE         the document attributes, "key=value" a line, sorted
//   rtfprobe rewrite FILE OUT   the text written afresh (never the byte copy) to OUT
//   rtfprobe formats FILE       each run as "start length" and its properties
// Errors go to standard error as "domain code description", with exit status 2.
#include "document/rtf/RichTextContent.h"
#include "document/rtf/RtfWriter.h"

#include <QFile>
#include <QGuiApplication>
#include <QTextDocument>
#include <cstdio>

namespace {
// A file that does not open raises an Error, which main() turns into a message and exit status 2.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error::cocoa(CocoaError::fileReadNoSuchFile, QStringLiteral("cannot read ") + path);
    return file.readAll();
}

// Writes by byte count rather than as a format string, so percent signs and null characters in the
// text come through unchanged.
void print(const QString &s)
{
    const QByteArray bytes = s.toUtf8();
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// Family, size and colour are always listed, the rest only where they differ from plain text, in a
// fixed order so that two outputs can be compared. A bold red run of 12 points ends in "size=12
// color=#ff0000 bold".
QString describe(const CharFormat &f)
{
    QStringList p;
    p << QStringLiteral("family=%1").arg(f.family) << QStringLiteral("size=%1").arg(f.pointSize)
      << QStringLiteral("color=%1").arg(f.foreground.name());
    if (f.background.isValid())
        p << QStringLiteral("background=%1").arg(f.background.name());
    if (f.bold)
        p << QStringLiteral("bold");
    if (f.italic)
        p << QStringLiteral("italic");
    if (f.underline != CharFormat::Underline::None)
        p << QStringLiteral("underline=%1").arg(int(f.underline));
    if (f.strike)
        p << QStringLiteral("strike");
    if (f.vertical != CharFormat::Vertical::Normal)
        p << (f.vertical == CharFormat::Vertical::Super ? QStringLiteral("super") : QStringLiteral("sub"));
    if (f.baselineOffset != 0)
        p << QStringLiteral("baseline=%1").arg(f.baselineOffset);
    if (f.letterSpacing != 0)
        p << QStringLiteral("spacing=%1").arg(f.letterSpacing);
    if (f.kerning)
        p << QStringLiteral("kerning");
    if (f.caps != CharFormat::Caps::Mixed)
        p << (f.caps == CharFormat::Caps::All ? QStringLiteral("caps") : QStringLiteral("smallcaps"));
    if (f.hidden)
        p << QStringLiteral("hidden");
    if (f.outline)
        p << QStringLiteral("outline");
    if (f.shadow)
        p << QStringLiteral("shadow");
    if (!f.link.isEmpty())
        p << QStringLiteral("link=%1").arg(f.link);
    return p.join(QLatin1Char(' '));
}

int run(const QStringList &args)
{
    // args[0] is the program, so a command and a file make three; rewrite needs OUT as a fourth.
    if (args.size() < 3 || (args[1] == QLatin1String("rewrite") && args.size() < 4)) {
        fprintf(stderr, "usage: rtfprobe text|attrs|formats FILE | rtfprobe rewrite FILE OUT\n");
        return 2;
    }
    // The file is read before the command is examined, so an unreadable file is reported even when
    // the command is unknown.
    const RichTextContent content(readFile(args[2]));
    const QString &command = args[1];
    if (command == QLatin1String("text")) {
        print(content.originalText().text() + QLatin1Char('\n'));
    } else if (command == QLatin1String("attrs")) {
        for (const QString &line : DocumentAttribute::describe(content.documentAttributes()))
            print(line + QLatin1Char('\n'));
    } else if (command == QLatin1String("rewrite")) {
        // Runs before OUT is opened, because opening truncates: an error thrown here leaves an
        // existing file as it was.
        RichTextContent::checkAttachments(content.originalText());
        DocumentAttributes attributes = content.documentAttributes();
        // Changes only the local copy of the attributes, so the writer is given the RTF type
        // whatever the source declared.
        attributes.insert(DocumentAttribute::documentType, DocumentAttribute::rtfDocumentType);
        QFile out(args[3]);
        // flush() forces buffered bytes out, so that a full disk is noticed here and not lost when
        // the file closes.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || out.write(RtfWriter::write(content.originalText(), attributes)) < 0 || !out.flush())
            throw Error::cocoa(CocoaError::fileWriteUnknown, QStringLiteral("cannot write ") + args[3]);
    } else if (command == QLatin1String("formats")) {
        qsizetype start = 0;
        for (const Paragraph &paragraph : content.originalText().paragraphs) {
            for (const TextRun &run : paragraph.runs) {
                // The description goes in last, so a percent sequence in a link is not taken for a
                // placeholder.
                print(QStringLiteral("%1 %2 %3\n").arg(start).arg(run.text.size()).arg(describe(run.format)));
                start += run.text.size();
            }
            // Counts the paragraph break. After a first paragraph "abc" the next run starts at 4;
            // an empty paragraph without runs prints nothing but still advances by one.
            ++start;
        }
    } else {
        fprintf(stderr, "unknown command\n");
        return 2;
    }
    return 0;
}
}

int main(int argc, char *argv[])
{
    // Has to precede the application object, which loads the platform plugin as it is built. A
    // platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        return run(app.arguments());
    } catch (const Error &error) {
        fprintf(stderr, "%s %d %s\n", qPrintable(error.domain), error.code, error.description.toUtf8().constData());
        return 2;
    }
}
