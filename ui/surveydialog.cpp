#include "ui/surveydialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "publish/surveydocument.h"
#include "ui/dialogs.h"
#include "ui/messagesink.h"
#include "ui/surveytexts.h"
#include "ui/textconvert.h"
#include "ui/texts.h"

namespace tongyin::ui {

namespace {

constexpr int previewRows = 100;
constexpr qint64 maxCharsFileBytes = qint64(16) << 20;
constexpr std::size_t unmatchedShown = 40;

constexpr publish::SurveyFormat formats[] = {
    publish::SurveyFormat::Xlsx, publish::SurveyFormat::Docx, publish::SurveyFormat::Odt,
    publish::SurveyFormat::Pdf, publish::SurveyFormat::Tsv};

QString number(std::size_t n) { return QString::number(static_cast<qulonglong>(n)); }

}  // namespace

SurveyDialog::SurveyDialog(const engine::SyllableTable &records,
                           std::shared_ptr<const history::Guangyun> book,
                           std::shared_ptr<const history::Variants> variants, std::string dataDir,
                           const std::unordered_map<std::uint32_t, std::uint32_t> &picks,
                           FileChooser &files, MessageSink &messages, QWidget *parent)
    : QDialog(parent), records_(records), book_(std::move(book)), variants_(std::move(variants)),
      dataDir_(std::move(dataDir)), picks_(picks), files_(files), messages_(messages)
{
    setObjectName(QStringLiteral("SurveyDialog"));
    setWindowTitle(toQString(texts::surveyDialogTitle));
    resize(980, 640);
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    auto *setLabel = new QLabel(toQString(texts::surveySetLabel), this);
    set_ = new QComboBox(this);
    set_->setObjectName(QStringLiteral("SurveySet"));
    for (engine::TextView s : texts::surveySets)
        set_->addItem(toQString(s));
    setLabel->setBuddy(set_);
    usedOnly_ = new QCheckBox(toQString(texts::surveyUsedOnly), this);
    usedOnly_->setObjectName(QStringLiteral("SurveyUsedOnly"));
    top->addWidget(setLabel);
    top->addWidget(set_);
    top->addSpacing(12);
    top->addWidget(usedOnly_);
    top->addStretch(1);
    layout->addLayout(top);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("SurveySummary"));
    summary_->setWordWrap(true);
    layout->addWidget(summary_);
    layout->addWidget(new QLabel(toQString(texts::surveyPreviewLabel), this));
    preview_ = new QTableWidget(this);
    preview_->setObjectName(QStringLiteral("SurveyPreview"));
    preview_->setColumnCount(static_cast<int>(history::surveyColumnCount));
    QStringList heads;
    for (engine::TextView h : history::surveyColumns)
        heads << toQString(h);
    preview_->setHorizontalHeaderLabels(heads);
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview_->verticalHeader()->hide();
    preview_->verticalHeader()->setDefaultSectionSize(preview_->fontMetrics().height() + 6);
    preview_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    preview_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(preview_, 1);

    auto *bottom = new QHBoxLayout;
    auto *formatLabel = new QLabel(toQString(texts::surveyFormatLabel), this);
    format_ = new QComboBox(this);
    format_->setObjectName(QStringLiteral("SurveyFormat"));
    for (publish::SurveyFormat f : formats)
        format_->addItem(QString::fromStdString(publish::surveyFormatName(f)).toUpper());
    formatLabel->setBuddy(format_);
    auto *saveButton = new QPushButton(toQString(texts::surveySaveButton), this);
    saveButton->setObjectName(QStringLiteral("SurveySaveBtn"));
    auto *closeButton = new QPushButton(toQString(texts::surveyCloseButton), this);
    bottom->addWidget(formatLabel);
    bottom->addWidget(format_);
    bottom->addStretch(1);
    bottom->addWidget(saveButton);
    bottom->addWidget(closeButton);
    layout->addLayout(bottom);

    const bool loaded = records_.size() > 0;
    usedOnly_->setEnabled(loaded);
    connect(set_, &QComboBox::activated, this,
            [this](int index) { chooseSet(static_cast<Set>(index)); });
    connect(usedOnly_, &QCheckBox::toggled, this, [this] { rebuild(); });
    connect(saveButton, &QPushButton::clicked, this, &SurveyDialog::save);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    // The records' characters when there are records, else the whole book.
    current_ = loaded ? Set::Records : Set::Guangyun;
    const QSignalBlocker quiet(set_);
    set_->setCurrentIndex(static_cast<int>(current_));
    characters_ = setCharacters(current_);
    rebuild();
}

