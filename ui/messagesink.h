// Tongyin — where the window's messages go: a modal message box in the program, a recorder in
// tests. Every message of the window passes through one sink.
#pragma once

#include <QString>

#include "engine/text.h"

namespace tongyin::ui {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Shows the text and returns once the user has taken note of it.
    virtual void show(const QString &text) = 0;
    void show(engine::TextView text);
};

// A modal QMessageBox over the active window, titled with the tool's title.
class MessageBoxSink : public MessageSink {
public:
    using MessageSink::show;
    void show(const QString &text) override;
};

}  // namespace tongyin::ui
