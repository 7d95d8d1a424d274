/*
 * Builds one top-level window per document, with the export model and its view inside, and offers
 * it to the document through a factory. The model is made first because the view reads its title,
 * attributes and first render while being constructed. Showing and closing act on the same window,
 * so options and preview survive a close.
 */
#include "pdf/PDFExportController.h"

#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "document/TavelinDocument.h"
#include "pdf/PDFExportModel.h"
#include "pdf/PDFExportView.h"
#include "platform/Appearance.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

PDFExportController::PDFExportController(TavelinDocument &document)
    : m_window(std::make_unique<QWidget>(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                                      | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint))
{
    m_model = new PDFExportModel(document, m_window.get());
    // The model needs the window as the parent of its save dialog and to close it after a
    // successful save.
    m_model->setWindow(m_window.get());
    // The title is looked up once; the panel's texts follow the language.
    m_window->setWindowTitle(L(QStringLiteral("pdfLayout")));
    m_window->resize(windowWidth, windowHeight);
    m_window->setMinimumSize(minimumWidth, minimumHeight);
    Appearance::applyDark(*m_window);
    m_view = new PDFExportView(*m_model, Settings::shared(), m_window.get());
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // Without a primary screen the window system chooses the position.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), m_window->size());
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
}

// Defined here because deleting the window needs the complete QWidget type, which the header only
// declares.
PDFExportController::~PDFExportController() = default;

void PDFExportController::showWindow()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void PDFExportController::close()
{
    m_window->close();
}

void PDFExportController::install()
{
    TavelinDocument::setPdfExportFactory([](TavelinDocument &document) -> std::unique_ptr<PdfExportLink> {
        return std::make_unique<PDFExportController>(document);
    });
}
