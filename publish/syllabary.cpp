#include "publish/syllabary.h"

#include <unordered_map>

#include "engine/charactermarks.h"
#include "publish/texts.h"

namespace tongyin::publish {

using engine::Key;
using engine::SortedTable;

namespace {

bool isAsciiDigits(TextView v, char16_t low, char16_t high)
{
    if (v.empty())
        return false;
    for (char16_t c : v)
        if (c < low || c > high)
            return false;
    return true;
}

char16_t superscriptDigit(char16_t d)
{
    switch (d) {
    case u'1':
        return u'\u00B9';
    case u'2':
        return u'\u00B2';
    case u'3':
        return u'\u00B3';
    default:
        return static_cast<char16_t>(u'\u2070' + (d - u'0'));
    }
}

// Chao's letters run from ˥ (5, highest) down to ˩ (1) in code order.
char16_t toneLetter(char16_t d) { return static_cast<char16_t>(u'\u02E5' + (u'5' - d)); }

// ① … ⑳, ㉑ … ㉟, ㊱ … ㊿: the circled numbers that Unicode has, 1 to 50.
char16_t circledNumber(std::size_t n)
{
    if (n <= 20)
        return static_cast<char16_t>(u'\u2460' + (n - 1));
    if (n <= 35)
        return static_cast<char16_t>(u'\u3251' + (n - 21));
    return static_cast<char16_t>(u'\u32B1' + (n - 36));
}

void appendRun(Runs &runs, Run run)
{
    if (run.text.empty())
        return;
    if (!runs.empty() && runs.back().sameStyle(run))
        runs.back().text += run.text;
    else
        runs.push_back(std::move(run));
}

void appendRuns(Runs &runs, Runs more)
{
    for (Run &r : more)
        appendRun(runs, std::move(r));
}

Run ipaRun(Text text) { return Run{std::move(text), Face::Ipa}; }

// A key value as printed: tones in the notation, initials and finals as stored.
class KeyWriter {
public:
    KeyWriter(const engine::OrderLists &orders, Notation notation) : notation_(notation)
    {
        for (std::size_t i = 0; i < orders.toneOrder.size(); ++i)
            tonePlaces_.emplace(TextView(orders.toneOrder[i]), i + 1);
    }

