/*
 * Turns the tables of history::comparisonTable into a Document for one table kind, and writes that
 * document to a target. comparisonDocument puts out the title, the counts of the matching, the
 * forward table, the reversed one, and last the records that no table counts. Forward finals and
 * tones become grids with their exceptions as notes beneath; the other tables become lists with an
 * exceptions column, and the forward initials get a grid after their list. Cells are built as Runs
 * by the small helpers, which share a Context of references to the caller's data. exportComparison
 * stops early on an empty table and otherwise hands the document to writeDocument.
 */
#include "publish/comparisondocument.h"

#include <cmath>
#include <map>

#include "history/texts.h"
#include "publish/comparisontexts.h"

namespace tongyin::publish {

namespace {

using history::ComparisonTable;
using history::TableKind;
using history::TableRow;
using history::TableValue;

// Goes through appendHan instead of building one Run directly, so that the choice of face stays in
// one place. Used for heads, labels, counts and whole paragraphs.
Runs han(TextView text)
{
    Runs runs;
    appendHan(runs, text, Run{});
    return runs;
}

// A value as it is set: modern values in the IPA face, Middle Chinese categories as Han text.
void appendValue(Runs &runs, TextView value, bool modern)
{
    // An empty modern value takes the Han branch, so no empty IPA run is pushed here.
    if (modern && !value.empty())
        runs.push_back(Run{Text(value), Face::Ipa});
    else
        appendHan(runs, value, Run{});
}

// Holds references only, so the table, matching and options must outlive it. comparisonDocument
// builds it on its stack and passes it down to helpers that do not keep it.
struct Context {
    const engine::SyllableTable &table;
    const history::Matching &matching;
    const ComparisonOptions &options;
};

// "v n · v n …" for the values that are not exceptions.
Runs mainValues(const TableRow &row, bool modern)
{
    // Values keep the order they have in the row. Two values with 12 and 3 records come out as "v
    // 12 · v 3"; a row with nothing but exceptions gives empty runs, hence an empty cell.
    Runs runs;
    bool first = true;
    for (const TableValue &v : row.values) {
        if (v.exception)
            continue;
        // The separator is tied to the values written, not to the index, so a skipped exception
        // leaves no stray dot at the start or between two values.
        if (!first)
            appendHan(runs, u" · ", Run{});
        first = false;
        appendValue(runs, v.value, modern);
        appendHan(runs, u" " + engine::decimal(v.records.size()), Run{});
    }
    return runs;
}

// The counterpart of mainValues: the two split a row's values by the exception flag, so a value
// appears in exactly one of them. Here the characters are listed after the count, with no limit
// passed to cellCharacters, since exceptions are meant to be looked up one by one.
Runs exceptionValues(const Context &c, const TableRow &row, bool modern)
{
    Runs runs;
    bool first = true;
    for (const TableValue &v : row.values) {
        if (!v.exception)
            continue;
        if (!first)
            appendHan(runs, u"；", Run{});
        first = false;
        appendValue(runs, v.value, modern);
        appendHan(runs,
                  u" " + engine::decimal(v.records.size()) + u"（" +
                      history::cellCharacters(v.records, c.table, c.matching) + u"）",
                  Run{});
    }
    return runs;
}

Text share(std::size_t part, std::size_t whole)
{
    if (whole == 0)
        return {};
    return engine::decimal(
        static_cast<std::size_t>(std::lround(100.0 * double(part) / double(whole))));
}

// A list: a row per table row with its main values, count, share and examples of the main
// value, and its exceptions.
Block listTable(const Context &c, const ComparisonTable &t)
{
    // The enum's value is the index into the head arrays, so the order of TableKind and of those
    // arrays must stay the same.
    const auto kind = static_cast<std::size_t>(t.kind);
    // In the reversed table the row labels are the modern values and the row's values the old
    // categories; forward it is the other way round. The flag therefore goes to the label as it is
    // and to the values negated.
    const bool modernRows = t.reverse;
    Block block{Block::Kind::Table, {}, {}};
    std::vector<Runs> head;
    // The group column exists only in the forward table. The same test guards the group cell
    // below; the two must agree or the cells shift against their heads.
    if (!t.reverse)
        head.push_back(han(texts::comparisonGroupHead));
    head.push_back(
        han(t.reverse ? texts::comparisonModernHeads[kind] : texts::comparisonOldHeads[kind]));
    head.push_back(
        han(t.reverse ? texts::comparisonSourcesHead : texts::comparisonModernHeads[kind]));
    head.push_back(han(texts::comparisonCountHead));
    head.push_back(han(texts::comparisonShareHead));
    head.push_back(han(texts::comparisonExamplesHead));
    head.push_back(han(texts::comparisonExceptionsHead));
    block.rows.push_back(std::move(head));
    Text lastHeading;
    for (const TableRow &row : t.rows) {
        std::vector<Runs> cells;
        if (!t.reverse) {
            // A group's name is printed on its first row only. Headings A, A, B give the cells A,
            // blank, B. This relies on rows of one group standing together: a group that came back
            // later would be named again.
            cells.push_back(han(row.heading != lastHeading ? row.heading : Text()));
            lastHeading = row.heading;
        }
        Runs label;
        appendValue(label, row.label, modernRows);
        cells.push_back(std::move(label));
        cells.push_back(mainValues(row, !modernRows));
        cells.push_back(han(engine::decimal(row.total)));
        // The first value of the row counts as its main one for the share and the examples, so
        // both depend on the order in which comparisonTable puts the values. A row without values
        // gives a main count of 0 and no examples.
        const std::size_t main = row.values.empty() ? 0 : row.values[0].records.size();
        cells.push_back(han(share(main, row.total)));
        cells.push_back(han(row.values.empty()
                                ? Text()
                                : history::cellCharacters(row.values[0].records, c.table,
                                                          c.matching, c.options.examples)));
        cells.push_back(exceptionValues(c, row, !modernRows));
        block.rows.push_back(std::move(cells));
    }
    return block;
}

// Gives one small paragraph per exception, for the tables shown as grids, whose cells have no room
// for the characters. An exception of 2 records reads as the lead, the row label, " → ", the
// value, " 2：" and the characters.
void exceptionNotes(const Context &c, const ComparisonTable &t, Document &doc)
{
    for (const TableRow &row : t.rows)
        for (const TableValue &v : row.values) {
            if (!v.exception)
                continue;
            Block note{Block::Kind::Paragraph, {}, {}};
            Run small;
            small.small = true;
            appendHan(note.runs, Text(texts::comparisonExceptionNote) + row.label + u" → ", small);
            // The value is Han text when reversed and IPA when forward. The IPA run is copied from
            // the small one, so that only its face and text differ from the rest of the note.
            if (t.reverse) {
                appendHan(note.runs, v.value, small);
            } else {
                Run value = small;
                value.face = Face::Ipa;
                value.text = v.value;
                note.runs.push_back(value);
            }
            appendHan(note.runs,
                      u" " + engine::decimal(v.records.size()) + u"：" +
                          history::cellCharacters(v.records, c.table, c.matching),
                      small);
            doc.blocks.push_back(std::move(note));
        }
}

// The initials as the 字母表 grid that print uses: rows the groups, columns 全清 次清 全浊 次浊
// and the fricatives apart, each cell the 声类 of that slot (their sub-rows) with their main
// values.
Block initialsGrid(const ComparisonTable &t, const history::Matching &m)
{
    Block block{Block::Kind::Table, {}, {}};
    std::vector<Runs> head{han(texts::comparisonGroupHead)};
    for (TextView slot : texts::comparisonGridSlots)
        head.push_back(han(slot));
    block.rows.push_back(std::move(head));
    // The full grid is laid out first, with one extra column at the left for the group name. Rows
    // of t can then fill it in any order, and groups that stay empty are dropped at the end.
    std::vector<std::vector<Runs>> rows(history::initialGroupCount,
                                        std::vector<Runs>(texts::comparisonGridSlots.size() + 1));
    std::vector<bool> used(history::initialGroupCount, false);
    for (const TableRow &row : t.rows) {
        // A row without values has no record to read its categories from, so it cannot be placed
        // in the grid.
        if (row.values.empty())
            continue;
        // The row does not carry its group or voicing, so these are read from the Guangyun
        // position of one record, the first of the first value. That value must have at least one
        // record.
        const history::Categories &c =
            m.info(m.records[row.values[0].records[0]].position).categories;
        const int voicing = static_cast<int>(c.voicing);
        // Voicing 0 to 3 is the slot itself unless the initial is a fricative; a fricative goes to
        // slot 4 with voicing 0 and to slot 5 with any other. The order must match
        // comparisonGridSlots. The cell index is one higher because of the group column.
        const std::size_t slot =
            c.fricative ? (voicing == 0 ? 4u : 5u) : static_cast<std::size_t>(voicing);
        Runs &cell = rows[c.group][slot + 1];
        if (!cell.empty())
            appendHan(cell, u"；", Run{});
        Text label;
        // The spaces inside a label are dropped, because a space here parts the label from its
        // values.
        for (char16_t ch : row.label)
            if (ch != u' ')
                label += ch;
        appendHan(cell, label + u" ", Run{});
        Runs values = mainValues(row, true);
        cell.insert(cell.end(), values.begin(), values.end());
        used[c.group] = true;
    }
    // Rows are moved out in group order, whatever order t had them in. The name cell is set only
    // now, just before the move.
    for (int g = 0; g < history::initialGroupCount; ++g) {
        if (!used[static_cast<std::size_t>(g)])
            continue;
        rows[static_cast<std::size_t>(g)][0] = han(history::groupName(g));
        block.rows.push_back(std::move(rows[static_cast<std::size_t>(g)]));
    }
    return block;
}

// The finals as a grid: rows 摄呼等韵, columns the initial groups, each cell its main finals.
Block finalsGrid(const ComparisonTable &t)
{
    Block block{Block::Kind::Table, {}, {}};
    std::vector<Runs> head{han(texts::comparisonOldHeads[1])};
    for (int col = 0; col < history::finalColumnCount; ++col)
        head.push_back(han(history::finalColumnName(col)));
    block.rows.push_back(std::move(head));
    std::map<Text, std::size_t> rowOf;
    for (const TableRow &row : t.rows) {
        // The size is read before the new row is pushed, so it is the index that row will get.
        // With the head at 0, the first base gets 1; a base met again returns its stored index and
        // adds no row.
        auto [at, added] = rowOf.emplace(row.base, block.rows.size());
        if (added) {
            std::vector<Runs> cells(history::finalColumnCount + 1);
            cells[0] = han(row.base);
            block.rows.push_back(std::move(cells));
        }
        // Exceptions are not in the cell; comparisonDocument puts them in notes after the grid.
        // The column is one higher because of the row head.
        block.rows[at->second][static_cast<std::size_t>(row.column) + 1] = mainValues(row, true);
    }
    return block;
}

// The tones as a grid: rows 聲 × 清浊, columns the dialect's tones in tone order (headed by their
// 调类 where the table gives one), each cell its count.
Block tonesGrid(const Context &c, const ComparisonTable &t, const engine::OrderLists &orders)
{
    // One category slot per entry of toneOrder, in the same order, so categories[i] belongs to
    // toneOrder[i] even when a repeated tone is skipped below.
    const std::vector<std::optional<history::ToneCategory>> categories =
        history::toneCategories(c.table, orders.toneOrder, c.matching);
    Block block{Block::Kind::Table, {}, {}};
    std::vector<Runs> head{han(texts::comparisonOldHeads[2])};
    std::map<Text, std::size_t> columnOf;
    for (std::size_t i = 0; i < orders.toneOrder.size(); ++i) {
        // Columns are numbered from 1 as tones are first met. The order 55, 35, 55 gives 55 column
        // 1 and 35 column 2, and the second 55 is passed over so that the head has no double
        // column.
        if (!columnOf.emplace(orders.toneOrder[i], columnOf.size() + 1).second)
            continue;
        Runs cell;
        if (categories[i])
            appendHan(cell, Text(history::toneCategoryName(*categories[i])) + u" ", Run{});
        cell.push_back(Run{orders.toneOrder[i], Face::Ipa});
        head.push_back(std::move(cell));
    }
    // Must be taken before the head is moved into the block; afterwards its size is no longer
    // known.
    const std::size_t width = head.size();
    block.rows.push_back(std::move(head));
    for (const TableRow &row : t.rows) {
        std::vector<Runs> cells(width);
        cells[0] = han(row.label);
        // Exceptions are counted in the cells too, unlike in the finals grid. A value that is not
        // in the tone order has no column and is left out of the grid.
        for (const TableValue &v : row.values)
            if (auto col = columnOf.find(v.value); col != columnOf.end())
                cells[col->second] = han(engine::decimal(v.records.size()));
        block.rows.push_back(std::move(cells));
    }
    return block;
}

// The records the tables leave out: the unresolved ones with their candidates and the head of
// each gloss, then the characters the book lacks.
void openRecords(const engine::SyllableTable &table, const history::Matching &m, Document &doc)
{
    const engine::RecordStore &s = table.store();
    Block list{Block::Kind::Table, {}, {}};
    std::vector<Runs> head;
    for (TextView h : texts::comparisonUnresolvedHeads)
        head.push_back(han(h));
    list.rows.push_back(std::move(head));
    Text unmatched;
    for (std::size_t r = 0; r < m.records.size(); ++r) {
        const history::RecordMatch &rec = m.records[r];
        if (rec.how == history::How::Unmatched) {
            // Each unmatched character is listed once, however many records have it: the text
            // gathered so far is searched before appending. Order is that of first appearance.
            const TextView c = history::zimuCharacter(s.character(r));
            if (!c.empty() && unmatched.find(c) == Text::npos)
                unmatched += c;
            continue;
        }
        if (rec.how != history::How::Unresolved)
            continue;
        const char32_t c = history::singleCodePoint(history::zimuCharacter(s.character(r)));
        Text candidates;
        for (std::uint32_t i = 0; i < rec.candidateCount; ++i) {
            const std::uint32_t p = m.candidates[rec.firstCandidate + i];
            if (i > 0)
                candidates += u"；";
            candidates += m.info(p).text;
            // The gloss is looked up under the record's own character first. If that finds none
            // and the record has a form entry, the form's characters are tried in turn until one
            // yields a gloss. Surrogate halves are skipped, as half of a pair is not a code point
            // that could be looked up.
            Text gloss = m.glossHead(c, p);
            if (gloss.empty() && rec.form != UINT32_MAX)
                for (char16_t f : m.forms[rec.form])
                    if (gloss.empty() && (f < 0xD800 || f > 0xDFFF))
                        gloss = m.glossHead(f, p);
            if (!gloss.empty())
                candidates += u"（" + gloss + u"）";
        }
        list.rows.push_back({han(s.id(r)), han(s.character(r)), han(candidates)});
    }
    // The head is row 0, so a size of 1 means that no record is unresolved, and neither heading
    // nor table is written.
    if (list.rows.size() > 1) {
        doc.blocks.push_back(
            Block{Block::Kind::Heading, han(texts::comparisonUnresolvedHeading), {}});
        doc.blocks.push_back(std::move(list));
    }
    if (!unmatched.empty()) {
        doc.blocks.push_back(
            Block{Block::Kind::Heading, han(texts::comparisonUnmatchedHeading), {}});
        doc.blocks.push_back(Block{Block::Kind::Paragraph, han(unmatched), {}});
    }
}

}  // namespace

// The order of the blocks is fixed here: title, counts, note, forward table, reversed table, open
// records. The title block is left out when the title is empty.
Document comparisonDocument(const engine::SyllableTable &table, const engine::OrderLists &orders,
                            const history::Matching &matching, TableKind kind,
                            const ComparisonOptions &options)
{
    Document doc;
    doc.faces = options.faces;
    doc.page = options.page;
    if (!options.title.empty())
        doc.blocks.push_back(Block{Block::Kind::Title, han(options.title), {}});
    Text counts(texts::comparisonCountsLead);
    for (std::size_t h = 0; h < history::howCount; ++h) {
        if (h > 0)
            counts += u"，";
        counts += Text(texts::matchHowLabels[h]) + u" " + engine::decimal(matching.counts[h]);
    }
    counts += u"。";
    doc.blocks.push_back(Block{Block::Kind::Paragraph, han(counts), {}});
    doc.blocks.push_back(Block{Block::Kind::Paragraph, han(texts::comparisonReflexNote), {}});
    const Context c{table, matching, options};
    const auto k = static_cast<std::size_t>(kind);
    for (bool reverse : {false, true}) {
        const ComparisonTable t = history::comparisonTable(table, orders, matching, kind, reverse);
        doc.blocks.push_back(
            Block{Block::Kind::Heading,
                  han(Text(texts::comparisonTitles[k]) +
                      Text(reverse ? texts::comparisonReverse : texts::comparisonForward)),
                  {}});
        // The heading stays and a line says that there is nothing to list, so both directions
        // remain visible in the document.
        if (t.rows.empty()) {
            doc.blocks.push_back(Block{Block::Kind::Paragraph, han(texts::comparisonNoRows), {}});
            continue;
        }
        // The grid shows how a category developed; the notes must follow directly, as they have no
        // heading of their own that would tie them to it.
        if (!reverse && kind == TableKind::Finals) {
            doc.blocks.push_back(finalsGrid(t));
            exceptionNotes(c, t, doc);
        } else if (!reverse && kind == TableKind::Tones) {
            doc.blocks.push_back(tonesGrid(c, t, orders));
            exceptionNotes(c, t, doc);
        } else {
            doc.blocks.push_back(listTable(c, t));
        }
        if (!reverse && kind == TableKind::Initials) {
            doc.blocks.push_back(
                Block{Block::Kind::Heading, han(texts::comparisonGridHeading), {}});
            doc.blocks.push_back(initialsGrid(t, matching));
        }
    }
    openRecords(table, matching, doc);
    return doc;
}

WriteResult exportComparison(const engine::SyllableTable &table, const engine::OrderLists &orders,
                             const history::Matching &matching, TableKind kind,
                             const PublishOptions &options, Format format,
                             const std::filesystem::path &target, const TextOptions &text)
{
    if (table.size() == 0)
        return {false, Text(texts::comparisonNothing)};
    // The examples count is not among the options copied, so an export keeps the default of 3 per
    // main value.
    ComparisonOptions c;
    c.title = options.title;
    c.faces = options.faces;
    c.page = options.page;
    return writeDocument(comparisonDocument(table, orders, matching, kind, c), format, target,
                         text);
}

}  // namespace tongyin::publish
