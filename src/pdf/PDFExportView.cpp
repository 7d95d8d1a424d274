/*
 * Lays out the option controls beside a page preview and keeps both in step with the model. A
 * user's change goes to the model's setters, whose signals come back to the sync methods, and
 * these write the model's state into the controls with their signals blocked. Options, result and
 * preview are synced separately, so moving the margin updates its label at once while the pages
 * follow after the render. Relabelling fills in the translated texts and then syncs options and
 * result, because some of those texts contain translated words too.
 */
#include "pdf/PDFExportView.h"

#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "pdf/PDFExportModel.h"
#include "app/settings/Helpers.h"
#include "pdf/PDFPageView.h"
#include "pdf/PopplerDocument.h"
#include "platform/Appearance.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QAbstractItemView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace {
const QColor backgroundColor(0x24, 0x21, 0x1D);
const QColor tintColor(0xC8, 0xA5, 0x69);
const QColor secondaryColor(0xEE, 0xE6, 0xD5, 0x8C);
const QColor errorColor(0xFF, 0x9F, 0x0A);

// Keys and values are matched by position, so both lists must keep the same order. The original
// profile must stay first, since the picker leaves it out by starting at index 1.
const QStringList profileKeys {QStringLiteral("pdfOriginal"), QStringLiteral("pdfManuscript"),
                               QStringLiteral("pdfArticle"), QStringLiteral("pdfLetter")};
const QStringList profileValues {QStringLiteral("original"), QStringLiteral("manuscript"), QStringLiteral("article"),
                                 QStringLiteral("letter")};

// A pixel size of 0 or an invalid colour leaves the label's inherited font or palette alone.
QLabel *plainLabel(QWidget *parent, int pixelSize = 0, const QColor &color = QColor())
{
    auto *label = new QLabel(parent);
    // Titles and error messages may contain angle brackets; plain text shows them literally
    // instead of as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (pixelSize) {
        QFont font = label->font();
        font.setPixelSize(pixelSize);
        label->setFont(font);
    }
    if (color.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    }
    return label;
}

// The margin as a whole number of millimetres; a placeholder where it is none.
QString wholeMillimetres(double margin)
{
    // Just under 2^63, about 9.22e18, so the conversion to a 64-bit integer below is always
    // defined. The fraction is cut, not rounded: 25.9 shows as 25.
    constexpr double limit = 9.2e18;
    if (!std::isfinite(margin) || std::abs(margin) >= limit)
        return QStringLiteral("—");
    return QString::number(qlonglong(std::trunc(margin)));
}
}

