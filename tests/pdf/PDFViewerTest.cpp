/*
 * Drives the PDF viewer window through its real widgets and checks what a user would see: page
 * label, buttons, unlock form, zoom, copying and language. Each test builds its own Viewer from
 * bytes, either drawn by pages() or read from a fixture, then looks widgets up by object name and
 * clicks or types into them. Results are read back from the widgets, the page view and the
 * validation of commands. The language lives in the shared Settings, so init() resets it before
 * every test. Focus and resizing need the event loop, which is why those checks poll with the QTRY
 * macros.
 */
#include "pdf/PDFPageView.h"
#include "pdf/PDFWindowController.h"
#include "pdf/TavelinPDFDocument.h"
#include "app/settings/Settings.h"
#include "platform/DocumentTypes.h"
#include "support/TestMain.h"

#include "PDFViewerFixtures.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

using namespace PDFViewerFixtures;

namespace {
// A PDF document with its viewer shown, as the document controller makes it.
struct Viewer {
    // Owns the document for the length of one test. The controller below is borrowed from it
    // through viewer() and is not deleted here.
    std::unique_ptr<TavelinPDFDocument> document = std::make_unique<TavelinPDFDocument>();
    PDFWindowController *controller = nullptr;

    // The order matters: a document that holds no PDF makes no window controllers, so the bytes
    // are read first, and viewer() is asked only after makeWindowControllers().
    explicit Viewer(const QByteArray &bytes)
    {
        document->read(bytes, DocumentTypes::pdf);
        // Only the name counts here, since read() already has the bytes; its last part is the
        // window title that opensTwoPagesAtTheFirst() expects.
        document->setFilePath(QStringLiteral("/tmp/viewer-test.pdf"));
        document->makeWindowControllers();
        controller = document->viewer();
        controller->showWindow();
    }
    QWidget *window() const { return controller->window(); }
    template<typename T>
    T *find(const char *name) const
    {
        // findChild() searches all descendants and gives null unless both the object name and the
        // type fit. The callers use the result directly, so the name must belong to an existing
        // widget of type T.
        return window()->findChild<T *>(QString::fromLatin1(name));
    }
    QPushButton *button(const char *name) const { return find<QPushButton>(name); }
    QString label(const char *name) const { return find<QLabel>(name)->text(); }
    PDFPageView *view() const { return controller->pdfView(); }
};
}

class PDFViewerTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void opensTwoPagesAtTheFirst();
    void windowHasTheSizesAndRows();
    void lockedFileShowsOnlyTheUnlockForm();
    void wrongPasswordEmptiesTheField();
    void returnUnlocksAndFitsThePages_data();
    void returnUnlocksAndFitsThePages();
    void restrictedFileDeniesCopy();
    void copyButtonFollowsTheSelection();
    void zoomButtonsStopAtTheLimits();
    void languageSwitchRelabelsTheWindow();
};

// QtTest runs this before each test function and each data row, so a test that stops halfway
// through a language switch can't pass Russian labels on to the next one.
void PDFViewerTest::init()
{
    Settings::shared().setLanguage(AppLanguage::en);
}

void PDFViewerTest::opensTwoPagesAtTheFirst()
{
    Viewer viewer(sixHellos());
    QCOMPARE(viewer.label("pageLabel"), QStringLiteral("1 of 2"));
    QCOMPARE(viewer.window()->windowTitle(), QStringLiteral("viewer-test.pdf"));
    QVERIFY(!viewer.button("previousPage")->isEnabled());
    QVERIFY(viewer.button("nextPage")->isEnabled());
    QVERIFY(!viewer.find<QWidget>("lockedStack")->isVisible());
    QVERIFY(viewer.view()->isVisible());
    // Focus depends on the window becoming active, which happens in the event loop, so this polls
    // instead of checking once.
    QTRY_VERIFY(viewer.view()->hasFocus());
    QCOMPARE(viewer.label("statusLabel"), L(QStringLiteral("pdfReadOnly")));
    // mouseClick() delivers the press and release before it returns, so the label and buttons are
    // compared without waiting.
    QTest::mouseClick(viewer.button("nextPage"), Qt::LeftButton);
    QCOMPARE(viewer.label("pageLabel"), QStringLiteral("2 of 2"));
    QVERIFY(!viewer.button("nextPage")->isEnabled());
    QVERIFY(viewer.button("previousPage")->isEnabled());
}

