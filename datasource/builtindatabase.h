// Tongyin — opening the built-in dialect database and the files the user chooses.
#pragma once

#include <string>

#include "datasource/connection.h"
#include "datasource/connectionstring.h"

namespace tongyin::datasource {

// The path of the built-in database: the executable's folder, a separator, "fangyan.mdb".
std::string builtInDatabasePath(const std::string &executableDirUtf8);

// The data module's start-up opening: closes the connection, then opens the built-in database
// with the Jet Access template. False when it cannot be opened (the caller shows
// texts::builtInConnectFailed and ends the program).
bool openBuiltInDatabase(Connection &connection, const std::string &executableDirUtf8);

// A file chosen in tab 2 or 3, from the existence test to the opened connection.
struct FileChoiceOutcome {
    enum class Status {
        Missing,  // no such file: texts::databaseMissing; the connection is left as it was
        Failed,   // texts::connectFailed; the connection is closed
        Opened,   // texts::connectSucceeded; list the tables next
    };
    Status status;
    Text message;
};
FileChoiceOutcome openChosenFile(Connection &connection, FileTab tab, TextView path);

}  // namespace tongyin::datasource
