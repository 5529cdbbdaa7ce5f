// The about tab: its texts, and the two links that change colour under the mouse and open
// their addresses.
#include <QDesktopServices>
#include <QLabel>
#include <QTest>

#include "datasource/datafiles.h"
#include "ui/linklabel.h"
#include "ui/texts.h"
#include "uitestsupport.h"

namespace tongyin::test {
namespace {

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

TEST(AboutTab, CreditsTheBuiltInDataAndGivesTheNotice)
{
    WindowHarness h;
    auto *acknowledgement = h.find<QLabel>("Label25");
    EXPECT_TRUE(acknowledgement->wordWrap());
    EXPECT_EQ(acknowledgement->height(), 273);
    EXPECT_TRUE(acknowledgement->text().contains(q("CanCLID")));
    EXPECT_TRUE(acknowledgement->text().contains(q("CC BY 4.0")));
    EXPECT_EQ(h.find<QLabel>("Label28")->text(), q(texts::aboutNotice));
    EXPECT_EQ(h.find<QLabel>("Label28")->pos(), QPoint(95, 384));
}

TEST(AboutTab, SaysWhereTheBuiltInDatabaseIsFound)
{
    WindowHarness h;
    const QString text = h.find<QLabel>("DataLocationLabel")->text();
    const std::string dir = QCoreApplication::applicationDirPath().toStdString();
    if (const auto path = datasource::findDataFile(dir, "fangyan.mdb")) {
        EXPECT_EQ(text, q(texts::aboutDataLocation) + QString::fromStdString(*path));
    } else {
        // The test programs lie below the build tree's top, where the database is: none found.
        QStringList lines = text.split(QLatin1Char('\n'));
        EXPECT_EQ(lines.takeFirst(), q(texts::aboutDataMissing));
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0], QString::fromStdString(dir) + QLatin1Char('/'));
        EXPECT_EQ(lines[2], QStringLiteral("/usr/share/tongyin/"));
    }
}

struct LinkCase {
    const char *name;
    texts::LinkSetting setting;
    QPoint position;
};

class LinkLabelTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkLabelTest, ColoursAndOpensItsAddress)
{
    WindowHarness h;
    h.window->pages()->setCurrentIndex(3);
    h.window->show();
    auto *link = h.find<ui::LinkLabel>(GetParam().name);
    EXPECT_EQ(link->pos(), GetParam().position);
    EXPECT_EQ(link->text(),
              q(GetParam().setting.text) + q(texts::linkColon) + q(GetParam().setting.address));
    EXPECT_EQ(link->textColor(), QColor(0, 0, 255));

    QTest::mouseMove(link, QPoint(4, 4));
    EXPECT_EQ(link->textColor(), QColor(255, 0, 255));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(link, &leave);
    EXPECT_EQ(link->textColor(), QColor(0, 0, 255));

    UrlRecorder recorder;
    const QUrl address(q(GetParam().setting.address));
    QDesktopServices::setUrlHandler(address.scheme(), &recorder, "open");
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(4, 4));
    QDesktopServices::unsetUrlHandler(address.scheme());
    EXPECT_EQ(recorder.opened, QList<QUrl>{address});
}

INSTANTIATE_TEST_SUITE_P(Links, LinkLabelTest,
                         ::testing::Values(LinkCase{"Label26", texts::firstDownloadLink, {95, 290}},
                                           LinkCase{
                                               "Label27", texts::secondDownloadLink, {95, 330}}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tongyin::test

#include "abouttab_test.moc"
