// Export in the window, driven headless: the pop-up menu's item, its refusal before step 4, the
// preview following the options, and saving through the file dialog.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStandardItemModel>
#include <QTextDocument>

#include "datasource/tsvreader.h"
#include "publish/texts.h"
#include "ui/exportdialog.h"
#include "ui/textconvert.h"
#include "ui/texts.h"
#include "uitestsupport.h"

namespace tongyin::test {
namespace {

using ui::DataSourceKind;

// Four records as tab 1 loads them: initials p and t, finals a and ei, tones 55 and 21.
const char *fourRecords = "ID\tzimu\tsheng\tyun\tdiao\n"
                          "1\t巴\tp\ta\t55\n"
                          "2\t爸\tp\ta\t21\n"
                          "3\t悲\tp\tei\t55\n"
                          "4\t搭\tt\ta\t55\n";

// The orders typed into tab 1's boxes before its step 3.
struct Orders {
    const char *initials = "p t";
    const char *finals = "a ei";
    const char *tones = "55 21";
};

class ExportWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().clear();
        h = std::make_unique<WindowHarness>();
    }

    QAction *exportItem() const
    {
        return h->window->popupMenu()->findChild<QAction *>(QStringLiteral("ExportMei"));
    }
    ui::ExportDialog *dialog() const { return h->window->findChild<ui::ExportDialog *>(); }
    // Tab 1's steps 1 and 3 over these records and orders.
    void loadAndOrder(const char *records = fourRecords, Orders orders = {})
    {
        h->builtIn.openWith(datasource::tsvFromText(records, u"ziyinku"));
        h->click("CnnBtn");
        ui::setBoxText(*h->find<QPlainTextEdit>("pxshengEdt"), engine::fromUtf8(orders.initials));
        ui::setBoxText(*h->find<QPlainTextEdit>("pxyunEdt"), engine::fromUtf8(orders.finals));
        ui::setBoxText(*h->find<QPlainTextEdit>("pxdiaoEdt"), engine::fromUtf8(orders.tones));
        h->click("ReadSortArray_Btn");
    }
    // Tab 1's steps 1, 3 and 4 in that key order, then the menu item.
    ui::ExportDialog *openOverSortedRows(Orders orders = {}, int mode = 0)
    {
        loadAndOrder(fourRecords, orders);
        h->find<QComboBox>("PXSYDcbbox")->setCurrentIndex(mode);
        h->click("Sort_Btn");
        h->messages.clear();
        exportItem()->trigger();
        return dialog();
    }
    void closeDialog()
    {
        if (ui::ExportDialog *d = dialog())
            delete d;
    }
    template <class W> W *control(ui::ExportDialog *d, const char *name)
    {
        auto *w = d->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static bool itemEnabled(QComboBox *box, int index)
    {
        auto *model = qobject_cast<QStandardItemModel *>(box->model());
        return model && model->item(index)->isEnabled();
    }

    std::unique_ptr<WindowHarness> h;
};

TEST_F(ExportWindow, RefusedBeforeStepFour)
{
    ASSERT_NE(exportItem(), nullptr);
    exportItem()->trigger();
    // Records loaded but neither ordered nor sorted in this tab: still refused. The shared
    // state's sort (as another tab's step 4 leaves it) is not this tab's.
    h->builtIn.openWith(datasource::tsvFromText(fourRecords, u"ziyinku"));
    h->click("CnnBtn");
    h->window->state().sorted =
        engine::SortedTable::fromColumns({u"1"}, {u"巴"}, {u"p"}, {u"a"}, {u"55"});
    h->messages.clear();
    exportItem()->trigger();
    EXPECT_EQ(h->messages.messages, (std::vector<QString>{q(texts::exportNeedsSort)}));
    EXPECT_EQ(h->messages.details, (std::vector<QString>{q(texts::exportNeedsSortDetails)}));
    EXPECT_EQ(dialog(), nullptr);
}

// The preview is the document as the options make it, rebuilt on every change.
TEST_F(ExportWindow, PreviewFollowsTheOptions)
{
    ui::ExportDialog *d = openOverSortedRows();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(h->messages.messages.empty());
    auto previewText = [d] { return d->preview()->toPlainText(); };
    // Each line: its middle-key value at a tab, the groups after a second tab, a space apart.
    EXPECT_TRUE(previewText().contains(q("\tp\t[55]巴 [21]爸"))) << previewText().toStdString();

    const std::pair<int, const char *> notations[] = {{1, "\tp\t⁵⁵巴 ²¹爸"},
                                                      {2, "\tp\t˥˥巴 ˨˩爸"},
                                                      {3, "\tp\t①巴 ②爸"},
                                                      {0, "\tp\t[55]巴 [21]爸"}};
    auto *notation = control<QComboBox>(d, "ExportNotation");
    for (const auto &[index, expected] : notations) {
        notation->setCurrentIndex(index);
        EXPECT_TRUE(previewText().contains(q(expected)))
            << index << ": " << previewText().toStdString();
    }

    control<QLineEdit>(d, "ExportTitle")->setText(q("广州话同音字汇"));
    EXPECT_TRUE(previewText().startsWith(q("广州话同音字汇"))) << previewText().toStdString();
    control<QComboBox>(d, "ExportWhat")->setCurrentIndex(1);
    EXPECT_TRUE(previewText().contains(q("字目"))) << previewText().toStdString();
}

// The key order is the one step 4 sorted by; a mode chosen since is named, not laid over the
// old sort.
TEST_F(ExportWindow, KeyOrderOfTheTabsSort)
{
    ui::ExportDialog *d = openOverSortedRows({}, 2);  // 声－韵－调
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->preview()->toPlainText().startsWith(q("p\n\ta\t[55]巴 [21]爸")))
        << d->preview()->toPlainText().toStdString();
    const QString said = control<QLabel>(d, "ExportSource")->text();
    EXPECT_TRUE(said.contains(q("排序方式：声－韵－调"))) << said.toStdString();
    EXPECT_FALSE(said.contains(q("韵－声－调"))) << said.toStdString();
    closeDialog();

