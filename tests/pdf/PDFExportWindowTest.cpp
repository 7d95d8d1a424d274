// The PDF export window as the user meets it: its controls for plain and rich text, the
// presets, the validation error of a hand-edited margin, saving and cancelling.
#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "document/TavelinDocument.h"
#include "pdf/PDFExportController.h"
#include "pdf/PDFExportModel.h"
#include "pdf/PDFExportView.h"
#include "pdf/PDFPageView.h"
#include "pdf/PopplerDocument.h"
#include "platform/DocumentTypes.h"
#include "platform/Json.h"
#include "platform/SavePanel.h"
#include "writing/TavelinWritingDocument.h"
#include "writing/WritingTools.h"

#include "support/TestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTextCursor>

namespace {
// Paper sizes are in twips, twenty to a point: 12240 / 20 = 612 and 15840 / 20 = 792 points. The
// margins of 1440 are 72 points, one inch.
const QByteArray letterRtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\paperw12240\\paperh15840"
                             "\\margl1440\\margr1440\\margt1440\\margb1440\\f0\\fs24 A letter.\\par}";

// The caller owns the document. The tests declare it before the controller, which takes it by
// reference, so it is destroyed after the controller.
std::unique_ptr<TavelinDocument> documentWith(const QByteArray &bytes, const QString &type)
{
    auto document = std::make_unique<TavelinDocument>();
    document->read(bytes, type);
    return document;
}

WritingTools &toolsOf(TavelinDocument &document)
{
    return *DocumentWritingTools::of(document);
}

// Reads the whole metadata, replaces only the PDF part and writes it back, so other fields
// survive. Going round the window lets a test store values its controls would not produce, such as
// a margin of 60.
void storeOptions(TavelinDocument &document, const PDFExportOptions &options)
{
    WritingMetadata metadata = toolsOf(document).metadata();
    metadata.pdf = options;
    toolsOf(document).setMetadata(metadata);
}

// Reads the stored item values and not the visible names, so the result does not change with the
// language.
QStringList profiles(const PDFExportView &view)
{
    QStringList values;
    for (int i = 0; i < view.profilePicker()->count(); ++i)
        values << view.profilePicker()->itemData(i).toString();
    return values;
}

// Acts as a user's choice. QComboBox emits activated only for user interaction, not for
// setCurrentIndex(), so the signal is sent by hand. A value not in the list fails before an index
// of -1 could clear the box.
void pick(QComboBox *box, const QString &value)
{
    const int index = box->findData(value);
    QVERIFY(index >= 0);
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// The stored "pdf" object of the only metadata.json under the data folder.
std::optional<QJsonObject> storedPdf()
{
    QDirIterator files(qEnvironmentVariable("XDG_DATA_HOME"), {"metadata.json"}, QDir::Files,
                       QDirIterator::Subdirectories);
    if (!files.hasNext())
        return std::nullopt;
    QFile file(files.next());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto object = Json::decodeObject(file.readAll());
    return object ? std::optional(object->value("pdf").toObject()) : std::nullopt;
}
}

class PDFExportWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests. Expected labels are mostly fetched through L(), so they follow
    // the language chosen here.
    void initTestCase()
    {
        Settings::shared().setLanguage(AppLanguage::en);
        DocumentWritingTools::install();
        PDFExportController::install();
    }

    // Runs after each test, failed ones included. The choosers capture locals of their test by
    // reference, so one left installed would refer to variables that are gone.
    void cleanup()
    {
        SavePanel::chooser = nullptr;
    }

    // A rich text document brings its own page, so it gets the extra "original" profile, already
    // selected, and the paper and margin controls are locked while that profile is in force.
    void richTextOpensOnItsOwnPage()
    {
        auto document = documentWith(letterRtf, DocumentTypes::rtf);
        PDFExportController controller(*document);
        const PDFExportView &view = controller.view();
        QCOMPARE(controller.model().options(), (PDFExportOptions {"original", 25, true, "a4"}));
        QCOMPARE(profiles(view), QStringList({"original", "manuscript", "article", "letter"}));
        QCOMPARE(view.profilePicker()->currentText(), L("pdfOriginal"));
        QVERIFY(!view.paperPicker()->isEnabled());
        QVERIFY(!view.marginSlider()->isEnabled());
        QCOMPARE(view.hintLabel()->text(), L("pdfRichLayoutHint"));
        // The RTF's own Letter page, not the options' A4.
        QVERIFY(controller.model().preview());
        QCOMPARE(controller.model().preview()->pageSizePoints(0).toSize(), QSize(612, 792));
        QCOMPARE(view.pageCountLabel()->text(), "1 " + L("pdfPages"));
    }

