#pragma once

#include "app/settings/AppLanguage.h"
#include "windows/DefaultApplications.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class Settings;
class SettingsGroup;

// The settings form's default-applications section: one row per document kind with its current
// handlers and an assign button, a footnote and the failure alert. It owns its model, made once.
class DefaultApplicationsSection : public QWidget {
    Q_OBJECT
public:
    explicit DefaultApplicationsSection(Settings &settings, DesktopOperations operations = DesktopOperations::system(),
                                        QWidget *parent = nullptr);

    DefaultApplications &applications() { return m_applications; }
    QPushButton *button(FileAssociation kind) const { return m_rows[kind].button; }
    QLabel *currentLabel(FileAssociation kind) const { return m_rows[kind].current; }
    QWidget *progressIndicator(FileAssociation kind) const { return m_rows[kind].progress; }
    QLabel *footnote() const { return m_footnote; }
    // The alert while the model holds an error, else null.
    QMessageBox *alert() const { return m_alert; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Row {
        QLabel *title = nullptr;
        QLabel *current = nullptr;
        QWidget *progress = nullptr;
        QPushButton *button = nullptr;
    };

    void update();
    void settingsChanged();

    Settings &m_settings;
    DefaultApplications m_applications;
    AppLanguage m_language;
    QLabel *m_header = nullptr;
    SettingsGroup *m_group = nullptr;
    Row m_rows[3];
    QLabel *m_footnote = nullptr;
    QPointer<QMessageBox> m_alert;
};
