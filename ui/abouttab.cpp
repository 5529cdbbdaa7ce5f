#include "ui/abouttab.h"

#include <QCoreApplication>
#include <QLabel>

#include "datasource/datafiles.h"
#include "datasource/texts.h"

#include "ui/fonts.h"
#include "ui/linklabel.h"
#include "ui/textconvert.h"
#include "ui/texts.h"

namespace tongyin::ui {

namespace {

LinkLabel *makeLink(const texts::LinkSetting &link, const QString &name, int top, QWidget *parent)
{
    const QString address = toQString(link.address);
    auto *label = new LinkLabel(toQString(link.text) + toQString(texts::linkColon) + address,
                                QUrl(address), parent);
    label->setObjectName(name);
    label->setFont(aboutLinkFont());
    label->adjustSize();
    label->move(95, top);
    return label;
}

// Where the built-in database lies, found as the start-up database and tongyin-cli find it.
QString dataLocationText(const QString &executableDir)
{
    const std::string dir = executableDir.toStdString();
    const std::string name = engine::toUtf8(texts::builtInFileName);
    if (const std::optional<std::string> path = datasource::findDataFile(dir, name))
        return toQString(texts::aboutDataLocation) + QString::fromStdString(*path);
    QString text = toQString(texts::aboutDataMissing);
    for (const std::string &folder : datasource::dataFolders(dir))
        text += QLatin1Char('\n') + QString::fromStdString(folder) + QLatin1Char('/');
    return text;
}

}  // namespace

AboutTab::AboutTab(QWidget *parent) : QWidget(parent)
{
    auto *acknowledgement = new QLabel(toQString(texts::aboutAcknowledgement), this);
    acknowledgement->setObjectName(QStringLiteral("Label25"));
    acknowledgement->setWordWrap(true);
    acknowledgement->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    acknowledgement->setFont(aboutTitleFont());
    acknowledgement->setMargin(6);
    acknowledgement->setAutoFillBackground(true);
    QPalette silver = acknowledgement->palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    silver.setColor(QPalette::WindowText, QColor(0, 0, 0));
    acknowledgement->setPalette(silver);
    acknowledgement->setGeometry(0, 0, 990, 273);

    makeLink(texts::firstDownloadLink, QStringLiteral("Label26"), 290, this);
    makeLink(texts::secondDownloadLink, QStringLiteral("Label27"), 330, this);

    auto *notice = new QLabel(toQString(texts::aboutNotice), this);
    notice->setObjectName(QStringLiteral("Label28"));
    notice->setFont(aboutLinkFont());
    QPalette red = notice->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    notice->setPalette(red);
    notice->adjustSize();
    notice->move(95, 384);

    auto *location = new QLabel(dataLocationText(QCoreApplication::applicationDirPath()), this);
    location->setObjectName(QStringLiteral("DataLocationLabel"));
    location->setFont(aboutDataFont());
    location->setTextInteractionFlags(Qt::TextSelectableByMouse);
    location->adjustSize();
    location->move(95, 470);
}

}  // namespace tongyin::ui