void SurveyDialog::chooseSet(Set set)
{
    std::vector<char32_t> fileCharacters;
    if (set == Set::File) {
        const std::optional<QString> path =
            files_.chooseFile(this, toQString(texts::surveyCharsFileFilter));
        if (path) {
            QFile file(*path);
            if (!file.open(QIODevice::ReadOnly) || file.size() > maxCharsFileBytes) {
                messages_.show(toQString(texts::surveyCharsFileUnreadable) + *path);
            } else {
                QByteArray bytes = file.readAll();
                if (bytes.startsWith("\xEF\xBB\xBF"))
                    bytes.remove(0, 3);
                fileCharacters = history::hanCharacters(
                    engine::fromUtf8(std::string_view(bytes.constData(), bytes.size())));
                if (fileCharacters.empty())
                    messages_.show(toQString(texts::surveyCharsFileNoHan) + *path);
            }
        }
        if (fileCharacters.empty()) {
            const QSignalBlocker quiet(set_);
            set_->setCurrentIndex(static_cast<int>(current_));
            return;
        }
    }
    if (set == Set::Records && records_.size() == 0) {
        messages_.show(texts::surveyNoRecords);
        const QSignalBlocker quiet(set_);
        set_->setCurrentIndex(static_cast<int>(current_));
        return;
    }
    const Set previous = current_;
    std::vector<char32_t> before = std::move(characters_);
    current_ = set;
    {
        const QSignalBlocker quiet(set_);
        set_->setCurrentIndex(static_cast<int>(set));
    }
    characters_ = set == Set::File ? std::move(fileCharacters) : setCharacters(set);
    rebuild();
    // A built-in set whose kept file is missing leaves the list as it was (chosen again too).
    if (list_.characters == 0) {
        current_ = previous;
        characters_ = std::move(before);
        const QSignalBlocker quiet(set_);
        set_->setCurrentIndex(static_cast<int>(previous));
        rebuild();
    }
}

std::vector<char32_t> SurveyDialog::setCharacters(Set set)
{
    try {
        switch (set) {
        case Set::Records:
            return history::recordCharacters(records_);
        case Set::File:
            break;
        case Set::Gb2312:
        case Set::Big5: {
            engine::Text why;
            std::vector<char32_t> characters = history::builtInCodeSet(
                dataDir_,
                set == Set::Gb2312 ? history::CodeSet::Gb2312Level1 : history::CodeSet::Big5Level1,
                why);
            if (characters.empty())
                messages_.show(why);
            return characters;
        }
        case Set::Guangyun:
            return history::bookCharacters(*book_);
        }
    } catch (const std::bad_alloc &) {
        messages_.show(texts::outOfMemory);
    }
    return {};
}

void SurveyDialog::rebuild()
{
    try {
        // The readings the records use are found once: neither the records nor the picks change
        // while the dialog is open.
        const history::UsedReadings *used = nullptr;
        if (usedOnly_->isChecked() && records_.size() > 0) {
            if (!used_) {
                history::MatchInput input;
                input.picks = &picks_;
                used_.emplace(records_, history::matchRecords(records_, book_, *variants_, input));
            }
            used = &*used_;
        }
        list_ = history::surveyList(book_, *variants_, characters_, used);
    } catch (const std::bad_alloc &) {
        list_ = {};
        messages_.show(texts::outOfMemory);
    }

    const int shown = static_cast<int>(std::min<std::size_t>(list_.rows.size(), previewRows));
    preview_->setRowCount(shown);
    for (int r = 0; r < shown; ++r) {
        const auto cells = history::surveyCells(list_, static_cast<std::size_t>(r));
        for (std::size_t c = 0; c < history::surveyColumnCount; ++c)
            preview_->setItem(
                r, static_cast<int>(c),
                new QTableWidgetItem(c < cells.size() ? toQString(cells[c]) : QString()));
    }
    QString summary = toQString(texts::surveyRowsLead) + number(list_.rows.size()) +
                      toQString(texts::surveyRowsMiddle) + number(list_.characters) +
                      toQString(texts::surveyRowsTail);
    if (!list_.unmatched.empty()) {
        summary += toQString(texts::surveyUnmatchedLead) + number(list_.unmatched.size()) +
                   toQString(texts::surveyUnmatchedTail);
        for (std::size_t i = 0; i < list_.unmatched.size() && i < unmatchedShown; ++i)
            summary += toQString(history::codePointText(list_.unmatched[i]));
        if (list_.unmatched.size() > unmatchedShown)
            summary += QStringLiteral("…");
    }
    summary_->setText(summary);
}

void SurveyDialog::save()
{
    const publish::SurveyFormat f = formats[std::max(0, format_->currentIndex())];
    const QString ext = QString::fromStdString(publish::surveyFormatName(f));
    const std::optional<QString> path =
        chooseSavePath(files_, this, ext, toQString(texts::surveyFileKind),
                       toQString(texts::surveySuggestedName) + QLatin1Char('.') + ext);
    if (!path)
        return;
    try {
        publish::SurveyOptions options;
        const engine::RecordStore &store = records_.store();
        if (records_.size() > 0)
            for (std::size_t k = 0; k < 3; ++k)
                for (const engine::Text &v : store.keys[k].values)
                    if (!engine::trimmed(v).empty())
                        options.values[k].push_back(engine::trimmed(v));
        const std::filesystem::path target(QFile::encodeName(*path).toStdString());
        const publish::WriteResult written = publish::writeSurveyList(list_, f, target, options);
        messages_.show(written.message);
    } catch (const std::bad_alloc &) {
        messages_.show(texts::outOfMemory);
    } catch (const std::exception &) {
        messages_.show(texts::unexpectedFailure);
    }
}

}  // namespace tongyin::ui
