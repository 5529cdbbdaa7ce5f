#include "datasource/source.h"

#include <filesystem>
#include <new>

#include "datasource/connectionstring.h"
#include "datasource/datafiles.h"
#include "datasource/query.h"
#include "datasource/texts.h"

namespace tongyin::datasource {

namespace {

using engine::DataErrorCode;

// Opens the connection under a guard: whatever goes wrong becomes the outcome's reason.
template <class Open>
OpenOutcome guardedOpen(Connection &connection, TextView succeeded, TextView failed, Open open)
{
    try {
        open();
        return {OpenOutcome::Status::Opened, Text(succeeded), std::nullopt};
    } catch (const DataError &e) {
        connection.close();
        return {OpenOutcome::Status::Failed, Text(failed), e};
    } catch (const std::bad_alloc &) {
        connection.close();
        return {OpenOutcome::Status::Failed, Text(failed),
                DataError(DataErrorCode::Other, Text(texts::outOfMemory))};
    } catch (const std::exception &) {
        connection.close();
        return {OpenOutcome::Status::Failed, Text(failed),
                DataError(DataErrorCode::Other, Text(texts::unexpectedFailure))};
    }
}

}  // namespace

std::string builtInDatabasePath(const std::string &executableDir)
{
    return dataFilePath(executableDir, engine::toUtf8(texts::builtInFileName));
}

TextView fileFilter(SourceKind kind)
{
    return kind == SourceKind::Excel ? texts::excelFileFilter : texts::accessFileFilter;
}

OpenOutcome Source::openBuiltIn(const std::string &executableDir)
{
    connection_.close();
    fields_.reset();
    const Text path = engine::fromUtf8(builtInDatabasePath(executableDir));
    return guardedOpen(connection_, {}, texts::builtInConnectFailed,
                       [&] { connection_.open(jetAccessConnectionString(path)); });
}

OpenOutcome Source::openFile(TextView path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(engine::toUtf8(path)), ec))
        return {OpenOutcome::Status::Missing, Text(texts::databaseMissing), std::nullopt};
    connection_.close();
    fields_.reset();
    return guardedOpen(connection_, texts::connectSucceeded, texts::connectFailed,
                       [&] { connection_.open(connectionStringFor(kind_, path)); });
}

OpenOutcome Source::openText(const std::string &path, const TsvLimits &limits)
{
    connection_.close();
    fields_.reset();
    return guardedOpen(connection_, {}, {},
                       [&] { connection_.openWith(openTsvFile(path, limits)); });
}

void Source::openWith(std::unique_ptr<TableReader> reader)
{
    fields_.reset();
    connection_.openWith(std::move(reader));
}

std::vector<Text> Source::tables() { return offeredTables(connection_.tableNames()); }

const std::vector<Text> &Source::fields(TextView table)
{
    if (!fields_ || fields_->first != table)
        fields_.emplace(Text(table), connection_.fieldNames(table));
    return fields_->second;
}

LoadPlan Source::loadPlan(TextView table, const ChosenFields &chosen) const
{
    engine::LoadFields fields{chosen[0], chosen[1], chosen[2], chosen[3], chosen[4]};
    switch (kind_) {
    case SourceKind::BuiltIn: {
        const auto &f = texts::builtInFields;
        return {Text(texts::builtInQuery),
                {Text(f[0]), Text(f[1]), Text(f[2]), Text(f[3]), Text(f[4])},
                engine::IdRule::Field};
    }
    case SourceKind::Access:
        return {accessLoadQuery(table, chosen[0]), std::move(fields), engine::IdRule::Field};
    case SourceKind::Excel:
        // The provider gives a sheet's rows in no order of an ID: step 1 numbers them.
        fields.id.clear();
        return {excelLoadQuery(table), std::move(fields), engine::IdRule::RowNumber};
    case SourceKind::Text:
        break;
    }
    return {excelLoadQuery(table), std::move(fields), engine::IdRule::Field};
}

}  // namespace tongyin::datasource
