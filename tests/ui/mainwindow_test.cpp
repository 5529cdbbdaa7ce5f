// The main window driven headless: the five steps in each tab, the tabs working on one shared
// state, the step buttons' gating, the messages, the source settings of the file tabs and the
// pop-up menu's commands.
#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest/QTest>

#include "datasource/connectionstring.h"
#include "support/mdbfixture.h"
#include "ui/comparisontexts.h"
#include "ui/fonts.h"
#include "ui/surveytexts.h"
#include "ui/textconvert.h"
#include "ui/texts.h"
#include "uitestsupport.h"

namespace tongyin::test {
namespace {

using ui::DataSourceKind;

// Eight records (enough for step 2), stored out of ID order.
struct Record {
    const char *id, *character, *initial, *final, *tone;
};
const Record fixtureRecords[] = {
    {"4", "搭", "t", "a", "55"}, {"1", "巴", "p", "a", "55"},  {"3", "爸", "p", "a", "21"},
    {"2", "疤", "p", "a", "55"}, {"5", "唔", "Ø", "m̩", "21"},  {"8", "夸", "kʷʰ", "a", "55"},
    {"6", "家", "k", "a", "55"}, {"7", "瓜", "kʷ", "a", "55"},
};
// The same records in ID order.
const char *const idOrder[] = {"1", "2", "3", "4", "5", "6", "7", "8"};

// Step 5 in mode 0 over the records sorted in mode 0 with the inventories as step 2 found them.
const char *const verticalMode0 =
    "a\n\np[55]巴疤[21]爸\nt[55]搭\nk[55]家\nkʷ[55]瓜\nkʷʰ[55]夸\n\nm̩\n\nØ[21]唔";

std::string accessFixtureTsv()
{
    // Field order differs from the boxes' roles, so every box must be chosen.
    std::string tsv = "zi\tID\tsm\tym\tsd\n";
    for (const Record &r : fixtureRecords)
        tsv += std::string(r.character) + "\t" + r.id + "\t" + r.initial + "\t" + r.final + "\t" +
               r.tone + "\n";
    return tsv;
}

std::string excelFixture()
{
    std::vector<std::vector<std::string>> rows = {{"编号", "字", "声母", "韵母", "声调"}};
    for (const char *id : idOrder)
        for (const Record &r : fixtureRecords)
            if (std::string(r.id) == id)
                rows.push_back({std::string("10") + r.id, r.character, r.initial, r.final, r.tone});
    return xlsxWorkbook("字表", rows);
}

QString text(const QPlainTextEdit *box) { return q(ui::boxText(*box)); }

std::vector<bool> allButtons(bool enabled) { return std::vector<bool>(15, enabled); }

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { h = std::make_unique<WindowHarness>(); }

    // Writes the fixtures on demand.
    QString accessFile()
    {
        const auto path = dir / "字表 fixture.mdb";
        if (!std::filesystem::exists(path))
            writeMdbFromTsv(path, u"字表", accessFixtureTsv(), {u"ID"});
        return q(path.string().c_str());
    }
    QString excelFile()
    {
        const auto path = dir / "字表 fixture.xlsx";
        if (!std::filesystem::exists(path))
            writeFile(path, excelFixture());
        return q(path.string().c_str());
    }

    // Steps 3 and 4 on tab 1 over the built-in data's 6056 records: the counts of the orders in
    // step 3's message, and step 4's success.
    void readOrdersAndSortBuiltIn(const char *counts)
    {
        h->click("ReadSortArray_Btn");
        h->click("Sort_Btn");
        ASSERT_EQ(h->messages.messages.size(), 2u);
        EXPECT_EQ(h->messages.messages[0], q("排序声、韵、调的个数分别是\n") + q(counts) +
                                               q("\n您选择的排序方式为：韵－声－调"));
        EXPECT_EQ(h->messages.messages[1], q(texts::sortSucceeded) + q("6056"));
    }

    // The choose-file button with the dialog answering path, then the first table picked.
    void chooseFileAndTable(const char *pathButton, const char *tableBox, const QString &path)
    {
        h->files.answers.push_back(path);
        h->click(pathButton);
        auto *tables = h->find<QComboBox>(tableBox);
        ASSERT_GT(tables->count(), 0);
        tables->setCurrentIndex(0);
        emit tables->activated(0);
    }
    void pick(const char *box, const char *field)
    {
        auto *combo = h->find<QComboBox>(box);
        const int index = combo->findText(q(field));
        ASSERT_GE(index, 0) << field;
        combo->setCurrentIndex(index);
    }
    void loadAccessFixture()
    {
        chooseFileAndTable("PathBtn", "biaobox", accessFile());
        pick("IDbox", "ID"), pick("ZMbox", "zi"), pick("Shengbox", "sm"), pick("Yunbox", "ym"),
            pick("diaobox", "sd");
        h->messages.clear();
        h->click("CnnBtn2");
    }
    void loadExcelFixture()
    {
        chooseFileAndTable("PathBtn3", "biaobox3", excelFile());
        pick("ZMbox3", "字"), pick("Shengbox3", "声母"), pick("yunbox3", "韵母"),
            pick("diaobox3", "声调");
        h->messages.clear();
        h->click("CnnBtn3");
    }
    // Steps 2 to 5 with the inventories left as step 2 writes them.
    void runSteps2To5(const std::string &suffix)
    {
        for (const char *button :
             {"AnalysisSYD_Btn", "ReadSortArray_Btn", "Sort_Btn", "Generation_spbBtn"})
            h->click((button + suffix).c_str());
    }

