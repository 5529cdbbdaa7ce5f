#include "publish/syllabary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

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
            Runs runs =
                toneRuns(value, notation_, grouped, it == tonePlaces_.end() ? 0 : it->second);
            for (Run &r : runs)
                r.tone = true;
            return runs;
        }
        if (!grouped)
            return {ipaRun(Text(value))};
        Text t(u"[");
        t += value;
        t += u']';
        return {ipaRun(std::move(t))};
    }

    // A value at the head of a table's column: superscript tones at full size there.
    Runs headRuns(Key key, TextView value) const
    {
        if (key == Key::Tone && notation_ == Notation::Superscript) {
            Run r = ipaRun(Text(value));
            r.tone = true;
            return {r};
        }
        return runs(key, value, false);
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

Document emptyDocument(const PublishOptions &options, HanRegion region)
{
    Document doc;
    applyPageOptions(doc, options, region);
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
    double leadEm = 0;
    auto openLine = [&]() -> Block & {
        if (line == SIZE_MAX) {
            doc.blocks.push_back(Block{});
            line = doc.blocks.size() - 1;
        }
        return doc.blocks[line];
    };
    for (std::size_t i = 0; i < blanked.rowCount(); ++i) {
        if (!engine::isBlank(outer[i])) {
            Block heading;
            heading.kind = Block::Kind::Heading;
            heading.runs = keys.runs(k.outer, outer[i], false);
            heading.runningHead = true;
            doc.blocks.push_back(std::move(heading));
            line = SIZE_MAX;
        }
        if (!engine::isBlank(middle[i])) {
            line = SIZE_MAX;
            Block &b = openLine();
            // The lead stays runs of its own: nothing after it joins them.
            for (Run &r : keys.runs(k.middle, middle[i], false))
                b.runs.push_back(std::move(r));
            b.leadRuns = b.runs.size();
            leadEm = std::max(leadEm, estimatedEms(b.runs));
        }
        if (!engine::isBlank(inner[i])) {
            Block &b = openLine();
            Runs group = keys.runs(k.inner, inner[i], true);
            if (b.runs.size() > b.leadRuns) {
                Run gap{u" ", Face::Ipa};
                gap.spacer = true;
                b.runs.push_back(std::move(gap));
            }
            for (Run &r : group)
                b.runs.push_back(std::move(r));
        }
        Block &b = openLine();
        Runs field;
        appendCharacterField(field, sorted.sortedCharacters[i], marks);
        for (Run &r : field) {
            if (b.runs.size() > b.leadRuns)
                appendRun(b.runs, std::move(r));
            else
                b.runs.push_back(std::move(r));
        }
    }
    // The column of the middle-key values, set to its right, half an em after the longest.
    doc.leadEm = leadEm > 0 ? leadEm + 0.5 : 0;
}

void addTables(Document &doc, const SortedTable &sorted, const SortedTable &blanked,
               engine::KeyNesting k, const engine::OrderLists &orders, const KeyWriter &keys,
               bool marks)
{
    const auto &outer = keyColumn(blanked, k.outer);
    const auto &middle = keyColumn(blanked, k.middle);
    const auto &innerValues = keyColumn(sorted, k.inner);
    const auto &innerOrder = orderOf(orders, k.inner);

    const std::size_t rows = blanked.rowCount();
    // Every table has the same columns: the whole inner order, a value empty in one table kept,
    // then the values that have no place in the order, as they come.
    std::vector<TextView> columns;
    std::unordered_map<TextView, std::size_t> columnOf;
    for (const Text &v : innerOrder)
        if (columnOf.emplace(TextView(v), 0).second)
            columns.push_back(v);
    for (std::size_t i = 0; i < rows; ++i)
        if (columnOf.emplace(TextView(innerValues[i]), 0).second)
            columns.push_back(innerValues[i]);
    for (std::size_t c = 0; c < columns.size(); ++c)
        columnOf[columns[c]] = c + 1;

    std::size_t start = 0;
    while (start < rows) {
        std::size_t end = start + 1;
        while (end < rows && engine::isBlank(outer[end]))
            ++end;

        Block heading;
        heading.kind = Block::Kind::Heading;
        heading.runs = keys.runs(k.outer, outer[start], false);
        heading.runningHead = true;
        doc.blocks.push_back(std::move(heading));

        Block table;
        table.kind = Block::Kind::Table;
        table.widthGroup = 0;
        table.workbook.keyHead = Text(keyName(k.outer));
        table.workbook.cornerHead = Text(keyName(k.middle));
        std::vector<Runs> head(columns.size() + 1);
        for (std::size_t c = 0; c < columns.size(); ++c)
            head[c + 1] = keys.headRuns(k.inner, columns[c]);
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
    switch (page) {
    case PageSize::B5:
        return {176, 250, 18};
    case PageSize::K16:
        return {185, 260, 20};
    case PageSize::A4:
        break;
    }
    return {210, 297, 22};
}

void setBodySize(Document &doc, double points, double leading)
{
    doc.bodyPoints = points;
    doc.leading = leading;
    doc.smallPoints = std::round(points * 0.7 * 2) / 2;
    doc.headingPoints = points + 1.5;
    doc.titlePoints = points * 1.5;
}

std::string regionLanguage(HanRegion region)
{
    switch (region) {
    case HanRegion::TC:
        return "zh-TW";
    case HanRegion::HK:
        return "zh-HK";
    case HanRegion::JP:
        return "ja-JP";
    case HanRegion::SC:
        break;
    }
    return "zh-CN";
}

std::string regionFamily(const std::string &han, HanRegion region)
{
    static const char *suffixes[] = {" SC", " TC", " HK", " JP", " KR"};
    for (const char *suffix : suffixes) {
        const std::string_view s(suffix);
        if (han.size() > s.size() && han.find(" CJK") != std::string::npos &&
            std::string_view(han).substr(han.size() - s.size()) == s)
            return han.substr(0, han.size() - s.size()) + suffixes[static_cast<int>(region)];
    }
    return han;
}

double estimatedEms(const Runs &runs)
{
    double ems = 0;
    for (const Run &r : runs) {
        const double scale = r.small ? 0.7 : r.superscript ? 0.62 : 1;
        for (char16_t u : r.text) {
            if (u >= 0xDC00 && u < 0xE000)
                continue;  // the pair's first unit counted it
            double w;
            if (u >= 0x0300 && u < 0x0370)
                w = 0;  // combining marks
            else if (u >= 0x02B0 && u < 0x0300)
                w = 0.4;  // modifier letters: ʰ ʷ ˥
            else if (u < 0x0250)
                w = u == u'm' || u == u'w' ? 0.85 : 0.6;
            else if (u < 0x2E80)
                w = 0.65;
            else
                w = 1;
            ems += w * scale;
        }
    }
    return ems;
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
    static const std::pair<std::string_view, PageSize> names[] = {
        {"a4", PageSize::A4}, {"b5", PageSize::B5}, {"16k", PageSize::K16}};
    return named(name, names);
}

std::optional<HanRegion> regionFromName(std::string_view name)
{
    static const std::pair<std::string_view, HanRegion> names[] = {
        {"sc", HanRegion::SC}, {"tc", HanRegion::TC}, {"hk", HanRegion::HK}, {"jp", HanRegion::JP}};
    return named(name, names);
}

std::optional<CombinationCells> cellsFromName(std::string_view name)
{
    static const std::pair<std::string_view, CombinationCells> names[] = {
        {"example", CombinationCells::Example},
        {"mark", CombinationCells::Mark},
        {"syllables", CombinationCells::Syllables}};
    return named(name, names);
}

std::vector<Text> toneNameList(TextView names)
{
    std::vector<Text> out;
    std::size_t i = 0;
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\u3000' || c == u','; };
    while (i < names.size()) {
        while (i < names.size() && blank(names[i]))
            ++i;
        std::size_t j = i;
        while (j < names.size() && !blank(names[j]))
            ++j;
        if (j > i)
            out.emplace_back(names.substr(i, j - i));
        i = j;
    }
    return out;
}

HanRegion regionOfText(const std::vector<TextView> &fields)
{
    // Pairs of one word: the forms only the traditional script writes, and their simplified
    // counterparts.
    static const std::u16string_view traditional =
        u"們個這來時說對會國學為長東開關門問間見現經書車馬鳥魚語話讀貝買賣錢銀鐵電氣聽聲龍"
        u"龜黃齊麥亂過還進遠運選邊頭顏題風飛飯館歲師帥廣應與舊樂業專義寫軍農華萬無熱愛黨"
        u"準導將當張強彎歸錄錯陽陰雞難雲靈響頁順須領類養驗體鬧點齒單嚴圖園團場塊壞壓處備"
        u"傳傷價儀億優兒內兩網線練紅紙細終組結給統絲續總綠緊編織習聞職腦興舉藝蘇蘭號蟲術"
        u"衛裝補親覺觀計記許論設訴詞試詩該認誤請諸讓變財責貨質賽贏趕躍軟輕輪辦遷郵鄉醫針"
        u"鋼鍋閉陳陸隊隨險雙雜離靜韓頂項預頓額顆願飄飲餓驚鳳鳴麗貓豬鴨鵝蝦蠶牆窗燈鐘筆";
    static const std::u16string_view simplified =
        u"们个这来时说对会国学为长东开关门问间见现经书车马鸟鱼语话读贝买卖钱银铁电气听声龙"
        u"龟黄齐麦乱过还进远运选边头颜题风飞饭馆岁师帅广应与旧乐业专义写军农华万无热爱党"
        u"准导将当张强弯归录错阳阴鸡难灵响页顺须领类养验体闹点齿单严图园团场块坏压处备"
        u"传伤价仪亿优儿内两网线练红纸细终组结给统丝续总绿紧编织习闻职脑兴举艺苏兰号虫术"
        u"卫装补亲觉观计记许论设诉词试诗该认误请诸让变财责货质赛赢赶跃软轻轮办迁邮乡医针"
        u"钢锅闭陈陆队随险双杂离静韩顶项预顿额颗愿飘饮饿惊凤鸣丽猫猪鸭鹅虾蚕墙窗灯钟笔";
    // Each code unit's script: 1 traditional, 2 simplified, 0 neither.
    static const std::vector<std::uint8_t> script = [] {
        std::vector<std::uint8_t> kind(0x10000, 0);
        for (char16_t c : simplified)
            kind[c] = 2;
        for (char16_t c : traditional)
            kind[c] = 1;
        return kind;
    }();
    std::size_t t = 0, s = 0;
    for (TextView f : fields)
        for (char16_t c : f) {
            const std::uint8_t k = script[c];
            t += k == 1;
            s += k == 2;
        }
    return t > s ? HanRegion::TC : HanRegion::SC;
}

void applyPageOptions(Document &doc, const PublishOptions &options, HanRegion region)
{
    doc.faces = options.faces;
    doc.faces.han = regionFamily(doc.faces.han, region);
    doc.region = region;
    doc.page = options.page;
    setBodySize(doc, options.bodyPoints, options.leading);
    doc.runningHead = options.runningHead;
}

void addLegend(Document &doc, const engine::OrderLists &orders, const PublishOptions &options)
{
    const Notation notation = options.notation;
    const TextView toneNames = options.toneNames;
    bool bai = false, wen = false, note = false, box = false, tone = false, mark = false;
    auto look = [&](const Runs &runs) {
        if (options.contents == Contents::Combinations && runs.size() == 1 &&
            runs[0].text == texts::combinationMark)
            mark = true;
        for (const Run &r : runs) {
            bai = bai || r.underline == Underline::Single;
            wen = wen || r.underline == Underline::Double;
            note = note || r.small;
            box = box || (options.marks && !r.tone && r.text.find(u'□') != Text::npos);
            tone = tone || r.tone;
        }
    };
    for (const Block &b : doc.blocks) {
        look(b.runs);
        for (const auto &row : b.rows)
            for (const Runs &cell : row)
                look(cell);
    }
    const std::vector<Text> names = toneNameList(toneNames);
    std::vector<Block> legend;
    auto sentence = [&legend](TextView text) {
        Block b;
        appendHan(b.runs, text, Run{});
        legend.push_back(std::move(b));
    };
    if (bai)
        sentence(texts::legendBai);
    if (wen)
        sentence(texts::legendWen);
    if (note)
        sentence(texts::legendNote);
    if (box)
        sentence(texts::legendBox);
    if (mark)
        sentence(texts::legendCombinationMark);
    if (tone && notation == Notation::Superscript)
        sentence(texts::legendSuperscript);
    if (tone && notation == Notation::Letters)
        sentence(texts::legendLetters);
    // Each tone as the document writes it, with its value and its name where they are given.
    const bool circled = tone && notation == Notation::Circled;
    if (circled || (!names.empty() && !orders.toneOrder.empty())) {
        Block b;
        appendHan(b.runs, circled ? texts::legendCircled : texts::legendToneNames, Run{});
        for (std::size_t i = 0; i < orders.toneOrder.size(); ++i) {
            if (i)
                appendRun(b.runs, Run{u"，", Face::Han});
            const TextView value = orders.toneOrder[i];
            if (circled) {
                appendRuns(b.runs, toneRuns(value, Notation::Circled, false, i + 1));
                appendRun(b.runs, ipaRun(Text(value)));
            }
            if (i < names.size())
                appendHan(b.runs, names[i], Run{});
            if (!circled) {
                Runs mark = toneRuns(value, notation, false, i + 1);
                for (Run &r : mark)
                    r.tone = true;
                appendRuns(b.runs, std::move(mark));
            }
        }
        legend.push_back(std::move(b));
    }
    if (legend.empty())
        return;
    Block heading;
    heading.kind = Block::Kind::Heading;
    appendHan(heading.runs, texts::legendHeading, Run{});
    heading.workbook.sheet = Text(texts::legendHeading);
    legend.insert(legend.begin(), std::move(heading));
    for (Block &b : legend)
        b.workbook.apart = true;
    const auto at = !doc.blocks.empty() && doc.blocks.front().kind == Block::Kind::Title
                        ? doc.blocks.begin() + 1
                        : doc.blocks.begin();
    doc.blocks.insert(at, std::make_move_iterator(legend.begin()),
                      std::make_move_iterator(legend.end()));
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

namespace {

HanRegion regionOf(const SortedTable &sorted, const PublishOptions &options)
{
    if (options.region)
        return *options.region;
    std::vector<TextView> fields;
    fields.reserve(sorted.rowCount());
    for (std::size_t i = 0; i < sorted.rowCount(); ++i)
        fields.push_back(sorted.sortedCharacters[i]);
    return regionOfText(fields);
}

}  // namespace

Document syllabaryDocument(const SortedTable &sorted, engine::SortMode mode,
                           const engine::OrderLists &orders, const PublishOptions &options)
{
    Document doc = emptyDocument(options, regionOf(sorted, options));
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
    if (options.legend)
        addLegend(doc, orders, options);
    return doc;
}

Document listDocument(const SortedTable &marked, const engine::OrderLists &orders,
                      const PublishOptions &options)
{
    const SortedTable sorted = unmarked(marked);
    Document doc = emptyDocument(options, regionOf(sorted, options));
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
    if (options.legend)
        addLegend(doc, orders, options);
    return doc;
}

Document buildDocument(const SortedTable &sorted, engine::SortMode mode,
                       const engine::OrderLists &orders, const PublishOptions &options)
{
    return options.contents == Contents::List ? listDocument(sorted, orders, options)
                                              : syllabaryDocument(sorted, mode, orders, options);
}

}  // namespace tongyin::publish
