// The survey-list dialog in the window, driven headless over a small Guangyun: without the book,
// the records' characters with and without the pruning, a text file's characters, a cancelled
// file, the preview, and the list saved in the chosen format.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "history/surveylist.h"
#include "history/texts.h"
#include "support/mcfixture.h"
#include "ui/comparisondialog.h"
#include "ui/surveydialog.h"
#include "ui/surveytexts.h"
#include "ui/textconvert.h"
#include "ui/texts.h"
#include "uitestsupport.h"

namespace tongyin::test {
namespace {

using Set = ui::SurveyDialog::Set;

class SurveyWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(dir_ / "guangyun.tsv", miniGuangyun);
        writeFile(dir_ / "unihan-variants.txt", miniVariants);
        h = std::make_unique<WindowHarness>();
        h->window->setMiddleChineseDir(QString::fromStdString(dir_.path().string()));
    }
    void load(std::vector<std::array<engine::Text, 5>> records)
    {
        engine::TextColumn cols[5];
        for (const auto &r : records)
            for (std::size_t k = 0; k < 5; ++k)
                cols[k].push_back(r[k]);
        h->window->state().table =
            engine::SyllableTable::fromColumns(cols[0], cols[1], cols[2], cols[3], cols[4]);
    }
    ui::SurveyDialog *open()
    {
        auto *item = h->window->popupMenu()->findChild<QAction *>(QStringLiteral("SurveyListMei"));
        EXPECT_NE(item, nullptr);
        item->trigger();
        return h->window->findChild<ui::SurveyDialog *>();
    }
    static QStringList column(QTableWidget *t, int c)
    {
        QStringList cells;
        for (int r = 0; r < t->rowCount(); ++r)
            cells << (t->item(r, c) ? t->item(r, c)->text() : QString());
        return cells;
    }

    TempDir dir_;
    std::unique_ptr<WindowHarness> h;
};

TEST_F(SurveyWindow, WithoutTheBookAMessage)
{
    const TempDir bare;
    h->window->setMiddleChineseDir(QString::fromStdString(bare.path().string()));
    EXPECT_EQ(open(), nullptr);
    ASSERT_EQ(h->messages.messages.size(), 1u);
    EXPECT_EQ(h->messages.messages[0], ui::toQString(texts::surveyNoBook));
}

TEST_F(SurveyWindow, SetsPruningPreviewAndSave)
{
    // No records: the whole book, the pruning off.
    ui::SurveyDialog *d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->setBox()->currentIndex(), static_cast<int>(Set::Guangyun));
    EXPECT_FALSE(d->usedOnlyBox()->isEnabled());
    EXPECT_EQ(d->preview()->rowCount(), 17);
    EXPECT_EQ(d->preview()->item(0, 9)->text(), QStringLiteral("並一寒上"));
    delete d;

    // The records' characters in load order, 重 with both its readings; two records teach the
    // matching nothing, so with the pruning 重 stays open and keeps both.
    load({{u"1", u"重", u"ts", u"oŋ", u"22"}, {u"2", u"东", u"t", u"oŋ", u"55"}});
    d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->setBox()->currentIndex(), static_cast<int>(Set::Records));
    EXPECT_EQ(column(d->preview(), 1),
              (QStringList{QStringLiteral("东"), QStringLiteral("重"), QStringLiteral("重")}));
    d->usedOnlyBox()->setChecked(true);
    EXPECT_EQ(d->preview()->rowCount(), 3);
    EXPECT_TRUE(d->summary()->text().contains(QStringLiteral("3 行")));
    // The whole book pruned to the records' readings: those three rows of its seventeen.
    d->chooseSet(Set::Guangyun);
    EXPECT_EQ(d->preview()->rowCount(), 3);
    d->usedOnlyBox()->setChecked(false);
    EXPECT_EQ(d->preview()->rowCount(), 17);
    d->chooseSet(Set::Records);

    // A text file's characters; a cancelled choice keeps the set as it was.
    writeFile(dir_ / "chars.txt", "通 and 她");
    h->files.answers.push_back(QString());
    d->chooseSet(Set::File);
    EXPECT_EQ(d->setBox()->currentIndex(), static_cast<int>(Set::Records));
    h->files.answers.push_back(QString::fromStdString((dir_ / "chars.txt").string()));
    d->chooseSet(Set::File);
    EXPECT_EQ(d->setBox()->currentIndex(), static_cast<int>(Set::File));
    EXPECT_EQ(column(d->preview(), 1), QStringList{QStringLiteral("通")});
    EXPECT_TRUE(d->summary()->text().contains(QStringLiteral("她")));

    // Saved as TSV through the file dialog, the extension added.
    d->formatBox()->setCurrentIndex(d->formatBox()->findText(QStringLiteral("TSV")));
    const std::string out = (dir_ / "list").string();
    h->files.answers.push_back(QString::fromStdString(out));
    d->findChild<QPushButton *>(QStringLiteral("SurveySaveBtn"))->click();
    EXPECT_EQ(h->files.suggestions.back(), QStringLiteral("调查字表.tsv"));
    ASSERT_FALSE(h->messages.messages.empty());
    EXPECT_TRUE(h->messages.messages.back().endsWith(QString::fromStdString(out + ".tsv")));
    EXPECT_EQ(readFile(out + ".tsv"),
              "ID\t字\t释义\t摄\t呼\t等\t古韵\t声类\t声调\t地位\t声\t韵\t调\t备注\n"
              "1\t通\t達也\t通\t合\t一\t東\t透\t平\t透一東平\t\t\t\t\n");
}