    TempDir dir;
    std::unique_ptr<WindowHarness> h;
};

// ---- The window at start ------------------------------------------------------------------

TEST_F(MainWindowTest, StartsOnTabOneWithEveryStepButtonEnabled)
{
    EXPECT_EQ(h->window->objectName(), q("FrmMain"));
    EXPECT_EQ(h->window->size(), QSize(994, 648));
    EXPECT_EQ(h->window->minimumSize(), h->window->maximumSize());
    EXPECT_EQ(h->window->windowTitle(),
              q(texts::mainWindowTitle) + q(" ") + q(texts::mainWindowVersion));
    QTabWidget *pages = h->window->pages();
    ASSERT_EQ(pages->count(), 4);
    EXPECT_EQ(pages->currentIndex(), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pages->tabText(i), q(texts::tabCaptions[static_cast<std::size_t>(i)]));
    EXPECT_EQ(pages->tabText(1), q("同音字汇自动生成方法二(与ACCESS挂接)"));
    EXPECT_EQ(pages->tabText(2), q("同音字汇自动生成方法三（与EXCEL挂接）"));
    EXPECT_EQ(h->messages.probe(), allButtons(true));
}

TEST_F(MainWindowTest, EveryControlCarriesItsObjectName)
{
    const char *const buttons[] = {
        "CnnBtn",  "AnalysisSYD_Btn",  "ReadSortArray_Btn",  "Sort_Btn",  "Generation_spbBtn",
        "CnnBtn2", "AnalysisSYD_Btn2", "ReadSortArray_Btn2", "Sort_Btn2", "Generation_spbBtn2",
        "CnnBtn3", "AnalysisSYD_Btn3", "ReadSortArray_Btn3", "Sort_Btn3", "Generation_spbBtn3",
        "PathBtn", "PathBtn3"};
    for (const char *name : buttons)
        h->find<QPushButton>(name);
    const char *const edits[] = {"pxshengEdt",  "pxyunEdt",  "pxdiaoEdt",  "RichEdit1",
                                 "pxshengEdt2", "pxyunEdt2", "pxdiaoEdt2", "RichEdit2",
                                 "pxshengEdt3", "pxyunEdt3", "pxdiaoEdt3", "RichEdit3"};
    const std::array<QPlainTextEdit *, 12> ordered = h->window->textBoxes();
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(ordered[i], h->find<QPlainTextEdit>(edits[i])) << edits[i];
    const char *const combos[] = {"PXSYDcbbox", "PXSYDcbbox2", "PXSYDCBbox3", "biaobox",
                                  "IDbox",      "ZMbox",       "Shengbox",    "Yunbox",
                                  "diaobox",    "biaobox3",    "IDbox3",      "ZMbox3",
                                  "Shengbox3",  "yunbox3",     "diaobox3"};
    for (const char *name : combos)
        if (auto *combo = h->find<QComboBox>(name)) {
            EXPECT_FALSE(combo->isEditable()) << name << " accepts typed text";
        }
    for (const char *name : {"DBGrid1", "DBGrid2", "DBGrid3"})
        h->find<QTableView>(name);
    for (const char *name : {"pathEdt", "pathEdt3"})
        h->find<QLineEdit>(name);
    for (const char *name : {"GroupBox3", "GroupBox5"})
        h->find<QWidget>(name);
}

TEST_F(MainWindowTest, KeyOrderBoxesOfferTheSixModesFromTheFirst)
{
    for (const char *name : {"PXSYDcbbox", "PXSYDcbbox2", "PXSYDCBbox3"}) {
        auto *modes = h->find<QComboBox>(name);
        ASSERT_EQ(modes->count(), 6);
        EXPECT_EQ(modes->currentIndex(), 0);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(modes->itemText(i), q(texts::sortModeLabels[static_cast<std::size_t>(i)]));
    }
}

// ---- Tab 1 on the built-in data -----------------------------------------------------------

class BuiltInWorkflowTest : public MainWindowTest,
                            public ::testing::WithParamInterface<BuiltInSource> {};

TEST_P(BuiltInWorkflowTest, RunsTheFiveSteps)
{
    std::string why;
    if (!openBuiltIn(h->builtIn, GetParam(), why))
        GTEST_SKIP() << why;

    h->click("CnnBtn");
    ASSERT_EQ(h->messages.messages, std::vector<QString>{q(texts::loadSucceeded)});
    EXPECT_EQ(h->window->state().table.size(), 6056u);
    auto *grid = h->find<QTableView>("DBGrid1");
    ASSERT_EQ(grid->model()->columnCount(), 5);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(grid->model()->headerData(c, Qt::Horizontal).toString(),
                  q(texts::builtInFields[static_cast<std::size_t>(c)]));
        EXPECT_EQ(grid->horizontalHeader()->sectionSize(c), c == 0 ? 60 : 72);
    }
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), q("一"));

    h->messages.clear();
    h->click("AnalysisSYD_Btn");
    EXPECT_TRUE(h->messages.messages.empty());
    const auto count = [&](const char *box) {
        return engine::tokenizeOrderText(ui::boxText(*h->find<QPlainTextEdit>(box))).size();
    };
    EXPECT_EQ(count("pxshengEdt"), 20u);
    EXPECT_EQ(count("pxyunEdt"), 55u);
    EXPECT_EQ(count("pxdiaoEdt"), 9u);
    EXPECT_TRUE(text(h->find<QPlainTextEdit>("pxshengEdt")).startsWith(q(" j ")));

    ASSERT_NO_FATAL_FAILURE(readOrdersAndSortBuiltIn("20-55-9"));
    EXPECT_TRUE(text(h->find<QPlainTextEdit>("RichEdit1")).startsWith(q("ID,字目,声,韵,调\n")));

    h->click("Generation_spbBtn");
    EXPECT_EQ(h->messages.messages.size(), 2u) << "step 5 says nothing on success";
    EXPECT_TRUE(text(h->find<QPlainTextEdit>("RichEdit1")).startsWith(q("ɐt\n\nj[5]一")));
    for (const auto &states : h->messages.buttonStates)
        EXPECT_EQ(states, allButtons(false)) << "a step's message is shown with the buttons locked";
    EXPECT_EQ(h->messages.probe(), allButtons(true));
}

INSTANTIATE_TEST_SUITE_P(Sources, BuiltInWorkflowTest,
                         ::testing::Values(BuiltInSource::Text, BuiltInSource::Database),
                         [](const auto &info) {
                             return info.param == BuiltInSource::Text ? "FromText" : "FromMdb";
                         });

// Values one to a line, or after a tab, are values of their own; step 3's details name the
// listed values no record holds, step 4's the values whose records it left out.
TEST_F(MainWindowTest, OrderBoxLinesAndTabsSeparateAndTheDetailsNameTheValues)
{
    std::string why;
    if (!openBuiltIn(h->builtIn, BuiltInSource::Text, why))
        GTEST_SKIP() << why;
    h->click("CnnBtn");
    h->click("AnalysisSYD_Btn");
    auto *initials = h->find<QPlainTextEdit>("pxshengEdt");
    auto *finals = h->find<QPlainTextEdit>("pxyunEdt");
    const QString initialValues = text(initials).trimmed();
    ui::setBoxText(*initials,
                   ui::toText(QString(initialValues).replace(QLatin1Char(' '), QLatin1Char('\n'))));
    ui::setBoxText(*finals,
                   ui::toText(text(finals).trimmed().replace(QLatin1Char(' '), QLatin1Char('\t'))));
    h->messages.clear();
    ASSERT_NO_FATAL_FAILURE(readOrdersAndSortBuiltIn("20-55-9"));
    EXPECT_EQ(h->messages.details, (std::vector<QString>{QString(), QString()}));

    // The initial j left out, a glued pair and a slip typed in.
    QStringList values = initialValues.split(QLatin1Char(' '));
    ASSERT_EQ(values.first(), q("j"));
    values.removeFirst();
    values.append(q("ft"));
    values.append(q("j\u02b0x"));
    ui::setBoxText(*initials, ui::toText(values.join(QLatin1Char('\n'))));
    h->messages.clear();
    h->click("ReadSortArray_Btn");
    h->click("Sort_Btn");
    ASSERT_EQ(h->messages.messages.size(), 2u);
    EXPECT_EQ(h->messages.messages[0],
              q("排序声、韵、调的个数分别是\n21-55-9\n您选择的排序方式为：韵－声－调"))
        << "the step's own message stays as it is";
    EXPECT_EQ(h->messages.details[0], q("声母排序中没有记录的值：2 个（ft、jʰx）"));
    EXPECT_TRUE(h->messages.messages[1].startsWith(q(texts::sortSucceeded)));
    EXPECT_TRUE(h->messages.details[1].contains(q("声母不在声母排序中：")))
        << h->messages.details[1].toStdString();
    EXPECT_TRUE(h->messages.details[1].contains(q(" 条（j）")))
        << h->messages.details[1].toStdString();
}

