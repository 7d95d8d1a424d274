#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <variant>

// One argument of a printf-style format from the string tables.
using FormatArg = std::variant<qint64, double, QString>;

// Fills a printf-style format ("%lld", "%d", "%02d", "%@", "%.1f", "%1$@", "%%") with the
// arguments. Every placeholder must match the kind of its argument and every argument must
// be used; otherwise there is no result, never a crash.
std::optional<QString> formatChecked(const QString &format, const QList<FormatArg> &args);
