#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// A save panel for one document type: the chosen name always ends in the type's extension,
// and replacing an existing file is confirmed on that final name.
class SavePanel {
public:
    QString directory;             // proposed folder
    QString nameFieldStringValue;  // proposed file name
    QString allowedType;           // the one type identifier the panel saves as

    // Runs the panel window-modal over the parent; true when a file was chosen.
    bool runModal(QWidget *parent);
    // The chosen file's path after runModal returned true.
    QString url() const { return m_url; }

    // The name with the type's extension: a declared document extension of another type is
    // replaced ("notes.rtf" → "notes.txt"), anything else keeps its name and gets one appended.
    static QString forcedName(const QString &name, const QString &type);

    // Stand-ins for the interactive parts, for tests: the chooser returns the path the user
    // typed or nothing for Cancel; the confirmation answers whether to replace a file.
    static std::function<std::optional<QString>(const SavePanel &panel)> chooser;
    static std::function<bool(const QString &path, QWidget *parent)> confirmReplace;

private:
    QString m_url;
};
