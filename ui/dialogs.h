// Tongyin — the file-open and font dialogs behind small interfaces that tests can answer.
#pragma once

#include <QFont>
#include <QString>
#include <optional>

class QWidget;

namespace tongyin::ui {

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // A modal file-open dialog with the filter "description|*.a;*.b"; the chosen file's full
    // path, or nothing when cancelled.
    virtual std::optional<QString> chooseFile(QWidget *parent, const QString &filter) = 0;
    // A modal file-save dialog with the same filter, starting from suggested; the path to
    // write, or nothing when cancelled. A chooser that cannot save answers as cancelled.
    virtual std::optional<QString> chooseSaveFile(QWidget *parent, const QString &filter,
                                                  const QString &suggested)
    {
        (void)parent, (void)filter, (void)suggested;
        return std::nullopt;
    }
};

class FontChooser {
public:
    virtual ~FontChooser() = default;
    // A modal font dialog starting from initial; the confirmed font, or nothing when cancelled.
    virtual std::optional<QFont> chooseFont(QWidget *parent, const QFont &initial) = 0;
};

// Asks where to save a file of the extension ext (without its dot), through the filter
// "EXT<kind>|*.ext" and starting from suggested; the chosen path, ".ext" added when the name
// ends otherwise, or nothing when cancelled.
std::optional<QString> chooseSavePath(FileChooser &files, QWidget *parent, const QString &ext,
                                      const QString &kind, const QString &suggested);

// "description|*.a;*.b" in the form QFileDialog takes: "description (*.a *.b)".
QString qtFileFilter(const QString &filter);

class FileDialogChooser : public FileChooser {
public:
    std::optional<QString> chooseFile(QWidget *parent, const QString &filter) override;
    std::optional<QString> chooseSaveFile(QWidget *parent, const QString &filter,
                                          const QString &suggested) override;
};

class FontDialogChooser : public FontChooser {
public:
    std::optional<QFont> chooseFont(QWidget *parent, const QFont &initial) override;
};

}  // namespace tongyin::ui
