#include "engine/workflowstate.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "engine/texts.h"

namespace tongyin::engine {

// ---- The store ----------------------------------------------------------------------------

namespace {

// Builds a store record by record: each key value is looked up in its column's dictionary
// through an open-addressing index of codes, so a value met again costs one hash and one
// comparison and is never stored twice.
class StoreBuilder {
public:
    StoreBuilder() : store_(std::make_shared<RecordStore>())
    {
        for (int k = 0; k < 3; ++k) {
            index_[k].assign(64, 0);
            addValue(k, TextView(), RecordStore::none, hash(TextView()));
        }
    }

    void reserve(std::size_t records)
    {
        expected_ = records;
        store_->records.reserve(records + 1);
    }

    std::size_t size() const { return store_->size(); }

    // A record of these values, taken as they are.
    void append(TextView id, TextView character, TextView initial, TextView final, TextView tone)
    {
        appendRecord([&](RecordStore::Record &rec, std::uint32_t r) {
            rec.id = appendText(id);
            rec.character = appendText(character);
            rec.code[0] = codeOf(0, initial, r);
            rec.code[1] = codeOf(1, final, r);
            rec.code[2] = codeOf(2, tone, r);
        });
    }

    // A record of UTF-8 values (read as fromUtf8 reads them), its id the given row number
    // when there is one. A key's bytes are looked up as bytes first, so that a value met
    // again is not decoded again.
    void appendUtf8(std::optional<TextView> rowNumber, std::string_view idBytes,
                    std::string_view character, std::string_view initial, std::string_view final,
                    std::string_view tone)
    {
        appendRecord([&](RecordStore::Record &rec, std::uint32_t r) {
            rec.id = rowNumber ? appendText(*rowNumber) : appendTextUtf8(idBytes);
            rec.character = appendTextUtf8(character);
            rec.code[0] = codeOfUtf8(0, initial, r);
            rec.code[1] = codeOfUtf8(1, final, r);
            rec.code[2] = codeOfUtf8(2, tone, r);
        });
        // The records' text, guessed from the first ones, in one allocation.
        if (size() == 1024 && expected_ > 2048)
            store_->text.reserve(store_->text.size() / 1024 * expected_ * 9 / 8);
    }

    // The record that fill(record, its number) makes, all or nothing, so that a record that
    // runs out of memory leaves the columns of one length.
    template <class Fill> void appendRecord(Fill &&fill)
    {
        if (size() >= RecordStore::none - 1)
            throw std::bad_alloc();
        RecordStore &s = *store_;
        const std::size_t textBefore = s.text.size();
        try {
            RecordStore::Record rec{};
            fill(rec, static_cast<std::uint32_t>(size()));
            commit(rec);
        } catch (...) {
            s.text.resize(textBefore);
            throw;
        }
    }

    // Empty records up to n.
    void padTo(std::size_t n)
    {
        while (size() < n)
            append({}, {}, {}, {}, {});
    }

    std::shared_ptr<const RecordStore> finish()
    {
        for (auto &index : index_)
            std::vector<std::uint32_t>().swap(index);
        for (auto &bi : bytes_)
            bi = ByteIndex();
        for (auto &si : short_)
            si = ShortIndex();
        return std::move(store_);
    }

private:
    static std::uint32_t hash(TextView v)
    {
        std::uint64_t h = 0x9E3779B97F4A7C15ull ^ v.size();
        for (char16_t c : v)
            h = (h ^ c) * 0x100000001B3ull;
        h ^= h >> 29;
        return static_cast<std::uint32_t>(h);
    }

    // Appends to the text; where the piece starts.
    std::uint32_t appendText(TextView v)
    {
        Text &text = store_->text;
        if (text.size() + v.size() >= RecordStore::none)
            throw std::bad_alloc();
        const auto start = static_cast<std::uint32_t>(text.size());
        text.append(v);
        return start;
    }

    // The record in place of the closing one, and a new closing one after it marking where
    // its character ends; nothing changes when there is no room for it.
    void commit(const RecordStore::Record &rec)
    {
        std::vector<RecordStore::Record> &records = store_->records;
        if (records.size() == records.capacity())
            records.reserve(2 * records.capacity());
        records.back() = rec;
        records.push_back({{0, 0, 0}, static_cast<std::uint32_t>(store_->text.size()), 0});
    }

    std::uint32_t appendTextUtf8(std::string_view bytes)
    {
        Text &text = store_->text;
        if (text.size() + bytes.size() >= RecordStore::none)
            throw std::bad_alloc();
        const auto start = static_cast<std::uint32_t>(text.size());
        appendFromUtf8(text, bytes);
        return start;
    }

    static std::uint32_t hashBytes(std::string_view v)
    {
        std::uint64_t h = 0xCBF29CE484222325ull ^ v.size();
        for (unsigned char c : v)
            h = (h ^ c) * 0x100000001B3ull;
        h ^= h >> 29;
        return static_cast<std::uint32_t>(h);
    }

    // Bytes already seen map to their code; new bytes are decoded and looked up as text.
    std::uint32_t codeOfUtf8(int k, std::string_view bytes, std::uint32_t record)
    {
        if (bytes.size() < 8)
            return codeOfShort(k, bytes, record);
        return codeOfLong(k, bytes, record);
    }