    h->find<QComboBox>("PXSYDcbbox")->setCurrentIndex(0);  // 韵－声－调, after step 4
    exportItem()->trigger();
    d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->preview()->toPlainText().startsWith(q("p\n\ta\t[55]巴 [21]爸")))
        << d->preview()->toPlainText().toStdString();
    const QString changed = control<QLabel>(d, "ExportSource")->text();
    EXPECT_TRUE(changed.contains(q("排序方式：声－韵－调"))) << changed.toStdString();
    EXPECT_TRUE(changed.contains(q("“韵－声－调”"))) << changed.toStdString();
}

TEST_F(ExportWindow, SaveWritesTheChosenFormat)
{
    TempDir dir;
    ui::ExportDialog *d = openOverSortedRows();
    ASSERT_NE(d, nullptr);
    auto *format = control<QComboBox>(d, "ExportFormat");
    control<QCheckBox>(d, "ExportMarks")->setChecked(false);

    // Plain text: the extension added to a name without one; the window's vertical table,
    // each line ended.
    format->setCurrentText(q("TXT"));
    const QString base = QString::fromStdString((dir / "syllabary").string());
    h->files.answers = {base};
    d->save();
    EXPECT_EQ(h->files.filters.back(), q("TXT 文件|*.txt"));
    EXPECT_EQ(h->files.suggestions.back(), q("同音字汇.txt"));
    EXPECT_EQ(h->messages.messages.back(), q(texts::exportSucceeded) + base + q(".txt"));
    engine::SortedTable copy = h->window->state().sorted;
    EXPECT_EQ(readFile(dir / "syllabary.txt"),
              engine::toUtf8(*engine::generateVerticalTable(copy, engine::SortMode(0))) + "\r\n");

    // A Word file, named with its extension already.
    format->setCurrentText(q("DOCX"));
    h->files.answers = {base + q(".docx")};
    d->save();
    EXPECT_EQ(h->messages.messages.back(), q(texts::exportSucceeded) + base + q(".docx"));
    EXPECT_EQ(readFile(dir / "syllabary.docx").substr(0, 2), "PK");

    // Cancelled: nothing written, nothing said.
    const std::size_t said = h->messages.messages.size();
    format->setCurrentText(q("RTF"));
    h->files.answers = {QString()};
    d->save();
    EXPECT_EQ(h->messages.messages.size(), said);
    EXPECT_FALSE(std::filesystem::exists(dir / "syllabary.rtf"));

    // A folder in the way is refused with the writer's message.
    std::filesystem::create_directories(dir / "taken.rtf");
    h->files.answers = {QString::fromStdString((dir / "taken.rtf").string())};
    d->save();
    EXPECT_TRUE(h->messages.messages.back().startsWith(q(texts::exportNotRegularFile)));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.rtf"));
}