    // Choosing a profile loads its margin and page-number setting: "letter" gives 30 without
    // numbers, "article" gives 20 with them. The slider then overrides the margin alone, so the
    // result is "article" with 33.
    void plainTextOffersThreeProfilesAndTheirPresets()
    {
        auto document = documentWith("Plain words.", DocumentTypes::plainText);
        PDFExportController controller(*document);
        const PDFExportView &view = controller.view();
        QCOMPARE(profiles(view), QStringList({"manuscript", "article", "letter"}));
        QCOMPARE(view.hintLabel()->text(), L("pdfTextLayoutHint"));
        QVERIFY(view.paperPicker()->isEnabled() && view.marginSlider()->isEnabled());
        const QString mm = " " + L("millimeters");
        QCOMPARE(view.marginLabel()->text(), L("pdfMargins") + ": 25" + mm);

        // The spy is created after the controller, so signals sent during construction are not
        // counted.
        QSignalSpy renders(&controller.model(), &PDFExportModel::dataChanged);
        pick(view.profilePicker(), "letter");
        QCOMPARE(view.marginLabel()->text(), L("pdfMargins") + ": 30" + mm);
        QVERIFY(!view.pageNumbersToggle()->isChecked());
        QCOMPARE(view.marginSlider()->value(), 30);
        pick(view.profilePicker(), "article");
        QCOMPARE(view.marginLabel()->text(), L("pdfMargins") + ": 20" + mm);
        QVERIFY(view.pageNumbersToggle()->isChecked());
        view.marginSlider()->setValue(33);
        // Everything of one turn renders once.
        QTRY_VERIFY(!controller.model().renderPending());
        QCOMPARE(renders.count(), 1);
        QCOMPARE(controller.model().options(), (PDFExportOptions {"article", 33, true, "a4"}));
        QCOMPARE(view.marginLabel()->text(), L("pdfMargins") + ": 33" + mm);
    }

    void sliderDragRendersOnRelease()
    {
        auto document = documentWith("Dragged.", DocumentTypes::plainText);
        PDFExportController controller(*document);
        const PDFExportView &view = controller.view();
        QSignalSpy renders(&controller.model(), &PDFExportModel::dataChanged);
        // A slider marked as held down reports a drag in progress, which is what holds the
        // rendering back.
        view.marginSlider()->setSliderDown(true);
        for (int value : {26, 27, 28}) {
            view.marginSlider()->setValue(value);
            // Gives a queued render the chance to run after each step; without it the count of 0
            // below would prove nothing.
            QCoreApplication::processEvents();
        }
        QCOMPARE(renders.count(), 0);
        QCOMPARE(view.marginLabel()->text(), L("pdfMargins") + ": 28 " + L("millimeters"));
        // Letting go sends the release signal, and the three values of the drag lead to a single
        // render.
        view.marginSlider()->setSliderDown(false);
        QTRY_COMPARE(renders.count(), 1);
        QVERIFY(!controller.model().renderPending());
    }

    void originalKeepsMarginAndNumbers()
    {
        auto document = documentWith(letterRtf, DocumentTypes::rtf);
        PDFExportController controller(*document);
        pick(controller.view().profilePicker(), "letter");
        pick(controller.view().profilePicker(), "original");
        // "original" has no preset of its own, so it keeps the 30 and the missing page numbers
        // that "letter" set, instead of returning to the initial 25 with numbers.
        QCOMPARE(controller.model().options(), (PDFExportOptions {"original", 30, false, "a4"}));
        QVERIFY(!controller.view().marginSlider()->isEnabled());
    }

    // A stored margin outside the accepted range is kept and shown as it is, not clamped. Until a
    // control supplies a valid value there is no preview and no page count, and saving is
    // disabled.
    void handEditedMarginShowsTheValidationError()
    {
        auto document = documentWith("Some text.", DocumentTypes::plainText);
        // Must come before the controller is built, because the window takes its options from the
        // metadata at construction.
        storeOptions(*document, {"manuscript", 60, true, "a4"});
        PDFExportController controller(*document);
        const PDFExportView &view = controller.view();
        QCOMPARE(controller.model().options().marginMM, 60.0);
        // The window is never shown in this test, so isVisible() would be false for any child;
        // isVisibleTo() tells whether the label would appear if the window did.
        QVERIFY(view.errorLabel()->isVisibleTo(controller.window()));
        QCOMPARE(view.errorLabel()->text(), L("pdfInvalidOptions"));
        QCOMPARE(view.errorLabel()->palette().color(QPalette::WindowText).name(), QStringLiteral("#ff9f0a"));
        QVERIFY(!view.saveButton()->isEnabled());
        QVERIFY(!view.pageCountLabel()->isVisibleTo(controller.window()));
        QCOMPARE(view.marginLabel()->text(), L("pdfMargins") + ": 60 " + L("millimeters"));
        QVERIFY(!controller.model().preview());

        // The value has to differ from the one the slider already holds, since a slider sends no
        // signal when its value stays the same.
        view.marginSlider()->setValue(44);
        QTRY_VERIFY(view.saveButton()->isEnabled());
        QVERIFY(!view.errorLabel()->isVisibleTo(controller.window()));
        QVERIFY(view.pageCountLabel()->isVisibleTo(controller.window()));
        QCOMPARE(controller.model().options().marginMM, 44.0);
    }