    // Up to seven bytes and their count packed into one word: found by one comparison.
    std::uint32_t codeOfShort(int k, std::string_view bytes, std::uint32_t record)
    {
        std::uint64_t key = std::uint64_t(bytes.size()) << 56;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            key |= std::uint64_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
        ShortIndex &si = short_[k];
        if (si.slots.empty())
            si.slots.assign(64, ShortSlot{0, 0});
        const std::size_t mask = si.slots.size() - 1;
        const std::uint64_t mixed = key * 0x9E3779B97F4A7C15ull;
        std::size_t slot = static_cast<std::size_t>(mixed >> 40) & mask;
        for (;; slot = (slot + 1) & mask) {
            const ShortSlot &e = si.slots[slot];
            if (e.codePlusOne == 0)
                break;
            if (e.key == key)
                return e.codePlusOne - 1;
        }
        scratch_.clear();
        appendFromUtf8(scratch_, bytes);
        const std::uint32_t code = codeOf(k, scratch_, record);
        si.slots[slot] = {key, code + 1};
        if (2 * ++si.used > si.slots.size()) {
            std::vector<ShortSlot> old(si.slots.size() * 2, ShortSlot{0, 0});
            old.swap(si.slots);
            const std::size_t m = si.slots.size() - 1;
            for (const ShortSlot &e : old) {
                if (e.codePlusOne == 0)
                    continue;
                std::size_t at =
                    static_cast<std::size_t>((e.key * 0x9E3779B97F4A7C15ull) >> 40) & m;
                while (si.slots[at].codePlusOne != 0)
                    at = (at + 1) & m;
                si.slots[at] = e;
            }
        }
        return code;
    }

    std::uint32_t codeOfLong(int k, std::string_view bytes, std::uint32_t record)
    {
        ByteIndex &bi = bytes_[k];
        const std::uint32_t h = hashBytes(bytes);
        if (bi.slots.empty())
            bi.slots.assign(64, 0);
        std::size_t mask = bi.slots.size() - 1;
        for (std::size_t slot = h & mask;; slot = (slot + 1) & mask) {
            const std::uint32_t entry = bi.slots[slot];
            if (entry == 0)
                break;
            const ByteEntry &e = bi.entries[entry - 1];
            if (e.hash == h && std::string_view(bi.arena).substr(e.offset, e.length) == bytes)
                return e.code;
        }
        scratch_.clear();
        appendFromUtf8(scratch_, bytes);
        const std::uint32_t code = codeOf(k, scratch_, record);
        bi.entries.push_back({static_cast<std::uint32_t>(bi.arena.size()),
                              static_cast<std::uint32_t>(bytes.size()), h, code});
        bi.arena.append(bytes);
        if (2 * bi.entries.size() > bi.slots.size()) {
            bi.slots.assign(bi.slots.size() * 2, 0);
            for (std::uint32_t e = 0; e < bi.entries.size(); ++e)
                place(bi.slots, bi.entries[e].hash, e);
        } else {
            place(bi.slots, h, static_cast<std::uint32_t>(bi.entries.size() - 1));
        }
        return code;
    }

    std::uint32_t codeOf(int k, TextView v, std::uint32_t record)
    {
        const std::uint32_t h = hash(v);
        std::vector<std::uint32_t> &index = index_[k];
        const KeyDictionary &d = store_->keys[k];
        std::size_t mask = index.size() - 1;
        for (std::size_t slot = h & mask;; slot = (slot + 1) & mask) {
            const std::uint32_t entry = index[slot];
            if (entry == 0)
                break;
            const std::uint32_t code = entry - 1;
            if (hashes_[k][code] == h && TextView(d.values[code]) == v)
                return code;
        }
        return addValue(k, v, record, h);
    }

    std::uint32_t addValue(int k, TextView v, std::uint32_t record, std::uint32_t h)
    {
        KeyDictionary &d = store_->keys[k];
        const auto code = static_cast<std::uint32_t>(d.values.size());
        d.values.emplace_back(v);
        d.first.push_back(record);
        d.blank.push_back(isBlank(v) ? 1 : 0);
        hashes_[k].push_back(h);
        std::vector<std::uint32_t> &index = index_[k];
        if (2 * d.values.size() > index.size()) {
            index.assign(index.size() * 2, 0);
            for (std::uint32_t c = 0; c < d.values.size(); ++c)
                place(index, hashes_[k][c], c);
        } else {
            place(index, h, code);
        }
        return code;
    }

    static void place(std::vector<std::uint32_t> &index, std::uint32_t h, std::uint32_t code)
    {
        const std::size_t mask = index.size() - 1;
        std::size_t slot = h & mask;
        while (index[slot] != 0)
            slot = (slot + 1) & mask;
        index[slot] = code + 1;
    }

    struct ByteEntry {
        std::uint32_t offset;
        std::uint32_t length;
        std::uint32_t hash;
        std::uint32_t code;
    };
    struct ByteIndex {
        std::vector<std::uint32_t> slots;  // entry + 1, 0 for a free slot
        std::vector<ByteEntry> entries;
        std::string arena;
    };

    struct ShortSlot {
        std::uint64_t key;
        std::uint32_t codePlusOne;  // 0 for a free slot
    };
    struct ShortIndex {
        std::vector<ShortSlot> slots;
        std::size_t used = 0;
    };