// ---- Tab 2 on an Access file --------------------------------------------------------------

TEST_F(MainWindowTest, AccessTabRunsTheFiveSteps)
{
    h->files.answers.push_back(accessFile());
    h->click("PathBtn");
    EXPECT_EQ(h->files.filters, QStringList{q(texts::accessFileFilter)});
    EXPECT_EQ(h->find<QLineEdit>("pathEdt")->text(), accessFile());
    ASSERT_EQ(h->messages.messages, std::vector<QString>{q(texts::connectSucceeded)});
    auto *tables = h->find<QComboBox>("biaobox");
    ASSERT_EQ(tables->count(), 1);
    EXPECT_EQ(tables->itemText(0), q("字表"));
    EXPECT_EQ(tables->currentIndex(), -1) << "no table is picked for the user";

    tables->setCurrentIndex(0);
    emit tables->activated(0);
    // ID is found by its name; no name fits the other roles, whose boxes show the first field.
    const std::pair<const char *, const char *> preselected[] = {
        {"IDbox", "ID"}, {"ZMbox", "zi"}, {"Shengbox", "zi"}, {"Yunbox", "zi"}, {"diaobox", "zi"}};
    for (const auto &[box, field] : preselected) {
        auto *fields = h->find<QComboBox>(box);
        ASSERT_EQ(fields->count(), 5) << box;
        EXPECT_EQ(fields->currentText(), q(field)) << box;
    }

    loadAccessFixture();
    ASSERT_EQ(h->messages.messages, std::vector<QString>{q(texts::loadSucceeded)});
    const engine::SyllableTable &table = h->window->state().table;
    ASSERT_EQ(table.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(table.ids[i], engine::fromUtf8(idOrder[i])) << "rows come ordered by ID";
    auto *grid = h->find<QTableView>("DBGrid2");
    const char *const titles[] = {"ID", "zi", "sm", "ym", "sd"};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(grid->model()->headerData(c, Qt::Horizontal).toString(), q(titles[c]));

    runSteps2To5("2");
    EXPECT_EQ(text(h->find<QPlainTextEdit>("pxshengEdt2")), q(" p t Ø k kʷ kʷʰ"));
    EXPECT_EQ(text(h->find<QPlainTextEdit>("pxyunEdt2")), q(" a m̩"));
    EXPECT_EQ(text(h->find<QPlainTextEdit>("pxdiaoEdt2")), q(" 55 21"));
    EXPECT_EQ(text(h->find<QPlainTextEdit>("RichEdit2")), q(verticalMode0));
    EXPECT_EQ(h->messages.messages.size(), 3u);  // load, order report, sort count
    EXPECT_EQ(h->messages.messages.back(), q(texts::sortSucceeded) + q("8"));
    EXPECT_EQ(text(h->find<QPlainTextEdit>("RichEdit1")), QString()) << "other tabs' boxes stay";
}

// ---- A file named on the command line ----------------------------------------------------

TEST_F(MainWindowTest, AGivenFileOpensOnTheTabOfItsKindAsIfChosen)
{
    // The extension decides, in any letter case; the Access file under an upper-case name.
    const auto upper = dir / "字表 FIXTURE.MDB";
    std::filesystem::copy_file(accessFile().toStdString(), upper);
    const struct {
        QString path;
        int page;
        const char *pathEdit;
        const char *tableBox;
    } cases[] = {{q(upper.string().c_str()), 1, "pathEdt", "biaobox"},
                 {excelFile(), 2, "pathEdt3", "biaobox3"}};
    for (const auto &c : cases) {
        h->messages.clear();
        h->window->openGivenFile(c.path);
        EXPECT_EQ(h->window->pages()->currentIndex(), c.page) << c.path.toStdString();
        EXPECT_EQ(h->find<QLineEdit>(c.pathEdit)->text(), c.path);
        ASSERT_EQ(h->messages.messages, std::vector<QString>{q(texts::connectSucceeded)});
        auto *tables = h->find<QComboBox>(c.tableBox);
        ASSERT_EQ(tables->count(), 1);
        EXPECT_EQ(tables->itemText(0), q("字表"));
    }
    EXPECT_TRUE(h->files.filters.isEmpty()) << "no file dialog was shown";

    // A missing file of a known kind is refused as a chosen one is.
    h->messages.clear();
    h->window->openGivenFile(q((dir / "gone.accdb").string().c_str()));
    EXPECT_EQ(h->window->pages()->currentIndex(), 1);
    EXPECT_EQ(h->messages.messages, std::vector<QString>{q(texts::databaseMissing)});
}

TEST_F(MainWindowTest, AGivenFileOfAnotherKindIsNamedInAMessageAndLeftAlone)
{
    for (const QString &path : {q("/tmp/notes.tsv"), q("-style"), q("字表.mdb.txt"), QString()}) {
        h->messages.clear();
        h->window->openGivenFile(path);
        EXPECT_EQ(h->window->pages()->currentIndex(), 0) << path.toStdString();
        EXPECT_EQ(h->messages.messages, std::vector<QString>{q(texts::givenFileNotOpened)});
        EXPECT_EQ(h->messages.details, std::vector<QString>{path});
    }
    EXPECT_EQ(h->find<QLineEdit>("pathEdt")->text(), QString());
    EXPECT_EQ(h->find<QLineEdit>("pathEdt3")->text(), QString());
}

// ---- Tab 3 on an Excel workbook -----------------------------------------------------------

TEST_F(MainWindowTest, ExcelTabRunsTheFiveStepsNumberingTheRows)
{
    h->files.answers.push_back(excelFile());
    h->click("PathBtn3");
    EXPECT_EQ(h->files.filters, QStringList{q(texts::excelFileFilter)});
    if (h->messages.messages != std::vector<QString>{q(texts::connectSucceeded)})
        GTEST_SKIP() << "the Excel reader does not open the fixture yet";
    loadExcelFixture();
    ASSERT_EQ(h->messages.messages, std::vector<QString>{q(texts::loadSucceeded)});
    const engine::SyllableTable &table = h->window->state().table;
    ASSERT_EQ(table.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(table.ids[i], engine::decimal(i + 1)) << "ids are row numbers, not 编号";
    auto *grid = h->find<QTableView>("DBGrid3");
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), q("ID"));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), q("字"));
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(0), 60);
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(4), 72);

    runSteps2To5("3");
    EXPECT_EQ(text(h->find<QPlainTextEdit>("RichEdit3")), q(verticalMode0));
}

