#pragma once

#include <QWidget>

class PDFExportModel;
class PDFPageView;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class Settings;

// The export window's content: the options panel on the left, the preview of the last render
// filling the rest. Controls follow the model in place; a language change relabels them.
class PDFExportView : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 260;
    static constexpr int panelSpacing = 18;
    static constexpr int panelPadding = 24;
    static constexpr int titlePixels = 17;
    static constexpr int captionPixels = 11;
    static constexpr int leastMarginMM = 10;
    static constexpr int largestMarginMM = 45;

    PDFExportView(PDFExportModel &model, Settings &settings, QWidget *parent = nullptr);

    // For tests and the window: the controls as the user sees them.
    QComboBox *profilePicker() const { return m_profile; }
    QComboBox *paperPicker() const { return m_paper; }
    QSlider *marginSlider() const { return m_margin; }
    QLabel *marginLabel() const { return m_marginLabel; }
    QCheckBox *pageNumbersToggle() const { return m_pageNumbers; }
    QLabel *hintLabel() const { return m_hint; }
    QLabel *errorLabel() const { return m_error; }
    QLabel *pageCountLabel() const { return m_pageCount; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *closeButton() const { return m_close; }
    PDFPageView *preview() const { return m_preview; }

private:
    void relabel();
    void syncOptions();
    void syncResult();
    void syncPreview();

    PDFExportModel &m_model;
    QLabel *m_heading = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_profileLabel = nullptr;
    QComboBox *m_profile = nullptr;
    QLabel *m_paperLabel = nullptr;
    QComboBox *m_paper = nullptr;
    QLabel *m_marginLabel = nullptr;
    QSlider *m_margin = nullptr;
    QCheckBox *m_pageNumbers = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_snapshot = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_pageCount = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_close = nullptr;
    PDFPageView *m_preview = nullptr;
    const void *m_shownPreview = nullptr;
};