// The inventory tables and the 声韵配合表 are read from the loaded records and step 3's orders.
TEST_F(ExportWindow, TheTablesOfTheRecords)
{
    ui::ExportDialog *d = openOverSortedRows({"t p", "a ei", "55 21"});
    ASSERT_NE(d, nullptr);
    auto *what = control<QComboBox>(d, "ExportWhat");
    ASSERT_EQ(what->count(), 4);
    const struct {
        int index;
        const char *caption;
        std::vector<const char *> shown;  // in the preview's text
    } cases[] = {
        {2, "声韵调表", {"声母", "例字", "巴爸悲", "开口"}},
        {3, "声韵配合表", {"声韵配合表", "巴", "搭"}},
    };
    TempDir dir;
    for (const auto &c : cases) {
        what->setCurrentIndex(c.index);
        EXPECT_EQ(what->currentText(), q(c.caption));
        const QString text = d->preview()->toPlainText();
        for (const char *s : c.shown)
            EXPECT_TRUE(text.contains(q(s))) << c.caption << ": " << s << "\n"
                                             << text.toStdString();
        // The 声韵配合表 in the orders' order (the initials' grid goes by place).
        if (c.index == 3) {
            EXPECT_LT(text.indexOf(q("t")), text.indexOf(q("p"))) << "the orders' order";
        }
        // One example a cell, not every tone's.
        EXPECT_FALSE(text.contains(q("[55]"))) << c.caption;

        control<QComboBox>(d, "ExportFormat")->setCurrentText(q("TXT"));
        const QString file = QString::fromStdString((dir / "tables.txt").string());
        h->files.answers = {file};
        d->save();
        EXPECT_EQ(h->messages.messages.back(), q(texts::exportSucceeded) + file);
        const std::string saved = readFile(dir / "tables.txt");
        for (const char *s : c.shown)
            EXPECT_NE(saved.find(s), std::string::npos) << c.caption << ": " << s;
    }
}

