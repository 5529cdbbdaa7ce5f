#include "ui/reorderdialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/inventorytables.h"
#include "history/toneorder.h"
#include "ui/textconvert.h"
#include "ui/texts.h"

namespace tongyin::ui {

namespace {

// The value an item stands for; its caption also shows the count and an example.
constexpr int valueRole = Qt::UserRole;

engine::TextView titleOf(engine::InventoryKind kind)
{
    switch (kind) {
    case engine::InventoryKind::Initial:
        return texts::reorderInitialsTitle;
    case engine::InventoryKind::Final:
        return texts::reorderFinalsTitle;
    case engine::InventoryKind::Tone:
        break;
    }
    return texts::reorderTonesTitle;
}

}  // namespace

engine::ConventionalOrdering conventionalOrdering(engine::InventoryKind kind,
                                                  const engine::TextColumn &values,
                                                  const engine::SyllableTable &table,
                                                  const MatchingSource &matching)
{
    // Only a tones list that takes categories asks for the matching.
    const bool asks =
        kind == engine::InventoryKind::Tone && matching && history::ordersByToneCategory(values);
    return history::conventionalOrdering(kind, values, table, asks ? matching() : nullptr);
}

ReorderDialog::ReorderDialog(engine::InventoryKind kind, const engine::TextColumn &values,
                             const engine::SyllableTable &table, QWidget *parent,
                             MatchingSource matching)
    : QDialog(parent), kind_(kind), table_(table), matching_(std::move(matching))
{
    setObjectName(QStringLiteral("ReorderDialog"));
    setWindowTitle(toQString(titleOf(kind)));

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("ReorderList"));
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    fill(values);

    const struct {
        const char *name;
        engine::TextView caption;
        QKeySequence keys;
        void (ReorderDialog::*command)();
    } buttons[] = {
        {"MoveUpBtn", texts::reorderMoveUp, QKeySequence(Qt::CTRL | Qt::Key_Up),
         &ReorderDialog::moveUp},
        {"MoveDownBtn", texts::reorderMoveDown, QKeySequence(Qt::CTRL | Qt::Key_Down),
         &ReorderDialog::moveDown},
        {"MoveTopBtn", texts::reorderMoveTop, QKeySequence(Qt::CTRL | Qt::Key_Home),
         &ReorderDialog::moveToTop},
        {"MoveBottomBtn", texts::reorderMoveBottom, QKeySequence(Qt::CTRL | Qt::Key_End),
         &ReorderDialog::moveToBottom},
        {"ConventionalBtn", texts::reorderConventional, QKeySequence(Qt::CTRL | Qt::Key_R),
         &ReorderDialog::applyConventionalOrder},
    };
    auto *side = new QVBoxLayout;
    for (const auto &b : buttons) {
        auto *button = new QPushButton(toQString(b.caption), this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setToolTip(b.keys.toString(QKeySequence::NativeText));
        connect(button, &QPushButton::clicked, this, b.command);
        side->addWidget(button);
    }
    side->addStretch();

    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->setObjectName(QStringLiteral("ReorderButtons"));
    box->button(QDialogButtonBox::Ok)->setText(toQString(texts::messageBoxOk));
    box->button(QDialogButtonBox::Cancel)->setText(toQString(texts::reorderCancel));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *body = new QHBoxLayout;
    body->addWidget(list_, 1);
    body->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    auto *hint = new QLabel(toQString(texts::reorderHint), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addLayout(body);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("ConventionalNote"));
    note_->setWordWrap(true);
    note_->hide();
    layout->addWidget(note_);
    layout->addWidget(box);
    resize(420, 480);
    // The moves' keys work wherever the focus is in the dialog, a button that was just clicked
    // included: every control passes its key presses by the dialog first.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    list_->setFocus();
}

bool ReorderDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        isAncestorOf(static_cast<QWidget *>(watched))) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::ControlModifier) {
            switch (key->key()) {
            case Qt::Key_Up:
                moveUp();
                return true;
            case Qt::Key_Down:
                moveDown();
                return true;
            case Qt::Key_Home:
                moveToTop();
                return true;
            case Qt::Key_End:
                moveToBottom();
                return true;
            case Qt::Key_R:
                applyConventionalOrder();
                return true;
            default:
                break;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ReorderDialog::fill(const engine::TextColumn &values)
{
    const auto rows = engine::inventoryRows(table_, values, kind_, 1);
    list_->clear();
    for (const engine::InventoryRow &row : rows) {
        QString caption = toQString(row.value) + QStringLiteral("  ") + QString::number(row.count);
        if (!row.examples.empty())
            caption += QStringLiteral("  ") + toQString(row.examples.front());
        auto *item = new QListWidgetItem(caption, list_);
        item->setData(valueRole, toQString(row.value));
    }
    if (list_->count() > 0)
        list_->setCurrentRow(0);
}

engine::TextColumn ReorderDialog::values() const
{
    engine::TextColumn out;
    for (int i = 0; i < list_->count(); ++i)
        out.push_back(toText(list_->item(i)->data(valueRole).toString()));
    return out;
}

engine::Text ReorderDialog::orderText() const { return engine::inventoryText(values()); }

void ReorderDialog::moveCurrentTo(int row)
{
    const int from = list_->currentRow();
    if (from < 0 || row < 0 || row >= list_->count() || row == from)
        return;
    QListWidgetItem *item = list_->takeItem(from);
    list_->insertItem(row, item);
    list_->setCurrentRow(row);
}

void ReorderDialog::moveUp() { moveCurrentTo(list_->currentRow() - 1); }
void ReorderDialog::moveDown() { moveCurrentTo(list_->currentRow() + 1); }
void ReorderDialog::moveToTop() { moveCurrentTo(0); }
void ReorderDialog::moveToBottom() { moveCurrentTo(list_->count() - 1); }

void ReorderDialog::applyConventionalOrder()
{
    const QListWidgetItem *current = list_->currentItem();
    const QString kept = current ? current->data(valueRole).toString() : QString();
    const engine::ConventionalOrdering ordered =
        conventionalOrdering(kind_, values(), table_, matching_);
    fill(ordered.values);
    note_->setText(ordered.unplaced > 0 ? QString::number(ordered.unplaced) +
                                              toQString(texts::conventionalUnplacedAfterCount)
                                        : QString());
    note_->setVisible(ordered.unplaced > 0);
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->data(valueRole).toString() == kept) {
            list_->setCurrentRow(i);
            break;
        }
}

std::optional<engine::Text> ReorderDialogEditor::editOrder(QWidget *parent,
                                                           engine::InventoryKind kind,
                                                           const engine::TextColumn &values,
                                                           const engine::SyllableTable &table,
                                                           const MatchingSource &matching)
{
    ReorderDialog dialog(kind, values, table, parent, matching);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.orderText();
}

}  // namespace tongyin::ui