    std::shared_ptr<RecordStore> store_;
    std::size_t expected_ = 0;
    ShortIndex short_[3];
    ByteIndex bytes_[3];
    Text scratch_;
    std::vector<std::uint32_t> index_[3];   // code + 1, 0 for a free slot
    std::vector<std::uint32_t> hashes_[3];  // by code
};

}  // namespace

const std::shared_ptr<const RecordStore> &SyllableTable::emptyStore()
{
    static const std::shared_ptr<const RecordStore> empty = StoreBuilder().finish();
    return empty;
}

SyllableTable SyllableTable::fromColumns(const TextColumn &ids, const TextColumn &characters,
                                         const TextColumn &initials, const TextColumn &finals,
                                         const TextColumn &tones)
{
    StoreBuilder b;
    b.reserve(finals.size());
    for (std::size_t r = 0; r < finals.size(); ++r)
        b.append(ids[r], characters[r], initials[r], finals[r], tones[r]);
    SyllableTable t;
    t.setStore(b.finish(), Scratch::Copies);
    return t;
}

SortedTable SortedTable::fromColumns(const TextColumn &ids, const TextColumn &characters,
                                     const TextColumn &initials, const TextColumn &finals,
                                     const TextColumn &tones)
{
    SortedTable s;
    s.store = SyllableTable::fromColumns(ids, characters, initials, finals, tones).sharedStore();
    s.rows = finals.size();
    s.positions.resize(s.rows);
    for (std::size_t k = 0; k < s.rows; ++k)
        s.positions[k] = static_cast<std::uint32_t>(k);
    s.marks.assign(s.rows, 0);
    return s;
}

TextView SortedTable::textAt(std::size_t i, int part) const
{
    const std::uint32_t p = positions[i];
    const RecordStore *from = store.get();
    if (i >= rows) {
        if (p == RecordStore::none)
            return {};
        for (const Segment &seg : beyond)
            if (i < seg.end) {
                from = seg.store.get();
                break;
            }
    }
    return part == 0 ? from->id(p) : from->character(p);
}

// ---- Step 1 -------------------------------------------------------------------------------

namespace {

// Re-attaches the cursor's view on every road out of the walk.
class ControlsDisabled {
public:
    explicit ControlsDisabled(RecordCursor &cursor) : cursor_(cursor) { cursor_.disableControls(); }
    ~ControlsDisabled() { cursor_.enableControls(); }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    RecordCursor &cursor_;
};

// Takes the walk's rows into the builder, trimmed; with row numbers for ids, the id is the
// record's number, written before any field of the row is read.
class LoadSink : public RecordCursor::RowSink {
public:
    LoadSink(StoreBuilder &builder, IdRule rule)
        : b_(builder), rowNumbers_(rule == IdRule::RowNumber)
    {
    }

    void row(const TextView *cells) override { partialRow(cells, rowNumbers_ ? 4 : 5); }

    void partialRow(const TextView *cells, std::size_t count) override
    {
        TextView v[5];
        std::size_t at = 0;
        char16_t digits[24];
        if (rowNumbers_)
            v[at++] = rowNumber(digits);
        for (std::size_t k = 0; k < count; ++k)
            v[at++] = trimmedView(cells[k]);
        b_.append(v[0], v[1], v[2], v[3], v[4]);
    }

    bool takesUtf8() const override { return true; }

    void rowUtf8(const std::string_view *cells) override
    {
        const std::string_view *c = cells;
        if (rowNumbers_) {
            char16_t digits[24];
            const TextView id = rowNumber(digits);
            b_.appendUtf8(id, {}, trimmedBytes(c[0]), trimmedBytes(c[1]), trimmedBytes(c[2]),
                          trimmedBytes(c[3]));
            return;
        }
        b_.appendUtf8(std::nullopt, trimmedBytes(c[0]), trimmedBytes(c[1]), trimmedBytes(c[2]),
                      trimmedBytes(c[3]), trimmedBytes(c[4]));
    }

private:
    // Bytes at or below 0x20 are never part of a longer UTF-8 sequence, and are exactly the
    // characters that trimming removes: trimming the bytes is trimming the text they read as.
    static std::string_view trimmedBytes(std::string_view v)
    {
        std::size_t b = 0, e = v.size();
        while (b < e && static_cast<unsigned char>(v[b]) <= 0x20)
            ++b;
        while (e > b && static_cast<unsigned char>(v[e - 1]) <= 0x20)
            --e;
        return v.substr(b, e - b);
    }

    TextView rowNumber(char16_t (&digits)[24]) const
    {
        std::size_t n = b_.size() + 1;
        std::size_t len = 0;
        char16_t reversed[24];
        do {
            reversed[len++] = static_cast<char16_t>(u'0' + n % 10);
            n /= 10;
        } while (n != 0);
        for (std::size_t i = 0; i < len; ++i)
            digits[i] = reversed[len - 1 - i];
        return TextView(digits, len);
    }

