/*
 * Expands a printf-style format in one left-to-right pass. Each placeholder is parsed into a Spec,
 * rendered with the argument it names or the next one in turn, and appended to the output. A
 * format that ends inside a placeholder, an argument of the wrong kind, an index past the list or
 * an argument left unused makes the call return nothing, so a caller never gets half-filled text.
 */
#include "platform/Format.h"

#include <cstdio>

namespace {
struct Spec {
    bool leftAlign = false;
    bool zeroPad = false;
    bool plus = false;
    bool space = false;
    int width = 0;
    // -1 means that no precision was given, which differs from an explicit 0.
    int precision = -1;
    QChar conversion;
};

// The width is a minimum: longer text passes through uncut. Left alignment is tested first and so
// overrides zero padding.
QString pad(QString text, const Spec &spec, bool numeric)
{
    if (text.size() >= spec.width)
        return text;
    const qsizetype missing = spec.width - text.size();
    if (spec.leftAlign)
        return text + QString(missing, QLatin1Char(' '));
    if (spec.zeroPad && numeric) {
        // Zeros go between the sign and the digits: "-42" at width 5 becomes "-0042".
        const qsizetype signLength = (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) ? 1 : 0;
        return text.left(signLength) + QString(missing, QLatin1Char('0')) + text.mid(signLength);
    }
    return QString(missing, QLatin1Char(' ')) + text;
}

std::optional<QString> render(const Spec &spec, const FormatArg &arg)
{
    const QChar c = spec.conversion;
    if (c == QLatin1Char('d') || c == QLatin1Char('i') || c == QLatin1Char('u')
        || c == QLatin1Char('x') || c == QLatin1Char('X')) {
        const auto *value = std::get_if<qint64>(&arg);
        if (!value)
            return std::nullopt;
        QString text;
        if (c == QLatin1Char('x') || c == QLatin1Char('X')) {
            // Negative values show as 64-bit two's complement: -1 gives sixteen f digits.
            text = QString::number(static_cast<quint64>(*value), 16);
            if (c == QLatin1Char('X'))
                text = text.toUpper();
        } else {
            text = QString::number(*value);
            if (*value >= 0 && spec.plus)
                text.prepend(QLatin1Char('+'));
            else if (*value >= 0 && spec.space)
                text.prepend(QLatin1Char(' '));
        }
        return pad(text, spec, true);
    }
    if (c == QLatin1Char('f')) {
        const auto *value = std::get_if<double>(&arg);
        if (!value)
            return std::nullopt;
        // printf's own rounding, so a table's "%.1f" reads as it would in C.
        char buffer[512];
        // The cap of 100 decimals keeps the text inside the buffer: the largest double has 309
        // integer digits, so sign, point and decimals bring it to at most 411 characters.
        std::snprintf(buffer, sizeof buffer, "%.*f", spec.precision < 0 ? 6 : qMin(spec.precision, 100), *value);
        QString text = QString::fromLatin1(buffer);
        if (*value >= 0 && spec.plus)
            text.prepend(QLatin1Char('+'));
        return pad(text, spec, true);
    }
    if (c == QLatin1Char('@') || c == QLatin1Char('s')) {
        const auto *value = std::get_if<QString>(&arg);
        if (!value)
            return std::nullopt;
        return pad(spec.precision >= 0 ? value->left(spec.precision) : *value, spec, false);
    }
    return std::nullopt;
}

// Reads digits from i on and leaves i at the first character not taken; with no digits the result
// is 0. Reading stops once the value reaches 10000, so it can't overflow and stays at or below
// 99999.
int readNumber(const QString &format, qsizetype &i)
{
    int value = 0;
    while (i < format.size() && format[i].isDigit() && value < 10000)
        value = value * 10 + format[i++].digitValue();
    return value;
}
}

std::optional<QString> formatChecked(const QString &format, const QList<FormatArg> &args)
{
    QString out;
    QList<bool> used(args.size(), false);
    qsizetype nextArg = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != QLatin1Char('%')) {
            out += format[i];
            continue;
        }
        if (++i >= format.size())
            return std::nullopt;
        if (format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        Spec spec;
        qsizetype index = -1;
        // An explicit position: "%2$@".
        qsizetype look = i;
        // Read on a copy of the position, since the digits may turn out to be flags and width: in
        // "%02d" no "$" follows, so i stays put and "02" is parsed again below.
        const int position = readNumber(format, look);
        if (look < format.size() && format[look] == QLatin1Char('$') && position > 0) {
            index = position - 1;
            i = look + 1;
        }
        for (; i < format.size(); ++i) {
            const QChar f = format[i];
            if (f == QLatin1Char('-')) spec.leftAlign = true;
            else if (f == QLatin1Char('0')) spec.zeroPad = true;
            else if (f == QLatin1Char('+')) spec.plus = true;
            else if (f == QLatin1Char(' ')) spec.space = true;
            else break;
        }
        spec.width = readNumber(format, i);
        if (i < format.size() && format[i] == QLatin1Char('.')) {
            ++i;
            spec.precision = readNumber(format, i);
        }
        // Length modifiers change nothing, as integers arrive as qint64 whatever the format says.
        while (i < format.size() && (format[i] == QLatin1Char('l') || format[i] == QLatin1Char('h')
                                     || format[i] == QLatin1Char('q') || format[i] == QLatin1Char('z')))
            ++i;
        if (i >= format.size())
            return std::nullopt;
        spec.conversion = format[i];
        // Explicit positions don't advance the counter: in "%2$@ %@" the second placeholder takes
        // the first argument.
        if (index < 0)
            index = nextArg++;
        if (index >= args.size())
            return std::nullopt;
        const std::optional<QString> piece = render(spec, args[index]);
        if (!piece)
            return std::nullopt;
        used[index] = true;
        out += *piece;
    }
    // One argument may serve several placeholders, but each must serve at least one.
    for (bool wasUsed : used) {
        if (!wasUsed)
            return std::nullopt;
    }
    return out;
}