    // NaN equals nothing, itself included, so the test looks at the labels and not at the options.
    // The margin is shown as a dash, and the preset of "letter" replaces it with 30, which makes
    // the options valid again.
    void notANumberMarginStillOpens()
    {
        auto document = documentWith("Some text.", DocumentTypes::plainText);
        storeOptions(*document, {"manuscript", std::numeric_limits<double>::quiet_NaN(), true, "a4"});
        PDFExportController controller(*document);
        QCOMPARE(controller.view().errorLabel()->text(), L("pdfInvalidOptions"));
        QCOMPARE(controller.view().marginLabel()->text(), L("pdfMargins") + ": — " + L("millimeters"));
        pick(controller.view().profilePicker(), "letter");
        QTRY_VERIFY(controller.view().saveButton()->isEnabled());
    }

    // Follows a save from end to end: the title suggests the file name, the PDF is written, the
    // window hides, and the options reach the document's metadata and the file on disk.
    void savingStoresTheOptionsAndHides()
    {
        auto document = documentWith("Saved words.", DocumentTypes::plainText);
        document->setCustomTitle(QStringLiteral("Notes.rtf"));
        QTemporaryDir dir;
        QString proposed;
        // Replaces the save dialog: it records the suggested name and answers with a path in the
        // temporary folder. Returning nothing would mean that the user cancelled.
        SavePanel::chooser = [&](const SavePanel &panel) -> std::optional<QString> {
            proposed = panel.nameFieldStringValue;
            return dir.filePath(panel.nameFieldStringValue);
        };
        PDFExportController controller(*document);
        controller.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
        pick(controller.view().profilePicker(), "letter");
        // Picking a profile leaves a render pending; waiting for it means the click meets a
        // settled model.
        QTRY_VERIFY(!controller.model().renderPending());
        controller.view().saveButton()->click();
        QCOMPARE(proposed, QStringLiteral("Notes.pdf"));
        QFile file(dir.filePath("Notes.pdf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(5), QByteArray("%PDF-"));
        QVERIFY(!controller.window()->isVisible());
        QCOMPARE(toolsOf(*document).metadata().pdf, (PDFExportOptions {"letter", 30, false, "a4"}));
        // The metadata check above reads memory; this one reads the JSON file, so it fails if the
        // options were never written out.
        const auto stored = storedPdf();
        QVERIFY(stored);
        QCOMPARE(stored->value("profile").toString(), QStringLiteral("letter"));
        QCOMPARE(stored->value("marginMM").toDouble(), 30.0);

        // The next window starts from what was saved.
        PDFExportController again(*document);
        QCOMPARE(again.model().options(), (PDFExportOptions {"letter", 30, false, "a4"}));
    }

    void cancelAndFailedWriteChangeNothing_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled") << true;
        QTest::newRow("folder missing") << false;
    }
    // Options are stored only after a successful write. Whether the user cancels or the write
    // fails, the window stays open with its preview, the save button still works and the metadata
    // keeps its defaults.
    void cancelAndFailedWriteChangeNothing()
    {
        QFETCH(bool, cancel);
        auto document = documentWith("Kept words.", DocumentTypes::plainText);
        QTemporaryDir dir;
        SavePanel::chooser = [&](const SavePanel &) -> std::optional<QString> {
            if (cancel)
                return std::nullopt;
            // The folder "missing" is never created, so the file cannot be opened for writing.
            return dir.filePath("missing/out.pdf");
        };
        PDFExportController controller(*document);
        controller.showWindow();
        pick(controller.view().profilePicker(), "article");
        QTRY_VERIFY(!controller.model().renderPending());
        controller.view().saveButton()->click();
        QVERIFY(controller.window()->isVisible());
        QCOMPARE(toolsOf(*document).metadata().pdf, PDFExportOptions());
        QVERIFY(controller.view().saveButton()->isEnabled());
        // Cancelling is no error, so the label is expected only in the failing case: for cancel =
        // true the expected value is false.
        QCOMPARE(controller.view().errorLabel()->isVisibleTo(controller.window()), !cancel);
        QVERIFY(controller.model().preview());
    }

    void proposedNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("extension replaced") << "Notes.rtf" << "Notes.pdf";
        QTest::newRow("no extension") << "Chapter" << "Chapter.pdf";
        QTest::newRow("untitled") << "Tavelin" << "Tavelin.pdf";
        // A slash would split the name into a folder and a file, so it becomes a hyphen.
        QTest::newRow("slash replaced") << "Act 1/Scene 2" << "Act 1-Scene 2.pdf";
        // The dot at the start is not taken for an extension; otherwise the whole name would be
        // dropped and only ".pdf" would remain.
        QTest::newRow("leading dot kept") << ".notes" << ".notes.pdf";
    }
    void proposedNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(PDFExportModel::proposedName(title), name);
    }

    // The window works on a copy of the text taken when it was built. Picking another profile
    // forces a new render, so the test shows that even later renders use the copy and not the live
    // document.
    void laterEditsDontReachTheWindow()
    {
        auto document = documentWith("Before.", DocumentTypes::plainText);
        PDFExportController controller(*document);
        // A new cursor stands at position 0, so the live text becomes "After and Before."
        QTextCursor(&document->storage()).insertText("After and ");
        pick(controller.view().profilePicker(), "letter");
        QTRY_VERIFY(!controller.model().renderPending());
        QCOMPARE(controller.model().preview()->pageCount(), 1);
        // The page count would be 1 for either text; this comparison is the one that tells them
        // apart.
        QCOMPARE(controller.model().text().toPlainText(), QStringLiteral("Before."));
    }

    void languageChangeRelabelsThePanelNotTheTitle()
    {
        Settings::shared().setLanguage(AppLanguage::en);
        auto document = documentWith("Words.", DocumentTypes::plainText);
        PDFExportController controller(*document);
        // Read before the switch, because the title is set when the window is made and has to stay
        // in that language while the panel is relabelled.
        const QString title = controller.window()->windowTitle();
        Settings::shared().setLanguage(AppLanguage::ru);
        QCOMPARE(controller.view().saveButton()->text(), QStringLiteral("Сохранить PDF…"));
        QCOMPARE(controller.view().profilePicker()->currentText(), QStringLiteral("Рукопись"));
        QCOMPARE(controller.view().marginLabel()->text(), QStringLiteral("Поля: 25 мм"));
        QCOMPARE(controller.window()->windowTitle(), title);
        // The settings object is shared by the whole program, so the language is put back for the
        // tests that follow.
        Settings::shared().setLanguage(AppLanguage::en);
    }

    void windowAsTheUserSeesIt()
    {
        auto document = documentWith("Shown.", DocumentTypes::plainText);
        document->exportPDF();
        // The document hands out its exporter under a more general type; the cast fails with null
        // if a different exporter was installed.
        auto *first = dynamic_cast<PDFExportController *>(document->pdfExporter());
        QVERIFY(first);
        QWidget *window = first->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), L("pdfLayout"));
        QCOMPARE(window->size(), QSize(1000, 740));
        QCOMPARE(window->minimumSize(), QSize(850, 620));
        const QImage grab = window->grab().toImage();
        // The point lies 5 pixels from the left edge, in the panel beside the preview, which
        // begins at x = 260.
        QCOMPARE(grab.pixelColor(5, grab.height() / 2).name(), QStringLiteral("#24211d"));
        const PDFExportView &view = first->view();
        QCOMPARE(view.preview()->x(), 260);
        QVERIFY(view.saveButton()->y() > view.errorLabel()->y());
        QVERIFY(view.closeButton()->y() > view.saveButton()->y());
        QVERIFY(view.closeButton()->geometry().bottom() > window->height() - 60);
        // The preview shows the white page with the text's black ink inside it.
        const auto inkOnPage = [&] {
            const QImage page = view.preview()->grab().toImage();
            QRect white;
            for (int y = 0; y < page.height(); y += 2)
                for (int x = 0; x < page.width(); x += 2)
                    if (page.pixelColor(x, y) == Qt::white)
                        white |= QRect(x, y, 1, 1);
            for (int y = white.top(); white.isValid() && y <= white.bottom(); ++y)
                for (int x = white.left(); x <= white.right(); ++x)
                    if (qGray(page.pixel(x, y)) < 40)
                        return true;
            return false;
        };
        // The page is drawn some time after the window appears, so the grab is repeated until ink
        // is found or the wait runs out.
        QTRY_VERIFY(inkOnPage());

        // A second export command leaves one window, the new one.
        const QPointer<QWidget> old(window);
        document->exportPDF();
        QVERIFY(!old);
        QVERIFY(document->pdfExporter());
    }
};

TAVELIN_TEST_MAIN(PDFExportWindowTest)
#include "PDFExportWindowTest.moc"
