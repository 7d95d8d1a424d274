#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Which of the drawn machine's typebars a typed character strikes, and how far each one swings.
// The keys follow a US keyboard in row order; Russian letters strike the key that carries them
// on the Russian layout; any other printable character gets a stable typebar from a hash.
namespace TypebarLayout {
// Each table holds one character (grapheme cluster) per entry.
const QStringList &keys();
const QStringList &shifted();
const QStringList &russian();
const QStringList &latin();

inline constexpr int count = 47;

// The typebar for the text of one keystroke, or none when nothing should strike.
std::optional<int> index(const std::optional<QString> &input);
// Swing angle in radians, from -1.22 for the first typebar to +1.22 for the last.
double angle(int index);

// Helpers the carriage indicator shares.
QStringList graphemes(const QString &text);
// White space, line breaks, control and format characters (soft hyphen, joiners, BOM).
bool isSpaceOrControl(char32_t scalar);
}
