// Tongyin — the window program. Start-up order: the application, the start-up database (the
// built-in database beside the executable), the main window, then the event loop. The
// program takes no command line of its own.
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
    return QApplication::exec();
}
