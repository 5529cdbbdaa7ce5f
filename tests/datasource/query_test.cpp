// The query subset, ordering by type and the cursor over a connection.
#include <gtest/gtest.h>

#include "datasource/connection.h"
#include "datasource/jet/database.h"
#include "datasource/jet/reader.h"
#include "datasource/query.h"
#include "datasource/tsvreader.h"
#include "engine/texts.h"
#include "engine/workflowstate.h"
#include "support/mdbfixture.h"
#include "support/testsupport.h"

namespace tongyin::datasource {
namespace {

TEST(QueryText, ParsesTheLoadQueriesAndRefusesOthers)
{
    // order is nullopt when the text has no ORDER BY, which the parser has to keep apart from an
    // ORDER BY naming a field.
    struct Case {
        const char16_t *text;
        const char16_t *table;
        std::optional<Text> order;
    };
    // Keywords match in either letter case, names may be bare or in brackets, and blanks inside
    // brackets belong to the name. Within brackets ]] stands for one ], so [a]]b] gives a]b. Extra
    // blanks, a tab and one closing semicolon change nothing.
    const Case ok[] = {
        {u"select * from ziyinku order by ID", u"ziyinku", Text(u"ID")},
        {u"SELECT * FROM [字 表] ORDER BY [编 号]", u"字 表", Text(u"编 号")},
        {u"select * from [a]]b]", u"a]b", std::nullopt},
        {u"select * from [Sheet1$]", u"Sheet1$", std::nullopt},
        {u"  select *  from\t[T] order  by [F] ; ", u"T", Text(u"F")},
    };
    for (const Case &c : ok) {
        const ParsedQuery q = parseQuery(c.text);
        EXPECT_EQ(q.table, c.table);
        EXPECT_EQ(q.orderBy, c.order);
    }
    // Near misses of the accepted form: a column list, an unclosed bracket, a WHERE, an ORDER BY
    // without a field, text after the semicolon and a second name. The error's detail has to
    // repeat the whole refused text, not just the part that failed.
    for (const char16_t *bad : {u"", u"select id from t", u"delete from t", u"select * from [t",
                                u"select * from t where 1=1", u"select * from t order by",
                                u"select * from t; drop table t", u"select * from [a] [b]"}) {
        try {
            parseQuery(bad);
            // ADD_FAILURE records the failure without leaving the loop, so the remaining texts are
            // still tried.
            ADD_FAILURE() << "accepted: " << engine::toUtf8(bad);
        } catch (const DataError &e) {
            EXPECT_EQ(e.code(), engine::DataErrorCode::UnsupportedQuery);
            EXPECT_EQ(e.detail(), bad);
        }
    }
}

TEST(QueryText, NamesWithClosingBracketsRoundTrip)
{
    // The query builders must double each ] that the parser halves again. The name ]] has to be
    // written as four brackets between the outer pair, and an undoubled ] would end the name
    // early.
    for (const char16_t *name : {u"a]b", u"]]", u"表]", u"plain"}) {
        EXPECT_EQ(parseQuery(accessLoadQuery(name, name)).table, name);
        EXPECT_EQ(parseQuery(accessLoadQuery(name, name)).orderBy, Text(name));
        EXPECT_EQ(parseQuery(excelLoadQuery(name)).table, name);
    }
    // The round trip alone would pass if builder and parser shared a mistake, so the exact text is
    // pinned as well. The Excel query carries no ORDER BY.
    EXPECT_EQ(excelLoadQuery(u"Sheet1"), u"select * from [Sheet1]");
    EXPECT_EQ(accessLoadQuery(u"T", u"ID"), u"select * from [T] order by [ID]");
}

// A reader with typed columns, to check ORDER BY.
class TypedReader : public TableReader {
public:
    // The system table appears in two spellings, and the real table is listed as a capital T.
    std::vector<Text> tableNames() override { return {u"MSysObjects", u"T", u"msysobjects"}; }
    std::vector<FieldInfo> fields(TextView) override { return data().fields; }
    TableData readTable(TextView table) override
    {
        // Compared exactly, so a query for [t] succeeds only if the name has been matched to the
        // listed spelling T before it gets here.
        if (table != u"T")
            throw DataError(engine::DataErrorCode::NoSuchTable, Text(table));
        return data();
    }
    static TableData data()
    {
        TableData d;
        d.fields = {{u"ID", FieldType::Integer}, {u"Name", FieldType::Text}};
        // The IDs are chosen so that number order and text order differ: as text, 10 would come
        // before 9. One ID and one Name are null, and the two rows with ID 9 hold B before A,
        // which shows whether equal keys keep their order.
        const std::pair<Value, Value> rows[] = {
            {Text(u"10"), Text(u"b")},   {Text(u"9"), Text(u"B")}, {std::nullopt, Text(u"a")},
            {Text(u"-2"), std::nullopt}, {Text(u"9"), Text(u"A")}, {Text(u"1.5"), Text(u"c")},
        };
        for (const auto &[a, b] : rows)
            d.rows.push_back({a, b});
        return d;
    }
};

// Starts from first(), so it can be run again on the same open query, and leaves the query past
// its last row. A null value comes out as an empty string.
std::vector<Text> walk(Query &q, TextView field)
{
    std::vector<Text> out;
    for (q.first(); !q.eof(); q.next())
        out.push_back(q.fieldAsString(field));
    return out;
}

TEST(QueryCursor, OrderByFollowsTheFieldType)
{
    Connection c;
    c.openWith(std::make_unique<TypedReader>());
    Query q(&c);
    // Both names are in another letter case than the reader's T and ID.
    q.setText(u"select * from [t] order by [id]");
    q.open();
    EXPECT_EQ(q.recordCount(), 6u);
    // The null comes first, then the values as numbers: -2, 1.5, 9, 9, 10.
    EXPECT_EQ(walk(q, u"ID"), (std::vector<Text>{u"", u"-2", u"1.5", u"9", u"9", u"10"}));
    EXPECT_EQ(walk(q, u"name"), (std::vector<Text>{u"a", u"", u"c", u"B", u"A", u"b"}))
        << "equal keys keep the file's order";
    // The open query gets a new text without a close() first, and the next open() has to use it.
    // Text ignores letter case: the null leads, a stays before A and b before B as in the rows,
    // then c.
    q.setText(u"select * from T order by Name");
    q.open();
    EXPECT_EQ(walk(q, u"NAME"), (std::vector<Text>{u"", u"a", u"A", u"b", u"B", u"c"}));
}

// The code and detail of what a call raises; Other with the text "none" when it raises nothing.
template <class Call> std::pair<engine::DataErrorCode, Text> raised(Call call)
{
    // An exception of another type is not caught here, so it escapes and fails the test instead of
    // passing for "none".
    try {
        call();
    } catch (const DataError &e) {
        return {e.code(), e.detail()};
    }
    return {engine::DataErrorCode::Other, u"none"};
}

TEST(QueryCursor, ErrorsCarryTheirCodesAndDetails)
{
    using C = engine::DataErrorCode;
    using Result = std::pair<C, Text>;
    Connection c;
    // The query is tied to the connection before that is opened. Nothing is raised until open(),
    // and the same query works once the connection has a reader.
    Query q(&c);
    q.setText(u"select * from T");
    EXPECT_EQ(raised([&] { q.open(); }), Result(C::NotConnected, {})) << "no connection opened";
    c.openWith(std::make_unique<TypedReader>());
    q.setText(u"select * from [Nope]");
    EXPECT_EQ(raised([&] { q.open(); }), Result(C::NoSuchTable, u"Nope"));
    // A missing ORDER BY field is raised by open(), whereas a missing field in fieldAsString is
    // raised at the call, with the query still open.
    q.setText(u"select * from [T] order by [Nope]");
    EXPECT_EQ(raised([&] { q.open(); }), Result(C::NoSuchField, u"Nope"));
    q.setText(u"select * from [T]");
    q.open();
    EXPECT_EQ(raised([&] { q.fieldAsString(u"zimu"); }), Result(C::NoSuchField, u"zimu"));
    // Runs past the last row. ID exists, so the error that follows can only come from the
    // position.
    for (q.first(); !q.eof(); q.next()) {
    }
    EXPECT_EQ(raised([&] { q.fieldAsString(u"ID"); }), Result(C::NoCurrentRow, {}));
    q.close();
    q.close();  // harmless when closed
    // Closed and past the end are told apart by their codes: the same call gave NoCurrentRow
    // before close().
    EXPECT_EQ(raised([&] { q.fieldAsString(u"ID"); }), Result(C::QueryNotOpen, {}));
    EXPECT_EQ(raised([&] { q.next(); }), Result(C::QueryNotOpen, {}));
}

// Names with blanks at either end stand beside the same names without: each name finds its own
// field, and only a name that is none of them falls back to letter case.
TEST(QueryCursor, FieldsAreFoundExactlyThenIgnoringLetterCase)
{
    Connection c;
    // Three headers differ from each other only by a closing blank or by letter case, and each
    // column holds its own letter, so the value read tells which column was found.
    c.openWith(tsvFromText("City \tCity\tcity\tNAME\nA\tB\tC\tD\n", u"t"));
    Query q(&c);
    q.setText(u"select * from [t]");
    q.open();
    // CITY equals none of the names exactly and matches both City and city without case; the
    // earlier column wins, giving B. "CITY " keeps its blank and so reaches "City ", giving A.
    const std::pair<const char16_t *, const char16_t *> cases[] = {
        {u"City ", u"A"}, {u"City", u"B"}, {u"city", u"C"},
        {u"CITY", u"B"},  {u"name", u"D"}, {u"CITY ", u"A"},
    };
    for (const auto &[name, value] : cases)
        EXPECT_EQ(q.fieldAsString(name), value) << engine::toUtf8(name);
    // Blanks are not trimmed in the search: a leading blank matches no header, even without regard
    // to case.
    EXPECT_THROW(q.fieldAsString(u" City"), DataError);
}

TEST(QueryCursor, ListenerHearsChangesOnlyWhileAttached)
{
    Connection c;
    c.openWith(std::make_unique<TypedReader>());
    Query q(&c);
    int heard = 0;
    q.setChangeListener([&] { ++heard; });
    q.setText(u"select * from [T]");
    q.open();
    EXPECT_EQ(heard, 1);
    // The close and the open in between are not reported one by one. Enabling the controls again
    // makes a single call, so the count goes from 1 to 2, not to 3 or more.
    q.disableControls();
    q.close();
    q.open();
    EXPECT_EQ(heard, 1);
    q.enableControls();
    EXPECT_EQ(heard, 2);
}

TEST(Tables, HiddenNamesAreComparedExactly)
{
    // Four names are dropped and the rest keep their order. Neither a test for the MSys prefix nor
    // one ignoring letter case would do, since MSysAccessStorage and msysobjects must both stay.
    EXPECT_EQ(offeredTables({u"MSysACEs", u"MSysObjects", u"表1", u"MSysQueries",
                             u"MSysRelationships", u"msysobjects", u"MSysAccessStorage"}),
              (std::vector<Text>{u"表1", u"msysobjects", u"MSysAccessStorage"}));
}

TEST(TsvSource, HeaderBomCrLfAndShortRows)
{
    Connection c;
    // The byte order mark must not become part of the name ID. The row with just 2 gets an empty
    // zimu, the blank line counts as a row of empty cells, the cell beyond the header is dropped,
    // and the closing line end starts no fifth row.
    c.openWith(tsvFromText("\xEF\xBB\xBFID\tzimu\r\n1\t一\r\n2\r\n\r\n3\t三\textra\r\n", u"t"));
    EXPECT_EQ(c.tableNames(), std::vector<Text>{u"t"});
    EXPECT_EQ(c.fieldNames(u"T"), (std::vector<Text>{u"ID", u"zimu"}));
    Query q(&c);
    q.setText(u"select * from [t]");
    q.open();
    EXPECT_EQ(walk(q, u"zimu"), (std::vector<Text>{u"一", u"", u"", u"三"}));
}

// ---- The load's walk: the same table however the rows reach it ---------------------------

// The cursor as step 1 walked it before cursors handed their rows over: every value asked for
// by name on every row.
class ByName : public engine::RecordCursor {
public:
    // Each override passes straight to the wrapped query, and nothing beyond these is overridden.
    // Forwarding a call that hands over whole rows would make this way load just as the plain
    // Query does, and the comparison would lose its point.
    explicit ByName(Query &q) : q_(q) {}
    void close() override { q_.close(); }
    void setText(Text text) override { q_.setText(std::move(text)); }
    void open() override { q_.open(); }
    std::size_t recordCount() const override { return q_.recordCount(); }
    void disableControls() override { q_.disableControls(); }
    void enableControls() override { q_.enableControls(); }
    void first() override { q_.first(); }
    void next() override { q_.next(); }
    bool eof() const override { return q_.eof(); }
    Text fieldAsString(TextView name) const override { return q_.fieldAsString(name); }

private:
    // Not owned: the query has to outlive this wrapper, so the tests declare it first.
    Query &q_;
};

struct WalkCase {
    const char *name;
    std::string tsv;
    engine::LoadFields fields;
    engine::IdRule idRule = engine::IdRule::Field;
};

// googletest uses this to print the parameter; without it the struct would be shown as raw bytes.
void PrintTo(const WalkCase &c, std::ostream *out) { *out << c.name; }

const engine::LoadFields standardFields{u"ID", u"zimu", u"sheng", u"yun", u"diao"};

// Every way's load as the first way's: one outcome and the same eight columns.
void expectSameLoads(const std::vector<engine::LoadOutcome> &outcomes,
                     const std::vector<engine::SyllableTable> &tables)
{
    // Way 0 is the reference, so the loop starts at 1. Failed loads are compared too, by message
    // and by whatever their columns hold.
    for (std::size_t w = 1; w < tables.size(); ++w) {
        EXPECT_EQ(outcomes[w].ok, outcomes[0].ok) << "way " << w;
        EXPECT_EQ(outcomes[w].message, outcomes[0].message) << "way " << w;
        const engine::SyllableTable &a = tables[0], &b = tables[w];
        EXPECT_EQ(a.ids, b.ids) << "way " << w;
        EXPECT_EQ(a.characters, b.characters) << "way " << w;
        EXPECT_EQ(a.initials, b.initials) << "way " << w;
        EXPECT_EQ(a.finals, b.finals) << "way " << w;
        EXPECT_EQ(a.tones, b.tones) << "way " << w;
        EXPECT_EQ(a.initialScratch, b.initialScratch) << "way " << w;
        EXPECT_EQ(a.finalScratch, b.finalScratch) << "way " << w;
        EXPECT_EQ(a.toneScratch, b.toneScratch) << "way " << w;
    }
}

class LoadWalk : public testing::TestWithParam<WalkCase> {};

// Streamed from the text, walked over the rows read in, and asked for by name: one outcome
// and the same eight columns.
TEST_P(LoadWalk, StreamedRowsAndNamedValuesLoadAlike)
{
    const WalkCase &c = GetParam();
    struct Way {
        bool streaming;
        bool byName;
    };
    std::vector<engine::LoadOutcome> outcomes;
    std::vector<engine::SyllableTable> tables;
    // The order gives the numbers in the failure messages: 0 is streamed, 1 walks the rows read
    // in, 2 asks by name. Each way gets its own connection, query and table, so no way can use
    // rows another has already read.
    for (const Way way : {Way{true, false}, Way{false, false}, Way{false, true}}) {
        Connection connection;
        connection.openWith(tsvFromText(c.tsv, u"t"));
        Query q(&connection);
        // Set before connectAndLoad, which opens the cursor.
        q.setStreaming(way.streaming);
        ByName named(q);
        // The casts give both branches one type; ByName and Query are different classes with
        // RecordCursor as their common base.
        engine::RecordCursor &cursor = way.byName ? static_cast<engine::RecordCursor &>(named)
                                                  : static_cast<engine::RecordCursor &>(q);
        engine::SyllableTable table;
        outcomes.push_back(
            engine::connectAndLoad(table, cursor, u"select * from [t]", c.fields, c.idRule));
        tables.push_back(table);
    }
    expectSameLoads(outcomes, tables);
}

// Each case needs the same outcome from all three ways, whether the load succeeds or not. Some
// string literals are split after a hex escape because the escape takes in every hex digit that
// follows: "\x01" joined to "1" would be read as one longer escape. The RowNumbersForIds case has
// no ID column at all and includes a blank line.
INSTANTIATE_TEST_SUITE_P(
    Tables, LoadWalk,
    testing::Values(
        WalkCase{"BomCrLfShortAndLongRows",
                 "\xEF\xBB\xBFID\tzimu\tsheng\tyun\tdiao\r\n1\t\xE4\xB8\x80\tp\ta\t55\r\n2\r\n\r\n"
                 "3\t \xE4\xB8\x89 \t t\t\ta\t21\textra\r\n4\tx\tp\ta\t55",
                 standardFields},
        WalkCase{"BlanksAtEitherEndAndInside",
                 "ID\tzimu\tsheng\tyun\tdiao\n \x01"
                 "1\x1F\t\xE3\x80\x80\xE5\xAD\x97\xE3\x80\x80\t\x7Fp\ta b\t\xC2\xA0\n2\t\t\r\t\t\n",
                 standardFields},
        WalkCase{"BadBytesLongKeysAndPairs",
                 "ID\tzimu\tsheng\tyun\tdiao\n1\t\xF0\xA0\x80\x80\t\xFF\t\xE4 \t12345678\n"
                 "2\t\xED\xA0\x80\t\xFE\t\xE4\t123456789\n3\t\xC0\xAF\t\xEF\xBF\xBD\t\xE4\xB8\t"
                 "12345678\n4\t\xF4\x90\x80\x80\t\xFF\t\xE4\t123456789\n",
                 standardFields},
        WalkCase{"NamesInAnotherCase", "id\tZIMU\tSheng\tYUN\tdiao\n1\ta\tp\ta\t1\n2\tb\tt\ti\t2\n",
                 standardFields},
        WalkCase{"MissingFieldWithRows", "ID\tzimu\tsheng\tdiao\n1\ta\tp\t1\n2\tb\tt\t2\n",
                 standardFields},
        WalkCase{"MissingFieldWithoutRows", "ID\tzimu\tsheng\tdiao\n", standardFields},
        WalkCase{"RowNumbersForIds", "zimu\tsheng\tyun\tdiao\na\tp\ta\t1\n\n b \tt\ti\t2\n",
                 standardFields, engine::IdRule::RowNumber},
        WalkCase{"OneFieldForSeveralKeys", "ID\tzimu\n1\ta\n2\tb\n3\ta\n",
                 engine::LoadFields{u"ID", u"zimu", u"zimu", u"zimu", u"zimu"}},
        // Enough rows for the rows to be split ahead of the load, in several batches and a
        // short last one; bad bytes and pairs cut across cells on rows near batch ends.
        WalkCase{"ReadAheadInBatches",
                 [] {
                     std::string tsv = "ID\tzimu\tsheng\tyun\tdiao\n";
                     // Counted in blocks of 8192, 70001 rows are eight full blocks and 4465 more.
                     // The damaged cells fall on rows 0, 8191, 16382 and so on in zimu, and on
                     // 8191, 16383 and so on in yun, so row 8191 has both. Every fifth row ends in
                     // CR LF, which mixes both line ends in one text.
                     for (int i = 0; i < 70001; ++i) {
                         tsv += std::to_string(i) + "\t" + (i % 8191 == 0 ? "\xF0\xA0" : "a") +
                                "\t" + std::to_string(i % 7) + "\t" +
                                (i % 8192 == 8191 ? "\xED\xA0\x80" : "i") + "\t" +
                                std::to_string(i % 3) + (i % 5 == 0 ? "\r\n" : "\n");
                     }
                     return tsv;
                 }(),
                 standardFields}),
    [](const testing::TestParamInfo<WalkCase> &info) { return std::string(info.param.name); });

// ---- The same for an Access file, whose load orders its rows by the ID field ---------------

struct AccessWalkCase {
    const char *name;
    std::string tsv;
    // Passed to the fixture writer with the table. The cases with text IDs leave it empty, the
    // ones with numbers name ID, and the type of that field decides how the rows are ordered.
    std::vector<Text> longFields;
    engine::LoadFields fields = standardFields;
    engine::IdRule idRule = engine::IdRule::Field;
    bool damageLastRow = false;  // the last row of the table's last data page made unreadable
};

void PrintTo(const AccessWalkCase &c, std::ostream *out) { *out << c.name; }

class AccessLoadWalk : public testing::TestWithParam<AccessWalkCase> {};

// Its row count made far larger than the row: no reader can take the row apart.
void damageLastRow(const std::filesystem::path &file)
{
    // The bytes are copied into the database object, which is used just to find the page and is
    // gone before the copy in b is changed and written back.
    std::string b = test::readFile(file);
    std::uint32_t page = 0;
    {
        jet::JetDatabase db(jet::FileBytes::hold(std::vector<unsigned char>(b.begin(), b.end())));
        for (std::size_t i = 0; i < db.tables().size(); ++i)
            if (db.tables()[i].name == u"t")
                page = db.definition(i).dataPages.back();
    }
    // Still 0 if no table t was found. ASSERT_ macros return from the function they stand in,
    // which is why this one returns void.
    ASSERT_NE(0u, page);
    const std::size_t at = std::size_t(page) * 4096;
    const unsigned rows = test::fixtureU16(b, at + 12);
    // At least two rows, so the page keeps a readable row ahead of the damaged one.
    ASSERT_GT(rows, 1u);
    // The row count is at byte 12 of the page and the row offsets follow from byte 14, two bytes
    // each. With 3 rows the last entry is at 14 + 2 * 2 = 18. The mask keeps the lower 13 bits,
    // which hold the offset within the page.
    const std::size_t start = at + (test::fixtureU16(b, at + 14 + 2 * (rows - 1)) & 0x1FFF);
    // Puts 65535 into the first two bytes of the row, although the whole page has 4096 bytes.
    test::fixturePut(b, start, 0xFFFF, 2);
    test::writeFile(file, b);
}

// A stream of many rows that fails at a given row, or a sink that fails at one: the walk
// hands over every row before the failure, in order, then raises it, and leaves no reader
// running.
class FailingStream : public RowStream {
public:
    explicit FailingStream(std::size_t failAt) : failAt_(failAt) {}
    const std::vector<FieldInfo> &fields() const override { return fields_; }
    // A failAt at or beyond this count, such as SIZE_MAX, gives a stream that ends normally.
    std::size_t rowCount() const override { return 100000; }
    void rewind() override { row_ = 0; }
    // Rows come through nextUtf8 alone. A walk that used this call would see an empty table and
    // miss the expected failure.
    bool next(const std::size_t *, std::size_t, TextView *) override { return false; }
    bool hasUtf8() const override { return true; }
    // Promises that cells stay valid after later rows are fetched. This holds because they view
    // string literals, not a buffer that the next row overwrites.
    bool keepsUtf8Views() const override { return true; }
    bool nextUtf8(const std::size_t *, std::size_t count, std::string_view *cells) override
    {
        if (row_ == rowCount())
            return false;
        // Checked before row_ moves on, so exactly failAt rows have been given out and the detail
        // names the row that failed.
        if (row_ == failAt_)
            throw DataError(engine::DataErrorCode::Damaged, u"row " + engine::decimal(row_));
        for (std::size_t k = 0; k < count; ++k)
            cells[k] = digits_[(row_ + k) % 10];
        ++row_;
        return true;
    }

private:
    std::vector<FieldInfo> fields_{{u"a", FieldType::Text}, {u"b", FieldType::Text}};
    const std::string_view digits_[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    std::size_t failAt_;
    std::size_t row_ = 0;
};

class FailingReader : public TableReader {
public:
    explicit FailingReader(std::size_t failAt) : failAt_(failAt) {}
    std::vector<Text> tableNames() override { return {u"t"}; }
    // The stream is a temporary and fields() returns a reference into it; returning by value
    // copies the list before the temporary is gone.
    std::vector<FieldInfo> fields(TextView) override { return FailingStream(0).fields(); }
    // Empty on purpose of use: the rows exist in streamTable alone, so a query that read the table
    // in would find none.
    TableData readTable(TextView) override { return {}; }
    std::unique_ptr<RowStream> streamTable(TextView) override
    {
        return std::make_unique<FailingStream>(failAt_);
    }

private:
    std::size_t failAt_;
};

struct CountingSink : engine::RecordCursor::RowSink {
    // With failAt at SIZE_MAX the sink itself does not fail.
    std::size_t rows = 0, failAt = SIZE_MAX;
    bool inOrder = true;
    void row(const TextView *) override { ADD_FAILURE() << "the walk should hand over UTF-8"; }
    void partialRow(const TextView *, std::size_t) override {}
    bool takesUtf8() const override { return true; }
    void rowUtf8(const std::string_view *cells) override
    {
        // Thrown before the count goes up, so rows is the number of rows accepted. The type is not
        // DataError, which keeps it apart from a failure of the stream.
        if (rows == failAt)
            throw std::runtime_error("sink");
        // Checked against the sink's own count, and once false it stays false. Just the last digit
        // is compared, so a gap of ten rows would pass here; the tests' check of the total covers
        // that.
        inOrder = inOrder && cells[0] == std::to_string(rows % 10) &&
                  cells[1] == std::to_string((rows + 1) % 10);
        ++rows;
    }
};

// A streaming query over a FailingReader, open.
struct FailingQuery {
    explicit FailingQuery(std::size_t failAt)
    {
        connection.openWith(std::make_unique<FailingReader>(failAt));
        query.setStreaming(true);
        query.setText(u"select * from [t]");
        query.open();
    }
    // Declared before query, whose initializer takes its address: it is built first and destroyed
    // last.
    Connection connection;
    Query query{&connection};
};

TEST(QueryWalk, ReadAheadFailuresComeAfterTheRowsBeforeThem)
{
    const TextView names[2] = {u"a", u"b"};
    // Fails at the very first row, right after 8192 rows, and at a row far into the stream.
    for (const std::size_t failAt : {std::size_t(0), std::size_t(8192), std::size_t(50001)}) {
        FailingQuery failing(failAt);
        CountingSink sink;
        try {
            failing.query.walk(names, 2, sink);
            ADD_FAILURE() << "no failure at row " << failAt;
        } catch (const DataError &e) {
            EXPECT_EQ(e.detail(), u"row " + engine::decimal(failAt));
        }
        // With failAt 8192, rows 0 to 8191 must have arrived. A walk that raised the error as soon
        // as the reader met it would stop short of that count.
        EXPECT_EQ(sink.rows, failAt);
        EXPECT_TRUE(sink.inOrder);
    }
    // The sink fails: its failure, at once, with the reader stopped.
    for (const std::size_t failAt : {std::size_t(0), std::size_t(30000)}) {
        // The stream has no failure of its own here, so what the walk raises must be the sink's
        // exception, passed on with its type unchanged.
        FailingQuery failing(SIZE_MAX);
        CountingSink sink;
        sink.failAt = failAt;
        EXPECT_THROW(failing.query.walk(names, 2, sink), std::runtime_error);
        EXPECT_EQ(sink.rows, failAt);
    }
}

// Streamed in the ID order, walked over the rows read in and ordered, and asked for by name:
// one outcome and the same eight columns; a file that cannot be read leaves no records.
TEST_P(AccessLoadWalk, StreamedRowsAndNamedValuesLoadAlike)
{
    const AccessWalkCase &c = GetParam();
    test::TempDir dir;
    const auto file = dir / "walk.mdb";
    test::writeMdbFromTsv(file, u"t", c.tsv, c.longFields);
    // Done before any way opens the file, so all four read the same damaged bytes.
    if (c.damageLastRow)
        damageLastRow(file);
    struct Way {
        bool streaming;
        bool byName;
    };
    std::vector<engine::LoadOutcome> outcomes;
    std::vector<engine::SyllableTable> tables;
    // Streamed and then asked for by name, the rows are read in after all, in the same order.
    for (const Way way : {Way{true, false}, Way{false, false}, Way{false, true}, Way{true, true}}) {
        Connection connection;
        connection.openWith(openAccessFile(file.string()));
        Query q(&connection);
        q.setStreaming(way.streaming);
        ByName named(q);
        engine::RecordCursor &cursor = way.byName ? static_cast<engine::RecordCursor &>(named)
                                                  : static_cast<engine::RecordCursor &>(q);
        engine::SyllableTable table;
        // The query orders by the case's ID field even when the row numbers serve as IDs. In
        // NoSuchOrderField that field is nummer, which the table lacks.
        outcomes.push_back(engine::connectAndLoad(table, cursor, accessLoadQuery(u"t", c.fields.id),
                                                  c.fields, c.idRule));
        tables.push_back(table);
        // Comparing the ways would only show that they agree, so the failure itself is checked
        // too. Streaming may have handed over good rows before reaching the damaged one, and none
        // of them may stay in the table.
        if (c.damageLastRow) {
            EXPECT_FALSE(outcomes.back().ok);
            EXPECT_EQ(0u, table.size());
            EXPECT_EQ(0u, table.finalScratch.size());
        }
    }
    expectSameLoads(outcomes, tables);
}

// Enough rows that a table takes several data pages.
std::string manyRows(bool shuffled)
{
    std::string tsv = "ID\tzimu\tsheng\tyun\tdiao\n";
    for (int i = 0; i < 3000; ++i) {
        // 7919 shares no factor with 3000, so the IDs are 0 to 2999, each once, in mixed order: i
        // = 1 gives 1919 and i = 2 gives 838. The largest product, about 23.7 million, fits an
        // int.
        const int id = shuffled ? (i * 7919) % 3000 : i;
        tsv += std::to_string(id) + "\t\xE5\xAD\x97" + std::to_string(i % 13) + "\tp" +
               std::to_string(i % 5) + "\ta\t" + std::to_string(i % 3) + "\n";
    }
    return tsv;
}

// NullAndEqualNumbers should load its characters as b, e, c, a, d: the blank IDs first, then -1,
// then both 3s in file order. TextIdsInOrder is in order only without regard to case, since a
// stands before B. The damaged row is tried with IDs in order and out of order.
INSTANTIATE_TEST_SUITE_P(
    Files, AccessLoadWalk,
    testing::Values(
        AccessWalkCase{"NumbersInOrder", manyRows(false), {u"ID"}},
        AccessWalkCase{"NumbersOutOfOrder", manyRows(true), {u"ID"}},
        AccessWalkCase{"NullAndEqualNumbers",
                       "ID\tzimu\tsheng\tyun\tdiao\n3\ta\tp\ta\t1\n\tb\tt\ti\t2\n-1\tc\tp\ta\t1\n"
                       "3\td\t\t\t\n\te\tp\ti\t2\n",
                       {u"ID"}},
        AccessWalkCase{"TextIdsInAnyCase",
                       "ID\tzimu\tsheng\tyun\tdiao\nb\ta\tp\ta\t1\nA\tb\tt\ti\t2\na\tc\tp\ta\t1\n"
                       "10\td\tp\ta\t1\n9\te\tt\ti\t2\n\tf\tp\ta\t1\n",
                       {}},
        AccessWalkCase{"TextIdsInOrder",
                       "ID\tzimu\tsheng\tyun\tdiao\n\ta\tp\ta\t1\na\tb\tt\ti\t2\nB\tc\tp\ta\t1\n",
                       {}},
        AccessWalkCase{"NoSuchOrderField",
                       manyRows(true),
                       {u"ID"},
                       engine::LoadFields{u"nummer", u"zimu", u"sheng", u"yun", u"diao"}},
        AccessWalkCase{"MissingFieldWithRows",
                       manyRows(true),
                       {u"ID"},
                       engine::LoadFields{u"ID", u"zimu", u"sheng", u"yunmu", u"diao"}},
        AccessWalkCase{"NoRows", "ID\tzimu\tsheng\tyun\tdiao\n", {u"ID"}},
        AccessWalkCase{
            "RowNumbersForIds", manyRows(true), {u"ID"}, standardFields, engine::IdRule::RowNumber},
        AccessWalkCase{"DamagedLastRow",
                       manyRows(false),
                       {u"ID"},
                       standardFields,
                       engine::IdRule::Field,
                       true},
        AccessWalkCase{"DamagedLastRowOutOfOrder",
                       manyRows(true),
                       {u"ID"},
                       standardFields,
                       engine::IdRule::Field,
                       true}),
    [](const testing::TestParamInfo<AccessWalkCase> &info) {
        // googletest accepts just letters, digits and underscores in these names and needs them
        // unique within the suite, which the case names must keep to.
        return std::string(info.param.name);
    });

}  // namespace
}  // namespace tongyin::datasource