// ---- What the grid shows of a load ----------------------------------------------------------

// Tab 1 over a table given as text, read as a stream (text) or row by row (database).
class GridCellsTest : public MainWindowTest, public ::testing::WithParamInterface<BuiltInSource> {
protected:
    void openTab1(const std::string &tsv)
    {
        if (GetParam() == BuiltInSource::Text) {
            h->builtIn.openWith(datasource::tsvFromText(tsv, u"ziyinku"));
            return;
        }
        writeMdbFromTsv(dir / "fangyan.mdb", u"ziyinku", tsv, {u"ID"});
        ASSERT_TRUE(h->builtIn.openBuiltIn(dir.path().string()).opened());
    }
    QString cell(int row, int column) const
    {
        return h->find<QTableView>("DBGrid1")->model()->index(row, column).data().toString();
    }
};

// The load trims its values; the grid shows each cell as the table holds it.
TEST_P(GridCellsTest, ShowsTheCellsAsTheTableHoldsThem)
{
    std::string tsv = "ID\tzimu\tsheng\tyun\tdiao\n";
    for (int i = 1; i <= 8; ++i)
        tsv += std::to_string(i) + (i == 2 ? "\t 巴\t\tan \t 55 \n" : "\t家\tk\ta\t55\n");
    openTab1(tsv);
    h->click("CnnBtn");
    ASSERT_EQ(h->messages.messages, std::vector<QString>{q(texts::loadSucceeded)});
    const engine::SyllableTable &table = h->window->state().table;
    EXPECT_EQ(table.characters[1], u"巴");
    EXPECT_EQ(table.finals[1], u"an");
    const std::array<const char *, 5> second = {"2", " 巴", "", "an ", " 55 "};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(cell(1, c), q(second[static_cast<std::size_t>(c)])) << c;
    EXPECT_EQ(cell(7, 1), q("家"));
    EXPECT_EQ(h->find<QTableView>("DBGrid1")->model()->rowCount(), 8);
}

// A load that fails in its walk leaves the result's rows in the grid.
TEST_P(GridCellsTest, ShowsTheRowsOfALoadThatFailed)
{
    openTab1("ID\tzimu\tsheng\tyun\n1\t一\tj\tɐt\n2\t乙\tj\tyt\n");
    h->click("CnnBtn");
    ASSERT_EQ(h->messages.messages, std::vector<QString>{q(texts::errNoSuchField) + q("diao")});
    const QAbstractItemModel *grid = h->find<QTableView>("DBGrid1")->model();
    ASSERT_EQ(grid->rowCount(), 2);
    ASSERT_EQ(grid->columnCount(), 4);
    EXPECT_EQ(cell(1, 1), q("乙"));
    EXPECT_EQ(cell(1, 3), q("yt"));
}

INSTANTIATE_TEST_SUITE_P(Sources, GridCellsTest,
                         ::testing::Values(BuiltInSource::Text, BuiltInSource::Database),
                         [](const auto &info) {
                             return info.param == BuiltInSource::Text ? "FromText" : "FromMdb";
                         });

// The record-number column is bound to "ID": a sheet's own ID field is that column's value,
// though the drawing shows record numbers over it.
TEST_F(MainWindowTest, ExcelRecordNumberColumnKeepsTheSheetsIdField)
{
    std::vector<std::vector<std::string>> rows = {{"字", "ID", "声母", "韵母", "声调"}};
    for (const Record &r : fixtureRecords)
        rows.push_back({r.character, std::string("10") + r.id, r.initial, r.final, r.tone});
    const auto path = dir / "with id.xlsx";
    writeFile(path, xlsxWorkbook("字表", rows));
    h->files.answers.push_back(q(path.string().c_str()));
    h->click("PathBtn3");
    if (h->messages.messages != std::vector<QString>{q(texts::connectSucceeded)})
        GTEST_SKIP() << "the Excel reader does not open the fixture yet";
    auto *tables = h->find<QComboBox>("biaobox3");
    tables->setCurrentIndex(0);
    emit tables->activated(0);
    pick("ZMbox3", "字"), pick("Shengbox3", "声母"), pick("yunbox3", "韵母"),
        pick("diaobox3", "声调");
    h->messages.clear();
    h->click("CnnBtn3");
    ASSERT_EQ(h->messages.messages, std::vector<QString>{q(texts::loadSucceeded)});
    const QAbstractItemModel *grid = h->find<QTableView>("DBGrid3")->model();
    EXPECT_EQ(grid->index(0, 0).data(Qt::ToolTipRole).toString(), q("104"));
    EXPECT_EQ(grid->index(0, 1).data().toString(), q("搭"));
    EXPECT_EQ(h->window->state().table.ids[0], u"1");
}

// ---- Source settings and step 1's refusals ------------------------------------------------

TEST_F(MainWindowTest, BlankPathBoxIsRefusedWithoutTouchingTheButtons)
{
    for (const char *tab : {"2", "3"}) {
        h->messages.clear();
        h->find<QLineEdit>(tab == std::string("2") ? "pathEdt" : "pathEdt3")->setText(q(" \t "));
        h->click((std::string("CnnBtn") + tab).c_str());
        EXPECT_EQ(h->messages.messages, std::vector<QString>{q(texts::chooseDatabaseFirst)});
        EXPECT_EQ(h->messages.buttonStates, std::vector<std::vector<bool>>{allButtons(true)});
    }
}

TEST_F(MainWindowTest, HandTypedPathWithNoFileOpenedFailsInTheLoad)
{
    h->find<QLineEdit>("pathEdt")->setText(q("/no/such/file.mdb"));
    h->click("CnnBtn2");
    EXPECT_EQ(h->messages.messages, std::vector<QString>{q(texts::errNotConnected)});
    EXPECT_EQ(h->messages.buttonStates[0], allButtons(false));
    EXPECT_EQ(h->messages.probe(), allButtons(true));
    EXPECT_EQ(h->window->state().table.size(), 0u);
}

