#include "ui/exportdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTextBrowser>
#include <QTextDocument>
#include <QThread>
#include <QVBoxLayout>
#include <filesystem>
#include <new>

#include "engine/sortmode.h"
#include "publish/export.h"
#include "publish/inventorydocument.h"
#include "ui/dialogs.h"
#include "ui/messagesink.h"
#include "ui/stepprogress.h"
#include "ui/textconvert.h"
#include "ui/texts.h"

namespace tongyin::ui {

namespace {

template <std::size_t N>
QComboBox *choices(const char *name, const std::array<engine::TextView, N> &items, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    for (engine::TextView item : items)
        box->addItem(toQString(item));
    return box;
}

// A face is named, not picked from what this machine has: the document names it for the
// machine that opens it. The installed families are offered.
QComboBox *faceBox(const char *name, const std::string &initial, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(QFontDatabase::families());
    box->setCurrentText(QString::fromStdString(initial));
    return box;
}

QString extension(publish::Format format)
{
    return QString::fromStdString(publish::formatName(format));
}

// An item of a drop-down list greyed (it cannot be chosen) with the reason as its tip, or
// made choosable again.
void setItemApplicable(QComboBox &box, int index, bool applicable, const QString &why = {})
{
    auto *model = qobject_cast<QStandardItemModel *>(box.model());
    if (!model || !model->item(index))
        return;
    model->item(index)->setEnabled(applicable);
    model->item(index)->setToolTip(applicable ? QString() : why);
}

bool itemApplicable(const QComboBox &box, int index)
{
    const auto *model = qobject_cast<const QStandardItemModel *>(box.model());
    return !model || !model->item(index) || model->item(index)->isEnabled();
}

// Chao's letters write pitch values made of the digits 1 to 5, nothing else.
bool allPitchDigits(const engine::TextColumn &tones)
{
    if (tones.empty())
        return false;
    for (const engine::Text &t : tones)
        for (char16_t c : t)
            if (c < u'1' || c > u'5')
                return false;
    return true;
}

// Where the options are kept between runs, per user.
constexpr const char *settingsGroup = "export";

}  // namespace

ExportDialog::ExportDialog(TabResults results, int currentMode, FileChooser &files,
                           MessageSink &messages, QWidget *parent, engine::Text defaultToneNames)
    : QDialog(parent), results_(std::move(results)), currentMode_(currentMode),
      defaultToneNames_(std::move(defaultToneNames)), files_(files), messages_(messages)
{
    setObjectName(QStringLiteral("ExportDialog"));
    setWindowTitle(toQString(texts::exportDialogTitle));
    resize(900, 620);

    source_ = new QLabel(this);
    source_->setObjectName(QStringLiteral("ExportSource"));
    source_->setWordWrap(true);
    source_->setTextFormat(Qt::PlainText);

    const publish::PublishOptions defaults;
    auto *form = new QFormLayout;
    what_ = choices("ExportWhat", texts::exportWhatItems, this);
    layout_ = choices("ExportLayout", texts::exportLayoutItems, this);
    format_ = new QComboBox(this);
    format_->setObjectName(QStringLiteral("ExportFormat"));
    for (publish::Format f : publish::allFormats)
        format_->addItem(extension(f).toUpper());
    notation_ = choices("ExportNotation", texts::exportNotationItems, this);
    notationNote_ = new QLabel(this);
    notationNote_->setObjectName(QStringLiteral("ExportNotationNote"));
    notationNote_->setWordWrap(true);
    notationNote_->setTextFormat(Qt::PlainText);
    notationNote_->setMaximumWidth(260);
    notationNote_->setForegroundRole(QPalette::PlaceholderText);
    marks_ = new QCheckBox(toQString(texts::exportMarksLabel), this);
    marks_->setObjectName(QStringLiteral("ExportMarks"));
    marks_->setChecked(defaults.marks);
    ipaFace_ = faceBox("ExportIpaFace", defaults.faces.ipa, this);
    hanFace_ = faceBox("ExportHanFace", defaults.faces.han, this);
    title_ = new QLineEdit(this);
    title_->setObjectName(QStringLiteral("ExportTitle"));
    page_ = choices("ExportPage", texts::exportPageItems, this);
    auto spin = [this](const char *name, double low, double high, double step, double value) {
        auto *box = new QDoubleSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(low, high);
        box->setSingleStep(step);
        box->setDecimals(2);
        box->setValue(value);
        return box;
    };
    bodySize_ = spin("ExportBodySize", 6, 24, 0.5, defaults.bodyPoints);
    leading_ = spin("ExportLeading", 1, 3, 0.05, defaults.leading);
    runningHead_ = new QCheckBox(toQString(texts::exportRunningHeadLabel), this);
    runningHead_->setObjectName(QStringLiteral("ExportRunningHead"));
    runningHead_->setChecked(defaults.runningHead);
    legend_ = new QCheckBox(toQString(texts::exportLegendLabel), this);
    legend_->setObjectName(QStringLiteral("ExportLegend"));
    legend_->setChecked(defaults.legend);
    region_ = choices("ExportRegion", texts::exportRegionItems, this);
    toneNames_ = new QLineEdit(this);
    toneNames_->setObjectName(QStringLiteral("ExportToneNames"));
    // Empty, the box stands for the names the Guangyun gives, where it gives any.
    toneNames_->setPlaceholderText(defaultToneNames_.empty() ? toQString(texts::exportToneNamesHint)
                                                             : toQString(defaultToneNames_));
    cells_ = choices("ExportCells", texts::exportCellsItems, this);
    byNucleus_ = new QCheckBox(toQString(texts::exportByNucleusLabel), this);
    byNucleus_->setObjectName(QStringLiteral("ExportByNucleus"));
    form->addRow(toQString(texts::exportWhatLabel), what_);
    form->addRow(toQString(texts::exportLayoutLabel), layout_);
    form->addRow(toQString(texts::exportFormatLabel), format_);
    form->addRow(toQString(texts::exportNotationLabel), notation_);
    form->addRow(QString(), notationNote_);
    form->addRow(marks_);
    form->addRow(toQString(texts::exportIpaFaceLabel), ipaFace_);
    form->addRow(toQString(texts::exportHanFaceLabel), hanFace_);
    form->addRow(toQString(texts::exportTitleLabel), title_);
    form->addRow(toQString(texts::exportPageLabel), page_);
    form->addRow(toQString(texts::exportBodySizeLabel), bodySize_);
    form->addRow(toQString(texts::exportLeadingLabel), leading_);
    form->addRow(runningHead_);
    form->addRow(legend_);
    form->addRow(toQString(texts::exportRegionLabel), region_);
    form->addRow(toQString(texts::exportToneNamesLabel), toneNames_);
    form->addRow(toQString(texts::exportCellsLabel), cells_);
    form->addRow(byNucleus_);

    view_ = new QTextBrowser(this);
    view_->setObjectName(QStringLiteral("ExportPreview"));
    auto *previewColumn = new QVBoxLayout;
    previewColumn->addWidget(new QLabel(toQString(texts::exportPreviewLabel), this));
    previewColumn->addWidget(view_, 1);

    auto *row = new QHBoxLayout;
    row->addLayout(form);
    row->addLayout(previewColumn, 1);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *saveButton =
        buttons->addButton(toQString(texts::exportSaveButton), QDialogButtonBox::ActionRole);
    saveButton->setObjectName(QStringLiteral("ExportSaveBtn"));
    QPushButton *close =
        buttons->addButton(toQString(texts::exportCloseButton), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("ExportCloseBtn"));
    connect(saveButton, &QPushButton::clicked, this, &ExportDialog::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(source_);
    layout->addLayout(row, 1);
    layout->addWidget(buttons);

    // What cannot be exported from this tab's steps is greyed for good.
    setItemApplicable(*what_, static_cast<int>(publish::Contents::Syllabary), results_.sorted());
    setItemApplicable(*what_, static_cast<int>(publish::Contents::List), results_.sorted());
    setItemApplicable(*what_, static_cast<int>(publish::Contents::Inventory), results_.hasTables());
    setItemApplicable(*what_, static_cast<int>(publish::Contents::Combinations),
                      results_.hasTables());
    restoreSettings();

    for (QComboBox *box : {what_, layout_, format_, notation_, page_, region_, cells_})
        connect(box, &QComboBox::currentIndexChanged, this, &ExportDialog::refresh);
    for (QDoubleSpinBox *box : {bodySize_, leading_})
        connect(box, &QDoubleSpinBox::valueChanged, this, &ExportDialog::refresh);
    for (QCheckBox *box : {runningHead_, legend_, byNucleus_})
        connect(box, &QCheckBox::toggled, this, &ExportDialog::refresh);
    connect(toneNames_, &QLineEdit::textChanged, this, &ExportDialog::refresh);
    for (QComboBox *box : {ipaFace_, hanFace_})
        connect(box, &QComboBox::currentTextChanged, this, &ExportDialog::refresh);
    connect(marks_, &QCheckBox::toggled, this, &ExportDialog::refresh);
    connect(title_, &QLineEdit::textChanged, this, &ExportDialog::refresh);
    refresh();
}

bool ExportDialog::forTables() const
{
    return publish::isTablesContents(static_cast<publish::Contents>(what_->currentIndex()));
}

const engine::OrderLists &ExportDialog::ordersInUse() const
{
    static const engine::OrderLists none;
    if (forTables())
        return results_.tableOrders() ? *results_.tableOrders() : none;
    return results_.sort ? results_.sort->orders : none;
}

void ExportDialog::restoreSettings()
{
    restoring_ = true;
    QSettings settings;
    settings.beginGroup(QString::fromLatin1(settingsGroup));
    const auto restoreIndex = [&](QComboBox *box, const char *key) {
        const int index = settings.value(QString::fromLatin1(key), box->currentIndex()).toInt();
        if (index >= 0 && index < box->count() && itemApplicable(*box, index))
            box->setCurrentIndex(index);
    };
    restoreIndex(what_, "contents");
    // The first thing this tab can export, when what was kept cannot be.
    for (int i = 0; !itemApplicable(*what_, what_->currentIndex()) && i < what_->count(); ++i)
        if (itemApplicable(*what_, i))
            what_->setCurrentIndex(i);
    restoreIndex(layout_, "layout");
    const int formatIndex = format_->findText(
        settings.value(QStringLiteral("format")).toString().toUpper(), Qt::MatchFixedString);
    if (formatIndex >= 0)
        format_->setCurrentIndex(formatIndex);
    updateApplicable();
    restoreIndex(notation_, "notation");
    marks_->setChecked(settings.value(QStringLiteral("marks"), marks_->isChecked()).toBool());
    for (const auto &[box, key] : {std::pair{ipaFace_, "ipaFace"}, std::pair{hanFace_, "hanFace"}})
        if (const QString face = settings.value(QString::fromLatin1(key)).toString();
            !face.isEmpty())
            box->setCurrentText(face);
    title_->setText(settings.value(QStringLiteral("title")).toString());
    restoreIndex(page_, "page");
    for (const auto &[box, key] :
         {std::pair{bodySize_, "bodySize"}, std::pair{leading_, "leading"}})
        box->setValue(settings.value(QString::fromLatin1(key), box->value()).toDouble());
    for (const auto &[box, key] :
         {std::pair{runningHead_, "runningHead"}, std::pair{legend_, "legend"},
          std::pair{byNucleus_, "finalsByNucleus"}})
        box->setChecked(settings.value(QString::fromLatin1(key), box->isChecked()).toBool());
    restoreIndex(region_, "region");
    restoreIndex(cells_, "cells");
    toneNames_->setText(settings.value(QStringLiteral("toneNames")).toString());
    restoring_ = false;
}

void ExportDialog::storeSettings() const
{
    QSettings settings;
    settings.beginGroup(QString::fromLatin1(settingsGroup));
    settings.setValue(QStringLiteral("contents"), what_->currentIndex());
    settings.setValue(QStringLiteral("layout"), layout_->currentIndex());
    settings.setValue(QStringLiteral("format"), extension(format()));
    settings.setValue(QStringLiteral("notation"), notation_->currentIndex());
    settings.setValue(QStringLiteral("marks"), marks_->isChecked());
    settings.setValue(QStringLiteral("ipaFace"), ipaFace_->currentText().trimmed());
    settings.setValue(QStringLiteral("hanFace"), hanFace_->currentText().trimmed());
    settings.setValue(QStringLiteral("title"), title_->text());
    settings.setValue(QStringLiteral("page"), page_->currentIndex());
    settings.setValue(QStringLiteral("bodySize"), bodySize_->value());
    settings.setValue(QStringLiteral("leading"), leading_->value());
    settings.setValue(QStringLiteral("runningHead"), runningHead_->isChecked());
    settings.setValue(QStringLiteral("legend"), legend_->isChecked());
    settings.setValue(QStringLiteral("region"), region_->currentIndex());
    settings.setValue(QStringLiteral("cells"), cells_->currentIndex());
    settings.setValue(QStringLiteral("finalsByNucleus"), byNucleus_->isChecked());
    settings.setValue(QStringLiteral("toneNames"), toneNames_->text());
}

void ExportDialog::updateApplicable()
{
    const auto contents = static_cast<publish::Contents>(what_->currentIndex());
    layout_->setEnabled(contents == publish::Contents::Syllabary);
    cells_->setEnabled(contents == publish::Contents::Combinations);
    byNucleus_->setEnabled(contents == publish::Contents::Inventory);
    // Plain text names no face and has no pages.
    const bool styled = format() != publish::Format::Txt;
    for (QWidget *w : std::initializer_list<QWidget *>{ipaFace_, hanFace_, page_, bodySize_,
                                                       leading_, runningHead_, region_})
        w->setEnabled(styled);

    // Every contents writes the tones of the orders it uses in the notation.
    const engine::TextColumn &tones = ordersInUse().toneOrder;
    const bool letters = allPitchDigits(tones);
    const bool circled = !tones.empty() && tones.size() <= 50;
    setItemApplicable(*notation_, static_cast<int>(publish::Notation::Letters), letters,
                      toQString(texts::exportLettersNotApplicable));
    setItemApplicable(*notation_, static_cast<int>(publish::Notation::Circled), circled,
                      toQString(texts::exportCircledNotApplicable));
    QStringList why;
    if (!letters)
        why << toQString(texts::exportLettersNotApplicable);
    if (!circled)
        why << toQString(texts::exportCircledNotApplicable);
    notationNote_->setText(why.join(QLatin1Char('\n')));
    notationNote_->setVisible(!why.isEmpty());
    if (!itemApplicable(*notation_, notation_->currentIndex())) {
        const QSignalBlocker quiet(notation_);
        notation_->setCurrentIndex(static_cast<int>(publish::Notation::AsIs));
    }

    QString source = toQString(texts::exportSourceLabel) + results_.source;
    if (results_.records)
        source += toQString(texts::exportRecordsBefore) +
                  QString::number(results_.records->size()) + toQString(texts::exportCountAfter);
    if (results_.sorted()) {
        const TabResults::Sort &sort = *results_.sort;
        source += toQString(texts::exportSortedBefore) + QString::number(sort.rows.rowCount()) +
                  toQString(texts::exportCountAfter);
        if (!forTables()) {
            source += toQString(texts::exportModeBefore) +
                      toQString(engine::sortModeLabel(sort.mode).value_or(engine::TextView())) +
                      toQString(texts::exportModeAfter);
            if (currentMode_ != sort.mode)
                source +=
                    toQString(texts::exportModeChangedBefore) +
                    toQString(engine::sortModeLabel(currentMode_).value_or(engine::TextView())) +
                    toQString(texts::exportModeChangedAfter);
        }
    } else if (results_.sort) {
        source += toQString(texts::exportSortOfOtherRecords);
    } else {
        source += toQString(texts::exportNotSorted);
    }
    source_->setText(source);
}

publish::PublishOptions ExportDialog::options() const
{
    publish::PublishOptions o;
    o.contents = static_cast<publish::Contents>(what_->currentIndex());
    o.layout = static_cast<publish::Layout>(layout_->currentIndex());
    o.notation = static_cast<publish::Notation>(notation_->currentIndex());
    o.marks = marks_->isChecked();
    // A face left blank keeps its default.
    if (const QString ipa = ipaFace_->currentText().trimmed(); !ipa.isEmpty())
        o.faces.ipa = ipa.toStdString();
    if (const QString han = hanFace_->currentText().trimmed(); !han.isEmpty())
        o.faces.han = han.toStdString();
    o.title = toText(title_->text().trimmed());
    o.page = static_cast<publish::PageSize>(page_->currentIndex());
    o.bodyPoints = bodySize_->value();
    o.leading = leading_->value();
    o.runningHead = runningHead_->isChecked();
    o.legend = legend_->isChecked();
    if (region_->currentIndex() > 0)
        o.region = static_cast<publish::HanRegion>(region_->currentIndex() - 1);
    o.toneNames = toText(toneNames_->text().trimmed());
    if (o.toneNames.empty())
        o.toneNames = defaultToneNames_;
    o.cells = static_cast<publish::CombinationCells>(cells_->currentIndex());
    o.finalsByNucleus = byNucleus_->isChecked();
    return o;
}

publish::Format ExportDialog::format() const
{
    return publish::allFormats[static_cast<std::size_t>(format_->currentIndex())];
}

QTextDocument *ExportDialog::preview() const { return shown_; }

void ExportDialog::refresh()
{
    if (restoring_)
        return;
    updateApplicable();
    if (!itemApplicable(*what_, what_->currentIndex()))
        return;
    storeSettings();
    // Nothing may leave a handler through the event loop; the document of a huge table may not
    // fit in memory. A long document is built on a thread of its own while the window repaints;
    // it is handed to this thread before it is shown.
    try {
        const publish::PublishOptions o = options();
        const TabResults &r = results_;
        QThread *here = thread();
        StepProgress progress(this, toQString(texts::exportPreviewProgressLabel));
        QTextDocument *next = progress.await([&r, &o, here] {
            std::unique_ptr<QTextDocument> doc = publish::previewDocument(
                publish::isTablesContents(o.contents)
                    ? publish::tablesDocument(*r.records, *r.tableOrders(), o)
                    : publish::buildDocument(r.sort->rows,
                                             static_cast<engine::SortMode>(r.sort->mode),
                                             r.sort->orders, o));
            doc->moveToThread(here);
            return doc.release();
        });
        progress.close();
        next->setParent(view_);
        view_->setDocument(next);
        delete shown_;
        shown_ = next;
    } catch (const std::bad_alloc &) {
        messages_.show(texts::outOfMemory);
    } catch (const std::exception &) {
        messages_.show(texts::unexpectedFailure);
    }
}

void ExportDialog::save()
{
    if (!itemApplicable(*what_, what_->currentIndex()))
        return;
    const publish::Format f = format();
    const QString ext = extension(f);
    // Named after what is exported, in the folder last written to.
    QString suggested = what_->currentText() + QLatin1Char('.') + ext;
    QSettings settings;
    settings.beginGroup(QString::fromLatin1(settingsGroup));
    const QString folder = settings.value(QStringLiteral("folder")).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        suggested = QDir(folder).filePath(suggested);
    const std::optional<QString> path =
        chooseSavePath(files_, this, ext, toQString(texts::exportFileKind), suggested);
    if (!path)
        return;
    settings.setValue(QStringLiteral("folder"), QFileInfo(*path).absolutePath());
    try {
        const publish::PublishOptions o = options();
        const std::filesystem::path target(QFile::encodeName(*path).toStdString());
        const TabResults &r = results_;
        // Plain text as the command line writes it with CR LF line ends: each line ended.
        publish::TextOptions lines;
        lines.breakAtEnd = true;
        StepProgress progress(this, toQString(texts::exportSaveProgressLabel));
        const publish::WriteResult written = progress.await([&] {
            return publish::isTablesContents(o.contents)
                       ? publish::exportTables(*r.records, *r.tableOrders(), o, f, target, lines)
                       : publish::exportDocument(r.sort->rows,
                                                 static_cast<engine::SortMode>(r.sort->mode),
                                                 r.sort->orders, o, f, target, lines);
        });
        progress.close();
        // Characters that no face draws are named, with their records, in the details.
        const engine::Text uncovered =
            written.uncovered.empty() ? engine::Text()
                                      : publish::uncoveredWarning(written.uncovered, *r.records);
        messages_.show(written.message, uncovered);
    } catch (const std::bad_alloc &) {
        messages_.show(texts::outOfMemory);
    } catch (const std::exception &) {
        messages_.show(texts::unexpectedFailure);
    }
}

}  // namespace tongyin::ui