    StoreBuilder &b_;
    bool rowNumbers_;
};

}  // namespace

void loadSyllableTable(SyllableTable &t, RecordCursor &cursor, TextView queryText,
                       const LoadFields &fields, IdRule idRule)
{
    // The previous records are gone from here on, whatever follows; so are the scratch copies,
    // so that no road out leaves a scratch copy longer than the key columns.
    t = SyllableTable();
    t.setScratch(SyllableTable::Scratch::Cleared);

    cursor.close();
    cursor.setText(Text(queryText));
    cursor.open();

    const std::size_t expected = cursor.recordCount();
    StoreBuilder builder;
    builder.reserve(expected);
    const TextView all[5] = {fields.id, fields.character, fields.initial, fields.final,
                             fields.tone};
    const bool rowNumbers = idRule == IdRule::RowNumber;
    LoadSink sink(builder, idRule);
    try {
        ControlsDisabled detached(cursor);
        cursor.walk(rowNumbers ? all + 1 : all, rowNumbers ? 4 : 5, sink);
    } catch (...) {
        // As far as the walk got: the rows read (the failing one with the fields before the
        // failure), empty rows up to the announced count.
        builder.padTo(expected);
        t.setStore(builder.finish(), SyllableTable::Scratch::Cleared);
        throw;
    }
    t.setStore(builder.finish(), SyllableTable::Scratch::Copies);
}

void readEmptyInitialsAs(SyllableTable &t, TextView text)
{
    if (text.empty() || t.size() == 0)
        return;
    // The store is changed in place when the table alone reads it, else copied first.
    std::shared_ptr<RecordStore> store;
    if (t.sharedStore().use_count() == 1)
        store = std::const_pointer_cast<RecordStore>(t.sharedStore());
    else
        store = std::make_shared<RecordStore>(t.store());
    // The initials' dictionary again in first-seen order, the empty text read as `text`:
    // where it is first met decides its place, and it may equal a value already there.
    const int k = static_cast<int>(Key::Initial);
    KeyDictionary old = std::move(store->keys[k]);
    KeyDictionary &fresh = store->keys[k];
    fresh = KeyDictionary{{Text()}, {RecordStore::none}, {1}};
    fresh.values.reserve(old.values.size() + 1);  // never moved: the map below views them
    std::unordered_map<TextView, std::uint32_t> codeOf{{TextView(), 0}};
    std::vector<std::uint32_t> remap(old.values.size(), RecordStore::none);
    for (std::size_t r = 0; r < store->size(); ++r) {
        std::uint32_t &code = store->records[r].code[k];
        if (remap[code] == RecordStore::none) {
            const TextView value = code == 0 ? text : TextView(old.values[code]);
            auto found = codeOf.find(value);
            if (found == codeOf.end()) {
                const auto added = static_cast<std::uint32_t>(fresh.values.size());
                fresh.values.emplace_back(value);
                fresh.first.push_back(static_cast<std::uint32_t>(r));
                fresh.blank.push_back(isBlank(value) ? 1 : 0);
                found = codeOf.emplace(TextView(fresh.values.back()), added).first;
            }
            remap[code] = found->second;
        }
        code = remap[code];
    }
    t.setStore(std::move(store), t.scratch());
}

LoadOutcome connectAndLoad(SyllableTable &table, RecordCursor &cursor, TextView queryText,
                           const LoadFields &fields, IdRule idRule,
                           const std::function<void()> &gridSetup)
{
    try {
        loadSyllableTable(table, cursor, queryText, fields, idRule);
        if (gridSetup)
            gridSetup();
        return {true, Text(texts::loadSucceeded)};
    } catch (const DataError &e) {
        return {false, e.message()};
    } catch (const std::bad_alloc &) {
        return {false, Text(texts::outOfMemory)};
    } catch (const std::exception &) {
        // A library's own text (std::length_error, ...) means nothing to the user.
        return {false, Text(texts::unexpectedFailure)};
    }
}

// ---- Step 2 -------------------------------------------------------------------------------

Text inventoryText(const TextColumn &values)
{
    Text text;
    for (const Text &v : values) {
        text.push_back(u' ');
        text += v;
    }
    return text;
}

Analysis analyseInventories(SyllableTable &t)
{
    Analysis result;
    if (t.finalScratch.size() < 8)
        return result;

    // The dictionaries hold each value at its first occurrence, in record order; step 2 keeps
    // the values that are not blank. Nothing is changed before all three are measured, so a
    // refusal leaves all as it was.
    struct Pass {
        Key key;
        std::size_t capacity;
        TextView name;
        Text *out;
    };
    const Pass passes[3] = {
        {Key::Final, finalCapacity, texts::finalsInventoryName, &result.texts.finals},
        {Key::Initial, initialCapacity, texts::initialsInventoryName, &result.texts.initials},
        {Key::Tone, toneCapacity, texts::tonesInventoryName, &result.texts.tones},
    };
    const RecordStore &store = t.store();
    for (const Pass &pass : passes) {
        const KeyDictionary &d = store.keys[static_cast<int>(pass.key)];
        std::size_t kept = 0;
        for (std::uint8_t blank : d.blank)
            kept += blank ? 0 : 1;
        if (kept > pass.capacity) {
            result.status = Analysis::Status::Overflow;
            result.message = Text(texts::inventoryOverflowBefore) + Text(pass.name) +
                             Text(texts::inventoryOverflowMiddle) + decimal(pass.capacity) +
                             Text(texts::inventoryOverflowAfter);
            return result;
        }
    }
    for (const Pass &pass : passes) {
        const KeyDictionary &d = store.keys[static_cast<int>(pass.key)];
        Text &text = *pass.out;
        for (std::size_t code = 0; code < d.values.size(); ++code) {
            if (d.blank[code])
                continue;
            text.push_back(u' ');
            text += d.values[code];
        }
    }
    t.setScratch(SyllableTable::Scratch::FirstsOnly);
    result.status = Analysis::Status::Done;
    return result;
}

// ---- Step 3 -------------------------------------------------------------------------------

TextColumn tokenizeOrderText(TextView text)
{
    // Appending a character and trimming the pending entry drops every character at or below
    // U+0020; a space, a question mark or an ideographic space then closes a non-empty entry,
    // the last two staying part of it. A tab or a line break separates as a space does: values
    // typed one to a line, or pasted from a spreadsheet's column, are values of their own.
    TextColumn entries;
    Text pending;
    auto step = [&](char16_t c) {
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
        if (!isTrimmable(c))
            pending.push_back(c);
        if ((c == u' ' || c == u'?' || c == u'\u3000') && !pending.empty()) {
            entries.push_back(std::move(pending));
            pending.clear();
        }
    };
    for (char16_t c : trimmedView(text))
        step(c);
    step(u' ');
    return entries;
}

Text readOrderLists(OrderLists &orders, TextView initialsText, TextView finalsText,
                    TextView tonesText, TextView modeLabel)
{
    orders.initialOrder = tokenizeOrderText(initialsText);
    orders.finalOrder = tokenizeOrderText(finalsText);
    orders.toneOrder = tokenizeOrderText(tonesText);

    Text report(texts::orderReportCounts);
    report += decimal(orders.initialOrder.size());
    report += u'-';
    report += decimal(orders.finalOrder.size());
    report += u'-';
    report += decimal(orders.toneOrder.size());
    report += u"\r\n";
    report += texts::orderReportMode;
    report += modeLabel;
    return report;
}

// ---- Step 4 -------------------------------------------------------------------------------

namespace {

using Rank = std::uint32_t;
constexpr Rank unranked = UINT32_MAX;

// Each dictionary value's first place in the list, or unranked: a value listed twice ranks at
// its first place.
std::vector<Rank> ranksOf(const KeyDictionary &d, const TextColumn &list)
{
    std::unordered_map<TextView, Rank> place;
    place.reserve(list.size() * 2);
    for (std::size_t i = 0; i < list.size(); ++i)
        place.emplace(TextView(list[i]), static_cast<Rank>(i));
    std::vector<Rank> ranks(d.values.size(), unranked);
    for (std::size_t code = 0; code < d.values.size(); ++code)
        if (auto it = place.find(TextView(d.values[code])); it != place.end())
            ranks[code] = it->second;
    return ranks;
}

// Stable counting pass: `order` rearranged by key[entry], equal keys keeping their order.
// Keys are below `buckets`.
void stableGroupBy(std::vector<std::uint32_t> &order, const std::vector<Rank> &key,
                   std::size_t buckets, std::vector<std::uint32_t> &spare)
{
    std::vector<std::uint32_t> start(buckets + 1, 0);
    for (std::uint32_t p : order)
        ++start[key[p] + 1];
    for (std::size_t b = 1; b <= buckets; ++b)
        start[b] += start[b - 1];
    spare.resize(order.size());
    for (std::uint32_t p : order)
        spare[start[key[p]]++] = p;
    order.swap(spare);
}

// The records that are in, in row order. The nested scans emit a record at the first
// combination of list places that matches it, so a record is in exactly when its final is
// not empty and all three keys are listed; rows run by the keys' ranks in the mode's nesting,
// then in table order. That is one stable counting sort by the combined rank.
std::vector<std::uint32_t> rowOrder(const RecordStore &st, const OrderLists &o, KeyNesting nest)
{
    const TextColumn *lists[3] = {&o.initialOrder, &o.finalOrder, &o.toneOrder};
    std::vector<Rank> ranks[3];
    for (int k = 0; k < 3; ++k)
        ranks[k] = ranksOf(st.keys[k], *lists[k]);
    ranks[static_cast<int>(Key::Final)][0] = unranked;  // an empty final is never emitted

    const int ko = static_cast<int>(nest.outer), km = static_cast<int>(nest.middle),
              ki = static_cast<int>(nest.inner);
    const std::uint64_t lo = lists[ko]->size(), lm = lists[km]->size(), li = lists[ki]->size();
    const std::size_t n = st.size();
    const RecordStore::Record *recs = st.records.data();
    const Rank *ro = ranks[ko].data(), *rm = ranks[km].data(), *ri = ranks[ki].data();

    if (lo * lm * li <= (std::uint64_t(1) << 22)) {
        // The combined rank is worked out twice (to count, then to place) rather than kept:
        // the codes are read in order and the ranks are small tables.
        auto combined = [&](std::size_t r) {
            const Rank a = ro[recs[r].code[ko]], b = rm[recs[r].code[km]], c = ri[recs[r].code[ki]];
            if (a == unranked || b == unranked || c == unranked)
                return unranked;
            return static_cast<Rank>((a * lm + b) * li + c);
        };
        std::vector<std::uint32_t> start(lo * lm * li + 1, 0);
        for (std::size_t r = 0; r < n; ++r)
            if (const Rank key = combined(r); key != unranked)
                ++start[key + 1];
        for (std::size_t b = 1; b < start.size(); ++b)
            start[b] += start[b - 1];
        std::vector<std::uint32_t> order;
        order.reserve(n);  // the IDs' tail follows the rows in the same vector
        order.resize(start.back());
        for (std::size_t r = 0; r < n; ++r)
            if (const Rank key = combined(r); key != unranked)
                order[start[key]++] = static_cast<std::uint32_t>(r);
        return order;
    }

    // Long lists: three passes, innermost key first.
    std::vector<std::uint32_t> records;
    std::vector<Rank> keys[3];
    for (std::size_t r = 0; r < n; ++r) {
        const Rank a = ro[recs[r].code[ko]], b = rm[recs[r].code[km]], c = ri[recs[r].code[ki]];
        if (a == unranked || b == unranked || c == unranked)
            continue;
        keys[0].push_back(a);
        keys[1].push_back(b);
        keys[2].push_back(c);
        records.push_back(static_cast<std::uint32_t>(r));
    }
    std::vector<std::uint32_t> order(records.size());
    for (std::size_t p = 0; p < order.size(); ++p)
        order[p] = static_cast<std::uint32_t>(p);
    std::vector<std::uint32_t> spare;
    stableGroupBy(order, keys[2], li, spare);
    stableGroupBy(order, keys[1], lm, spare);
    stableGroupBy(order, keys[0], lo, spare);
    for (std::uint32_t &p : order)
        p = records[p];
    return order;
}

}  // namespace

std::size_t sortRecords(WorkflowState &state, int modeIndex)
{
    const std::shared_ptr<const RecordStore> &store = state.table.sharedStore();
    SortedTable &s = state.sorted;
    const std::size_t n = store->size();

    std::vector<std::uint32_t> order;
    if (const auto nesting = keyNesting(modeIndex))
        order = rowOrder(*store, state.orders, *nesting);
    const std::size_t count = order.size();

    // The IDs and characters run to n entries: past the rows they keep what was there.
    const std::size_t before = s.positions.size();
    std::vector<SortedTable::Segment> beyond;
    if (count < n) {
        const std::size_t kept = std::min(n, before);
        std::vector<SortedTable::Segment> old;
        old.push_back({s.rows, s.store});
        old.insert(old.end(), s.beyond.begin(), s.beyond.end());
        for (std::size_t i = 0; i < old.size() && kept > count; ++i) {
            if (old[i].end <= count)
                continue;
            beyond.push_back({std::min(old[i].end, kept), old[i].store});
            if (old[i].end >= kept)
                break;
        }
        if (n > before)
            beyond.push_back({n, nullptr});
    }
    order.resize(n);
    for (std::size_t k = count; k < n; ++k)
        order[k] = k < before ? s.positions[k] : RecordStore::none;

    s.positions = std::move(order);
    s.store = store;
    s.rows = count;
    s.marks.assign(count, 0);
    s.beyond = std::move(beyond);
    return count;
}

namespace {

// Each row's line (its CR LF first) is put together in one buffer and handed over whole.
template <class Out> void writeSortedList(Out &&put, const SortedTable &s, std::size_t count)
{
    const RecordStore &st = *s.store;
    const RecordStore::Record *recs = st.records.data();
    const std::uint32_t *positions = s.positions.data();
    constexpr std::size_t ahead = 16;
    Text line;
    for (std::size_t k = 0; k < count; ++k) {
        // The rows gather records from all over the store: fetch a few rows ahead.
        if (k + ahead < count)
            __builtin_prefetch(recs + positions[k + ahead]);
        if (k + ahead / 2 < count)
            __builtin_prefetch(st.text.data() + recs[positions[k + ahead / 2]].id);
        const std::uint32_t p = positions[k];
        line.assign(u"\r\n");
        line += st.id(p);
        line += u',';
        line += st.character(p);
        for (Key key : {Key::Initial, Key::Final, Key::Tone}) {
            line += u',';
            if (!s.blanked(k, key))
                line += st.key(key, p);
        }
        put(TextView(line));
    }
}

}  // namespace

Text formatSortedList(const SortedTable &s, std::size_t count)
{
    Text text(texts::sortedListHeader);
    std::size_t size = text.size();
    writeSortedList([&](TextView v) { size += v.size(); }, s, count);
    text.reserve(size);
    writeSortedList([&](TextView v) { text += v; }, s, count);
    return text;
}

std::string formatSortedListUtf8(const SortedTable &s, std::size_t count)
{
    Utf8Writer out;
    out.reserve(32 * count + 32);
    out.append(texts::sortedListHeader);
    writeSortedList([&](TextView v) { out.append(v); }, s, count);
    return std::move(out.finish());
}

bool canSort(const SyllableTable &table) { return table.finals.size() >= 2; }

SortOutcome sortStep(WorkflowState &state, int modeIndex)
{
    if (!canSort(state.table))
        return {false, {}, Text(texts::sortNeedsRecords)};
    const std::size_t count = sortRecords(state, modeIndex);
    return {true, formatSortedList(state.sorted, count),
            Text(texts::sortSucceeded) + decimal(count)};
}

// ---- Step 5 -------------------------------------------------------------------------------

namespace {

// The three passes of the blanking, each over all rows, come to one forward pass: within a
// pass an entry is emptied exactly when it is not blank, equals the entry above it as that
// was before the pass, and (below the outer level) the level above is empty in its row once
// its own pass is done; all of that is known when the row is reached. visit(row, codes) sees
// each row's outer, middle and inner key codes after the blanking, code 0 being the empty text.
// With blank false only the marks already set are read.
//
// A run may cover rows [begin, end) alone, given the row above begin as it was before this
// run's blanking (aboveBegin): runs over neighbouring ranges then do together what one run
// over all rows does, and may run side by side.
struct RowRange {
    std::size_t begin = 0;
    std::size_t end = SIZE_MAX;
    std::uint32_t aboveBegin[3] = {0, 0, 0};
};

// Row i's code of the key as a run of the blanking finds it: 0 where a run before blanked it.
inline std::uint32_t codeBeforeBlanking(const SortedTable &s, const RecordStore::Record &rec,
                                        std::size_t i, int key)
{
    return (s.marks[i] & (1u << key)) ? 0 : rec.code[key];
}

template <class Visit>
void forEachRow(SortedTable &s, SortMode mode, bool blank, Visit &&visit, RowRange range = {})
{
    const KeyNesting nest = *keyNesting(static_cast<int>(mode));
    const Key keys[3] = {nest.outer, nest.middle, nest.inner};
    const RecordStore &st = *s.store;
    int ks[3];
    const std::uint8_t *blanks[3];
    std::uint8_t bits[3];
    for (int level = 0; level < 3; ++level) {
        const int k = static_cast<int>(keys[level]);
        ks[level] = k;
        blanks[level] = st.keys[k].blank.data();
        bits[level] = static_cast<std::uint8_t>(1u << k);
    }
    // The rows gather records from all over the store; fetching a few rows ahead hides most
    // of the memory latency.
    constexpr std::size_t ahead = 16;
    const std::uint32_t *positions = s.positions.data();
    const RecordStore::Record *recs = st.records.data();
    const std::size_t rows = std::min(s.rowCount(), range.end);
    // the row above, before this run's blanking
    std::uint32_t above[3] = {range.aboveBegin[0], range.aboveBegin[1], range.aboveBegin[2]};
    for (std::size_t i = range.begin; i < rows; ++i) {
        if (i + ahead < rows)
            __builtin_prefetch(recs + positions[i + ahead]);
        if (i + ahead / 2 < rows)
            __builtin_prefetch(st.text.data() + recs[positions[i + ahead / 2]].character);
        const std::uint32_t p = positions[i];
        std::uint8_t &marks = s.marks[i];
        std::uint32_t before[3];
        std::uint32_t after[3];
        for (int level = 0; level < 3; ++level) {
            before[level] = codeBeforeBlanking(s, recs[p], i, ks[level]);
            after[level] = before[level];
            if (blank && i > 0 && before[level] == above[level] && !blanks[level][before[level]] &&
                (level == 0 || after[level - 1] == 0)) {
                after[level] = 0;
                marks |= bits[level];
            }
        }
        for (int level = 0; level < 3; ++level)
            above[level] = before[level];
        visit(i, after, keys);
    }
}

// Writes one row of the vertical table through out.text(piece) and out.key(level, code, value).
template <class Out> struct VerticalWriter {
    Out &out;
    const RecordStore &st;
    const SortedTable &s;

    void operator()(std::size_t i, const std::uint32_t *codes, const Key *keys) const
    {
        static constexpr TextView before[3] = {u"\r\n\r\n", u"\r\n", u"["};
        static constexpr TextView after[3] = {u"\r\n", u"", u"]"};
        for (int level = 0; level < 3; ++level) {
            const KeyDictionary &d = st.keys[static_cast<int>(keys[level])];
            if (d.blank[codes[level]])
                continue;
            out.text(before[level]);
            out.key(level, codes[level], d.values[codes[level]]);
            if (!after[level].empty())
                out.text(after[level]);
        }
        out.text(st.character(s.positions[i]));
    }
};

// The pieces added up or appended to a text.
struct TextLength {
    std::size_t size = 0;
    void text(TextView v) { size += v.size(); }
    void key(int, std::uint32_t, const Text &v) { size += v.size(); }
};
struct TextAppend {
    Text &to;
    void text(TextView v) { to += v; }
    void key(int, std::uint32_t, const Text &v) { to += v; }
};

// The pieces as UTF-8; each key value of the three levels is encoded once, on first use.
struct Utf8Append {
    Utf8Writer &to;
    const RecordStore &st;
    const Key *keys;
    std::vector<std::string> encoded[3];
    std::vector<std::uint8_t> state[3];  // 0 not yet, 1 encoded, 2 must be written piecewise