// Another tab's load, orders or sort never reach this tab's export; this tab's own load since
// its sort takes the sort away, and the tables need no sort.
TEST_F(ExportWindow, TheTabsOwnWorkOnly)
{
    std::string why;
    if (!openBuiltIn(h->builtIn, BuiltInSource::Text, why))
        GTEST_SKIP() << why;
    for (const char *button :
         {"CnnBtn", "AnalysisSYD_Btn", "ReadSortArray_Btn", "Sort_Btn", "Generation_spbBtn"})
        h->click(button);

    // Tab 3: a workbook of eight other records, loaded and analysed.
    TempDir dir;
    std::vector<std::vector<std::string>> rows = {{"字", "声母", "韵母", "声调"}};
    for (const char *c : {"八", "巴", "爸", "把", "波", "婆", "破", "磨"})
        rows.push_back({c, "b", "a", "1"});
    const auto path = dir / "other.xlsx";
    writeFile(path, xlsxWorkbook("字表", rows));
    h->window->pages()->setCurrentIndex(2);
    h->files.answers = {QString::fromStdString(path.string())};
    h->click("PathBtn3");
    auto *tables = h->find<QComboBox>("biaobox3");
    if (tables->count() == 0)
        GTEST_SKIP() << "the Excel reader does not open the fixture yet";
    tables->setCurrentIndex(0);
    emit tables->activated(0);
    for (const auto &[box, field] : {std::pair{"ZMbox3", "字"}, std::pair{"Shengbox3", "声母"},
                                     std::pair{"yunbox3", "韵母"}, std::pair{"diaobox3", "声调"}})
        h->find<QComboBox>(box)->setCurrentIndex(h->find<QComboBox>(box)->findText(q(field)));
    h->click("CnnBtn3");
    h->click("AnalysisSYD_Btn3");
    ASSERT_EQ(h->window->state().table.size(), 8u);

    // From tab 3: nothing of its own to export yet.
    h->messages.clear();
    exportItem()->trigger();
    EXPECT_EQ(h->messages.messages, std::vector<QString>{q(texts::exportNeedsSort)});
    EXPECT_EQ(dialog(), nullptr);

    // From tab 1: its own syllabary and tables, its source and counts named.
    h->window->pages()->setCurrentIndex(0);
    exportItem()->trigger();
    ui::ExportDialog *d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->preview()->toPlainText().startsWith(q("ɐt\n\tj\t[5]一")))
        << d->preview()->toPlainText().left(200).toStdString();
    const QString said = control<QLabel>(d, "ExportSource")->text();
    for (const char *part : {"同音字汇自动生成方法一", "载入记录 6056 条", "排入同音字汇 6056 条"})
        EXPECT_TRUE(said.contains(q(part))) << part << ": " << said.toStdString();
    control<QComboBox>(d, "ExportWhat")->setCurrentIndex(2);
    EXPECT_FALSE(d->preview()->toPlainText().contains(q("八"))) << "tab 3's records";
    EXPECT_TRUE(d->preview()->toPlainText().contains(q("一"))) << "tab 1's records";
    closeDialog();

    // Tab 3 after its step 3: its tables, not tab 1's sort.
    h->window->pages()->setCurrentIndex(2);
    h->click("ReadSortArray_Btn3");
    exportItem()->trigger();
    d = dialog();
    ASSERT_NE(d, nullptr);
    auto *what = control<QComboBox>(d, "ExportWhat");
    EXPECT_FALSE(itemEnabled(what, 0));
    EXPECT_FALSE(itemEnabled(what, 1));
    EXPECT_TRUE(itemEnabled(what, 2));
    EXPECT_TRUE(itemEnabled(what, 3));
    EXPECT_EQ(what->currentIndex(), 2);
    EXPECT_TRUE(d->preview()->toPlainText().contains(q("八")))
        << d->preview()->toPlainText().toStdString();
    const QString tab3 = control<QLabel>(d, "ExportSource")->text();
    for (const char *part : {"同音字汇自动生成方法三", "other.xlsx", "字表", "载入记录 8 条"})
        EXPECT_TRUE(tab3.contains(q(part))) << part << ": " << tab3.toStdString();
    EXPECT_FALSE(tab3.contains(q("排入同音字汇"))) << tab3.toStdString();
    closeDialog();

    // Tab 1 loads again: its sort is gone, its tables (after its step 3) stay.
    h->window->pages()->setCurrentIndex(0);
    h->click("CnnBtn");
    exportItem()->trigger();
    d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(itemEnabled(control<QComboBox>(d, "ExportWhat"), 0));
    EXPECT_EQ(control<QComboBox>(d, "ExportWhat")->currentIndex(), 2);
    closeDialog();

    // Tab 3 loads again, then tab 1 sorts: what it sorted are tab 3's records, not its own.
    h->click("CnnBtn3");
    h->click("Sort_Btn");
    exportItem()->trigger();
    d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(itemEnabled(control<QComboBox>(d, "ExportWhat"), 0));
    EXPECT_TRUE(control<QLabel>(d, "ExportSource")
                    ->text()
                    .contains(q(texts::exportSortOfOtherRecords).trimmed()));
    EXPECT_FALSE(d->preview()->toPlainText().contains(q("八"))) << "tab 1's tables";
}

