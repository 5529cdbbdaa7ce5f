// Tongyin — putting one inventory in order by hand: its values in a list with their record
// counts and an example character, moved by dragging, by buttons or by keys, the conventional
// order one click away. The dialog changes nothing itself; its caller writes orderText().
#pragma once

#include <QDialog>
#include <functional>
#include <optional>

#include "engine/conventionalorder.h"
#include "engine/workflowstate.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace tongyin::history {
struct Matching;
}

namespace tongyin::ui {

// The loaded records matched to the Guangyun, asked for only when a list of tones is put in
// conventional order (matching a large table takes a moment); null, or an empty source, when
// the Guangyun is not at hand. The matching must stay alive while the caller orders with it.
using MatchingSource = std::function<const history::Matching *()>;

// The values in conventional order as 按习惯排序 gives them: the rules', the tones by their 调类
// where the source gives a matching (history::conventionalOrdering).
engine::ConventionalOrdering conventionalOrdering(engine::InventoryKind kind,
                                                  const engine::TextColumn &values,
                                                  const engine::SyllableTable &table,
                                                  const MatchingSource &matching);

class ReorderDialog : public QDialog {
    Q_OBJECT
public:
    // values are the box's entries in their order; table gives the counts and examples;
    // matching, the 调类 of the tones for the conventional order.
    ReorderDialog(engine::InventoryKind kind, const engine::TextColumn &values,
                  const engine::SyllableTable &table, QWidget *parent = nullptr,
                  MatchingSource matching = {});

    // The values in the list's current order, and the same as an order box's text.
    engine::TextColumn values() const;
    engine::Text orderText() const;

    QListWidget *list() const { return list_; }
    // After the conventional order: how many values the rules could not place, or empty.
    QLabel *conventionalNote() const { return note_; }

    // The buttons' commands: the current value one place up or down, to the top or the
    // bottom; the whole list in conventional order. The moved value stays current.
    void moveUp();
    void moveDown();
    void moveToTop();
    void moveToBottom();
    void applyConventionalOrder();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void moveCurrentTo(int row);
    void fill(const engine::TextColumn &values);

    engine::InventoryKind kind_;
    const engine::SyllableTable &table_;
    MatchingSource matching_;
    QListWidget *list_ = nullptr;
    QLabel *note_ = nullptr;
};

// Shows the dialog modally; the order box's new text, or nothing when cancelled. Behind an
// interface so that window tests can answer it.
class OrderEditor {
public:
    virtual ~OrderEditor() = default;
    virtual std::optional<engine::Text> editOrder(QWidget *parent, engine::InventoryKind kind,
                                                  const engine::TextColumn &values,
                                                  const engine::SyllableTable &table,
                                                  const MatchingSource &matching) = 0;
};

class ReorderDialogEditor : public OrderEditor {
public:
    std::optional<engine::Text> editOrder(QWidget *parent, engine::InventoryKind kind,
                                          const engine::TextColumn &values,
                                          const engine::SyllableTable &table,
                                          const MatchingSource &matching) override;
};

}  // namespace tongyin::ui
