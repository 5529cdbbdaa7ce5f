// Tongyin — the shared working data and the five workflow steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/columns.h"
#include "engine/recordcursor.h"
#include "engine/sortmode.h"
#include "engine/text.h"

namespace tongyin::engine {

class SyllableTable;
class SortedTable;

// The distinct values of one key column, each with a small code: codes are handed out in the
// order the values are first met, and code 0 is always the empty text.
struct KeyDictionary {
    std::vector<Text> values;          // by code
    std::vector<std::uint32_t> first;  // by code: the first record holding it (or none)
    std::vector<std::uint8_t> blank;   // by code: nothing is left of it after trimming
};

// The records of one load, each value kept once: IDs and characters as spans of one text
// buffer (record r's ID, then its character), keys as codes into their dictionaries. A store
// never changes once built, so a sorted table may go on reading one after a new load.
struct RecordStore {
    static constexpr std::uint32_t none = UINT32_MAX;

    // One record's keys and where its ID and its character start in text; what one record
    // needs is in one place, so that reading records in any order costs one fetch each.
    struct Record {
        std::uint32_t code[3];    // by Key: initial, final, tone
        std::uint32_t id;         // the ID runs from here to character
        std::uint32_t character;  // the character runs from here to the next record's id
    };

    Text text;
    std::vector<Record> records{Record{{0, 0, 0}, 0, 0}};  // the records, then one whose id ends
    KeyDictionary keys[3];

    std::size_t size() const { return records.size() - 1; }
    TextView id(std::size_t r) const
    {
        const Record &rec = records[r];
        return TextView(text).substr(rec.id, rec.character - rec.id);
    }
    TextView character(std::size_t r) const
    {
        const std::uint32_t from = records[r].character;
        return TextView(text).substr(from, records[r + 1].id - from);
    }
    std::uint32_t code(Key k, std::size_t r) const { return records[r].code[static_cast<int>(k)]; }
    const Text &key(Key k, std::size_t r) const
    {
        return keys[static_cast<int>(k)].values[code(k, r)];
    }
};

// ---- Views of the loaded records ----------------------------------------------------------

// The IDs or the characters of the records.
class RecordTextColumn : public ColumnBase<RecordTextColumn> {
public:
    using reference = TextView;
    RecordTextColumn(const SyllableTable *table, int part) : table_(table), part_(part) {}
    std::size_t size() const;
    TextView operator[](std::size_t i) const;

private:
    const SyllableTable *table_;
    int part_;  // 0 ids, 1 characters
};

// One key of the records.
class KeyColumn : public ColumnBase<KeyColumn> {
public:
    using reference = const Text &;
    KeyColumn(const SyllableTable *table, Key key) : table_(table), key_(key) {}
    std::size_t size() const;
    const Text &operator[](std::size_t i) const;

private:
    const SyllableTable *table_;
    Key key_;
};

// What step 2 reads of a key: the key as loaded until step 2 has run, then only the first
// occurrence of each value that is not blank (blank values stay, the rest read empty); no
// values at all after a failed load.
class ScratchColumn : public ColumnBase<ScratchColumn> {
public:
    using reference = const Text &;
    ScratchColumn(const SyllableTable *table, Key key) : table_(table), key_(key) {}
    std::size_t size() const;
    const Text &operator[](std::size_t i) const;

private:
    const SyllableTable *table_;
    Key key_;
};

// The records of the last load. The five columns always share one length; no scratch copy is
// ever longer than the key columns. The columns are views of one shared store.
class SyllableTable {
public:
    enum class Scratch {
        Copies,      // as loaded
        FirstsOnly,  // step 2 has kept the first occurrences
        Cleared,     // a load failed: no scratch values
    };

    SyllableTable() = default;
    SyllableTable(const SyllableTable &other) : store_(other.store_), scratch_(other.scratch_) {}
    SyllableTable &operator=(const SyllableTable &other)
    {
        store_ = other.store_;
        scratch_ = other.scratch_;
        return *this;
    }

    RecordTextColumn ids{this, 0};
    RecordTextColumn characters{this, 1};
    KeyColumn initials{this, Key::Initial};
    KeyColumn finals{this, Key::Final};
    KeyColumn tones{this, Key::Tone};
    ScratchColumn initialScratch{this, Key::Initial};
    ScratchColumn finalScratch{this, Key::Final};
    ScratchColumn toneScratch{this, Key::Tone};

    std::size_t size() const { return store_->size(); }

    // A table of these values, exactly as given (no trimming), as a load leaves it. The
    // columns must share one length.
    static SyllableTable fromColumns(const TextColumn &ids, const TextColumn &characters,
                                     const TextColumn &initials, const TextColumn &finals,
                                     const TextColumn &tones);