PDFExportView::PDFExportView(PDFExportModel &model, Settings &settings, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, backgroundColor);
    // The tint for enabled controls only; disabled ones keep the dark palette's grey.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, tintColor);
        palette.setColor(group, QPalette::Link, tintColor);
    }
    // Set before the child widgets are made, so they start out with these colours.
    setPalette(palette);
    setAutoFillBackground(true);

    auto *panel = new QWidget(this);
    panel->setFixedWidth(panelWidth);
    auto *column = new QVBoxLayout(panel);
    column->setSpacing(panelSpacing);
    column->setContentsMargins(panelPadding, panelPadding, panelPadding, panelPadding);

    m_heading = plainLabel(panel, titlePixels);
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);
    m_title = plainLabel(panel, 0, secondaryColor);
    m_title->setText(model.title());
    // The title wraps, and a long one is cut after two lines so that it can't push the controls
    // down.
    m_title->setMaximumHeight(m_title->fontMetrics().lineSpacing() * 2);

    // Creates a label and combo box in one row and stores them through the reference parameters,
    // so the members are set only once this has been called for them.
    const auto picker = [&](QLabel *&label, QComboBox *&box) {
        auto *row = new QHBoxLayout;
        label = plainLabel(panel);
        label->setWordWrap(false);
        box = new QComboBox(panel);
        // The list pops up in a window of its own, which takes no palette from ours.
        box->view()->setPalette(Appearance::darkPalette());
        box->view()->window()->setPalette(Appearance::darkPalette());
        row->addWidget(label);
        row->addWidget(box, 1);
        column->addLayout(row);
    };
    column->addWidget(m_heading);
    column->addWidget(m_title);
    picker(m_profileLabel, m_profile);
    // Only a document with its own attributes is offered the original profile; others start at
    // manuscript. The texts stay empty until relabelling, and the item data carries the value the
    // model uses.
    for (int i = model.attributes() ? 0 : 1; i < profileValues.size(); ++i)
        m_profile->addItem(QString(), profileValues[i]);
    picker(m_paperLabel, m_paper);
    m_paper->addItem(QStringLiteral("A4"), QStringLiteral("a4"));
    m_paper->addItem(QStringLiteral("US Letter"), QStringLiteral("letter"));

    m_marginLabel = plainLabel(panel);
    m_margin = new QSlider(Qt::Horizontal, panel);
    // The range is set before the signal is connected, so the slider's move from 0 to its minimum
    // of 10 doesn't overwrite the model's margin.
    m_margin->setRange(leastMarginMM, largestMarginMM);
    m_margin->setSingleStep(1);
    m_margin->setPageStep(1);
    m_pageNumbers = new QCheckBox(panel);
    m_hint = plainLabel(panel, captionPixels, secondaryColor);
    m_snapshot = plainLabel(panel, captionPixels, secondaryColor);
    m_error = plainLabel(panel, captionPixels, errorColor);
    m_pageCount = plainLabel(panel, 0, secondaryColor);
    m_save = new QPushButton(panel);
    m_close = new QPushButton(panel);
    // Neither button takes Return or Enter.
    for (QPushButton *button : {m_save, m_close}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // Prominent while it can be used; disabled it greys like any other button.
    QPalette prominent = m_save->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        prominent.setColor(group, QPalette::Button, tintColor);
        prominent.setColor(group, QPalette::ButtonText, backgroundColor);
    }
    m_save->setPalette(prominent);

    for (QWidget *widget : std::initializer_list<QWidget *> {m_marginLabel, m_margin, m_pageNumbers, m_hint, m_snapshot, m_error})
        column->addWidget(widget);
    // The stretch takes the spare height, keeping the page count and buttons at the bottom of the
    // panel.
    column->addStretch(1);
    for (QWidget *widget : std::initializer_list<QWidget *> {m_pageCount, m_save, m_close})
        column->addWidget(widget);

    m_preview = new PDFPageView(this);
    m_preview->setBackdrop(colorFromHex(0x171614));
    m_preview->setAutoScale(true);

    auto *content = new QHBoxLayout(this);
    content->setSpacing(0);
    content->setContentsMargins(0, 0, 0, 0);
    content->addWidget(panel);
    content->addWidget(m_preview, 1);

    // This signal comes only from a user's choice, not from setting the index in code.
    connect(m_profile, &QComboBox::activated, this,
            [this](int index) { m_model.setProfile(m_profile->itemData(index).toString()); });
    connect(m_paper, &QComboBox::activated, this,
            [this](int index) { m_model.setPaper(m_paper->itemData(index).toString()); });
    // Also sent for keyboard and wheel steps. Those don't press the slider, so they render on the
    // next event-loop turn instead of waiting for a release.
    connect(m_margin, &QSlider::valueChanged, this, [this](int value) { m_model.setMarginMM(value); });
    // While the slider is pressed the options and label keep following it, but the text is laid
    // out only once, on release.
    connect(m_margin, &QSlider::sliderPressed, this, [this] { m_model.setRenderHeld(true); });
    connect(m_margin, &QSlider::sliderReleased, this, [this] { m_model.setRenderHeld(false); });
    connect(m_pageNumbers, &QCheckBox::toggled, this, [this](bool on) { m_model.setPageNumbers(on); });
    connect(m_save, &QPushButton::clicked, &m_model, &PDFExportModel::save);
    connect(m_close, &QPushButton::clicked, this, [this] {
        // The model holds the window weakly, so this can be null.
        if (QWidget *window = m_model.window())
            window->close();
    });
    connect(&m_model, &PDFExportModel::optionsChanged, this, &PDFExportView::syncOptions);
    connect(&m_model, &PDFExportModel::dataChanged, this, &PDFExportView::syncResult);
    connect(&m_model, &PDFExportModel::errorChanged, this, &PDFExportView::syncResult);
    connect(&m_model, &PDFExportModel::previewChanged, this, &PDFExportView::syncPreview);
    connect(&settings, &Settings::changed, this, &PDFExportView::relabel);

    // The model rendered before these connections existed, so its state is fetched here once. If
    // that render failed there is no preview, and the error has already been shown by the
    // relabelling.
    relabel();
    syncPreview();
}

