/*
 * Asks for a save location, forces the type's extension on the chosen name and confirms before an
 * existing file is replaced. runModal repeats choosing, name fixing and the question until there
 * is a usable path or the attempt ends; the result is stored only on success. The two static
 * hooks, when set, stand in for the dialogs, so the same flow can run without showing a window.
 */
#include "platform/SavePanel.h"

#include "platform/PlatformText.h"
#include "platform/DocumentTypes.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

std::function<std::optional<QString>(const SavePanel &)> SavePanel::chooser;
std::function<bool(const QString &, QWidget *)> SavePanel::confirmReplace;

namespace {
std::optional<QString> choose(const SavePanel &panel, QWidget *parent)
{
    if (SavePanel::chooser)
        return SavePanel::chooser(panel);
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // We confirm on the name the extension rule gives, not on the one typed.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog.setNameFilter(DocumentTypes::saveFilter(panel.allowedType));
    dialog.setDirectory(panel.directory);
    dialog.selectFile(panel.nameFieldStringValue);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

bool askReplace(const QString &path, QWidget *parent)
{
    if (SavePanel::confirmReplace)
        return SavePanel::confirmReplace(path, parent);
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setText(PlatformText::format(QStringLiteral("replaceFileQuestion"), {QFileInfo(path).fileName()}));
    box.setInformativeText(PlatformText::text(QStringLiteral("replaceFileDetail")));
    // Qt takes a single "&" in a button label as a shortcut mark, so a literal one must be
    // doubled.
    QPushButton *replace = box.addButton(PlatformText::text(QStringLiteral("replace")).replace(QLatin1Char('&'), QLatin1String("&&")),
                                         QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    // Enter picks Cancel, so replacing needs a deliberate choice.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
    // Closing the box counts as a refusal, since only the replace button gives true.
    return box.clickedButton() == replace;
}
}

// For the Word type, "notes.txt" becomes "notes.docx", while "v1.2" keeps its undeclared suffix
// and becomes "v1.2.docx".
QString SavePanel::forcedName(const QString &name, const QString &type)
{
    const QString extension = DocumentTypes::preferredExtension(type);
    const QFileInfo info(name);
    const QString suffix = info.suffix();
    // The base-name test stops a bare ".txt" from passing as complete; it is taken as a base
    // instead and becomes ".txt.txt".
    if (suffix.compare(extension, Qt::CaseInsensitive) == 0 && !info.completeBaseName().isEmpty())
        return name;
    QString base = name;
    if (!suffix.isEmpty() && DocumentTypes::isDeclaredExtension(suffix) && !info.completeBaseName().isEmpty())
        base.chop(suffix.size() + 1);
    if (base.isEmpty())
        base = QStringLiteral("Tavelin");
    return base + QLatin1Char('.') + extension;
}

bool SavePanel::runModal(QWidget *parent)
{
    // A copy, so that another round can start from the last choice without altering this panel's
    // own settings.
    SavePanel proposal = *this;
    for (;;) {
        const std::optional<QString> chosen = choose(proposal, parent);
        if (!chosen || chosen->isEmpty())
            return false;
        const QFileInfo info(*chosen);
        // The checks below must concern the final path: typing "a" for plain text may hit an
        // existing "a.txt".
        const QString path = QDir(info.absolutePath()).filePath(forcedName(info.fileName(), allowedType));
        if (QFileInfo(path).isDir())
            return false;
        if (!QFileInfo::exists(path) || askReplace(path, parent)) {
            m_url = path;
            return true;
        }
        if (chooser)
            return false;  // a scripted chooser would give the same answer again
        // After a refusal the dialog reopens in the chosen folder, showing the name with its
        // forced extension.
        proposal.directory = info.absolutePath();
        proposal.nameFieldStringValue = QFileInfo(path).fileName();
    }
}
