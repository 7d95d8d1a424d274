#pragma once

#include <QString>

// The application's resource folder (string tables, fonts, images), found beside the
// executable, in the installed share folder or in the build tree.
namespace Bundle {
QString resourcesPath();
// Points lookups elsewhere; an empty path returns to the usual search.
void setResourcesPath(const QString &path);
// The path of a resource file, or empty when it is missing.
QString resource(const QString &name, const QString &extension, const QString &subdirectory = {});
// The bundle keys shown in the about window.
QString infoValue(const QString &key);
}
