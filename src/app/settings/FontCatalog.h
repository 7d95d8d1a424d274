#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <optional>

// The writing fonts the user can choose from, and the shipped font files.
namespace FontCatalog {
struct Entry {
    QString name;
    QString id;    // PostScript name
    QString file;  // base name of the shipped .ttf in "Fonts"; empty for system fonts

    bool operator==(const Entry &other) const = default;
};

const QList<Entry> &vintage();
const QList<Entry> &all();

// Registers the shipped font files for this process only; failures leave the font unavailable.
void registerBundledFonts();

// The font with exactly this PostScript name at a pixel size, when one is installed or registered.
std::optional<QFont> fontNamed(const QString &postScriptName, double pixelSize);
}
