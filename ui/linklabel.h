// Tongyin — a label that opens its address in the default browser when clicked: blue, and
// fuchsia while the mouse moves over it.
#pragma once

#include <QLabel>
#include <QUrl>

namespace tongyin::ui {

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString &text, const QUrl &address, QWidget *parent = nullptr);
    const QUrl &address() const { return address_; }
    QColor textColor() const;

    static QColor normalColor() { return {0, 0, 255}; }
    static QColor hoverColor() { return {255, 0, 255}; }

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setTextColor(const QColor &color);
    QUrl address_;
};

}  // namespace tongyin::ui
