// Tongyin — the data module: the built-in database's connection, opened first at start-up.
#pragma once

#include <QString>

#include "datasource/connection.h"

namespace tongyin::ui {

class MessageSink;

class DataModule {
public:
    // Opens fangyan.mdb in executableDir. When that fails it shows the failure message and asks
    // the application to quit as soon as its event loop runs; the program goes on creating
    // its window until then.
    DataModule(const QString &executableDir, MessageSink &messages);

    datasource::Connection &connection() { return connection_; }
    bool opened() const { return opened_; }

private:
    datasource::Connection connection_;
    bool opened_ = false;
};

}  // namespace tongyin::ui
