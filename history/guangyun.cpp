/*
 * Parses the book and the variant links from tab-separated text into lookup tables and loads both
 * for a data folder. middleChineseData reads through readDataFile, passes the bytes to the two
 * fromText parsers and keeps the result by folder under a mutex. Within the book, entries refer to
 * positions by number, and the character, group and text maps lead back to those numbers. A failed
 * lookup gives noPosition or an empty list, and bookForms joins the two tables.
 */
#include "history/guangyun.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>

#include "datasource/datafiles.h"
#include "history/texts.h"

namespace tongyin::history {

namespace {

// Digits, then at most one lower-case letter.
bool isGroupNumber(std::string_view s)
{
    // The letter comes off before the digits are counted, so "3521a" is tested as "3521", while a
    // lone "a" leaves nothing and is refused.
    if (!s.empty() && s.back() >= 'a' && s.back() <= 'z')
        s.remove_suffix(1);
    if (s.empty() || s.size() > 9)
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// "U+4EEC" and the like, with an optional "<source" tail; 0 when it is none.
char32_t codePoint(std::string_view s)
{
    s = s.substr(0, s.find('<'));
    // The prefix and four to six hex digits: at most 24 bits, so the sum below cannot overflow.
    if (s.size() < 6 || s.size() > 8 || s[0] != 'U' || s[1] != '+')
        return 0;
    char32_t c = 0;
    for (char d : s.substr(2)) {
        const int v = d >= '0' && d <= '9' ? d - '0' : d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1;
        if (v < 0)
            return 0;
        c = c * 16 + static_cast<char32_t>(v);
    }
    // Six digits can reach FFFFFF, which lies beyond the last code point.
    return c <= 0x10FFFF ? c : 0;
}

// Passes blank lines on but adds none after a final line break. The views point into text and last
// no longer than it does.
template <class Each> void eachLine(std::string_view text, Each each)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        each(line);
        start = end + 1;
    }
}

// Empty fields are kept, so "a", two tabs and "b" give three fields, and an empty line gives one.
std::vector<std::string_view> fieldsOf(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

// Shared empty lists, so that a failed lookup can still return a reference.
const std::vector<std::uint32_t> noEntries;
const std::vector<char32_t> noVariants;

}  // namespace

char32_t singleCodePoint(TextView t)
{
    if (t.empty())
        return 0;
    std::size_t i = 0;
    // i stops short of the end when more than one code point is there; an unpaired surrogate is
    // refused by its range.
    const char32_t c = engine::nextCodePoint(t, i);
    return i == t.size() && (c < 0xD800 || c > 0xDFFF) ? c : 0;
}

Guangyun Guangyun::fromText(std::string_view utf8)
{
    Guangyun g;
    bool header = true;
    eachLine(utf8, [&](std::string_view line) {
        if (header) {
            header = false;
            return;
        }
        if (line.empty())
            return;
        const std::vector<std::string_view> f = fieldsOf(line);
        // The count is checked before f[3] is read and also covers f[6] below; further fields are
        // ignored.
        const char32_t c = f.size() >= 7 ? singleCodePoint(engine::fromUtf8(f[3])) : 0;
        if (c == 0 || !isGroupNumber(f[0])) {
            ++g.skipped_;
            return;
        }
        GuangyunEntry e{engine::fromUtf8(f[0]), noPosition, c, engine::fromUtf8(f[6])};
        const Text text = engine::fromUtf8(f[4]);
        // Each notation is parsed once, so its categories come from the heading of the first entry
        // that has it. A notation that does not parse leaves the entry in the book with
        // noPosition.
        if (auto found = g.positionByText_.find(text); found != g.positionByText_.end()) {
            e.position = found->second;
        } else if (const std::optional<Position> p = parsePosition(text)) {
            e.position = static_cast<std::uint32_t>(g.positions_.size());
            g.positions_.push_back(
                {*p, categories(*p, isFoldedHeading(engine::fromUtf8(f[2]))), text});
            g.positionByText_.emplace(text, e.position);
        }
        const auto index = static_cast<std::uint32_t>(g.entries_.size());
        g.byCharacter_[c].push_back(index);
        // emplace does not overwrite, so a group takes the position of its first entry that has
        // one.
        if (e.position != noPosition)
            g.groupPosition_.emplace(e.group, e.position);
        // Moved in last, because the group and position of e are still read above.
        g.entries_.push_back(std::move(e));
    });
    return g;
}

const std::vector<std::uint32_t> &Guangyun::entriesOf(char32_t c) const
{
    const auto found = byCharacter_.find(c);
    return found == byCharacter_.end() ? noEntries : found->second;
}

std::uint32_t Guangyun::groupPosition(TextView group) const
{
    const auto found = groupPosition_.find(Text(group));
    return found == groupPosition_.end() ? noPosition : found->second;
}

std::uint32_t Guangyun::findPosition(TextView text) const
{
    const auto found = positionByText_.find(Text(text));
    return found == positionByText_.end() ? noPosition : found->second;
}

Variants Variants::fromText(std::string_view utf8)
{
    Variants v;
    eachLine(utf8, [&](std::string_view line) {
        if (line.empty() || line[0] == '#')
            return;
        const std::vector<std::string_view> f = fieldsOf(line);
        if (f.size() != 3)
            return;
        if (f[1] != "kTraditionalVariant" && f[1] != "kSemanticVariant" &&
            f[1] != "kSpecializedSemanticVariant" && f[1] != "kZVariant")
            return;
        const char32_t from = codePoint(f[0]);
        if (from == 0)
            return;
        // Lines for the same character add to one list, whatever their field.
        std::vector<char32_t> &to = v.links_[from];
        std::size_t start = 0;
        while (start <= f[2].size()) {
            std::size_t space = f[2].find(' ', start);
            if (space == std::string_view::npos)
                space = f[2].size();
            const char32_t target = codePoint(f[2].substr(start, space - start));
            // The same target may stand under several fields; it keeps its first place in the
            // list.
            if (target != 0 && target != from &&
                std::find(to.begin(), to.end(), target) == to.end())
                to.push_back(target);
            start = space + 1;
        }
    });
    return v;
}

const std::vector<char32_t> &Variants::of(char32_t c) const
{
    const auto found = links_.find(c);
    return found == links_.end() ? noVariants : found->second;
}

std::vector<char32_t> bookForms(const Guangyun &book, const Variants &variants, char32_t c)
{
    if (book.has(c))
        return {c};
    // Only direct links are followed, not the variants of a variant.
    std::vector<char32_t> forms;
    for (char32_t v : variants.of(c))
        if (book.has(v))
            forms.push_back(v);
    return forms;
}

bool readDataFile(const std::string &path, std::string &bytes)
{
    struct stat status {};
    // Checked before opening, so a folder, pipe or device is never read. Exactly 64 MiB still
    // passes.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > (std::int64_t(64) << 20))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    // An empty file sets the fail state of all, not of in, so it counts as read and gives empty
    // bytes.
    if (in.bad())
        return false;
    bytes = std::move(all).str();
    return true;
}

MiddleChineseData middleChineseData(const std::string &executableDir)
{
    static std::mutex guard;
    static std::unordered_map<std::string, MiddleChineseData> loaded;
    // Held while the files are read, so callers asking at the same time wait and share one load.
    const std::lock_guard<std::mutex> lock(guard);
    if (auto found = loaded.find(executableDir); found != loaded.end())
        return found->second;
    MiddleChineseData data;
    std::string bytes;
    const std::string bookPath = datasource::dataFilePath(executableDir, guangyunFileName);
    if (!readDataFile(bookPath, bytes)) {
        data.why = Text(texts::guangyunUnreadable) + engine::fromUtf8(bookPath);
        return data;  // not kept: the file may be put in place later
    }
    auto book = std::make_shared<Guangyun>(Guangyun::fromText(bytes));
    // A file with only its header line ends here, as does one whose lines were all skipped.
    if (book->entries().empty()) {
        data.why = Text(texts::guangyunEmpty) + engine::fromUtf8(bookPath);
        return data;
    }
    data.book = std::move(book);
    std::string variantBytes;
    if (readDataFile(datasource::dataFilePath(executableDir, variantsFileName), variantBytes))
        data.variants = std::make_shared<Variants>(Variants::fromText(variantBytes));
    else
        data.variants = std::make_shared<Variants>();
    // Kept only once the book is good. The copies share the same book and variants through their
    // pointers.
    loaded.emplace(executableDir, data);
    return data;
}

}  // namespace tongyin::history
