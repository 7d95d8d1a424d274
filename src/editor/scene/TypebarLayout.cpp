/*
 * Turns the text of one keystroke into a typebar number from 0 to 46. index() refuses anything but
 * a single visible grapheme, normalizes it, tries the tables through lookup() and falls back to
 * hashed(). The tables work by position: keys() and shifted() must stay aligned with each other,
 * and so must russian() and latin().
 */
#include "editor/scene/TypebarLayout.h"

#include <QTextBoundaryFinder>

namespace {
QStringList split(const QString &literal)
{
    return TypebarLayout::graphemes(literal);
}

std::optional<int> lookup(const QString &c)
{
    using namespace TypebarLayout;
    if (const qsizetype at = keys().indexOf(c); at >= 0)
        return int(at);
    // Takes two steps, since russian() is not in typebar order: "й" is entry 1, latin() has "q"
    // there, and "q" is entry 13 of keys().
    if (const qsizetype at = russian().indexOf(c); at >= 0)
        return int(keys().indexOf(latin().at(at)));
    if (const qsizetype at = shifted().indexOf(c); at >= 0)
        return int(at);
    if (c == QStringLiteral(u"\u2116"))
        return 3;
    return std::nullopt;
}

// Depends only on the code points, and unsigned overflow wraps, so a character keeps its typebar
// from run to run.
int hashed(const QString &text)
{
    quint64 h = 2166136261ULL;
    for (const char32_t scalar : text.toUcs4())
        h = (h ^ scalar) * 16777619ULL;
    return int(h % quint64(TypebarLayout::count));
}
}

namespace TypebarLayout {
const QStringList &keys()
{
    static const QStringList table = split(QStringLiteral("`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./"));
    return table;
}

const QStringList &shifted()
{
    static const QStringList table = split(QStringLiteral("~!@#$%^&*()_+QWERTYUIOP{}|ASDFGHJKL:\"ZXCVBNM<>?"));
    return table;
}

const QStringList &russian()
{
    static const QStringList table = split(QStringLiteral(u"ёйцукенгшщзхъфывапролджэячсмитьбю"));
    return table;
}

const QStringList &latin()
{
    static const QStringList table = split(QStringLiteral("`qwertyuiop[]asdfghjkl;'zxcvbnm,."));
    return table;
}

QStringList graphemes(const QString &text)
{
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start)
            result << text.mid(start, end - start);
        start = end;
    }
    return result;
}

bool isSpaceOrControl(char32_t scalar)
{
    if ((scalar >= 0x09 && scalar <= 0x0D) || scalar == 0x85)
        return true;
    switch (QChar::category(scalar)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
        return true;
    default:
        return false;
    }
}

std::optional<int> index(const std::optional<QString> &input)
{
    if (!input || graphemes(*input).size() != 1)
        return std::nullopt;
    // One such scalar rejects the whole cluster, so an emoji sequence held together by zero-width
    // joiners strikes nothing.
    for (const char32_t scalar : input->toUcs4()) {
        if (isSpaceOrControl(scalar))
            return std::nullopt;
    }
    // Composing lets a letter typed as base plus combining mark match its single table entry;
    // lower case makes "Q" and "q" strike the same bar.
    const QString n = input->normalized(QString::NormalizationForm_C).toLower();
    if (graphemes(n).size() == 1) {
        if (const std::optional<int> found = lookup(n))
            return found;
    }
    return hashed(n);
}

double angle(int index)
{
    // The divisor is count - 1, which puts typebar 23 upright at 0. The index is not clamped.
    return (double(index) / 46.0 * 2.0 + -1.0) * 1.22;
}
}
