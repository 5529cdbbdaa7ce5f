// Tongyin — one record source of a kind (built-in database, Access file, Excel workbook, text):
// how it opens, with the fixed message to show and the reason when it fails; the tables it
// offers; a table's fields; and the plan with which step 1 loads a table. The window and the
// command-line program ask it and know nothing of the kinds' differences.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "datasource/connection.h"
#include "datasource/sourcekind.h"
#include "datasource/tsvreader.h"
#include "engine/dataerror.h"
#include "engine/workflowstate.h"

namespace tongyin::datasource {

struct OpenOutcome {
    enum class Status {
        Opened,   // the tables can be listed next
        Missing,  // no such file: the source is left as it was
        Failed,   // the source is closed; reason says why
    };
    Status status = Status::Failed;
    // The fixed text to show: texts::connectSucceeded, databaseMissing, connectFailed or
    // builtInConnectFailed. A text source has none (empty).
    Text message;
    std::optional<DataError> reason;  // Failed only
    bool opened() const { return status == Status::Opened; }
};

// What step 1 runs: the query text, the five field names and the rule for the ids.
struct LoadPlan {
    Text queryText;
    engine::LoadFields fields;
    engine::IdRule idRule = engine::IdRule::Field;
};

// The fields chosen for ID, character, initial, final and tone.
using ChosenFields = std::array<Text, 5>;

class Source {
public:
    explicit Source(SourceKind kind) : kind_(kind) {}
    Source(const Source &) = delete;
    Source &operator=(const Source &) = delete;

    SourceKind kind() const { return kind_; }

    // The built-in database: builtInDatabasePath with the Jet Access template, the path not
    // tested beforehand. Failed carries texts::builtInConnectFailed.
    OpenOutcome openBuiltIn(const std::string &executableDirUtf8);
    // A chosen Access file or workbook: the existence test, then the template that the
    // extension picks, then the opening.
    OpenOutcome openFile(TextView path);
    // A text table (TSV) within the limits.
    OpenOutcome openText(const std::string &pathUtf8, const TsvLimits &limits = {});
    // Any reader, as it is (tests and benchmarks).
    void openWith(std::unique_ptr<TableReader> reader);

    bool isOpen() const { return connection_.isOpen(); }
    // The connection that the load's query runs on.
    Connection &connection() { return connection_; }

    // The names offered for choice, in the file's order, less the four hidden system tables.
    // Raises DataError.
    std::vector<Text> tables();
    // The table's field names in the table's order, read from the file once for each opening
    // (a workbook parses the whole sheet for them). Raises DataError.
    const std::vector<Text> &fields(TextView table);
    // The load of the table with the chosen fields; names go in exactly as given. The built-in
    // database has its own table and fields; a workbook numbers its records.
    LoadPlan loadPlan(TextView table, const ChosenFields &chosen) const;

private:
    SourceKind kind_;
    Connection connection_;
    std::optional<std::pair<Text, std::vector<Text>>> fields_;  // the last table asked for
};

// The file dialog's filter for a chosen-file kind: "description|patterns".
TextView fileFilter(SourceKind kind);

// The path of the built-in database: fangyan.mdb in the first data folder that holds it
// (datafiles.h), else beside the program.
std::string builtInDatabasePath(const std::string &executableDirUtf8);

}  // namespace tongyin::datasource