// A built-in set whose kept file has gone since it was read leaves the list and its preview as
// they were, whether another set or the same one is chosen.
TEST_F(SurveyWindow, ABuiltInSetWhoseFileWentLeavesTheListAsItWas)
{
    writeFile(dir_ / "unihan-codesets.txt", "U+4E1C\tkGB0\t2211\nU+901A\tkGB0\t4508\n");
    ui::SurveyDialog *d = open();
    ASSERT_NE(d, nullptr);
    d->chooseSet(Set::Gb2312);
    ASSERT_EQ(d->list().rows.size(), 2u);
    std::filesystem::remove(dir_ / "unihan-codesets.txt");
    for (const Set set : {Set::Big5, Set::Gb2312}) {
        h->messages.clear();
        d->chooseSet(set);
        ASSERT_EQ(h->messages.messages.size(), 1u);
        EXPECT_TRUE(h->messages.messages[0].startsWith(ui::toQString(texts::codeSetUnreadable)));
        EXPECT_EQ(d->setBox()->currentIndex(), static_cast<int>(Set::Gb2312));
        EXPECT_EQ(d->list().rows.size(), 2u);
        EXPECT_EQ(d->preview()->rowCount(), 2);
    }
}

// The list filled in comes back on the Excel tab: the field boxes take its heads, and its 地位
// places every record in the 古今对照 and in the pruning.
TEST_F(SurveyWindow, FilledListOnTheExcelTabIsPlacedByItsPositions)
{
    const auto book =
        std::make_shared<const history::Guangyun>(history::Guangyun::fromText(miniGuangyun));
    const history::SurveyList list =
        history::surveyList(book, history::Variants(), history::bookCharacters(*book));
    std::vector<std::vector<std::string>> rows(1);
    for (engine::TextView head : history::surveyColumns)
        rows[0].push_back(engine::toUtf8(head));
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
        rows.emplace_back();
        for (const engine::Text &cell : history::surveyCells(list, i))
            rows.back().push_back(engine::toUtf8(cell));
        const bool level = rows.back()[8] == "平";
        for (const char *heard : {"t", "oŋ", level ? "55" : "33", ""})
            rows.back().push_back(heard);
    }
    const auto path = dir_ / "filled.xlsx";
    writeFile(path, xlsxWorkbook("调查字表", rows));
    h->window->findChild<QTabWidget *>()->setCurrentIndex(2);
    h->files.answers.push_back(QString::fromStdString(path.string()));
    h->click("PathBtn3");
    auto *tables = h->find<QComboBox>("biaobox3");
    tables->setCurrentIndex(0);
    emit tables->activated(0);
    const char *boxes[] = {"ZMbox3", "Shengbox3", "yunbox3", "diaobox3"};
    const char *heads[] = {"字", "声", "韵", "调"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(h->find<QComboBox>(boxes[i])->currentText(), QString::fromUtf8(heads[i]));
    h->messages.clear();
    h->click("CnnBtn3");
    ASSERT_EQ(h->messages.messages, std::vector<QString>{ui::toQString(texts::loadSucceeded)});
    ASSERT_EQ(h->window->state().table.size(), list.rows.size());

    engine::OrderLists &o = h->window->state().orders;
    o.initialOrder = {u"t"};
    o.finalOrder = {u"oŋ"};
    o.toneOrder = {u"55", u"33"};
    h->window->compareWithMiddleChinese();
    auto *comparison = h->window->findChild<ui::ComparisonDialog *>();
    ASSERT_NE(comparison, nullptr);
    EXPECT_EQ(comparison->matching().counts[static_cast<int>(history::How::Explicit)],
              list.rows.size());
    delete comparison;

    // 重's two rows are two records, each at its own position: the pruned list keeps both.
    ui::SurveyDialog *d = open();
    ASSERT_NE(d, nullptr);
    d->usedOnlyBox()->setChecked(true);
    EXPECT_EQ(d->list().rows.size(), list.rows.size());
}

}  // namespace
}  // namespace tongyin::test
