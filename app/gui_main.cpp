// Tongyin — the window program. Start-up order: the application, the start-up database (the
// built-in database, found as datasource/datafiles.h says), the main window, then the event
// loop. Beyond the toolkit's own options (which QApplication takes away), the command line may
// name one file, as the desktop's "open with" passes it: the window opens it on the Access or
// the Excel tab once it shows. Further names are ignored.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "ui/dialogs.h"
#include "ui/mainwindow.h"
#include "ui/messagesink.h"
#include "ui/startupdatabase.h"

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // Where the user's choices (the export's options) are kept between runs.
    QCoreApplication::setOrganizationName(QStringLiteral("tongyin"));
    QCoreApplication::setApplicationName(QStringLiteral("tongyin"));
    // The toolkit's own buttons and dialogs (file and font choosers) speak Chinese, like the
    // rest of the window, whatever the desktop's language.
    QTranslator toolkitTexts;
    if (toolkitTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&toolkitTexts);
    tongyin::ui::MessageBoxSink messages;
    tongyin::ui::StartupDatabase database(QCoreApplication::applicationDirPath(), messages);
    tongyin::ui::FileDialogChooser files;
    tongyin::ui::FontDialogChooser fonts;
    tongyin::ui::MainWindow window(database.source(), messages, files, fonts);
    window.show();
    const QStringList arguments = QCoreApplication::arguments();
    if (database.opened() && arguments.size() > 1) {
        const QString given = arguments.at(1);
        QMetaObject::invokeMethod(
            &window, [&window, given] { window.openGivenFile(given); }, Qt::QueuedConnection);
    }
    return QApplication::exec();
}
