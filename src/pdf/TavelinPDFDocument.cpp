/*
 * Loads a PDF through poppler, shows it in one viewer window and prints it page by page as images.
 * read() has to come first: it keeps the PDF that makeWindowControllers() then shares with the
 * viewer. Commands arrive through validateCommand() and performCommand(), which refuse saving and
 * send printing to printDocument(). canPrint() is the one gate for printing, asked by the menus,
 * before the panel and again by the job.
 */
#include "pdf/TavelinPDFDocument.h"

#include "app/settings/Localization.h"
#include "pdf/PDFWindowController.h"
#include "pdf/PopplerDocument.h"
#include "platform/DocumentController.h"
#include "platform/FileError.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <cmath>

namespace {
// Pages print as images of at most this resolution and size: a printer's 1200 dpi would make
// half a gigabyte of one A4 page.
constexpr double maxPrintDpi = 300;
// A4 at 300 dpi needs about 8.7 million pixels, well below this cap of about 50 million; it acts
// on large paper such as A1, which would need about 70 million.
constexpr double maxPrintPixels = 48.0 * 1024 * 1024;

Error printingDenied()
{
    return Error::cocoa(CocoaError::featureUnsupported, L(QStringLiteral("pdfPrintingDenied")));
}
}

// The dialog opens without blocking, so accepted runs later from the event loop. The dialog keeps
// only a pointer to the printer, which the caller must keep alive until then.
TavelinPDFDocument::PrintPanel TavelinPDFDocument::printPanel = [](QPrinter &printer, QWidget *parent,
                                                                    std::function<void()> accepted) {
    auto *dialog = new QPrintDialog(&printer, parent);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // Deleting the dialog also drops the connection, and with it whatever the accepted callback
    // holds.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::accepted, dialog, std::move(accepted));
    dialog->open();
};

TavelinPDFDocument::TavelinPDFDocument() = default;

TavelinPDFDocument::~TavelinPDFDocument()
{
    // The viewer shows our pdf: it goes first.
    deleteWindowControllers();
}

void TavelinPDFDocument::install(MenuInstaller menuInstaller)
{
    PDFWindowController::menuInstaller = std::move(menuInstaller);
    DocumentController::registerDocumentClass(QStringLiteral("TavelinPDFDocument"),
                                              [] { return new TavelinPDFDocument; });
}

QStringList TavelinPDFDocument::writableTypes(SaveOperation) const
{
    return {};
}

// Both checks work on a local PDF, so a throw leaves the document's earlier PDF and bytes as they
// were.
void TavelinPDFDocument::read(const QByteArray &bytes, const QString &)
{
    Error error;
    std::unique_ptr<PopplerDocument> pdf = PopplerDocument::load(bytes, &error);
    if (!pdf)
        throw error;
    if (!pdf->isLocked() && pdf->pageCount() < 1)
        throw Error::cocoa(CocoaError::fileReadCorruptFile, L(QStringLiteral("pdfInvalid")));
    m_pdf = std::move(pdf);
    m_originalData = bytes;
    setHasUndoManager(false);
}

void TavelinPDFDocument::makeWindowControllers()
{
    if (!m_pdf)
        return;
    auto *controller = new PDFWindowController(m_pdf);
    controller->window()->setWindowTitle(displayName());
    m_viewer = controller;
    addWindowController(controller);
    controller->installMenus();
}

// The bytes go out exactly as they were read; nothing is written anew from the parsed PDF.
QByteArray TavelinPDFDocument::data(const QString &)
{
    return m_originalData;
}

// The null test comes first because menus may ask before anything has been read.
bool TavelinPDFDocument::canPrint() const
{
    return m_pdf && !m_pdf->isLocked() && m_pdf->okToPrint();
}

bool TavelinPDFDocument::validateUserInterfaceItem(const QString &action) const
{
    // The same rules as in validateCommand(), under the longer action names; the two have to
    // change together.
    if (action == QLatin1String("saveDocument") || action == QLatin1String("saveDocumentAs")
        || action == QLatin1String("duplicateDocument"))
        return false;
    if (action == QLatin1String("printDocument"))
        return canPrint();
    return Document::validateUserInterfaceItem(action);
}