    void text(TextView v) { to.append(v); }
    void key(int level, std::uint32_t code, const Text &v)
    {
        std::vector<std::uint8_t> &known = state[level];
        if (known.empty()) {
            known.assign(st.keys[static_cast<int>(keys[level])].values.size(), 0);
            encoded[level].resize(known.size());
        }
        if (known[code] == 0) {
            // A value that could pair with a neighbour's surrogate is never taken whole.
            const bool alone = !v.empty() && !(v.front() >= 0xDC00 && v.front() <= 0xDFFF) &&
                               !(v.back() >= 0xD800 && v.back() <= 0xDBFF);
            known[code] = alone ? 1 : 2;
            if (alone)
                encoded[level][code] = toUtf8(v);
        }
        if (known[code] == 1)
            to.appendEncoded(encoded[level][code]);
        else
            to.append(v);
    }
};

}  // namespace

void blankRepeatedKeys(SortedTable &s, SortMode mode)
{
    forEachRow(s, mode, true, [](std::size_t, const std::uint32_t *, const Key *) {});
}

std::optional<Text> generateVerticalTable(SortedTable &s, SortMode mode)
{
    if (s.rowCount() == 0)
        return std::nullopt;
    // The text's length is known once the keys are blanked: one allocation, trimmed in place.
    TextLength length;
    forEachRow(s, mode, true, VerticalWriter<TextLength>{length, *s.store, s});
    Text text;
    text.reserve(length.size);
    TextAppend append{text};
    forEachRow(s, mode, false, VerticalWriter<TextAppend>{append, *s.store, s});
    const TextView kept = trimmedView(text);
    const std::size_t front = static_cast<std::size_t>(kept.data() - text.data());
    text.erase(front + kept.size());
    text.erase(0, front);
    return text;
}

namespace {

// Where a large table's vertical text is cut into ranges written side by side: each range
// starts after a row whose character is not empty and does not end with a high surrogate, so
// that no surrogate pair can straddle a cut. The first range starts at row 0.
std::vector<RowRange> verticalRanges(const SortedTable &s, SortMode mode)
{
    constexpr std::size_t fromRows = std::size_t(1) << 18, rowsPerRange = std::size_t(1) << 17;
    const std::size_t rows = s.rowCount();
    std::vector<RowRange> ranges(1);
    const unsigned processors = std::thread::hardware_concurrency();
    if (rows < fromRows || processors < 2)
        return ranges;
    const std::size_t count = std::min<std::size_t>({processors, 4, rows / rowsPerRange});
    const KeyNesting nest = *keyNesting(static_cast<int>(mode));
    const Key keys[3] = {nest.outer, nest.middle, nest.inner};
    const RecordStore &st = *s.store;
    for (std::size_t k = 1; k < count; ++k) {
        std::size_t cut = rows * k / count;
        const std::size_t limit = std::min(rows, cut + rowsPerRange / 2);
        for (; cut < limit; ++cut) {
            const TextView c = st.character(s.positions[cut - 1]);
            if (!c.empty() && !(c.back() >= 0xD800 && c.back() <= 0xDBFF))
                break;
        }
        if (cut >= limit || cut <= ranges.back().begin)
            continue;
        ranges.back().end = cut;
        RowRange next;
        next.begin = cut;
        // The row above as it is before the blanking: its marks from an earlier run count.
        const RecordStore::Record &above = st.records[s.positions[cut - 1]];
        for (int level = 0; level < 3; ++level)
            next.aboveBegin[level] =
                codeBeforeBlanking(s, above, cut - 1, static_cast<int>(keys[level]));
        ranges.push_back(next);
    }
    return ranges;
}

}  // namespace

std::optional<std::string> generateVerticalTableUtf8(SortedTable &s, SortMode mode)
{
    if (s.rowCount() == 0)
        return std::nullopt;
    const KeyNesting nest = *keyNesting(static_cast<int>(mode));
    const Key keys[3] = {nest.outer, nest.middle, nest.inner};
    const std::vector<RowRange> ranges = verticalRanges(s, mode);
    std::vector<Utf8Writer> outs(ranges.size());
    std::vector<std::exception_ptr> failures(ranges.size());
    const auto write = [&](std::size_t r) {
        try {
            const RowRange &range = ranges[r];
            outs[r].reserve(16 * (std::min(s.rowCount(), range.end) - range.begin) + 64);
            Utf8Append append{outs[r], *s.store, keys, {}, {}};
            forEachRow(s, mode, true, VerticalWriter<Utf8Append>{append, *s.store, s}, range);
        } catch (...) {
            failures[r] = std::current_exception();
        }
    };
    {
        std::vector<std::thread> workers;
        for (std::size_t r = 1; r < ranges.size(); ++r) {
            try {
                workers.emplace_back(write, r);
            } catch (const std::system_error &) {
                write(r);
            }
        }
        write(0);
        for (std::thread &w : workers)
            w.join();
    }
    for (const std::exception_ptr &failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    std::string &text = outs[0].finish();
    if (outs.size() > 1) {
        std::size_t total = 0;
        for (Utf8Writer &out : outs)
            total += out.finish().size();
        text.reserve(total);
        for (std::size_t r = 1; r < outs.size(); ++r) {
            text += outs[r].finish();
            outs[r] = Utf8Writer();
        }
    }
    // Bytes at or below 0x20 are exactly the characters at or below U+0020: trimming the
    // UTF-8 is trimming the text.
    std::size_t end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= 0x20)
        --end;
    std::size_t front = 0;
    while (front < end && static_cast<unsigned char>(text[front]) <= 0x20)
        ++front;
    text.erase(end);
    text.erase(0, front);
    return std::move(text);
}

}  // namespace tongyin::engine
