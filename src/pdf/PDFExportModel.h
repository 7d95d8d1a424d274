#pragma once

#include "document/rtf/DocumentAttributes.h"
#include "pdf/PDFExportOptions.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextDocument>
#include <memory>
#include <optional>

class PopplerDocument;
class QWidget;
class TavelinDocument;

// One export window's state: a snapshot of the document taken when the window opens, the
// options being edited, and the last render (bytes and preview, or the error). Every
// assignment announces itself; option changes made within one event-loop turn render once.
class PDFExportModel : public QObject {
    Q_OBJECT
public:
    explicit PDFExportModel(TavelinDocument &document, QObject *parent = nullptr);
    ~PDFExportModel() override;

    const PDFExportOptions &options() const { return m_options; }
    // Any change of the options; a new profile brings its preset margin and page numbers.
    void setOptions(const PDFExportOptions &options);
    void setProfile(const QString &profile);
    void setPaper(const QString &paper);
    void setMarginMM(double marginMM);
    void setPageNumbers(bool on);

    const std::shared_ptr<PopplerDocument> &preview() const { return m_preview; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QByteArray> &data() const { return m_data; }
    const QTextDocument &text() const { return *m_text; }
    const std::optional<DocumentAttributes> &attributes() const { return m_attributes; }
    const QString &title() const { return m_title; }
    TavelinDocument *document() const;
    QWidget *window() const { return m_window; }
    void setWindow(QWidget *window) { m_window = window; }
    // Whether a render waits for the event loop.
    bool renderPending() const { return m_renderPending; }
    // While held (a slider being dragged), changes wait and render once on release: a long
    // text takes a while to lay out, which must not stall the drag.
    void setRenderHeld(bool held);

    // Renders the current options now.
    void regenerate();
    // Asks for a file over the window and writes the last render there; after a successful
    // write the options go into the document's writing data and the window closes.
    void save();
    // The file name the save dialog proposes for a document title.
    static QString proposedName(const QString &title);

signals:
    void optionsChanged();
    void previewChanged();
    void errorChanged();
    void dataChanged();

private:
    void setError(const std::optional<QString> &error);
    void scheduleRender();

    PDFExportOptions m_options;
    std::shared_ptr<PopplerDocument> m_preview;
    std::optional<QString> m_error;
    std::optional<QByteArray> m_data;
    std::unique_ptr<QTextDocument> m_text;
    std::optional<DocumentAttributes> m_attributes;
    QString m_title;
    QPointer<TavelinDocument> m_document;
    QPointer<QWidget> m_window;
    bool m_renderPending = false;
    bool m_renderHeld = false;
};