void PDFViewerTest::windowHasTheSizesAndRows()
{
    Viewer viewer(sixHellos());
    QWidget *window = viewer.window();
    QCOMPARE(window->size(), QSize(PDFWindowController::contentWidthPx, PDFWindowController::contentHeightPx));
    QCOMPARE(window->minimumSize(), QSize(PDFWindowController::minimumWidthPx, PDFWindowController::minimumHeightPx));
    // Widgets sit in nested rows and pos() is relative to the parent, so positions are mapped to
    // the window before they are compared.
    const auto at = [&](QWidget *widget) { return widget->mapTo(window, QPoint(0, 0)); };
    QPushButton *previous = viewer.button("previousPage");
    QCOMPARE(at(previous), QPoint(16, 10));
    QCOMPARE(previous->size(), QSize(34, 28));
    QLineEdit *search = viewer.find<QLineEdit>("pdfSearch");
    QCOMPARE(at(search).x(), 16);
    // The search row starts at 10 + 28 + 8 = 46: the top margin, the height of the first row and
    // the gap. It keeps 16 pixels free on both sides, hence the width less 32.
    QCOMPARE(search->parentWidget()->geometry(), QRect(16, 10 + 28 + 8, window->width() - 32, 28));
    QCOMPARE(viewer.find<QLabel>("resultsLabel")->width(), 140);
    QCOMPARE(at(viewer.find<QLabel>("resultsLabel")).x() + 140, window->width() - 16);
    // The pages begin at 10 + 28 + 8 + 28 + 12 = 86, below both rows, span the full width and end
    // 28 pixels above the bottom, where the status line is.
    QCOMPARE(at(viewer.view()), QPoint(0, 10 + 28 + 8 + 28 + 12));
    QCOMPARE(viewer.view()->width(), window->width());
    QCOMPARE(at(viewer.view()).y() + viewer.view()->height(), window->height() - 28);
    QCOMPARE(at(viewer.button("copyButton")).x() + viewer.button("copyButton")->width(), window->width() - 16);
    QCOMPARE(viewer.button("zoomIn")->toolTip(), L(QStringLiteral("pdfZoomIn")));
    QCOMPARE(viewer.button("nextMatch")->accessibleName(), L(QStringLiteral("findNext")));
    QCOMPARE(search->placeholderText(), L(QStringLiteral("pdfSearch")));
    // The window's own dark background.
    const QImage image = window->grab().toImage();
    // This pixel is 4 above the bottom, inside the 28-pixel strip under the pages, so no page
    // content reaches it. The position is in window units, which match the image's pixels at a
    // device pixel ratio of 1.
    QCOMPARE(image.pixelColor(window->width() / 2, window->height() - 4), QColor(0x25, 0x22, 0x1C));
}

void PDFViewerTest::lockedFileShowsOnlyTheUnlockForm()
{
    Viewer viewer(fixture(QStringLiteral("locked-aes256.pdf")));
    QWidget *form = viewer.find<QWidget>("lockedStack");
    QVERIFY(form->isVisible());
    QVERIFY(!viewer.view()->isVisible());
    // A locked document reports no pages, so the label can't give a position such as "1 of 2".
    QCOMPARE(viewer.label("pageLabel"), QStringLiteral("PDF"));
    QCOMPARE(viewer.label("lockedLabel"), L(QStringLiteral("pdfLocked")));
    QCOMPARE(viewer.label("statusLabel"), L(QStringLiteral("pdfReadOnly")));
    // The name is passed on as the failure message, which tells which button of the list was still
    // enabled.
    for (const char *name : {"previousPage", "nextPage", "zoomIn", "zoomOut", "fit", "copyButton", "previousMatch", "nextMatch"})
        QVERIFY2(!viewer.button(name)->isEnabled(), name);
    QVERIFY(!viewer.find<QLineEdit>("pdfSearch")->isEnabled());
    QCOMPARE(viewer.controller->validateCommand(QStringLiteral("performFindPanelAction"), 2), false);
    // The document answers with an optional, and an empty one is not equal to false: print has to
    // be refused outright, not merely left unanswered.
    QCOMPARE(viewer.document->validateCommand(QStringLiteral("print"), 0), false);
    // Centred where the pages would be.
    const QPoint centre = form->mapTo(viewer.window(), form->rect().center());
    // The view itself is hidden while the file is locked, so its parent stands for the page area.
    QWidget *area = viewer.view()->parentWidget();
    const QPoint viewCentre = area->mapTo(viewer.window(), area->rect().center());
    // One pixel of difference is allowed because QRect::center() rounds down. In an area 501 wide
    // the centre is 250, while a form 100 wide placed at 200 has its centre at 249.
    QVERIFY(std::abs(centre.x() - viewCentre.x()) <= 1 && std::abs(centre.y() - viewCentre.y()) <= 1);
}

