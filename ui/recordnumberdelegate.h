// Tongyin — the Excel tab's grid drawing: in the column titled exactly "ID" each row shows
// its record number, drawn after the ordinary cell at 2 pixels from the cell's left edge.
#pragma once

#include <QStyledItemDelegate>
#include <optional>

namespace tongyin::ui {

// The text drawn into a cell of the column with this title: the record number (row + 1) when
// the title is exactly the row-number column's name, case-sensitive; otherwise nothing.
std::optional<QString> recordNumberText(const QString &columnTitle, int row);
// Where the record number's text begins in a cell.
QPoint recordNumberOrigin(const QRect &cell);

class RecordNumberDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

}  // namespace tongyin::ui
