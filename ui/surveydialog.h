// Tongyin — the survey-list dialog: which characters (the loaded records', a text file's, a
// built-in set or the whole Guangyun), whether only the dialect's readings are kept, the format,
// a preview of the first rows, and the list saved through the file dialog.
#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "history/surveylist.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTableWidget;

namespace tongyin::ui {

class FileChooser;
class MessageSink;

class SurveyDialog : public QDialog {
    Q_OBJECT
public:
    enum class Set { Records, File, Gb2312, Big5, Guangyun };

    // Over the loaded records (possibly none; they must outlive the dialog unchanged), the book
    // and variants, the folder of the kept data files, and the positions a person picked in the
    // 古今对照 (taken as given when the list keeps the dialect's readings; neither the records nor
    // the picks change while the dialog is open).
    SurveyDialog(const engine::SyllableTable &records,
                 std::shared_ptr<const history::Guangyun> book,
                 std::shared_ptr<const history::Variants> variants, std::string dataDir,
                 const std::unordered_map<std::uint32_t, std::uint32_t> &picks, FileChooser &files,
                 MessageSink &messages, QWidget *parent = nullptr);

    const history::SurveyList &list() const { return list_; }
    QComboBox *setBox() const { return set_; }
    QCheckBox *usedOnlyBox() const { return usedOnly_; }
    QComboBox *formatBox() const { return format_; }
    QTableWidget *preview() const { return preview_; }
    QLabel *summary() const { return summary_; }
    // The set at `set` chosen (a file set asks for its file; cancelled, the set stays as it was).
    void chooseSet(Set set);
    // Asks where to write the list in the chosen format and writes it.
    void save();

private:
    // The characters of a set other than a file's; empty, with a message, when a built-in set's
    // kept file cannot be read.
    std::vector<char32_t> setCharacters(Set set);
    // The list and its preview over the chosen set's characters.
    void rebuild();

    const engine::SyllableTable &records_;
    std::shared_ptr<const history::Guangyun> book_;
    std::shared_ptr<const history::Variants> variants_;
    std::string dataDir_;
    const std::unordered_map<std::uint32_t, std::uint32_t> &picks_;
    FileChooser &files_;
    MessageSink &messages_;
    Set current_ = Set::Guangyun;
    std::vector<char32_t> characters_;           // the chosen set's
    std::optional<history::UsedReadings> used_;  // found when the switch first asks for them
    history::SurveyList list_;

    QComboBox *set_ = nullptr;
    QCheckBox *usedOnly_ = nullptr;
    QComboBox *format_ = nullptr;
    QTableWidget *preview_ = nullptr;
    QLabel *summary_ = nullptr;
};

}  // namespace tongyin::ui