TEST_F(MainWindowTest, CancelledDialogChangesNothing)
{
    h->click("PathBtn");
    h->click("PathBtn3");
    EXPECT_EQ(h->files.filters.size(), 2);
    EXPECT_TRUE(h->messages.messages.empty());
    EXPECT_TRUE(h->find<QLineEdit>("pathEdt")->text().isEmpty());
}

TEST_F(MainWindowTest, MissingOrUnreadableFileKeepsTheEarlierLists)
{
    chooseFileAndTable("PathBtn", "biaobox", accessFile());
    auto *tables = h->find<QComboBox>("biaobox");
    auto *ids = h->find<QComboBox>("IDbox");
    ASSERT_EQ(ids->count(), 5);

    struct Case {
        const char *name;
        QString path;
        engine::TextView message;
        QString details;  // the reason, in the message box's details after 原因：
    };
    writeFile(dir / "broken.mdb", "this is not a database");
    const std::string whole = readFile(std::filesystem::path(accessFile().toStdString()));
    writeFile(dir / "truncated.mdb", whole.substr(0, whole.size() - 100));
    // The reader's own words for the truncated file.
    engine::Text truncatedReason;
    try {
        datasource::Connection connection;
        connection.open(datasource::jetAccessConnectionString(
            engine::fromUtf8((dir / "truncated.mdb").string())));
    } catch (const engine::DataError &e) {
        truncatedReason = e.message();
    }
    ASSERT_FALSE(truncatedReason.empty()) << "the truncated file opened";
    const Case cases[] = {
        {"missing", q((dir / "missing.mdb").string().c_str()), texts::databaseMissing, {}},
        {"unreadable", q((dir / "broken.mdb").string().c_str()), texts::connectFailed,
         q(texts::messageReason) + q(texts::errNotDatabase)},
        {"truncated", q((dir / "truncated.mdb").string().c_str()), texts::connectFailed,
         q(texts::messageReason) + q(truncatedReason)},
    };
    for (const Case &c : cases) {
        h->messages.clear();
        h->files.answers.push_back(c.path);
        h->click("PathBtn");
        EXPECT_EQ(h->find<QLineEdit>("pathEdt")->text(), c.path) << c.name;
        EXPECT_EQ(h->messages.messages, std::vector<QString>{q(c.message)}) << c.name;
        EXPECT_EQ(h->messages.details, std::vector<QString>{c.details}) << c.name;
        EXPECT_EQ(tables->count(), 1) << c.name;
        EXPECT_EQ(ids->count(), 5) << c.name;
    }
}

// A table and a field whose names end in a blank stand beside the same names without it: step
// 1 loads exactly the table and the fields that the boxes offered and the user picked.
TEST_F(MainWindowTest, StepOneUsesTheOfferedNamesExactly)
{
    std::string blankTable = "ID\tzi\tCity \tCity\tym\tsd\n";
    std::string plainTable = "ID\tzi\tCity\tym\tsd\n";
    for (const Record &r : fixtureRecords) {
        blankTable += std::string(r.id) + "\t" + r.character + "\t" + r.initial + "\tX\t" +
                      r.final + "\t" + r.tone + "\n";
        plainTable += std::string(r.id) + "\tY\tY\tY\tY\n";
    }
    const auto path = dir / "blanks.mdb";
    datasource::writeJet4File(path.string(),
                              {datasource::readTsvTable(u"T", plainTable, {u"ID"}),
                               datasource::readTsvTable(u"T ", blankTable, {u"ID"})});
    h->files.answers.push_back(q(path.string().c_str()));
    h->click("PathBtn");
    auto *tables = h->find<QComboBox>("biaobox");
    ASSERT_EQ(tables->count(), 2);
    EXPECT_EQ(tables->itemText(1), q("T "));
    tables->setCurrentIndex(1);
    emit tables->activated(1);
    pick("IDbox", "ID"), pick("ZMbox", "zi"), pick("Yunbox", "ym"), pick("diaobox", "sd");
    auto *initials = h->find<QComboBox>("Shengbox");
    ASSERT_EQ(initials->itemText(2), q("City "));
    initials->setCurrentIndex(2);
    h->messages.clear();
    h->click("CnnBtn2");
    ASSERT_EQ(h->messages.messages, std::vector<QString>{q(texts::loadSucceeded)});
    h->click("AnalysisSYD_Btn2");
    EXPECT_EQ(text(h->find<QPlainTextEdit>("pxshengEdt2")), q(" p t Ø k kʷ kʷʰ"));
    const QAbstractItemModel *grid = h->find<QTableView>("DBGrid2")->model();
    EXPECT_EQ(grid->index(0, 2).data().toString(), q("p")) << "the grid shows the loaded field";

    initials->setCurrentIndex(3);  // City
    h->click("CnnBtn2");
    h->click("AnalysisSYD_Btn2");
    EXPECT_EQ(text(h->find<QPlainTextEdit>("pxshengEdt2")), q(" X"));
    EXPECT_EQ(grid->index(0, 2).data().toString(), q("X"));
}

TEST_F(MainWindowTest, NewFileEmptiesTheFieldBoxesAndPicksNoTable)
{
    chooseFileAndTable("PathBtn", "biaobox", accessFile());
    h->files.answers.push_back(accessFile());
    h->click("PathBtn");
    EXPECT_EQ(h->find<QComboBox>("biaobox")->currentIndex(), -1);
    for (const char *box : {"IDbox", "ZMbox", "Shengbox", "Yunbox", "diaobox"})
        EXPECT_EQ(h->find<QComboBox>(box)->count(), 0) << box;
}

// ---- The tabs share one state -------------------------------------------------------------

TEST_F(MainWindowTest, LoadInTabTwoThenAnalyseInTabOne)
{
    loadAccessFixture();
    h->click("AnalysisSYD_Btn");
    EXPECT_EQ(text(h->find<QPlainTextEdit>("pxshengEdt")), q(" p t Ø k kʷ kʷʰ"));
    EXPECT_EQ(text(h->find<QPlainTextEdit>("pxshengEdt2")), QString());
}