    Runs runs(Key key, TextView value, bool grouped) const
    {
        if (key == Key::Tone) {
            auto it = tonePlaces_.find(value);
            return toneRuns(value, notation_, grouped, it == tonePlaces_.end() ? 0 : it->second);
        }
        if (!grouped)
            return {ipaRun(Text(value))};
        Text t(u"[");
        t += value;
        t += u']';
        return {ipaRun(std::move(t))};
    }

private:
    Notation notation_;
    std::unordered_map<TextView, std::size_t> tonePlaces_;
};

void appendCharacterField(Runs &runs, TextView field, bool marks)
{
    if (!marks) {
        appendHan(runs, field, Run{});
        return;
    }
    const MarkedField m = readMarks(field);
    Run base;
    base.underline = m.underline;
    appendHan(runs, m.base, base);
    Run note;
    note.small = true;
    appendHan(runs, m.note, note);
}

Document emptyDocument(const PublishOptions &options)
{
    Document doc;
    doc.faces = options.faces;
    doc.page = options.page;
    if (!engine::isBlank(options.title)) {
        Block title;
        title.kind = Block::Kind::Title;
        appendHan(title.runs, options.title, Run{});
        doc.blocks.push_back(std::move(title));
    }
    return doc;
}

const engine::SortedKeyColumn &keyColumn(const SortedTable &s, Key key)
{
    return key == Key::Initial ? s.sortedInitials
           : key == Key::Final ? s.sortedFinals
                               : s.sortedTones;
}

TextView keyName(Key key)
{
    return key == Key::Initial ? texts::listHeadInitial
           : key == Key::Final ? texts::listHeadFinal
                               : texts::listHeadTone;
}

const engine::TextColumn &orderOf(const engine::OrderLists &o, Key key)
{
    return key == Key::Initial ? o.initialOrder : key == Key::Final ? o.finalOrder : o.toneOrder;
}

// The rows with every key as its record holds it. Step 5 empties repeated keys of the shared
// table in place; a document reads each row's own keys whatever step 5 has done to them. A copy
// shares the records.
SortedTable unmarked(const SortedTable &sorted)
{
    SortedTable u = sorted;
    u.marks.assign(u.rowCount(), 0);
    return u;
}

// The table with its repeated key entries emptied exactly as the vertical table empties them,
// so that both agree on where a group begins.
SortedTable blankedKeys(const SortedTable &plain, engine::SortMode mode)
{
    SortedTable b = plain;
    engine::blankRepeatedKeys(b, mode);
    return b;
}

void addLines(Document &doc, const SortedTable &sorted, const SortedTable &blanked,
              engine::KeyNesting k, const KeyWriter &keys, bool marks)
{
    const auto &outer = keyColumn(blanked, k.outer);
    const auto &middle = keyColumn(blanked, k.middle);
    const auto &inner = keyColumn(blanked, k.inner);
    std::size_t line = SIZE_MAX;  // the paragraph being filled
    auto openLine = [&]() -> Runs & {
        if (line == SIZE_MAX) {
            doc.blocks.push_back(Block{});
            line = doc.blocks.size() - 1;
        }
        return doc.blocks[line].runs;
    };
    for (std::size_t i = 0; i < blanked.rowCount(); ++i) {
        if (!engine::isBlank(outer[i])) {
            Block heading;
            heading.kind = Block::Kind::Heading;
            heading.runs = keys.runs(k.outer, outer[i], false);
            doc.blocks.push_back(std::move(heading));
            line = SIZE_MAX;
        }
        if (!engine::isBlank(middle[i])) {
            line = SIZE_MAX;
            appendRuns(openLine(), keys.runs(k.middle, middle[i], false));
        }
        if (!engine::isBlank(inner[i]))
            appendRuns(openLine(), keys.runs(k.inner, inner[i], true));
        appendCharacterField(openLine(), sorted.sortedCharacters[i], marks);
    }
}

void addTables(Document &doc, const SortedTable &sorted, const SortedTable &blanked,
               engine::KeyNesting k, const engine::OrderLists &orders, const KeyWriter &keys,
               bool marks)
{
    const auto &outer = keyColumn(blanked, k.outer);
    const auto &middle = keyColumn(blanked, k.middle);
    const auto &innerValues = keyColumn(sorted, k.inner);
    const auto &innerOrder = orderOf(orders, k.inner);
    std::unordered_map<TextView, std::size_t> innerRank;
    for (std::size_t i = 0; i < innerOrder.size(); ++i)
        innerRank.emplace(TextView(innerOrder[i]), i);

    const std::size_t rows = blanked.rowCount();
    std::size_t start = 0;
    while (start < rows) {
        std::size_t end = start + 1;
        while (end < rows && engine::isBlank(outer[end]))
            ++end;

        // The inner values of this group, by their place in the order (values without one
        // after them, as they come).
        std::vector<TextView> columns;
        std::unordered_map<TextView, std::size_t> columnOf;
        for (std::size_t i = start; i < end; ++i)
            if (columnOf.emplace(TextView(innerValues[i]), 0).second)
                columns.push_back(innerValues[i]);
        std::stable_sort(columns.begin(), columns.end(), [&](TextView a, TextView b) {
            auto ra = innerRank.find(a), rb = innerRank.find(b);
            const std::size_t na = ra == innerRank.end() ? SIZE_MAX : ra->second;
            const std::size_t nb = rb == innerRank.end() ? SIZE_MAX : rb->second;
            return na < nb;
        });
        for (std::size_t c = 0; c < columns.size(); ++c)
            columnOf[columns[c]] = c + 1;

        Block heading;
        heading.kind = Block::Kind::Heading;
        heading.runs = keys.runs(k.outer, outer[start], false);
        doc.blocks.push_back(std::move(heading));

        Block table;
        table.kind = Block::Kind::Table;
        table.workbook.keyHead = Text(keyName(k.outer));
        table.workbook.cornerHead = Text(keyName(k.middle));
        std::vector<Runs> head(columns.size() + 1);
        for (std::size_t c = 0; c < columns.size(); ++c)
            head[c + 1] = keys.runs(k.inner, columns[c], false);
        table.rows.push_back(std::move(head));
        for (std::size_t i = start; i < end; ++i) {
            if (!engine::isBlank(middle[i]) || table.rows.size() == 1) {
                std::vector<Runs> row(columns.size() + 1);
                row[0] = keys.runs(k.middle, middle[i], false);
                table.rows.push_back(std::move(row));
            }
            Runs &cell = table.rows.back()[columnOf[TextView(innerValues[i])]];
            appendCharacterField(cell, sorted.sortedCharacters[i], marks);
        }
        doc.blocks.push_back(std::move(table));
        start = end;
    }
}

}  // namespace

Text plainText(const Runs &runs)
{
    Text t;
    for (const Run &r : runs)
        t += r.text;
    return t;
}

PageMetrics pageMetrics(PageSize page)
{
    return page == PageSize::B5 ? PageMetrics{176, 250, 18} : PageMetrics{210, 297, 22};
}

std::string formatName(Format format)
{
    switch (format) {
    case Format::Docx:
        return "docx";
    case Format::Odt:
        return "odt";
    case Format::Pdf:
        return "pdf";
    case Format::Html:
        return "html";
    case Format::Xlsx:
        return "xlsx";
    case Format::Rtf:
        return "rtf";
    case Format::Txt:
        return "txt";
    }
    return {};
}

std::optional<Format> formatFromName(std::string_view name)
{
    for (Format f : allFormats)
        if (formatName(f) == name)
            return f;
    return std::nullopt;
}

namespace {

template <typename E, std::size_t N>
std::optional<E> named(std::string_view name, const std::pair<std::string_view, E> (&names)[N])
{
    for (const auto &[n, e] : names)
        if (n == name)
            return e;
    return std::nullopt;
}

}  // namespace

std::optional<Contents> contentsFromName(std::string_view name)
{
    static const std::pair<std::string_view, Contents> names[] = {
        {"syllabary", Contents::Syllabary},
        {"list", Contents::List},
        {"inventory", Contents::Inventory},
        {"combinations", Contents::Combinations}};
    return named(name, names);
}

std::optional<Layout> layoutFromName(std::string_view name)
{
    static const std::pair<std::string_view, Layout> names[] = {{"lines", Layout::Lines},
                                                                {"table", Layout::Table}};
    return named(name, names);
}

std::optional<Notation> notationFromName(std::string_view name)
{
    static const std::pair<std::string_view, Notation> names[] = {
        {"asis", Notation::AsIs},
        {"superscript", Notation::Superscript},
        {"letters", Notation::Letters},
        {"circled", Notation::Circled}};
    return named(name, names);
}

std::optional<PageSize> pageFromName(std::string_view name)
{
    static const std::pair<std::string_view, PageSize> names[] = {{"a4", PageSize::A4},
                                                                  {"b5", PageSize::B5}};
    return named(name, names);
}

Runs toneRuns(TextView value, Notation notation, bool grouped, std::size_t tonePlace)
{
    Text t;
    switch (notation) {
    case Notation::AsIs:
        break;
    case Notation::Superscript:
        if (isAsciiDigits(value, u'0', u'9')) {
            for (char16_t c : value)
                t.push_back(superscriptDigit(c));
            return {ipaRun(std::move(t))};
        }
        // Values with letters have no superscript forms: the run itself is set raised.
        if (!value.empty()) {
            Run r = ipaRun(Text(value));
            r.superscript = true;
            return {r};
        }
        break;
    case Notation::Letters:
        if (isAsciiDigits(value, u'1', u'5')) {
            for (char16_t c : value)
                t.push_back(toneLetter(c));
            return {ipaRun(std::move(t))};
        }
        break;
    case Notation::Circled:
        if (tonePlace >= 1 && tonePlace <= 50)
            return {Run{Text(1, circledNumber(tonePlace)), Face::Han}};
        break;
    }
    if (!grouped)
        return {ipaRun(Text(value))};
    Text bracketed(u"[");
    bracketed += value;
    bracketed += u']';
    return {ipaRun(std::move(bracketed))};
}

MarkedField readMarks(TextView field)
{
    const engine::CharacterMarks m = engine::readCharacterMarks(field);
    const Underline underline = m.reading == engine::ReadingMark::Colloquial ? Underline::Single
                                : m.reading == engine::ReadingMark::Literary ? Underline::Double
                                                                             : Underline::None;
    return MarkedField{m.base, m.note, underline};
}

void appendHan(Runs &runs, TextView text, Run style)
{
    const Face face = style.face;
    std::size_t i = 0;
    while (i < text.size()) {
        // A surrogate pair's plane: 2 for U+2xxxx, 3 for U+3xxxx; 0 for a unit of its own.
        auto plane = [&](std::size_t k) -> int {
            if (k + 1 < text.size() && text[k] >= 0xD800 && text[k] < 0xDC00 &&
                text[k + 1] >= 0xDC00 && text[k + 1] < 0xE000)
                return ((text[k] - 0xD800) >> 6) + 1;
            return 0;
        };
        const int p = plane(i);
        std::size_t j = i;
        while (j < text.size() && plane(j) == p)
            j += p ? 2 : 1;
        Run r = style;
        r.face = p == 2 ? Face::Rare : p == 3 ? Face::RareG : face;
        r.text = Text(text.substr(i, j - i));
        appendRun(runs, std::move(r));
        i = j;
    }
}

Document syllabaryDocument(const SortedTable &sorted, engine::SortMode mode,
                           const engine::OrderLists &orders, const PublishOptions &options)
{
    Document doc = emptyDocument(options);
    const auto nesting = engine::keyNesting(static_cast<int>(mode));
    if (sorted.rowCount() == 0 || !nesting)
        return doc;
    const SortedTable plain = unmarked(sorted);
    const SortedTable blanked = blankedKeys(plain, mode);
    const KeyWriter keys(orders, options.notation);
    if (options.layout == Layout::Lines)
        addLines(doc, plain, blanked, *nesting, keys, options.marks);
    else
        addTables(doc, plain, blanked, *nesting, orders, keys, options.marks);
    return doc;
}

Document listDocument(const SortedTable &marked, const engine::OrderLists &orders,
                      const PublishOptions &options)
{
    const SortedTable sorted = unmarked(marked);
    Document doc = emptyDocument(options);
    const KeyWriter keys(orders, options.notation);
    Block table;
    table.kind = Block::Kind::Table;
    table.workbook.columns = {ColumnKind::Number, ColumnKind::Characters, ColumnKind::Text,
                              ColumnKind::Text, ColumnKind::Text};
    std::vector<Runs> head;
    for (TextView name : {texts::listHeadId, texts::listHeadCharacter, texts::listHeadInitial,
                          texts::listHeadFinal, texts::listHeadTone})
        head.push_back({Run{Text(name), Face::Han}});
    table.rows.push_back(std::move(head));
    for (std::size_t i = 0; i < sorted.rowCount(); ++i) {
        std::vector<Runs> row(5);
        row[0] = {ipaRun(Text(sorted.sortedIds[i]))};
        appendCharacterField(row[1], sorted.sortedCharacters[i], options.marks);
        row[2] = keys.runs(Key::Initial, sorted.sortedInitials[i], false);
        row[3] = keys.runs(Key::Final, sorted.sortedFinals[i], false);
        row[4] = keys.runs(Key::Tone, sorted.sortedTones[i], false);
        table.rows.push_back(std::move(row));
    }
    doc.blocks.push_back(std::move(table));
    return doc;
}

Document buildDocument(const SortedTable &sorted, engine::SortMode mode,
                       const engine::OrderLists &orders, const PublishOptions &options)
{
    return options.contents == Contents::List ? listDocument(sorted, orders, options)
                                              : syllabaryDocument(sorted, mode, orders, options);
}

}  // namespace tongyin::publish
