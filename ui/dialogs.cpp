#include "ui/dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>

namespace tongyin::ui {

QString qtFileFilter(const QString &filter)
{
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return filter;
    QString patterns = filter.mid(bar + 1);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    return filter.left(bar) + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

std::optional<QString> chooseSavePath(FileChooser &files, QWidget *parent, const QString &ext,
                                      const QString &kind, const QString &suggested)
{
    std::optional<QString> path =
        files.chooseSaveFile(parent, ext.toUpper() + kind + QStringLiteral("|*.") + ext, suggested);
    if (path && QFileInfo(*path).suffix().compare(ext, Qt::CaseInsensitive) != 0)
        *path += QLatin1Char('.') + ext;
    return path;
}

std::optional<QString> FileDialogChooser::chooseFile(QWidget *parent, const QString &filter)
{
    const QString path =
        QFileDialog::getOpenFileName(parent, QString(), QString(), qtFileFilter(filter));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> FileDialogChooser::chooseSaveFile(QWidget *parent, const QString &filter,
                                                         const QString &suggested)
{
    QFileDialog dialog(parent, QString(), suggested, qtFileFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The filter's first extension is added to a name typed without one here, so that the
    // dialog's question before replacing a file is asked of the name that will be written.
    const qsizetype star = filter.indexOf(QStringLiteral("*."));
    if (star >= 0) {
        QString suffix = filter.mid(star + 2);
        suffix.truncate(suffix.indexOf(QLatin1Char(';')) < 0 ? suffix.size()
                                                             : suffix.indexOf(QLatin1Char(';')));
        dialog.setDefaultSuffix(suffix);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QFont> FontDialogChooser::chooseFont(QWidget *parent, const QFont &initial)
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, parent);
    if (!ok)
        return std::nullopt;
    return font;
}

}  // namespace tongyin::ui