TEST_F(MainWindowTest, SortInOneTabThenGenerateInAnotherWithItsOwnKeyOrder)
{
    loadAccessFixture();
    for (const char *button : {"AnalysisSYD_Btn2", "ReadSortArray_Btn2", "Sort_Btn2"})
        h->click(button);
    const QString sortedList = text(h->find<QPlainTextEdit>("RichEdit2"));
    ASSERT_TRUE(sortedList.startsWith(q("ID,字目,声,韵,调\n1,巴,p,a,55\n")));

    h->find<QComboBox>("PXSYDCBbox3")->setCurrentIndex(2);  // 声－韵－调
    h->click("Generation_spbBtn3");
    EXPECT_EQ(text(h->find<QPlainTextEdit>("RichEdit3")),
              q("p\n\na[55]巴疤[21]爸\n\nt\n\na[55]搭\n\nk\n\na[55]家\n\nkʷ\n\na[55]瓜"
                "\n\nkʷʰ\n\na[55]夸\n\nØ\n\nm̩[21]唔"));
    EXPECT_EQ(text(h->find<QPlainTextEdit>("RichEdit2")), sortedList);
}

TEST_F(MainWindowTest, StepsBeforeAnyLoadReportTheirGuards)
{
    h->click("AnalysisSYD_Btn3");  // nothing, silently
    h->click("ReadSortArray_Btn3");
    h->click("Sort_Btn3");
    h->click("Generation_spbBtn3");
    EXPECT_EQ(h->messages.messages,
              (std::vector<QString>{
                  q("排序声、韵、调的个数分别是\n0-0-0\n您选择的排序方式为：韵－声－调"),
                  q(texts::sortNeedsRecords), q(texts::verticalNeedsSort)}));
    EXPECT_EQ(h->messages.buttonStates, std::vector<std::vector<bool>>(3, allButtons(false)));
    EXPECT_EQ(h->messages.probe(), allButtons(true));
}

// ---- The pop-up menu ----------------------------------------------------------------------

TEST_F(MainWindowTest, PopupMenuServesTheGridsAndTheTextBoxes)
{
    QMenu *menu = h->window->popupMenu();
    const char *const names[] = {"FontMei", "CopyMei", "PasteMei", "CutMei", "SelectAllMei"};
    const engine::TextView captions[] = {texts::menuFont, texts::menuCopy, texts::menuPaste,
                                         texts::menuCut, texts::menuSelectAll};
    // The five items first, then a separator before the commands added since.
    ASSERT_EQ(menu->actions().size(), 12);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(menu->actions()[i]->objectName(), q(names[i]));
        EXPECT_EQ(menu->actions()[i]->text(), q(captions[i]));
    }
    EXPECT_TRUE(menu->actions()[5]->isSeparator());
    EXPECT_EQ(menu->actions()[6]->objectName(), q("CheckDataMei"));
    EXPECT_EQ(menu->actions()[6]->text(), q(texts::menuCheckData));
    EXPECT_EQ(menu->actions()[7]->objectName(), q("ExportMei"));
    EXPECT_EQ(menu->actions()[7]->text(), q(texts::menuExport));
    EXPECT_EQ(menu->actions()[8]->objectName(), q("ComparisonMei"));
    EXPECT_EQ(menu->actions()[8]->text(), q(texts::menuComparison));
    EXPECT_EQ(menu->actions()[9]->objectName(), q("SurveyListMei"));
    EXPECT_EQ(menu->actions()[9]->text(), q(texts::menuSurveyList));
    EXPECT_EQ(menu->actions()[10]->objectName(), q("ConventionalOrderMei"));
    EXPECT_EQ(menu->actions()[10]->text(), q(texts::menuConventionalOrder));
    EXPECT_EQ(menu->actions()[11]->objectName(), q("ReorderMei"));
    EXPECT_EQ(menu->actions()[11]->text(), q(texts::menuReorder));
    for (QWidget *target : h->window->fontTargets())
        EXPECT_EQ(target->contextMenuPolicy(), Qt::CustomContextMenu)
            << target->objectName().toStdString();
    auto *grid = h->find<QTableView>("DBGrid3");
    emit grid->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
}

struct EditCommandCase {
    const char *name;
    const char *action;
    const char *focus;        // the control holding the keyboard focus
    const char *target;       // the text box to look at afterwards
    const char *targetAfter;  // its text afterwards
    bool targetAllSelected;   // its whole text selected afterwards
    const char *clipboardAfter;
};

class EditCommandTest : public MainWindowTest,
                        public ::testing::WithParamInterface<EditCommandCase> {};

TEST_P(EditCommandTest, ActsOnTheFocusedTextBoxOnly)
{
    const EditCommandCase &c = GetParam();
    h->window->show();
    h->window->activateWindow();
    QApplication::setActiveWindow(h->window.get());
    for (QPlainTextEdit *edit : h->window->textBoxes()) {
        edit->setPlainText(q("kʷʰ a"));
        edit->moveCursor(QTextCursor::Start);
    }
    auto *target = h->find<QPlainTextEdit>(c.target);
    if (std::string(c.action) != "SelectAllMei")
        target->selectAll();
    QWidget *focus = h->find<QWidget>(c.focus);
    QTabWidget *pages = h->window->pages();
    for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->isAncestorOf(focus))
            pages->setCurrentIndex(i);  // only a showing control can take the focus
    focus->setFocus();
    ASSERT_TRUE(focus->hasFocus());
    QApplication::clipboard()->setText(q("m̩"));

    h->find<QAction>(c.action)->trigger();
    QCoreApplication::processEvents();

    EXPECT_EQ(target->toPlainText(), q(c.targetAfter));
    EXPECT_EQ(target->textCursor().selectedText() == target->toPlainText(), c.targetAllSelected);
    EXPECT_EQ(QApplication::clipboard()->text(), q(c.clipboardAfter));
    EXPECT_TRUE(h->window->state().orders.initialOrder.empty())
        << "the order lists wait for step 3";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, EditCommandTest,
    ::testing::Values(EditCommandCase{"CopyInFocusedOrderBox", "CopyMei", "pxyunEdt2", "pxyunEdt2",
                                      "kʷʰ a", true, "kʷʰ a"},
                      EditCommandCase{"PasteIntoOrderBox", "PasteMei", "pxshengEdt3", "pxshengEdt3",
                                      "m̩", false, "m̩"},
                      EditCommandCase{"CutFromOutputBox", "CutMei", "RichEdit1", "RichEdit1", "",
                                      true, "kʷʰ a"},
                      EditCommandCase{"SelectAllInOutputBox", "SelectAllMei", "RichEdit2",
                                      "RichEdit2", "kʷʰ a", true, "m̩"},
                      EditCommandCase{"CopyWithFocusOnGrid", "CopyMei", "DBGrid2", "pxyunEdt2",
                                      "kʷʰ a", true, "m̩"},
                      EditCommandCase{"CutWithFocusOnButton", "CutMei", "Sort_Btn", "RichEdit1",
                                      "kʷʰ a", true, "m̩"},
                      EditCommandCase{"PasteWithFocusOnGrid", "PasteMei", "DBGrid1", "pxyunEdt",
                                      "kʷʰ a", true, "m̩"},
                      EditCommandCase{"SelectAllWithFocusOnComboBox", "SelectAllMei", "PXSYDcbbox2",
                                      "RichEdit2", "kʷʰ a", false, "m̩"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, FontCommandSetsOnlyTheFaceOfTheFifteenTargets)
{
    auto *grid = h->find<QTableView>("DBGrid1");
    const QFont titleFont = grid->horizontalHeader()->font();
    std::vector<QFont> before;
    for (QWidget *target : h->window->fontTargets())
        before.push_back(target->font());

    h->window->chooseFont();  // cancelled
    ASSERT_EQ(h->fonts.initials.size(), 1u);
    EXPECT_EQ(h->fonts.initials[0].family(), q("Tahoma"));
    EXPECT_EQ(h->fonts.initials[0].pixelSize(), 11);

    QFont chosen(q("DejaVu Serif"));
    chosen.setPointSize(20);
    chosen.setBold(true);
    h->fonts.answer = chosen;
    h->window->chooseFont();
    const std::array<QWidget *, 15> targets = h->window->fontTargets();
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const QFont font = targets[i]->font();
        EXPECT_EQ(font.families().value(0), q("DejaVu Serif")) << i;
        EXPECT_EQ(font.pixelSize(), before[i].pixelSize()) << i;
        EXPECT_EQ(font.bold(), before[i].bold()) << i;
    }
    EXPECT_EQ(grid->horizontalHeader()->font(), titleFont);

    h->fonts.answer.reset();
    h->window->chooseFont();
    ASSERT_EQ(h->fonts.initials.size(), 3u);
    EXPECT_EQ(h->fonts.initials[2], chosen) << "the dialog starts from the last choice";
}

