// Tongyin — the export dialog: the options of a publication over one tab's results (step 4's
// sorted rows, or the records and orders for the tables), a live preview of the document, and
// saving it in one of the formats. The options are kept for the next time (per user).
#pragma once

#include <QDialog>

#include "publish/syllabary.h"
#include "ui/tabresults.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QTextBrowser;
class QTextDocument;

namespace tongyin::ui {

class FileChooser;
class MessageSink;

class ExportDialog : public QDialog {
    Q_OBJECT
public:
    // Over a copy of the tab's results (sharing their records), which must hold a sort or the
    // tables' records and orders; currentMode is the key order the tab's mode box shows now,
    // named beside the one the sort used when they differ.
    // defaultToneNames: the 调类 names the documents take while the tone-names box is empty
    // (those the Guangyun gives the tab's tones, or none).
    ExportDialog(TabResults results, int currentMode, FileChooser &files, MessageSink &messages,
                 QWidget *parent = nullptr, engine::Text defaultToneNames = {});

    // The options as the controls set them.
    publish::PublishOptions options() const;
    publish::Format format() const;
    // The preview's document, rebuilt on every change of an option.
    QTextDocument *preview() const;
    // Asks where to write (the format's extension added when the name has none; the name
    // suggested after what is exported, in the folder last written to) and writes there; the
    // outcome is a message.
    void save();

private:
    void refresh();
    // The controls that do not apply greyed: contents without their step, the layout beyond
    // the syllabary, fonts and paper for plain text, tone notations the values cannot take.
    void updateApplicable();
    void restoreSettings();
    void storeSettings() const;
    bool forTables() const;
    const engine::OrderLists &ordersInUse() const;

    TabResults results_;
    int currentMode_;
    engine::Text defaultToneNames_;
    FileChooser &files_;
    MessageSink &messages_;
    QLabel *source_ = nullptr;
    QComboBox *what_ = nullptr;
    QComboBox *layout_ = nullptr;
    QComboBox *format_ = nullptr;
    QComboBox *notation_ = nullptr;
    QLabel *notationNote_ = nullptr;
    QCheckBox *marks_ = nullptr;
    QComboBox *ipaFace_ = nullptr;
    QComboBox *hanFace_ = nullptr;
    QLineEdit *title_ = nullptr;
    QComboBox *page_ = nullptr;
    QDoubleSpinBox *bodySize_ = nullptr;
    QDoubleSpinBox *leading_ = nullptr;
    QCheckBox *runningHead_ = nullptr;
    QCheckBox *legend_ = nullptr;
    QComboBox *region_ = nullptr;
    QLineEdit *toneNames_ = nullptr;
    QComboBox *cells_ = nullptr;
    QCheckBox *byNucleus_ = nullptr;
    QTextBrowser *view_ = nullptr;
    QTextDocument *shown_ = nullptr;  // a child of view_
    bool restoring_ = false;
};

}  // namespace tongyin::ui
