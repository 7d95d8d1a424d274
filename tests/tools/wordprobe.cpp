// wordprobe: the Word package library from the command line, for tests and for checking its
// behaviour from outside.
//   wordprobe text FILE                           the flat text, as UTF-8
//   wordprobe outline FILE                        one line per heading: level, offset, title
//   wordprobe replace FILE START LENGTH TEXT OUT  one replacement of a UTF-16 range, saved to OUT
//   wordprobe save FILE OUT                       the unedited package's bytes, saved to OUT
// TEXT may hold "\n", "\t" and "\\" escapes. A refusal or error prints its domain, code and
// description on standard error and exits with status 2.
#include "document/word/WordPackage.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("wordprobe"), 1, QStringLiteral("cannot read ") + path);
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw Error(QStringLiteral("wordprobe"), 2, QStringLiteral("cannot write ") + path);
}

QString unescape(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text[++i];
            if (next == QLatin1Char('n'))
                out += QLatin1Char('\n');
            else if (next == QLatin1Char('t'))
                out += QLatin1Char('\t');
            else if (next == QLatin1Char('r'))
                out += QLatin1Char('\r');
            else
                out += next;
        } else {
            out += text[i];
        }
    }
    return out;
}

qsizetype number(const QString &text)
{
    bool ok = false;
    const qsizetype value = text.toLongLong(&ok);
    if (!ok)
        throw Error(QStringLiteral("wordprobe"), 3, QStringLiteral("not a number: ") + text);
    return value;
}

int usage()
{
    std::fputs("usage: wordprobe text FILE | outline FILE | replace FILE START LENGTH TEXT OUT | save FILE OUT\n", stderr);
    return 64;
}
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return usage();
    const QString &command = args[0];
    try {
        const WordPackage package(readFile(args[1]));
        if (command == QLatin1String("text") && args.size() == 2) {
            const QByteArray text = package.text().toUtf8();
            std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        } else if (command == QLatin1String("outline") && args.size() == 2) {
            for (const OutlineEntry &entry : package.outline())
                std::printf("%d\t%lld\t%s\n", entry.level, qlonglong(entry.location), entry.title.toUtf8().constData());
        } else if (command == QLatin1String("replace") && args.size() == 6) {
            const auto edited = package.replacing({number(args[2]), number(args[3])}, unescape(args[4]));
            writeFile(args[5], edited->data());
        } else if (command == QLatin1String("save") && args.size() == 3) {
            writeFile(args[2], package.data());
        } else {
            return usage();
        }
    } catch (const Error &error) {
        std::fprintf(stderr, "%s\t%d\t%s\n", error.domain.toUtf8().constData(), error.code,
                     error.description.toUtf8().constData());
        return 2;
    }
    return 0;
}