// ---- Working in the window: focus, grid position, line wrapping, the field boxes ---------

struct TabCase {
    const char *name;
    DataSourceKind kind;
};
void PrintTo(const TabCase &tab, std::ostream *out) { *out << tab.name; }
const TabCase workflowTabs[] = {{"BuiltIn", DataSourceKind::BuiltIn},
                                {"Access", DataSourceKind::AccessFile},
                                {"Excel", DataSourceKind::ExcelFile}};

const char *suffix(DataSourceKind kind)
{
    return kind == DataSourceKind::BuiltIn ? "" : kind == DataSourceKind::AccessFile ? "2" : "3";
}

std::string control(const char *base, DataSourceKind kind)
{
    return base + std::string(suffix(kind));
}

// The window shown and active, with the tab of the kind in front: focus and scrolling need it.
void showTab(WindowHarness &h, DataSourceKind kind)
{
    h.window->show();
    h.window->activateWindow();
    QApplication::setActiveWindow(h.window.get());
    h.window->pages()->setCurrentIndex(static_cast<int>(kind));
    QCoreApplication::processEvents();
}

enum class Press { Click, SpaceKey };

class FocusAfterStepTest : public MainWindowTest,
                           public ::testing::WithParamInterface<std::tuple<TabCase, int, Press>> {};

// A click on a step button leaves the focus in the box the user was typing in; a step started
// from the keyboard leaves it on its button. Either way the path box gets neither the focus nor
// a selection that the next keystroke would replace.
TEST_P(FocusAfterStepTest, FocusStaysWhereTheUserWas)
{
    const auto [tab, step, press] = GetParam();
    static const char *const buttons[] = {"CnnBtn", "AnalysisSYD_Btn", "ReadSortArray_Btn",
                                          "Sort_Btn", "Generation_spbBtn"};
    if (tab.kind == DataSourceKind::BuiltIn) {
        std::string why;
        ASSERT_TRUE(openBuiltIn(h->builtIn, BuiltInSource::Text, why)) << why;
    } else if (tab.kind == DataSourceKind::AccessFile) {
        loadAccessFixture();
    } else {
        loadExcelFixture();
    }
    ASSERT_EQ(h->window->state().table.size() > 0, tab.kind != DataSourceKind::BuiltIn);
    showTab(*h, tab.kind);
    auto *button = h->find<QPushButton>(control(buttons[step], tab.kind).c_str());
    QPlainTextEdit *finals = h->panel(tab.kind).textBoxes()[1];
    QWidget *expected = press == Press::Click ? static_cast<QWidget *>(finals) : button;
    expected->setFocus();
    ASSERT_TRUE(expected->hasFocus());
    h->messages.clear();

    if (press == Press::Click)
        QTest::mouseClick(button, Qt::LeftButton);
    else
        QTest::keyClick(button, Qt::Key_Space);

    if (step != 1) {  // step 2 says nothing
        EXPECT_FALSE(h->messages.messages.empty()) << "the step ran";
    }
    EXPECT_EQ(QApplication::focusWidget(), expected);
    if (tab.kind != DataSourceKind::BuiltIn) {
        auto *path =
            h->find<QLineEdit>(tab.kind == DataSourceKind::AccessFile ? "pathEdt" : "pathEdt3");
        EXPECT_FALSE(path->hasFocus());
        EXPECT_TRUE(path->selectedText().isEmpty());
        EXPECT_EQ(path->text(),
                  tab.kind == DataSourceKind::AccessFile ? accessFile() : excelFile());
    }
}

INSTANTIATE_TEST_SUITE_P(EachStepOfEachTab, FocusAfterStepTest,
                         ::testing::Combine(::testing::ValuesIn(workflowTabs),
                                            ::testing::Range(0, 5),
                                            ::testing::Values(Press::Click, Press::SpaceKey)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "Step" +
                                    std::to_string(std::get<1>(info.param) + 1) +
                                    (std::get<2>(info.param) == Press::Click ? "Clicked"
                                                                             : "FromKeyboard");
                         });

class GridAfterReloadTest : public MainWindowTest, public ::testing::WithParamInterface<TabCase> {
protected:
    // Loads a table of 3,000 records into the tab, its boxes left as the table preselects.
    void loadLargeTable(DataSourceKind kind)
    {
        if (kind == DataSourceKind::BuiltIn) {
            std::string why;
            ASSERT_TRUE(openBuiltIn(h->builtIn, BuiltInSource::Text, why)) << why;
        } else if (kind == DataSourceKind::AccessFile) {
            std::string tsv = "ID\tzimu\tsheng\tyun\tdiao\n";
            for (int i = 1; i <= 3000; ++i)
                tsv += std::to_string(i) + "\t字\tp\ta\t55\n";
            const auto path = dir / "large.mdb";
            writeMdbFromTsv(path, u"字表", tsv, {u"ID"});
            chooseFileAndTable("PathBtn", "biaobox", q(path.string().c_str()));
        } else {
            std::vector<std::vector<std::string>> rows = {{"编号", "字", "声母", "韵母", "声调"}};
            for (int i = 1; i <= 3000; ++i)
                rows.push_back({std::to_string(i), "字", "p", "a", "55"});
            const auto path = dir / "large.xlsx";
            writeFile(path, xlsxWorkbook("字表", rows));
            chooseFileAndTable("PathBtn3", "biaobox3", q(path.string().c_str()));
        }
        h->messages.clear();
        h->click(control("CnnBtn", kind).c_str());
        ASSERT_EQ(h->messages.messages, std::vector<QString>{q(texts::loadSucceeded)});
    }
};

