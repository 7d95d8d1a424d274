#pragma once

#include "writing/WritingPanelParts.h"

#include <QWidget>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QScrollArea;
class QSlider;
class RevisionComparison;
class RevisionsTab;
class SessionTab;
class Settings;
class StructureTab;
class WritingTools;

// The writing tools' side panel of an editor window: the paragraph-focus switch and intensity,
// the session, structure and revisions tabs, and the writing tools' last error. Made once per
// window on the panel's first showing and kept; it follows the tools and the preferences by
// their signals, updating its widgets in place and looking every text up again.
class WritingPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int widthPx = 300;
    static constexpr double minIntensity = 0.15;
    static constexpr double maxIntensity = 0.65;
    // The slider's integer steps per unit of intensity.
    static constexpr int sliderScale = 1000;

    WritingPanel(WritingTools &tools, Settings &settings, QWidget *parent = nullptr);

    // Where the comparison reads the document's current text; without one the text counts as
    // empty, as for a document that is gone.
    void setCurrentText(std::function<QString()> currentText) { m_currentText = std::move(currentText); }

    // Seconds as "%02d:%02d" minutes and seconds, truncated; minutes are not carried into hours.
    static QString duration(double seconds);
    // A session's or revision's date in the user's locale: abbreviated date, short time.
    static QString dateText(const QDateTime &date);

    // Opens the comparison sheet on a revision (the revisions tab's rows call this).
    void compare(const DocumentRevision &revision);

    const WritingPanelState &state() const { return m_state; }
    // For tests and the panel's snapshots.
    QCheckBox *focusToggle() const { return m_focus; }
    QWidget *intensityRow() const { return m_intensityRow; }
    QSlider *intensitySlider() const { return m_intensity; }
    QList<QAbstractButton *> tabButtons() const;
    QScrollArea *scrollArea() const { return m_scroll; }
    QLabel *errorLine() const { return m_error; }
    SessionTab *sessionTab() const { return m_session; }
    StructureTab *structureTab() const { return m_structure; }
    RevisionsTab *revisionsTab() const { return m_revisions; }
    RevisionComparison *comparison() const { return m_comparison; }

private:
    void refresh();
    void refreshFrame();

    WritingTools &m_tools;
    Settings &m_settings;
    WritingPanelState m_state;
    std::function<QString()> m_currentText;
    QCheckBox *m_focus;
    QWidget *m_intensityRow;
    QLabel *m_intensityLabel;
    QSlider *m_intensity;
    QWidget *m_tabSwitch;
    QButtonGroup *m_tabs;
    QScrollArea *m_scroll;
    SessionTab *m_session;
    StructureTab *m_structure;
    RevisionsTab *m_revisions;
    QLabel *m_error;
    RevisionComparison *m_comparison = nullptr;
};