    // The store and the state of the scratch copies; the steps read and replace them.
    const RecordStore &store() const { return *store_; }
    const std::shared_ptr<const RecordStore> &sharedStore() const { return store_; }
    void setStore(std::shared_ptr<const RecordStore> store, Scratch scratch)
    {
        store_ = std::move(store);
        scratch_ = scratch;
    }
    Scratch scratch() const { return scratch_; }
    void setScratch(Scratch scratch) { scratch_ = scratch; }

private:
    static const std::shared_ptr<const RecordStore> &emptyStore();
    std::shared_ptr<const RecordStore> store_ = emptyStore();
    Scratch scratch_ = Scratch::Copies;
};

inline std::size_t RecordTextColumn::size() const { return table_->size(); }
inline TextView RecordTextColumn::operator[](std::size_t i) const
{
    return part_ == 0 ? table_->store().id(i) : table_->store().character(i);
}
inline std::size_t KeyColumn::size() const { return table_->size(); }
inline const Text &KeyColumn::operator[](std::size_t i) const
{
    return table_->store().key(key_, i);
}
inline std::size_t ScratchColumn::size() const
{
    return table_->scratch() == SyllableTable::Scratch::Cleared ? 0 : table_->size();
}
inline const Text &ScratchColumn::operator[](std::size_t i) const
{
    const RecordStore &s = table_->store();
    const KeyDictionary &d = s.keys[static_cast<int>(key_)];
    const std::uint32_t code = s.code(key_, i);
    if (table_->scratch() == SyllableTable::Scratch::FirstsOnly && !d.blank[code] &&
        d.first[code] != i)
        return d.values[0];
    return d.values[code];
}

// The user's orderings, written only by step 3.
struct OrderLists {
    TextColumn initialOrder;
    TextColumn finalOrder;
    TextColumn toneOrder;
};

// ---- Views of the sorted table ------------------------------------------------------------

// The IDs or the characters of the sorted rows, and beyond the rows what the earlier sorts
// left there.
class SortedTextColumn : public ColumnBase<SortedTextColumn> {
public:
    using reference = TextView;
    SortedTextColumn(const SortedTable *table, int part) : table_(table), part_(part) {}
    std::size_t size() const;
    TextView operator[](std::size_t i) const;

private:
    const SortedTable *table_;
    int part_;
};

// One key of the sorted rows; an entry step 5 has blanked reads empty.
class SortedKeyColumn : public ColumnBase<SortedKeyColumn> {
public:
    using reference = const Text &;
    SortedKeyColumn(const SortedTable *table, Key key) : table_(table), key_(key) {}
    std::size_t size() const;
    const Text &operator[](std::size_t i) const;

private:
    const SortedTable *table_;
    Key key_;
};

// The records emitted by step 4: record positions in a store, and the marks step 5 sets. The
// row count is the length of sortedFinals; sortedIds and sortedCharacters may be longer (only
// their first rowCount() entries belong to the table; the rest keep what earlier sorts put
// there, or empty text).
class SortedTable {
public:
    SortedTable() = default;
    SortedTable(const SortedTable &other) { copyFrom(other); }
    SortedTable(SortedTable &&other) noexcept { moveFrom(other); }
    SortedTable &operator=(const SortedTable &other)
    {
        if (this != &other)
            copyFrom(other);
        return *this;
    }
    SortedTable &operator=(SortedTable &&other) noexcept
    {
        if (this != &other)
            moveFrom(other);
        return *this;
    }

    SortedTextColumn sortedIds{this, 0};
    SortedTextColumn sortedCharacters{this, 1};
    SortedKeyColumn sortedInitials{this, Key::Initial};
    SortedKeyColumn sortedFinals{this, Key::Final};
    SortedKeyColumn sortedTones{this, Key::Tone};

    std::size_t rowCount() const { return rows; }

    // A table of these rows, exactly as given; the columns must share one length.
    static SortedTable fromColumns(const TextColumn &ids, const TextColumn &characters,
                                   const TextColumn &initials, const TextColumn &finals,
                                   const TextColumn &tones);

    // Rows below `end` (and at or past the previous segment's end) read positions of store.
    struct Segment {
        std::size_t end;
        std::shared_ptr<const RecordStore> store;
    };
    // The rows: positions_[k] for k < rows read store; past them segments say where each
    // entry's record lives, RecordStore::none reading empty.
    std::shared_ptr<const RecordStore> store;
    std::vector<std::uint32_t> positions;
    std::size_t rows = 0;
    std::vector<std::uint8_t> marks;  // by row: bit 1 << Key set where step 5 blanked it
    std::vector<Segment> beyond;

