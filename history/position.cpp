/*
 * Turns the position notation into small numeric fields and back, and derives from those fields
 * the categories that tables sort and print by. parsePosition finds each character's index in a
 * constant string and positionText reads the same strings by index, so the order of characters in
 * them is the encoding itself. categories settles the 声类 first, looks up group, finals column and
 * voicing by it, and takes 摄 and the row rhyme from the rhyme. The name functions and
 * finalRowLabel turn the numbers back into text. No state is kept between calls.
 */
#include "history/position.h"

#include <array>

namespace tongyin::history {

namespace {

// nk2028's 母 in its own order; the survey list's 声类 each class maps to (before the labials
// of some 三等 rhymes move to the 非 group).
constexpr TextView initialClasses =
    u"幫滂並明端透定泥知徹澄孃精清從心邪莊初崇生俟章昌常書船日見溪羣疑影曉匣云以來";
// Indexed by a 母's place in initialClasses and giving a place in typeNames, so the three must
// change together: 見 is class 28 and maps to 31, its place in typeNames.
constexpr std::array<std::uint8_t, initialClassCount> classType = {
    0,  1,  2,  3,       // 幫滂並明
    8,  9,  10, 11,      // 端透定泥
    18, 19, 20, 11,      // 知徹澄孃 (孃 is 泥)
    13, 14, 15, 16, 17,  // 精清從心邪
    21, 22, 23, 24, 23,  // 莊初崇生俟 (俟 is 崇)
    25, 26, 29, 28, 27,  // 章昌常書船 (常 is the traditional 禪)
    30,                  // 日
    31, 32, 33, 34,      // 見溪羣疑
    37, 35, 36, 38, 39,  // 影曉匣云以
    12};                 // 來

constexpr TextView typeNames =
    u"幫滂並明非敷奉微端透定泥來精清從心邪知徹澄莊初崇生章昌船書禪日見溪羣疑曉匣影云以";

// Feeds groupColumn: 曉 is type 35, group 10, column 6, the same column that 見 (type 31) reaches
// through group 9.
constexpr std::array<std::uint8_t, initialTypeCount> typeGroup = {
    0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 3, 3, 4, 4, 4,  4,  4,  5,  5,
    5, 6, 6, 6, 6, 7, 7, 7, 7, 7, 8, 9, 9, 9, 9, 10, 10, 11, 11, 11};
constexpr std::array<std::uint8_t, initialGroupCount> groupColumn = {0, 0, 1, 1, 2, 3,
                                                                     4, 5, 5, 6, 6, 7};
constexpr std::array<TextView, initialGroupCount> groupNames = {u"帮组", u"非组", u"端组", u"泥来",
                                                                u"精组", u"知组", u"庄组", u"章组",
                                                                u"日",   u"见组", u"晓组", u"影组"};
constexpr std::array<TextView, finalColumnCount> columnNames = {
    u"帮系", u"端泥来", u"精组", u"知组", u"庄组", u"章组日", u"见晓组", u"影云以"};

// By 声类: 0 全清, 1 次清, 2 全浊, 3 次浊.
constexpr std::array<std::uint8_t, initialTypeCount> typeVoicing = {
    0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 3, 0, 1, 2, 0, 2, 0, 1,
    2, 0, 1, 2, 0, 0, 1, 2, 0, 2, 3, 0, 1, 2, 3, 0, 2, 0, 3, 3};

// In Guangyun order, except that the survey list puts 咍 and 灰 before 泰 and 皆 before 佳; the
// order of rhymes of one 摄·呼·等 in a table is this one.
constexpr TextView rhymes =
    u"東冬鍾江支脂之微魚虞模齊祭灰咍泰皆佳夬廢真臻文殷元魂痕寒刪山先仙蕭宵肴豪歌麻陽唐庚耕清青蒸登"
    u"尤侯幽侵覃談鹽添咸銜嚴凡";

constexpr TextView rhymeGroups = u"果假遇蟹止效流咸深山臻宕江曾梗通";
// Kept in the order of rhymeGroups, with each rhyme listed once. 元 stands with 寒 here although the
// book order puts it after 殷.
constexpr std::array<TextView, rhymeGroupCount> groupRhymes = {
    u"歌",       u"麻",           u"魚虞模",       u"齊祭泰佳皆夬灰咍廢",
    u"支脂之微", u"蕭宵肴豪",     u"尤侯幽",       u"覃談鹽添咸銜嚴凡",
    u"侵",       u"寒刪山先仙元", u"真臻文殷魂痕", u"陽唐",
    u"江",       u"蒸登",         u"庚耕清青",     u"東冬鍾"};

constexpr TextView tones = u"平上去入";
constexpr TextView divisions = u"一二三四";
constexpr TextView types = u"ABC";

int indexIn(TextView list, char16_t c)
{
    // Every name is one code unit, so the offset found is the index. The u'\0' that parsePosition
    // reads past the end is in no list and gives -1.
    const std::size_t at = list.find(c);
    return at == TextView::npos ? -1 : static_cast<int>(at);
}

bool isRhymeIn(TextView list, int rhyme) { return list.find(rhymes[rhyme]) != TextView::npos; }

int rhymeGroupOf(int rhyme)
{
    for (int g = 0; g < rhymeGroupCount; ++g)
        if (isRhymeIn(groupRhymes[g], rhyme))
            return g;
    // Not reached for a rhyme in 0..57, since groupRhymes covers them all.
    return 0;
}

constexpr int groupPass = 2, groupMeet = 15;  // 遇 and 通: every row is 合

}  // namespace

std::optional<Position> parsePosition(TextView text)
{
    // One pass from left to right, in which an absent optional part leaves its field 0 and i where
    // it was. 見開三A支平 gives initial 28, openness 1, division 3, type 1, rhyme 4, tone 0. Only the
    // characters and their order are checked, not whether the combination occurs in the book.
    Position p;
    std::size_t i = 0;
    auto next = [&]() -> char16_t { return i < text.size() ? text[i] : u'\0'; };
    const int initial = indexIn(initialClasses, next());
    if (initial < 0)
        return std::nullopt;
    p.initial = static_cast<std::uint8_t>(initial);
    ++i;
    if (next() == u'開' || next() == u'开') {
        p.openness = 1;
        ++i;
    } else if (next() == u'合') {
        p.openness = 2;
        ++i;
    }
    const int division = indexIn(divisions, next());
    if (division < 0)
        return std::nullopt;
    p.division = static_cast<std::uint8_t>(division + 1);
    ++i;
    if (const int type = indexIn(types, next()); type >= 0) {
        p.type = static_cast<std::uint8_t>(type + 1);
        ++i;
    }
    const int rhyme = indexIn(rhymes, next());
    if (rhyme < 0)
        return std::nullopt;
    p.rhyme = static_cast<std::uint8_t>(rhyme);
    ++i;
    const int tone = indexIn(tones, next());
    // i still points at the tone here, so this also rejects text that goes on after it.
    if (tone < 0 || i + 1 != text.size())
        return std::nullopt;
    p.tone = static_cast<std::uint8_t>(tone);
    return p;
}

Text positionText(const Position &p)
{
    // Expects fields within their ranges: division and type count from 1, hence the subtraction,
    // and the indexing itself is unchecked.
    Text t;
    t += initialClasses[p.initial];
    if (p.openness != 0)
        t += p.openness == 1 ? u'開' : u'合';
    t += divisions[p.division - 1];
    if (p.type != 0)
        t += types[p.type - 1];
    t += rhymes[p.rhyme];
    t += tones[p.tone];
    return t;
}

bool isFoldedHeading(TextView heading)
{
    return heading.size() == 1 &&
           TextView(u"桓緩換末戈果過諄準稕術").find(heading[0]) != TextView::npos;
}

Categories categories(const Position &p, bool rhymeHeadingFolded)
{
    Categories c{};
    int type = classType[p.initial];
    const bool third = p.division == 3;
    // The shift by four turns 幫滂並 into 非敷奉. 明 has its own, shorter list without 東, 鍾 and 尤, so 明
    // with 三等 東 stays 明 while 幫 there becomes 非.
    if (type <= 2 && third && isRhymeIn(u"東鍾微虞廢文元陽尤凡", p.rhyme))
        type += 4;
    else if (type == 3 && third && isRhymeIn(u"微虞廢文元陽凡", p.rhyme))
        type = 7;
    // From here on the lookups use the shifted type; reading them before the shift would give 非
    // the group of 幫.
    c.initialType = static_cast<std::uint8_t>(type);
    c.group = typeGroup[type];
    c.finalColumn = groupColumn[c.group];
    c.voicing = static_cast<Voicing>(typeVoicing[type]);
    c.fricative = type == 16 || type == 17 || type == 24 || type == 28 || type == 29 ||
                  type == 35 || type == 36;
    c.rhymeGroup = static_cast<std::uint8_t>(rhymeGroupOf(p.rhyme));
    // A folded heading counts only in these three rhymes; elsewhere the flag is ignored.
    const bool foldable =
        rhymes[p.rhyme] == u'寒' || rhymes[p.rhyme] == u'歌' || rhymes[p.rhyme] == u'真';
    const bool folded = foldable && rhymeHeadingFolded;
    // The order of the tests matters: 遇 and 通 are 合 whatever the notation says, then a written 呼
    // decides, and only labials without one are judged by their rhyme.
    if (c.rhymeGroup == groupPass || c.rhymeGroup == groupMeet)
        c.rounded = true;
    else if (p.openness != 0)
        c.rounded = p.openness == 2;
    else if (p.initial <= 3)
        c.rounded = isRhymeIn(u"灰魂文元廢微凡陽", p.rhyme) || folded;
    else
        c.rounded = false;
    c.fine = p.division >= 3;
    c.oblique = p.tone != 0;
    // Doubling leaves room for the folded rhyme straight after its parent: 寒 is 27, so its row is
    // 54, 桓 is 55 and 刪 follows at 56.
    c.rowRhyme = static_cast<std::uint16_t>(p.rhyme * 2 + (folded ? 1 : 0));
    return c;
}

// These names are views into constant tables and own nothing. The index must be in range.
TextView initialTypeName(int type) { return typeNames.substr(static_cast<std::size_t>(type), 1); }
TextView groupName(int group) { return groupNames[static_cast<std::size_t>(group)]; }
TextView finalColumnName(int column) { return columnNames[static_cast<std::size_t>(column)]; }
TextView voicingName(Voicing v)
{
    constexpr std::array<TextView, 4> names = {u"全清", u"次清", u"全浊", u"次浊"};
    return names[static_cast<std::size_t>(v)];
}
TextView rhymeGroupName(int group)
{
    return rhymeGroups.substr(static_cast<std::size_t>(group), 1);
}
TextView toneName(int tone) { return tones.substr(static_cast<std::size_t>(tone), 1); }

Text rowRhymeName(const Categories &c)
{
    const char16_t rhyme = rhymes[c.rowRhyme / 2];
    if (c.rowRhyme % 2 == 0)
        return Text(1, rhyme);
    // categories makes an odd key for 寒, 歌 and 真 only, so what is left here is 真.
    return Text(1, rhyme == u'寒' ? u'桓' : rhyme == u'歌' ? u'戈' : u'諄');
}

Text finalRowLabel(const Position &p, const Categories &c)
{
    Text t(rhymeGroupName(c.rhymeGroup));
    t += c.rounded ? u'合' : u'开';
    t += divisions[p.division - 1];
    t += rowRhymeName(c);
    return t;
}

}  // namespace tongyin::history