void PDFViewerTest::wrongPasswordEmptiesTheField()
{
    Viewer viewer(fixture(QStringLiteral("locked-aes256.pdf")));
    QLineEdit *password = viewer.find<QLineEdit>("password");
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    password->setText(QStringLiteral("wrong"));
    QTest::mouseClick(viewer.button("unlockButton"), Qt::LeftButton);
    // A refused password is cleared so that the next attempt starts from an empty field; the
    // document stays locked and the pages stay hidden.
    QVERIFY(password->text().isEmpty());
    QCOMPARE(viewer.label("lockedLabel"), L(QStringLiteral("pdfWrongPassword")));
    QVERIFY(viewer.controller->pdf()->isLocked());
    QVERIFY(!viewer.view()->isVisible());
    // A settings change puts the prompt back.
    Settings::shared().setLanguage(AppLanguage::en);
    // init() had already chosen English, so the value did not change. The prompt returns only if
    // setting the same language again still reaches the window.
    QCOMPARE(viewer.label("lockedLabel"), L(QStringLiteral("pdfLocked")));
}

void PDFViewerTest::returnUnlocksAndFitsThePages_data()
{
    // The test below runs once per row, and QFETCH looks the columns up by these names and types.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("password");
    QTest::newRow("AES-256") << "locked-aes256.pdf" << "secret";
    QTest::newRow("Cyrillic password") << "locked-cyrillic.pdf" << QStringLiteral("пароль");
}

void PDFViewerTest::returnUnlocksAndFitsThePages()
{
    QFETCH(QString, file);
    QFETCH(QString, password);
    Viewer viewer(fixture(file));
    QLineEdit *field = viewer.find<QLineEdit>("password");
    // Nothing was clicked: the form has to take the focus by itself when a locked file opens.
    // insert() then puts the text in as typing would.
    QTRY_VERIFY(field->hasFocus());
    field->insert(password);  // QTest types Latin-1 only
    // Return in the field must unlock just as the button does; the button is not used here.
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(!viewer.controller->pdf()->isLocked());
    QVERIFY(field->text().isEmpty());
    QVERIFY(!viewer.find<QWidget>("lockedStack")->isVisible());
    QVERIFY(viewer.view()->isVisible());
    QTRY_VERIFY(viewer.view()->hasFocus());
    // After unlocking, the view scales pages to its width. With a viewport of 900 pixels and a
    // margin of 10, for example, the page would be 900 - 2 * 10 = 880 wide.
    QVERIFY(viewer.view()->autoScale());
    QCOMPARE(viewer.view()->pageRect(0).width(), viewer.view()->viewport()->width() - 2 * PDFPageView::marginPx);
    QCOMPARE(viewer.label("pageLabel"), QStringLiteral("1 of 2"));
    QVERIFY(viewer.find<QLineEdit>("pdfSearch")->isEnabled());
    QVERIFY(viewer.button("zoomIn")->isEnabled());
    // The same two commands are refused in lockedFileShowsOnlyTheUnlockForm(), so validation has
    // to follow the present state of the lock and not the state at opening.
    QCOMPARE(viewer.controller->validateCommand(QStringLiteral("performFindPanelAction"), 2), true);
    QCOMPARE(viewer.document->validateCommand(QStringLiteral("print"), 0), true);
}