// The tables of the records need only steps 1 and 3.
TEST_F(ExportWindow, TablesAfterStepThree)
{
    loadAndOrder();
    h->messages.clear();
    exportItem()->trigger();
    ui::ExportDialog *d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(h->messages.messages.empty());
    auto *what = control<QComboBox>(d, "ExportWhat");
    EXPECT_EQ(what->currentIndex(), 2);
    EXPECT_TRUE(d->preview()->toPlainText().contains(q("巴爸悲")))
        << d->preview()->toPlainText().toStdString();
    what->setCurrentIndex(3);
    EXPECT_TRUE(d->preview()->toPlainText().contains(q("搭")));
    control<QComboBox>(d, "ExportCells")->setCurrentIndex(2);
    EXPECT_TRUE(d->preview()->toPlainText().contains(q("[55]搭")));
    EXPECT_TRUE(
        control<QLabel>(d, "ExportSource")->text().contains(q(texts::exportNotSorted).trimmed()));
}

// The options come back the next time, per user; the file is named after what is exported and
// suggested in the folder last written to.
TEST_F(ExportWindow, OptionsAreKeptAndTheFileNamedAfterWhatIsExported)
{
    ui::ExportDialog *d = openOverSortedRows();
    ASSERT_NE(d, nullptr);
    control<QComboBox>(d, "ExportLayout")->setCurrentIndex(1);
    control<QComboBox>(d, "ExportFormat")->setCurrentText(q("RTF"));
    control<QComboBox>(d, "ExportNotation")->setCurrentIndex(1);
    control<QCheckBox>(d, "ExportMarks")->setChecked(false);
    control<QComboBox>(d, "ExportIpaFace")->setCurrentText(q("Charis SIL"));
    control<QLineEdit>(d, "ExportTitle")->setText(q("广州话"));
    control<QComboBox>(d, "ExportPage")->setCurrentIndex(2);
    control<QDoubleSpinBox>(d, "ExportBodySize")->setValue(9);
    control<QDoubleSpinBox>(d, "ExportLeading")->setValue(1.6);
    control<QCheckBox>(d, "ExportRunningHead")->setChecked(true);
    control<QCheckBox>(d, "ExportLegend")->setChecked(false);
    control<QComboBox>(d, "ExportRegion")->setCurrentIndex(3);
    control<QLineEdit>(d, "ExportToneNames")->setText(q("阴平 阳平"));
    const publish::PublishOptions chosen = d->options();
    EXPECT_EQ(chosen.page, publish::PageSize::K16);
    EXPECT_EQ(chosen.bodyPoints, 9);
    EXPECT_DOUBLE_EQ(chosen.leading, 1.6);
    EXPECT_TRUE(chosen.runningHead);
    EXPECT_FALSE(chosen.legend);
    EXPECT_EQ(chosen.region, publish::HanRegion::HK);
    EXPECT_EQ(chosen.toneNames, u"阴平 阳平");
    h->files.answers = {QString()};
    d->save();
    EXPECT_EQ(h->files.suggestions.back(), q("同音字汇.rtf"));
    TempDir dir;
    control<QComboBox>(d, "ExportWhat")->setCurrentIndex(2);
    h->files.answers = {QString::fromStdString((dir / "first").string())};
    d->save();
    ASSERT_TRUE(std::filesystem::exists(dir / "first.rtf"));
    closeDialog();

    exportItem()->trigger();
    d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(control<QComboBox>(d, "ExportWhat")->currentIndex(), 2);
    EXPECT_EQ(control<QComboBox>(d, "ExportLayout")->currentIndex(), 1);
    EXPECT_EQ(control<QComboBox>(d, "ExportFormat")->currentText(), q("RTF"));
    EXPECT_EQ(control<QComboBox>(d, "ExportNotation")->currentIndex(), 1);
    EXPECT_FALSE(control<QCheckBox>(d, "ExportMarks")->isChecked());
    EXPECT_EQ(control<QComboBox>(d, "ExportIpaFace")->currentText(), q("Charis SIL"));
    EXPECT_EQ(control<QLineEdit>(d, "ExportTitle")->text(), q("广州话"));
    EXPECT_EQ(control<QComboBox>(d, "ExportPage")->currentIndex(), 2);
    EXPECT_EQ(control<QDoubleSpinBox>(d, "ExportBodySize")->value(), 9);
    EXPECT_DOUBLE_EQ(control<QDoubleSpinBox>(d, "ExportLeading")->value(), 1.6);
    EXPECT_TRUE(control<QCheckBox>(d, "ExportRunningHead")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(d, "ExportLegend")->isChecked());
    EXPECT_EQ(control<QComboBox>(d, "ExportRegion")->currentIndex(), 3);
    EXPECT_EQ(control<QLineEdit>(d, "ExportToneNames")->text(), q("阴平 阳平"));
    const struct {
        int what;
        const char *name;
    } names[] = {
        {0, "同音字汇.rtf"}, {1, "排序字表.rtf"}, {2, "声韵调表.rtf"}, {3, "声韵配合表.rtf"}};
    for (const auto &n : names) {
        control<QComboBox>(d, "ExportWhat")->setCurrentIndex(n.what);
        h->files.answers = {QString()};
        d->save();
        EXPECT_EQ(h->files.suggestions.back(),
                  QDir(QString::fromStdString(dir.path().string())).filePath(q(n.name)));
    }
}