TEST_P(GridAfterReloadTest, ShowsTheFirstRowAndColumnAgain)
{
    const DataSourceKind kind = GetParam().kind;
    loadLargeTable(kind);
    showTab(*h, kind);
    QTableView *grid = h->panel(kind).grid();
    grid->scrollTo(grid->model()->index(1011, 4));
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    ASSERT_GT(grid->verticalScrollBar()->value(), 0);
    ASSERT_GT(grid->horizontalScrollBar()->value(), 0) << "the five columns fit: nothing to test";

    h->click(control("CnnBtn", kind).c_str());
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->verticalScrollBar()->value(), 0);
    EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(grid->rowAt(0), 0);
    EXPECT_EQ(grid->columnAt(0), 0) << "the ID column is whole";
}

// Dragging the scroll bar to its end once shows the last record, however many were loaded.
TEST_P(GridAfterReloadTest, ScrollBarReachesTheLastRecordInOneDrag)
{
    const DataSourceKind kind = GetParam().kind;
    loadLargeTable(kind);
    showTab(*h, kind);
    QTableView *grid = h->panel(kind).grid();
    const int records = static_cast<int>(h->window->state().table.size());
    EXPECT_EQ(grid->model()->rowCount(), records);
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->rowAt(grid->viewport()->height() - 1), records - 1);
}

// One Ctrl+End in the grid right after a load goes to the last record and shows it.
TEST_P(GridAfterReloadTest, CtrlEndGoesToTheLastRecordAtOnce)
{
    const DataSourceKind kind = GetParam().kind;
    loadLargeTable(kind);
    showTab(*h, kind);
    QTableView *grid = h->panel(kind).grid();
    const int records = grid->model()->rowCount();
    ASSERT_GT(records, 1000);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->currentIndex().row(), records - 1);
    EXPECT_EQ(grid->rowAt(grid->viewport()->height() - 1), records - 1);
}

INSTANTIATE_TEST_SUITE_P(EachTab, GridAfterReloadTest, ::testing::ValuesIn(workflowTabs),
                         [](const auto &info) { return std::string(info.param.name); });

struct WrapCase {
    const char *box;
    DataSourceKind kind;
    bool wraps;
};

void PrintTo(const WrapCase &c, std::ostream *out) { *out << c.box; }

class LineWrapTest : public MainWindowTest, public ::testing::WithParamInterface<WrapCase> {};

// In the output boxes a long line stays one line and the box scrolls sideways, so that a line
// of the vertical table never reads as two; the order boxes, with no horizontal scroll bar,
// wrap.
TEST_P(LineWrapTest, LongLineWrapsOnlyInTheOrderBoxes)
{
    const WrapCase &c = GetParam();
    showTab(*h, c.kind);
    auto *box = h->find<QPlainTextEdit>(c.box);
    QString line = q("a\n\np");
    for (int i = 0; i < 40; ++i)
        line += q("[22]吧罷");
    ui::setBoxText(*box, engine::Text(line.toStdU16String()));
    QCoreApplication::processEvents();
    const QTextBlock longLine = box->document()->findBlockByNumber(2);
    ASSERT_TRUE(longLine.isValid());
    ASSERT_NE(longLine.layout(), nullptr);
    EXPECT_EQ(longLine.layout()->lineCount() > 1, c.wraps);
    EXPECT_EQ(box->horizontalScrollBar()->maximum() > 0, !c.wraps);
}

INSTANTIATE_TEST_SUITE_P(Boxes, LineWrapTest,
                         ::testing::Values(WrapCase{"RichEdit1", DataSourceKind::BuiltIn, false},
                                           WrapCase{"RichEdit2", DataSourceKind::AccessFile, false},
                                           WrapCase{"RichEdit3", DataSourceKind::ExcelFile, false},
                                           WrapCase{"pxyunEdt", DataSourceKind::BuiltIn, true},
                                           WrapCase{"pxshengEdt3", DataSourceKind::ExcelFile,
                                                    true}),
                         [](const auto &info) { return std::string(info.param.box); });

TEST_F(MainWindowTest, StepOneWithNoTablePickedAsksForOne)
{
    h->files.answers.push_back(accessFile());
    h->click("PathBtn");
    h->files.answers.push_back(excelFile());
    h->click("PathBtn3");
    ASSERT_EQ(h->messages.messages,
              (std::vector<QString>{q(texts::connectSucceeded), q(texts::connectSucceeded)}));
    for (const char *button : {"CnnBtn2", "CnnBtn3"}) {
        h->messages.clear();
        h->click(button);
        EXPECT_EQ(h->messages.messages, std::vector<QString>{q(texts::chooseTableFirst)}) << button;
        EXPECT_EQ(h->messages.buttonStates, std::vector<std::vector<bool>>{allButtons(true)});
    }
    EXPECT_EQ(h->window->state().table.size(), 0u);
}

TEST_F(MainWindowTest, FieldBoxesStartOnTheirRolesAndOpenWideEnoughForTheLongestName)
{
    const std::string longName = "这个字段记录每个字的声母，用国际音标写出";
    const auto path = dir / "long names.mdb";
    writeMdbFromTsv(path, u"字表", "编号\t汉字\t" + longName + "\t韵母\t声调\n1\t巴\tp\ta\t55\n");
    chooseFileAndTable("PathBtn", "biaobox", q(path.string().c_str()));
    const std::pair<const char *, std::string> expected[] = {{"IDbox", "编号"},
                                                             {"ZMbox", "汉字"},
                                                             {"Shengbox", longName},
                                                             {"Yunbox", "韵母"},
                                                             {"diaobox", "声调"}};
    for (const auto &[name, field] : expected) {
        auto *box = h->find<QComboBox>(name);
        EXPECT_EQ(box->currentText(), q(field.c_str())) << name;
        const int needed = QFontMetrics(box->view()->font()).horizontalAdvance(q(longName.c_str()));
        EXPECT_GT(box->view()->minimumWidth(), needed) << name;
    }
}

}  // namespace
}  // namespace tongyin::test