std::optional<bool> TavelinPDFDocument::validateCommand(const QString &command, int tag) const
{
    // False differs from no answer: Commands::route() stops at the first receiver that answers, so
    // the refusal keeps these commands from reaching the application's receiver.
    if (command == QLatin1String("save") || command == QLatin1String("saveAs") || command == QLatin1String("duplicate"))
        return false;
    if (command == QLatin1String("print"))
        return canPrint();
    return Document::validateCommand(command, tag);
}

// "save" is dropped silently here instead of reaching the base class.
void TavelinPDFDocument::performCommand(const QString &command, int tag)
{
    if (command == QLatin1String("print"))
        printDocument();
    else if (command != QLatin1String("save"))
        Document::performCommand(command, tag);
}

void TavelinPDFDocument::save(const QString &, const QString &, SaveOperation, SaveCompletion completion)
{
    // The completion may be empty; when there is one it runs before save() returns, so a caller
    // waiting for it gets the refusal.
    if (completion)
        completion(fileError(CocoaError::featureUnsupported));
}

void TavelinPDFDocument::print(QPrinter &printer) const
{
    if (!canPrint())
        throw printingDenied();
    // Puts the painter's origin at the corner of the paper instead of the margins; the centring
    // below measures from there.
    printer.setFullPage(true);
    printer.setDocName(displayName());
    QPainter painter;
    if (!painter.begin(&printer))
        throw fileError(CocoaError::fileWriteUnknown);
    const double deviceDpi = printer.resolution();
    const QRectF paperPoints = printer.pageLayout().fullRectPoints();
    for (int i = 0; i < m_pdf->pageCount(); ++i) {
        // begin() has already opened the first sheet. A page without a size is skipped only after
        // this step, so it still leaves a blank sheet and later pages keep their place.
        if (i > 0)
            printer.newPage();
        QSizeF page = m_pdf->pageSizePoints(i);
        if (page.isEmpty())
            continue;
        // Auto-rotation: a landscape page on portrait paper turns a quarter.
        const bool rotate = (page.width() > page.height()) != (paperPoints.width() > paperPoints.height());
        const QSizeF placed = rotate ? page.transposed() : page;
        // The smaller ratio makes both sides fit. Letter (612 x 792) on A4 (595 x 842) gives
        // min(0.972, 1.063) = 0.972; small pages are enlarged the same way.
        const double fit = std::min(paperPoints.width() / placed.width(), paperPoints.height() / placed.height());
        // Scaling by fit keeps the resolution on paper at the limit: an A3 page on A4 has a fit of
        // about 0.71 and renders at about 212 dpi, which shrinks to 300 on the sheet.
        double dpi = std::min(deviceDpi, maxPrintDpi) * fit;
        const double pixels = page.width() * page.height() * dpi * dpi / (72.0 * 72.0);
        // Pixels grow with the square of the dpi, hence the root: a page at four times the cap
        // renders at half the dpi.
        if (pixels > maxPrintPixels)
            dpi *= std::sqrt(maxPrintPixels / pixels);
        const QImage image = m_pdf->renderPage(i, dpi);
        const double toDevice = deviceDpi / 72.0;
        const QSizeF target = placed * fit * toDevice;
        const QPointF origin((paperPoints.width() * toDevice - target.width()) / 2,
                             (paperPoints.height() * toDevice - target.height()) / 2);
        painter.save();
        painter.translate(origin);
        if (rotate) {
            // A quarter turn clockwise about the origin swings the image to the left of it, so the
            // origin first moves right by the target's width. The image's bottom left corner then
            // lands on the target's top left.
            painter.translate(target.width(), 0);
            painter.rotate(90);
        }
        // The rectangle sets the printed size, so a lowered dpi costs sharpness but never changes
        // the size. It is transposed because the painter is already turned.
        painter.drawImage(QRectF(QPointF(0, 0), rotate ? target.transposed() : target), image);
        painter.restore();
    }
    painter.end();
}

void TavelinPDFDocument::printDocument()
{
    if (!canPrint()) {
        presentError(printingDenied());
        return;
    }
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    QPointer<TavelinPDFDocument> self(this);
    // The callback shares the printer, so it outlives this method, and holds the document weakly,
    // so closing it while the panel is open cancels the job. Errors are caught inside because an
    // exception must not pass through Qt's signal delivery.
    printPanel(*printer, window(), [self, printer] {
        if (!self)
            return;
        try {
            self->print(*printer);
        } catch (const Error &error) {
            self->presentError(error);
        }
    });
}
