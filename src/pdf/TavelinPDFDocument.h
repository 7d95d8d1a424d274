#pragma once

#include "pdf/PDFWindowController.h"
#include "platform/Document.h"

#include <QPointer>
#include <functional>
#include <memory>

class PopplerDocument;
class QMainWindow;
class QPrinter;

// A PDF file opened for reading: never saved, duplicated or autosaved, no undo manager; its one
// window is the viewer. Prints when the file allows it, checked again when the job runs.
class TavelinPDFDocument : public Document {
    Q_OBJECT
public:
    TavelinPDFDocument();
    ~TavelinPDFDocument() override;

    // Registers the class under the name the type table gives the PDF type; the viewer windows
    // get their menu bar from the installer.
    using MenuInstaller = std::function<void(QMainWindow &window, Document &document)>;
    static void install(MenuInstaller menuInstaller = {});

    const std::shared_ptr<PopplerDocument> &pdf() const { return m_pdf; }
    PDFWindowController *viewer() const { return m_viewer; }
    const QByteArray &originalData() const { return m_originalData; }

    bool autosavesInPlace() const override { return false; }
    QStringList writableTypes(SaveOperation operation) const override;
    // Refuses (259 "pdfInvalid") what poppler cannot read and an unlocked file without pages;
    // a locked file is taken without counting its pages.
    void read(const QByteArray &bytes, const QString &type) override;
    void makeWindowControllers() override;
    QByteArray data(const QString &type) override;
    bool validateUserInterfaceItem(const QString &action) const override;
    // "save", "saveAs" and "duplicate" never; "print" when the file is unlocked and allows it.
    std::optional<bool> validateCommand(const QString &command, int tag) const override;
    void performCommand(const QString &command, int tag) override;
    void saveDocument() override {}
    void saveDocumentAs() override {}
    // Never writes: a read-only document refuses every save.
    void save(const QString &path, const QString &type, SaveOperation operation, SaveCompletion completion) override;

    bool canPrint() const;
    // Every page scaled to fit the paper, turned to match it; throws 3328 "pdfPrintingDenied"
    // when the file is locked or forbids printing.
    void print(QPrinter &printer) const;
    // The print panel, then the job; a denied print reports 3328.
    void printDocument();

    // The print panel: calls accepted when the user chose to print. Replaceable for tests.
    using PrintPanel = std::function<void(QPrinter &printer, QWidget *parent, std::function<void()> accepted)>;
    static PrintPanel printPanel;

private:
    std::shared_ptr<PopplerDocument> m_pdf;
    QByteArray m_originalData;
    QPointer<PDFWindowController> m_viewer;
};
