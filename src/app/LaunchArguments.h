#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for: "--demo", and files given as paths (relative ones against the
// working directory) or as file:// URLs. Other URL schemes are never fetched: they are refused.
struct LaunchArguments {
    QStringList files;    // absolute, cleaned paths, in the order given
    QStringList refused;  // arguments that name no local file
    bool demo = false;

    static LaunchArguments parse(const QStringList &arguments, const QString &workingDirectory);

    bool operator==(const LaunchArguments &) const = default;
};
