#include "ui/linklabel.h"

#include <QDesktopServices>
#include <QMouseEvent>

namespace tongyin::ui {

LinkLabel::LinkLabel(const QString &text, const QUrl &address, QWidget *parent)
    : QLabel(text, parent), address_(address)
{
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0, 255, 255));
    setPalette(colours);
    setTextColor(normalColor());
}

QColor LinkLabel::textColor() const { return palette().color(QPalette::WindowText); }

void LinkLabel::setTextColor(const QColor &color)
{
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, color);
    setPalette(colours);
}

void LinkLabel::mouseMoveEvent(QMouseEvent *event)
{
    setTextColor(hoverColor());
    QLabel::mouseMoveEvent(event);
}

void LinkLabel::leaveEvent(QEvent *event)
{
    setTextColor(normalColor());
    QLabel::leaveEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        QDesktopServices::openUrl(address_);  // a failure to open is not reported
}

}  // namespace tongyin::ui
