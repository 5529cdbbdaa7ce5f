// Export in the window, driven headless: the pop-up menu's item, its refusal before step 4, the
// preview following the options, and saving through the file dialog.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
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
    EXPECT_TRUE(previewText().contains(q("p[55]巴[21]爸"))) << previewText().toStdString();

    const std::pair<int, const char *> notations[] = {
        {1, "p⁵⁵巴²¹爸"}, {2, "p˥˥巴˨˩爸"}, {3, "p①巴②爸"}, {0, "p[55]巴[21]爸"}};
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
    EXPECT_TRUE(d->preview()->toPlainText().startsWith(q("p\na[55]巴[21]爸")))
        << d->preview()->toPlainText().toStdString();
    const QString said = control<QLabel>(d, "ExportSource")->text();
    EXPECT_TRUE(said.contains(q("排序方式：声－韵－调"))) << said.toStdString();
    EXPECT_FALSE(said.contains(q("韵－声－调"))) << said.toStdString();
    closeDialog();

    h->find<QComboBox>("PXSYDcbbox")->setCurrentIndex(0);  // 韵－声－调, after step 4
    exportItem()->trigger();
    d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->preview()->toPlainText().startsWith(q("p\na[55]巴[21]爸")))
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

    // Plain text: the extension added to a name without one; the window's vertical table.
    format->setCurrentText(q("TXT"));
    const QString base = QString::fromStdString((dir / "syllabary").string());
    h->files.answers = {base};
    d->save();
    EXPECT_EQ(h->files.filters.back(), q("TXT 文件|*.txt"));
    EXPECT_EQ(h->files.suggestions.back(), q("同音字汇.txt"));
    EXPECT_EQ(h->messages.messages.back(), q(texts::exportSucceeded) + base + q(".txt"));
    engine::SortedTable copy = h->window->state().sorted;
    EXPECT_EQ(readFile(dir / "syllabary.txt"),
              engine::toUtf8(*engine::generateVerticalTable(copy, engine::SortMode(0))));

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
        {3, "声韵配合表", {"声韵配合表", "[55]巴[21]爸", "[55]搭"}},
    };
    TempDir dir;
    for (const auto &c : cases) {
        what->setCurrentIndex(c.index);
        EXPECT_EQ(what->currentText(), q(c.caption));
        const QString text = d->preview()->toPlainText();
        for (const char *s : c.shown)
            EXPECT_TRUE(text.contains(q(s))) << c.caption << ": " << s << "\n"
                                             << text.toStdString();
        EXPECT_LT(text.indexOf(q("t")), text.indexOf(q("p"))) << "the orders' order";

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

}  // namespace
}  // namespace tongyin::test
