/*
 * Checks, presets and converts the stored export settings. Reading asks just for the right JSON
 * types, so an out-of-range margin such as 60 loads unchanged and fails only in the validity
 * check. Choosing a profile applies its preset, while assigning the field directly does not.
 */
#include "pdf/PDFExportOptions.h"

#include "platform/FileError.h"
#include "platform/Json.h"

#include <cmath>

namespace {
// Both limits are included, so 10 and 45 are valid. The view's slider has its own pair of limits,
// which must be changed together with these.
constexpr double leastMarginMM = 10;
constexpr double largestMarginMM = 45;
}

bool PDFExportOptions::valid() const
{
    static const QStringList profiles {QStringLiteral("manuscript"), QStringLiteral("article"),
                                       QStringLiteral("letter"), QStringLiteral("original")};
    static const QStringList papers {QStringLiteral("a4"), QStringLiteral("letter")};
    return std::isfinite(marginMM) && marginMM >= leastMarginMM && marginMM <= largestMarginMM
           && profiles.contains(profile) && papers.contains(paper);
}

void PDFExportOptions::selectProfile(const QString &newProfile)
{
    profile = newProfile;
    // This profile has no preset, so the margin and page number setting stay as they were.
    if (newProfile == QLatin1String("original"))
        return;
    // Article gets 20 mm and letter 30; manuscript and any unknown name get 25.
    marginMM = newProfile == QLatin1String("article") ? 20 : newProfile == QLatin1String("letter") ? 30 : 25;
    pageNumbers = newProfile != QLatin1String("letter");
}

QJsonObject PDFExportOptions::toJson() const
{
    if (!std::isfinite(marginMM))
        throw fileError(CocoaError::fileWriteUnknown);
    return QJsonObject {{QStringLiteral("profile"), profile},
                        {QStringLiteral("marginMM"), marginMM},
                        {QStringLiteral("pageNumbers"), pageNumbers},
                        {QStringLiteral("paper"), paper}};
}

std::optional<PDFExportOptions> PDFExportOptions::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto profile = Json::string(object, QStringLiteral("profile"));
    const auto margin = Json::number(object, QStringLiteral("marginMM"));
    const auto pageNumbers = Json::boolean(object, QStringLiteral("pageNumbers"));
    const auto paper = Json::string(object, QStringLiteral("paper"));
    // One missing or mistyped member discards the whole object rather than mixing stored values
    // with defaults.
    if (!profile || !margin || !pageNumbers || !paper)
        return std::nullopt;
    return PDFExportOptions {*profile, *margin, *pageNumbers, *paper};
}