void PDFExportView::relabel()
{
    m_heading->setText(L(QStringLiteral("pdfLayout")));
    m_profileLabel->setText(L(QStringLiteral("pdfProfile")));
    // The text is found through the item's value, not its row: without the original profile, row 0
    // is manuscript, which is index 1 in the key list. The items were made from the value list, so
    // the search always finds one.
    for (int i = 0; i < m_profile->count(); ++i)
        m_profile->setItemText(i, L(profileKeys[profileValues.indexOf(m_profile->itemData(i).toString())]));
    m_paperLabel->setText(L(QStringLiteral("pdfPaper")));
    m_margin->setAccessibleName(L(QStringLiteral("pdfMargins")));
    m_pageNumbers->setText(L(QStringLiteral("pdfPageNumbers")));
    // The hint depends on whether the document brought its own attributes, which doesn't change
    // while the window exists.
    m_hint->setText(L(m_model.attributes() ? QStringLiteral("pdfRichLayoutHint") : QStringLiteral("pdfTextLayoutHint")));
    m_snapshot->setText(L(QStringLiteral("pdfSnapshotHint")));
    m_save->setText(Appearance::escapedTitle(L(QStringLiteral("savePDF"))));
    m_close->setText(Appearance::escapedTitle(L(QStringLiteral("close"))));
    syncOptions();
    syncResult();
}

void PDFExportView::syncOptions()
{
    // Blocked, so a control never writes its own clamped value back: a stored margin of 60
    // must keep showing its validation error.
    const PDFExportOptions &options = m_model.options();
    // The original profile disables paper and margin below, but page numbers can still be
    // switched.
    const bool original = options.profile == QLatin1String("original");
    {
        const QSignalBlocker blocker(m_profile);
        // A stored value missing from the list gives index -1, which leaves the box blank instead
        // of showing a wrong choice.
        m_profile->setCurrentIndex(m_profile->findData(options.profile));
    }
    {
        const QSignalBlocker blocker(m_paper);
        m_paper->setCurrentIndex(m_paper->findData(options.paper));
        m_paper->setEnabled(!original);
    }
    {
        const QSignalBlocker blocker(m_margin);
        // A stored margin of 60 puts the slider at 45 while the label still reads 60. A margin
        // that is not finite can't be placed, so the slider stays where it was.
        if (std::isfinite(options.marginMM))
            m_margin->setValue(int(std::clamp(options.marginMM, double(leastMarginMM), double(largestMarginMM))));
        m_margin->setEnabled(!original);
    }
    {
        const QSignalBlocker blocker(m_pageNumbers);
        m_pageNumbers->setChecked(options.pageNumbers);
    }
    m_marginLabel->setText(L(QStringLiteral("pdfMargins")) + QStringLiteral(": ") + wholeMillimetres(options.marginMM)
                           + QLatin1Char(' ') + L(QStringLiteral("millimeters")));
}

void PDFExportView::syncResult()
{
    // The error shown may come from a render or from a failed save; after a failed save the
    // preview and its page count remain beside it.
    m_error->setVisible(m_model.error().has_value());
    m_error->setText(m_model.error().value_or(QString()));
    const auto &preview = m_model.preview();
    m_pageCount->setVisible(bool(preview));
    if (preview)
        m_pageCount->setText(QString::number(qlonglong(preview->pageCount())) + QLatin1Char(' ')
                             + L(QStringLiteral("pdfPages")));
    // Follows the data, not the error, so a failed write leaves the button usable while a failed
    // render disables it.
    m_save->setEnabled(m_model.data().has_value());
}

void PDFExportView::syncPreview()
{
    // Only another document is handed over; it opens scaled to fit again.
    const auto &preview = m_model.preview();
    // Comparing addresses is enough: the model keeps the old preview until the new one is loaded,
    // so two renders in a row can't share an address. After a failed render both sides become
    // null.
    if (preview.get() == m_shownPreview)
        return;
    // Kept for comparison only and never dereferenced, so it may outlive the preview it points to.
    m_shownPreview = preview.get();
    // After a failed render this passes a null pointer, which takes the old pages away from the
    // page view.
    m_preview->setDocument(preview);
    m_preview->setAutoScale(true);
    // The data signal arrived while the old preview was still in place, so the page count is
    // refreshed here from the new one.
    syncResult();
}
