#include "ui/exportdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>
#include <filesystem>
#include <new>

#include "publish/export.h"
#include "publish/inventorydocument.h"
#include "ui/dialogs.h"
#include "ui/messagesink.h"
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

}  // namespace

ExportDialog::ExportDialog(const engine::SortedTable &sorted, engine::SortMode mode,
                           const engine::OrderLists &orders, const engine::SyllableTable &records,
                           FileChooser &files, MessageSink &messages, QWidget *parent)
    : QDialog(parent), sorted_(sorted), mode_(mode), orders_(orders), records_(records),
      files_(files), messages_(messages)
{
    setObjectName(QStringLiteral("ExportDialog"));
    setWindowTitle(toQString(texts::exportDialogTitle));
    resize(900, 620);

    const publish::PublishOptions defaults;
    auto *form = new QFormLayout;
    what_ = choices("ExportWhat", texts::exportWhatItems, this);
    layout_ = choices("ExportLayout", texts::exportLayoutItems, this);
    format_ = new QComboBox(this);
    format_->setObjectName(QStringLiteral("ExportFormat"));
    for (publish::Format f : publish::allFormats)
        format_->addItem(extension(f).toUpper());
    notation_ = choices("ExportNotation", texts::exportNotationItems, this);
    marks_ = new QCheckBox(toQString(texts::exportMarksLabel), this);
    marks_->setObjectName(QStringLiteral("ExportMarks"));
    marks_->setChecked(defaults.marks);
    ipaFace_ = faceBox("ExportIpaFace", defaults.faces.ipa, this);
    hanFace_ = faceBox("ExportHanFace", defaults.faces.han, this);
    title_ = new QLineEdit(this);
    title_->setObjectName(QStringLiteral("ExportTitle"));
    page_ = choices("ExportPage", texts::exportPageItems, this);
    form->addRow(toQString(texts::exportWhatLabel), what_);
    form->addRow(toQString(texts::exportLayoutLabel), layout_);
    form->addRow(toQString(texts::exportFormatLabel), format_);
    form->addRow(toQString(texts::exportNotationLabel), notation_);
    form->addRow(marks_);
    form->addRow(toQString(texts::exportIpaFaceLabel), ipaFace_);
    form->addRow(toQString(texts::exportHanFaceLabel), hanFace_);
    form->addRow(toQString(texts::exportTitleLabel), title_);
    form->addRow(toQString(texts::exportPageLabel), page_);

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
    layout->addLayout(row, 1);
    layout->addWidget(buttons);

    for (QComboBox *box : {what_, layout_, notation_, page_})
        connect(box, &QComboBox::currentIndexChanged, this, &ExportDialog::refresh);
    for (QComboBox *box : {ipaFace_, hanFace_})
        connect(box, &QComboBox::currentTextChanged, this, &ExportDialog::refresh);
    connect(marks_, &QCheckBox::toggled, this, &ExportDialog::refresh);
    connect(title_, &QLineEdit::textChanged, this, &ExportDialog::refresh);
    refresh();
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
    return o;
}

publish::Format ExportDialog::format() const
{
    return publish::allFormats[static_cast<std::size_t>(format_->currentIndex())];
}

QTextDocument *ExportDialog::preview() const { return shown_; }

void ExportDialog::refresh()
{
    // Nothing may leave a handler through the event loop; the document of a huge table may not
    // fit in memory.
    try {
        const publish::PublishOptions o = options();
        QTextDocument *next =
            publish::previewDocument(publish::isTablesContents(o.contents)
                                         ? publish::tablesDocument(records_, orders_, o)
                                         : publish::buildDocument(sorted_, mode_, orders_, o))
                .release();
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
    const publish::Format f = format();
    const QString ext = extension(f);
    const QString filter =
        ext.toUpper() + toQString(texts::exportFileKind) + QStringLiteral("|*.") + ext;
    std::optional<QString> chosen = files_.chooseSaveFile(
        this, filter, toQString(texts::exportSuggestedName) + QLatin1Char('.') + ext);
    if (!chosen)
        return;
    QString path = *chosen;
    if (QFileInfo(path).suffix().compare(ext, Qt::CaseInsensitive) != 0)
        path += QLatin1Char('.') + ext;
    try {
        const publish::PublishOptions o = options();
        const std::filesystem::path target(QFile::encodeName(path).toStdString());
        const publish::WriteResult written =
            publish::isTablesContents(o.contents)
                ? publish::exportTables(records_, orders_, o, f, target)
                : publish::exportDocument(sorted_, mode_, orders_, o, f, target);
        // Characters that no face draws are named, with their records, in the details.
        const engine::Text uncovered = written.uncovered.empty()
                                           ? engine::Text()
                                           : publish::uncoveredWarning(written.uncovered, records_);
        messages_.show(written.message, uncovered);
    } catch (const std::bad_alloc &) {
        messages_.show(texts::outOfMemory);
    } catch (const std::exception &) {
        messages_.show(texts::unexpectedFailure);
    }
}

}  // namespace tongyin::ui
