// Tongyin — the about tab: acknowledgements and credits, two links and the usage notice.
#pragma once

#include <QWidget>

class QLabel;

namespace tongyin::ui {

class LinkLabel;

class AboutTab : public QWidget {
    Q_OBJECT
public:
    explicit AboutTab(QWidget *parent = nullptr);
};

}  // namespace tongyin::ui
