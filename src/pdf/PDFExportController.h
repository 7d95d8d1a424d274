#pragma once

#include "document/PdfExportLink.h"

#include <QObject>
#include <memory>

class PDFExportModel;
class PDFExportView;
class QWidget;
class TavelinDocument;

// The PDF export window of one document: made by the document's export command through the
// factory that install() sets, kept by the document until its next export or its close.
// Closing the window only hides it.
class PDFExportController : public QObject, public PdfExportLink {
    Q_OBJECT
public:
    static constexpr int windowWidth = 1000;
    static constexpr int windowHeight = 740;
    static constexpr int minimumWidth = 850;
    static constexpr int minimumHeight = 620;

    explicit PDFExportController(TavelinDocument &document);
    ~PDFExportController() override;

    // PdfExportLink
    void showWindow() override;
    void close() override;

    QWidget *window() const { return m_window.get(); }
    PDFExportModel &model() const { return *m_model; }
    PDFExportView &view() const { return *m_view; }

    // Gives text documents their export window.
    static void install();

private:
    std::unique_ptr<QWidget> m_window;
    PDFExportModel *m_model = nullptr;  // owned by the window
    PDFExportView *m_view = nullptr;
};