    bool blanked(std::size_t row, Key k) const { return (marks[row] >> static_cast<int>(k)) & 1u; }
    TextView textAt(std::size_t i, int part) const;

private:
    void copyFrom(const SortedTable &other)
    {
        store = other.store;
        positions = other.positions;
        rows = other.rows;
        marks = other.marks;
        beyond = other.beyond;
    }
    void moveFrom(SortedTable &other) noexcept
    {
        store = std::move(other.store);
        positions = std::move(other.positions);
        rows = std::exchange(other.rows, 0);
        marks = std::move(other.marks);
        beyond = std::move(other.beyond);
    }
};

inline std::size_t SortedTextColumn::size() const { return table_->positions.size(); }
inline TextView SortedTextColumn::operator[](std::size_t i) const
{
    return table_->textAt(i, part_);
}
inline std::size_t SortedKeyColumn::size() const { return table_->rows; }
inline const Text &SortedKeyColumn::operator[](std::size_t i) const
{
    const RecordStore &s = *table_->store;
    return table_->blanked(i, key_) ? s.keys[0].values[0] : s.key(key_, table_->positions[i]);
}

// The one store of working data, shared by every panel; empty at start.
struct WorkflowState {
    SyllableTable table;
    OrderLists orders;
    SortedTable sorted;
};

// ---- Step 1 -------------------------------------------------------------------------------

// The names of the fields that the load reads. With IdRule::RowNumber the id field is not read
// and each record's id is its row number "1", "2", ...
struct LoadFields {
    Text id;
    Text character;
    Text initial;
    Text final;
    Text tone;
};
enum class IdRule { Field, RowNumber };

// Empties the table, opens the cursor on queryText and walks its rows into the table and the
// scratch copies. Raises DataError (or whatever the cursor raises); on every road out the
// cursor's controls are enabled again and no scratch copy is longer than the key columns.
void loadSyllableTable(SyllableTable &table, RecordCursor &cursor, TextView queryText,
                       const LoadFields &fields, IdRule idRule);

// Reads every empty initial of a freshly loaded table as `text` (a field convention for the
// zero initial, such as "Ø" or "0"), in the initials and their scratch copy alike, so that the
// later steps see it as the load had read it. Call it right after a load, before step 2. An
// empty `text` changes nothing; other values, and the other fields, are never touched.
void readEmptyInitialsAs(SyllableTable &table, TextView text);

// The guarded part of step 1: the load, then gridSetup (which may raise), under one guard.
// Returns the message to show: the success text, a data error's own text, or a fixed text for
// running out of memory and for any other failure (whose internal text is never shown).
struct LoadOutcome {
    bool ok;
    Text message;
};
LoadOutcome connectAndLoad(SyllableTable &table, RecordCursor &cursor, TextView queryText,
                           const LoadFields &fields, IdRule idRule,
                           const std::function<void()> &gridSetup = {});

// ---- Step 2 -------------------------------------------------------------------------------

inline constexpr std::size_t initialCapacity = 500;
inline constexpr std::size_t finalCapacity = 500;
inline constexpr std::size_t toneCapacity = 50;

struct InventoryTexts {
    Text initials;
    Text finals;
    Text tones;
};

struct Analysis {
    enum class Status {
        TooFewRecords,  // fewer than eight records: nothing happens, nothing is said
        Overflow,       // an inventory over its capacity: nothing changed, message says which
        Done,
    };
    Status status = Status::TooFewRecords;
    InventoryTexts texts;  // Done only
    Text message;          // Overflow only
};

// Finds the distinct initials, finals and tones in first-occurrence order; on Done the scratch
// copies keep only the first occurrence of each value.
Analysis analyseInventories(SyllableTable &table);

// " v1 v2 v3": each value preceded by one space.
Text inventoryText(const TextColumn &values);

// ---- Step 3 -------------------------------------------------------------------------------

// Splits an order box's text into entries at spaces, tabs, line breaks (CR, LF), question marks
// and ideographic spaces; every other character at or below U+0020 is dropped.
TextColumn tokenizeOrderText(TextView text);

// Replaces the three lists (a box that yields no entry empties its list) and returns the
// report text naming the counts and modeLabel.
Text readOrderLists(OrderLists &orders, TextView initialsText, TextView finalsText,
                    TextView tonesText, TextView modeLabel);

// ---- Step 4 -------------------------------------------------------------------------------

// Fills state.sorted from state.table and state.orders for the mode index (any integer: one
// outside 0..5 emits nothing) and returns the number of rows. Requires table.size() >= 2.
std::size_t sortRecords(WorkflowState &state, int modeIndex);

// "ID,字目,声,韵,调" and one CR LF separated line per row, of the first count rows.
Text formatSortedList(const SortedTable &sorted, std::size_t count);
// The same text as UTF-8, written once.
std::string formatSortedListUtf8(const SortedTable &sorted, std::size_t count);

// The step's guard: at least two records loaded.
bool canSort(const SyllableTable &table);

// The whole step as a handler runs it: the guard, sort, text and message.
struct SortOutcome {
    bool ok;        // false: refused by the guard, nothing changed
    Text listText;  // ok only
    Text message;   // the guard's message or the count message
};
SortOutcome sortStep(WorkflowState &state, int modeIndex);

// ---- Step 5 -------------------------------------------------------------------------------

// Empties, in place, the key entries that repeat the group of the row above.
void blankRepeatedKeys(SortedTable &sorted, SortMode mode);

// Nothing when the table has no rows (the caller shows texts::verticalNeedsSort); otherwise
// blanks the repeated keys and returns the vertical table text.
std::optional<Text> generateVerticalTable(SortedTable &sorted, SortMode mode);
// The same, the text written once as UTF-8.
std::optional<std::string> generateVerticalTableUtf8(SortedTable &sorted, SortMode mode);

}  // namespace tongyin::engine