void PDFViewerTest::restrictedFileDeniesCopy()
{
    Viewer viewer(fixture(QStringLiteral("restricted.pdf")));
    QCOMPARE(viewer.label("statusLabel"), L(QStringLiteral("pdfCopyDenied")));
    // Copying is forbidden, but searching and selecting still work. That gives a real selection,
    // so the disabled button below is due to the permission and not to an empty selection.
    const QList<PDFMatch> matches = viewer.controller->pdf()->find(0, QStringLiteral("hello"));
    viewer.view()->setCurrentSelection(viewer.view()->selectionFor(matches.first()));
    QVERIFY(!viewer.button("copyButton")->isEnabled());
    QCOMPARE(viewer.controller->validateCommand(QStringLiteral("copy"), 0), false);
    // A marker goes into the clipboard first. The direct call and Ctrl+C both bypass the disabled
    // button, and neither may replace the marker.
    QApplication::clipboard()->setText(QStringLiteral("untouched"));
    viewer.controller->copySelection();
    viewer.view()->setFocus();
    QTest::keyClick(viewer.view(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("untouched"));
    QCOMPARE(viewer.document->validateCommand(QStringLiteral("print"), 0), false);
}

void PDFViewerTest::copyButtonFollowsTheSelection()
{
    Viewer viewer(sixHellos());
    QPushButton *copy = viewer.button("copyButton");
    QVERIFY(!copy->isEnabled());
    // "world" stands only in the first line of page 0, so the list has one match and first() has
    // something to return.
    const QList<PDFMatch> matches = viewer.controller->pdf()->find(0, QStringLiteral("world"));
    viewer.view()->setCurrentSelection(viewer.view()->selectionFor(matches.first()));
    QVERIFY(copy->isEnabled());
    QTest::mouseClick(copy, Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("world"));
    // Clearing the selection must disable the button again, so it follows the selection both ways.
    viewer.view()->clearSelection();
    QVERIFY(!copy->isEnabled());
}

void PDFViewerTest::zoomButtonsStopAtTheLimits()
{
    Viewer viewer(sixHellos());
    QPushButton *zoomIn = viewer.button("zoomIn");
    QPushButton *zoomOut = viewer.button("zoomOut");
    // The loop ends when the button disables itself at the limit; the bound of 40 keeps the test
    // from running forever if it never does.
    for (int i = 0; i < 40 && zoomIn->isEnabled(); ++i)
        QTest::mouseClick(zoomIn, Qt::LeftButton);
    QCOMPARE(viewer.view()->scaleFactor(), 5.0);
    QVERIFY(!zoomIn->isEnabled());
    QVERIFY(!viewer.view()->autoScale());
    // Zooming by hand turned automatic scaling off, so a wider window must leave the factor alone.
    // The wait for the new width comes first, or the factor would be compared before the resize
    // arrived.
    viewer.window()->resize(1200, 800);
    QTRY_COMPARE(viewer.view()->width(), 1200);
    QCOMPARE(viewer.view()->scaleFactor(), 5.0);
    // From 5.0 down to 0.1 is a factor of 50, so the steps must average at least about 1.103 to
    // get there within 40 clicks.
    for (int i = 0; i < 40 && zoomOut->isEnabled(); ++i)
        QTest::mouseClick(zoomOut, Qt::LeftButton);
    QCOMPARE(viewer.view()->scaleFactor(), 0.1);
    QVERIFY(!zoomOut->isEnabled());
    QVERIFY(zoomIn->isEnabled());
    // Fit turns automatic scaling back on, and the page fills the viewport less both margins
    // again.
    QTest::mouseClick(viewer.button("fit"), Qt::LeftButton);
    QVERIFY(viewer.view()->autoScale());
    QCOMPARE(viewer.view()->pageRect(0).width(), viewer.view()->viewport()->width() - 2 * PDFPageView::marginPx);
}

void PDFViewerTest::languageSwitchRelabelsTheWindow()
{
    Viewer viewer(sixHellos());
    // The window is already open, so its texts have to change in place. The page label is put
    // together from numbers and words and must be built anew, not just looked up.
    Settings::shared().setLanguage(AppLanguage::ru);
    QCOMPARE(viewer.button("fit")->text(), QStringLiteral("По размеру"));
    QCOMPARE(viewer.label("pageLabel"), QStringLiteral("1 из 2"));
    QCOMPARE(viewer.button("zoomOut")->toolTip(), QStringLiteral("Уменьшить"));
    QCOMPARE(viewer.find<QLineEdit>("pdfSearch")->placeholderText(), QStringLiteral("Поиск"));
    QCOMPARE(viewer.label("statusLabel"), QStringLiteral("Только чтение"));
    Settings::shared().setLanguage(AppLanguage::en);
    QCOMPARE(viewer.button("fit")->text(), QStringLiteral("Fit"));
}

// The test class is declared in a .cpp file with Q_OBJECT, so its moc output has to be included
// here, after the class.
TAVELIN_TEST_MAIN(PDFViewerTest)
#include "PDFViewerTest.moc"