// What cannot apply is greyed: fonts and paper for plain text, the layout beyond the
// syllabary, Chao's letters for tones that are not pitch digits 1 to 5 (a kept choice of them
// falls back to the tones as they are).
TEST_F(ExportWindow, OptionsThatCannotApplyAreGreyed)
{
    ui::ExportDialog *d = openOverSortedRows();
    ASSERT_NE(d, nullptr);
    auto *format = control<QComboBox>(d, "ExportFormat");
    for (const char *name : {"TXT", "DOCX", "PDF", "HTML"}) {
        format->setCurrentText(q(name));
        const bool styled = std::string(name) != "TXT";
        for (const char *option : {"ExportIpaFace", "ExportHanFace", "ExportPage", "ExportBodySize",
                                   "ExportLeading", "ExportRunningHead", "ExportRegion"})
            EXPECT_EQ(control<QWidget>(d, option)->isEnabled(), styled) << name << " " << option;
        EXPECT_TRUE(control<QWidget>(d, "ExportNotation")->isEnabled()) << name;
    }
    auto *notation = control<QComboBox>(d, "ExportNotation");
    EXPECT_TRUE(itemEnabled(notation, 2)) << "55 and 21 are pitch digits";
    EXPECT_TRUE(control<QLabel>(d, "ExportNotationNote")->isHidden());
    notation->setCurrentIndex(2);
    control<QComboBox>(d, "ExportWhat")->setCurrentIndex(1);
    EXPECT_FALSE(control<QWidget>(d, "ExportLayout")->isEnabled());
    control<QComboBox>(d, "ExportWhat")->setCurrentIndex(0);
    closeDialog();

    // Tone categories 1 to 8.
    const char *categories = "ID\tzimu\tsheng\tyun\tdiao\n"
                             "1\t巴\tp\ta\t1\n"
                             "2\t爸\tp\ta\t6\n"
                             "3\t八\tp\ta\t8\n";
    loadAndOrder(categories, {"p", "a", "1 2 3 4 5 6 7 8"});
    h->click("Sort_Btn");
    exportItem()->trigger();
    d = dialog();
    ASSERT_NE(d, nullptr);
    notation = control<QComboBox>(d, "ExportNotation");
    EXPECT_FALSE(itemEnabled(notation, 2));
    EXPECT_EQ(notation->currentIndex(), 0) << "the kept choice cannot apply";
    EXPECT_FALSE(control<QLabel>(d, "ExportNotationNote")->isHidden());
    EXPECT_EQ(control<QLabel>(d, "ExportNotationNote")->text(),
              q(texts::exportLettersNotApplicable));
    EXPECT_TRUE(d->preview()->toPlainText().contains(q("\tp\t[1]巴 [6]爸 [8]八")))
        << d->preview()->toPlainText().toStdString();
    EXPECT_TRUE(itemEnabled(notation, 3)) << "circled places need only the order";
}

}  // namespace
}  // namespace tongyin::test
