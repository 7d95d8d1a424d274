/*
 * Turns a private copy of the document's text into PDF bytes and a preview, and saves those bytes
 * to a file. An option change is stored and announced at once, while the render waits for the next
 * event-loop turn or for a slider's release. A render publishes its data first, then the preview,
 * then the error, so listeners may briefly see new data beside an old preview. The live document
 * is held weakly and is used later only for its file path and writing data.
 */
#include "pdf/PDFExportModel.h"

#include "document/TavelinDocument.h"
#include "document/rtf/RichTextContent.h"
#include "pdf/PDFRenderer.h"
#include "pdf/PopplerDocument.h"
#include "platform/AtomicFile.h"
#include "platform/DocumentTypes.h"
#include "platform/FileError.h"
#include "platform/SavePanel.h"
#include "writing/TavelinWritingDocument.h"
#include "writing/WritingTools.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

PDFExportModel::PDFExportModel(TavelinDocument &document, QObject *parent)
    : QObject(parent), m_text(document.storage().clone()), m_document(&document)
{
    // The copy only serves rendering, so it needs no undo history.
    m_text->setUndoRedoEnabled(false);
    m_title = document.displayName();
    if (const RichTextContentPtr &rich = document.richText())
        m_attributes = rich->documentAttributes();
    if (WritingTools *tools = DocumentWritingTools::of(document))
        m_options = tools->metadata().pdf;
    // An RTF keeps its own page set-up unless another profile was chosen for it.
    if (m_attributes && m_options.profile == QLatin1String("manuscript"))
        m_options.profile = QStringLiteral("original");
    // The first render runs inside the constructor, before anyone can connect to the signals; a
    // view must read the state itself when it is made.
    regenerate();
}

PDFExportModel::~PDFExportModel() = default;

TavelinDocument *PDFExportModel::document() const
{
    return m_document;
}

void PDFExportModel::setOptions(const PDFExportOptions &options)
{
    const bool newProfile = options.profile != m_options.profile;
    m_options = options;
    // The preset overrides the margin and page numbers passed in with a new profile: going from
    // manuscript to letter turns 25 mm into 30 and switches page numbers off.
    if (newProfile)
        m_options.selectProfile(options.profile);
    emit optionsChanged();
    scheduleRender();
}

void PDFExportModel::setProfile(const QString &profile)
{
    PDFExportOptions options = m_options;
    options.profile = profile;
    setOptions(options);
}

void PDFExportModel::setPaper(const QString &paper)
{
    PDFExportOptions options = m_options;
    options.paper = paper;
    setOptions(options);
}

void PDFExportModel::setMarginMM(double marginMM)
{
    PDFExportOptions options = m_options;
    options.marginMM = marginMM;
    setOptions(options);
}

void PDFExportModel::setPageNumbers(bool on)
{
    PDFExportOptions options = m_options;
    options.pageNumbers = on;
    setOptions(options);
}

void PDFExportModel::scheduleRender()
{
    // A slider drag or a profile with its preset changes the options several times in one
    // turn; the text is laid out once for all of them.
    if (m_renderPending)
        return;
    // Set even while held, so that the release knows a render is owed.
    m_renderPending = true;
    if (m_renderHeld)
        return;
    QTimer::singleShot(0, this, [this] {
        // Both flags are checked again when the timer fires: a direct render may have done the
        // work already, or a drag may have begun, in which case the pending flag stays set for the
        // release.
        if (m_renderPending && !m_renderHeld)
            regenerate();
    });
}

void PDFExportModel::setRenderHeld(bool held)
{
    m_renderHeld = held;
    if (!held && m_renderPending) {
        // Cleared first, or scheduling would take the render for one already queued and return
        // without starting a timer.
        m_renderPending = false;
        scheduleRender();
    }
}

void PDFExportModel::regenerate()
{
    m_renderPending = false;
    // Results are gathered in locals, so the members change only once the outcome of both
    // rendering and loading is known.
    std::optional<QByteArray> bytes;
    std::shared_ptr<PopplerDocument> preview;
    std::optional<QString> failure;
    try {
        bytes = PDFRenderer::render(*m_text, m_attributes, m_options);
        Error error;
        preview = PopplerDocument::load(*bytes, &error);
        // Bytes that can't be opened again count as a failed render and are never offered for
        // saving.
        if (!preview)
            throw fileError(CocoaError::fileReadCorruptFile);
    } catch (const Error &error) {
        failure = error.description;
    }
    if (failure) {
        // A failure also drops the previous render, so a save can't write a PDF that no longer
        // matches the options.
        m_data.reset();
        emit dataChanged();
        m_preview.reset();
        emit previewChanged();
        setError(failure);
        return;
    }
    m_data = std::move(bytes);
    emit dataChanged();
    m_preview = std::move(preview);
    emit previewChanged();
    setError(std::nullopt);
}

void PDFExportModel::setError(const std::optional<QString> &error)
{
    m_error = error;
    emit errorChanged();
}

QString PDFExportModel::proposedName(const QString &title)
{
    // The title without its last extension; "/" can't stand in a file name here.
    QString base = title;
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    // "notes.txt" becomes "notes.pdf". A leading dot or a trailing one is no extension, and
    // neither is one followed by a slash: "1.2/3" keeps its dot and becomes "1.2-3.pdf".
    if (dot > 0 && dot < base.size() - 1 && !base.mid(dot + 1).contains(QLatin1Char('/')))
        base.truncate(dot);
    base.replace(QLatin1Char('/'), QLatin1Char('-'));
    if (base.isEmpty())
        base = QStringLiteral("Tavelin");
    return base + QStringLiteral(".pdf");
}

void PDFExportModel::save()
{
    if (!m_data || !m_window)
        return;
    SavePanel panel;
    panel.allowedType = DocumentTypes::pdf;
    panel.nameFieldStringValue = proposedName(m_title);
    const QString source = m_document ? m_document->filePath() : QString();
    panel.directory = source.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                       : QFileInfo(source).absolutePath();
    // Copied before the dialog opens, so the bytes written don't depend on what happens to the
    // model's data meanwhile.
    const QByteArray bytes = *m_data;
    // The dialog runs its own event loop: the document, and with it this model, may go meanwhile.
    const QPointer<PDFExportModel> self(this);
    // The panel is a local and outlives the model; members may be touched only after the check of
    // self has passed.
    if (!panel.runModal(m_window) || !self || panel.url().isEmpty())
        return;
    try {
        writeFileAtomically(panel.url(), bytes);
    } catch (const Error &error) {
        // The render stays in place after a failed write, so saving can be tried again; the
        // message remains until the next render or save failure replaces it.
        setError(error.description);
        return;
    }
    // The file is written even if the document has gone; only remembering the options is skipped
    // then.
    if (m_document) {
        if (WritingTools *tools = DocumentWritingTools::of(*m_document)) {
            WritingMetadata metadata = tools->metadata();
            metadata.pdf = m_options;
            tools->setMetadata(metadata);
            tools->persist();
        }
    }
    if (m_window)
        m_window->close();
}
