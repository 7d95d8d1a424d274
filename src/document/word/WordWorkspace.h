#pragma once

#include <QByteArray>
#include <QString>

// A private temporary folder "Tavelin-Word-" + a new UUID (owner only), made for one read or
// rewrite of a package and removed with everything in it when the workspace goes.
class WordWorkspace {
public:
    WordWorkspace(); // throws the platform's error when the folder cannot be made
    ~WordWorkspace();
    WordWorkspace(const WordWorkspace &) = delete;
    WordWorkspace &operator=(const WordWorkspace &) = delete;

    const QString &path() const { return folder; }
    // Writes a new file at a path relative to the folder and returns its full path; throws the
    // write error.
    QString write(const QString &name, const QByteArray &bytes) const;
    void makeFolder(const QString &name) const;
    // Reads a file of the folder whole; throws the platform's error.
    QByteArray read(const QString &name) const;

    static constexpr const char *namePrefix = "Tavelin-Word-";

private:
    QString folder;
};
