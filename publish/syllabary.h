// Tongyin — the contents of a publication: the homophone syllabary in its two layouts and the
// sorted list, built as a Document from step 4's SortedTable.
#pragma once

#include "engine/workflowstate.h"
#include "publish/document.h"

namespace tongyin::publish {

// Inventory and Combinations are read from the records and the orders, not from a sorted table:
// inventorydocument.h builds them.
enum class Contents { Syllabary, List, Inventory, Combinations };
enum class Layout { Lines, Table };
// How tone values are written. AsIs keeps the vertical table's form; the others replace the
// value: superscript digits, Chao tone letters, or the circled place in the tone order.
enum class Notation { AsIs, Superscript, Letters, Circled };
// What a cell of the 声韵配合表 shows where the syllable occurs: one example character (the first
// tone's in tone order that has one), a mark, or each tone with its example (a syllable table).
enum class CombinationCells { Example, Mark, Syllables };

struct PublishOptions {
    Contents contents = Contents::Syllabary;
    Layout layout = Layout::Lines;
    Notation notation = Notation::AsIs;
    bool marks = true;  // false: the 字目 field printed as stored
    Faces faces;
    Text title;  // none when empty
    PageSize page = PageSize::A4;
    double bodyPoints = 10.5;
    double leading = 1.4;  // the body's line distance against its size
    bool runningHead = false;
    bool legend = true;  // the 凡例 that states the conventions the document uses
    // The region of the Han face's forms; none: TC where the records are written in traditional
    // forms, else SC.
    std::optional<HanRegion> region;
    // The 调类 names, one per tone in tone order, separated by blanks; none when empty.
    Text toneNames;
    CombinationCells cells = CombinationCells::Example;
    bool finalsByNucleus = false;  // the finals' grid's rows by nucleus, then coda
};

// The options' names as a command line spells them: syllabary|list, lines|table,
// asis|superscript|letters|circled, a4|b5|16k, sc|tc|hk|jp (and inventory|combinations for the
// contents).
std::optional<Contents> contentsFromName(std::string_view name);
std::optional<Layout> layoutFromName(std::string_view name);
std::optional<Notation> notationFromName(std::string_view name);
std::optional<PageSize> pageFromName(std::string_view name);
std::optional<HanRegion> regionFromName(std::string_view name);
// example|mark|syllables.
std::optional<CombinationCells> cellsFromName(std::string_view name);

// The 调类 names of a --tone-names text: the words between blanks.
std::vector<Text> toneNameList(TextView names);

// TC when the text holds more characters that only the traditional forms write than characters
// that only the simplified forms write, else SC.
HanRegion regionOfText(const std::vector<TextView> &fields);

// The document's frame as the options ask for it: faces (the Han face for the region), page,
// body size and leading, running head. region is the one already chosen.
void applyPageOptions(Document &doc, const PublishOptions &options, HanRegion region);

// Puts the 凡例 after the title: a heading and a paragraph for each convention the document
// uses — the 白读 and 文读 underlines, small notes, □ (where the marks are read), the options'
// tone notation (with circled, what each number stands for) and 调类 names. Nothing when it uses
// none.
void addLegend(Document &doc, const engine::OrderLists &orders, const PublishOptions &options);

// ---- The pieces, exposed for the tests --------------------------------------------------------

// A tone value in a notation. `grouped` is the place of a value that marks a group inside a
// line (where the vertical table brackets it); tonePlace is the value's 1-based place in the
// tone order, 0 when it has none. A value the notation cannot write is written as AsIs would.
Runs toneRuns(TextView value, Notation notation, bool grouped, std::size_t tonePlace);

// The 字目 field read for its marks: a trailing '-' (白, single underline) or '=' (文, double
// underline), and a note in (), （） or {} that closes the field (set small, brackets kept).
// The mark may also stand between the character and the note. A field that would lose all its
// text to the marks is taken as stored.
struct MarkedField {
    TextView base;
    TextView note;
    Underline underline = Underline::None;
};
MarkedField readMarks(TextView field);

// Han text as runs of one style, the characters beyond U+FFFF split off into Face::Rare runs.
void appendHan(Runs &runs, TextView text, Run style);

// ---- Documents --------------------------------------------------------------------------------

// The syllabary of the table's rows in mode's key nesting. The orders give the tone places for
// Circled and the order of the inner-key columns of the table layout. Nothing but the title
// when the table has no rows.
Document syllabaryDocument(const engine::SortedTable &sorted, engine::SortMode mode,
                           const engine::OrderLists &orders, const PublishOptions &options);

// The sorted list: a table with the heads ID, 字目, 声, 韵, 调 and a row per record.
Document listDocument(const engine::SortedTable &sorted, const engine::OrderLists &orders,
                      const PublishOptions &options);

// The document the options ask for: the list, else the syllabary (the tables of the records are
// inventorydocument.h's).
Document buildDocument(const engine::SortedTable &sorted, engine::SortMode mode,
                       const engine::OrderLists &orders, const PublishOptions &options);

}  // namespace tongyin::publish
