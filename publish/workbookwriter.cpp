// A workbook as a user works with it: a sheet per part of the document; each table a block of
// cells under one frozen head row with a filter, IDs and counts stored as numbers, the 字目
// field's marks in columns of their own; tables of one kind joined into one, a column for each
// value of the inner key; the syllabary's headings and lines a row each. The pieces of a text
// keep their face, size, underline and raised position as a rich string. Written row by row in
// the library's constant-memory mode, into a file beside the one it replaces.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <system_error>
#include <tuple>
#include <unordered_map>

#include "engine/temporaryfiles.h"
#include "publish/formats.h"
#include "publish/texts.h"

namespace tongyin::publish::detail {

namespace {

// What the library and Excel take at most: the library counts a rich string's pieces in 8 bits
// and refuses 255 of them (it loops for ever past 255: more are never handed to it), Excel's
// cell holds 32,767 UTF-16 units, its sheet 1,048,576 rows of 16,384 columns.
constexpr std::size_t maxFragments = 254;
constexpr std::size_t maxCellUnits = 32767;
constexpr std::size_t maxRows = 1048576;
constexpr std::size_t maxColumns = 16384;

// ---- Files left behind ------------------------------------------------------------------------

// The folders of the library's own temporary files, emptied and removed when the program is
// stopped by a signal meanwhile (the workbook itself is a registered temporary file). The
// handler runs on any thread at any moment: it only reads the slots and lists a folder.
class Leftovers {
public:
    // A folder is emptied before it is removed: the library gives its files names of its own,
    // and unlinks each soon after making it, so that only a signal in between leaves one.
    static int hold(const std::string &path)
    {
        installHandlers();
        for (int i = 0; i < slotCount; ++i) {
            bool expected = false;
            if (path.size() < sizeof(paths_[i]) &&
                busy_[i].compare_exchange_strong(expected, true)) {
                std::memcpy(paths_[i], path.c_str(), path.size() + 1);
                armed_[i].store(true);
                return i;
            }
        }
        return -1;
    }

    // Every file of a folder unlinked and the folder removed; only calls a signal handler may
    // make.
    static void removeFolder(const char *path)
    {
        const int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            alignas(8) char buffer[4096];
            long n;
            while ((n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer)) > 0) {
                for (long at = 0; at < n;) {
                    // struct linux_dirent64: inode, offset, record length, type, name.
                    unsigned short length;
                    std::memcpy(&length, buffer + at + 16, sizeof length);
                    const char *name = buffer + at + 19;
                    if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
                        ::unlinkat(dir, name, 0);
                    at += length;
                }
            }
            ::close(dir);
        }
        ::rmdir(path);
    }

    static void release(int slot)
    {
        if (slot < 0)
            return;
        armed_[slot].store(false);
        busy_[slot].store(false);
    }

private:
    static constexpr int slotCount = 8;
    static constexpr int signals[] = {SIGINT, SIGTERM, SIGHUP};

    static void installHandlers()
    {
        for (std::size_t k = 0; k < std::size(signals); ++k) {
            struct sigaction now;
            if (::sigaction(signals[k], nullptr, &now) != 0 || now.sa_handler == onSignal)
                continue;
            if (now.sa_handler == SIG_IGN)  // a signal the program ignores stops nothing
                continue;
            previous_[k] = now;
            struct sigaction ours {};
            ours.sa_handler = onSignal;
            sigemptyset(&ours.sa_mask);
            ::sigaction(signals[k], &ours, nullptr);
        }
    }

    static void onSignal(int sig)
    {
        const int saved = errno;
        for (int i = 0; i < slotCount; ++i)
            if (armed_[i].load())
                removeFolder(paths_[i]);
        // Then whatever the program did before: by default it ends, by this signal.
        for (std::size_t k = 0; k < std::size(signals); ++k)
            if (signals[k] == sig)
                ::sigaction(sig, &previous_[k], nullptr);
        errno = saved;
        ::raise(sig);
    }

    static inline char paths_[slotCount][PATH_MAX];
    static inline std::atomic<bool> busy_[slotCount];
    static inline std::atomic<bool> armed_[slotCount];
    static inline struct sigaction previous_[std::size(signals)];
};

// ---- Formats ----------------------------------------------------------------------------------

// Fragment: a piece of a rich string (its font only); Line, Cell, Field, Head: whole cells.
enum class Role { Fragment, Title, Heading, Line, Head, Cell, Field };

class Formats {
public:
    Formats(lxw_workbook *book, const Document &doc) : book_(book), doc_(doc) {}

    // The format of a run in a role; no run: the Han face's plain format.
    lxw_format *get(const Run *run, Role role)
    {
        const Run plain;
        const Run &r = run ? *run : plain;
        const auto key = std::make_tuple(r.face, r.superscript, r.small, r.underline, role);
        auto it = formats_.find(key);
        if (it != formats_.end())
            return it->second;
        lxw_format *f = workbook_add_format(book_);
        format_set_font_name(f, doc_.faces.of(r.face).c_str());
        double size = r.small ? doc_.smallPoints : doc_.bodyPoints;
        if (role == Role::Heading)
            size = doc_.headingPoints;
        if (role == Role::Title)
            size = doc_.titlePoints;
        format_set_font_size(f, size);
        if (role == Role::Heading || role == Role::Title || role == Role::Head)
            format_set_bold(f);
        if (r.superscript)
            format_set_font_script(f, LXW_FONT_SUPERSCRIPT);
        if (r.underline == Underline::Single)
            format_set_underline(f, LXW_UNDERLINE_SINGLE);
        else if (r.underline == Underline::Double)
            format_set_underline(f, LXW_UNDERLINE_DOUBLE);
        if (role == Role::Cell || role == Role::Field || role == Role::Head)
            format_set_border(f, LXW_BORDER_THIN);
        if (role == Role::Cell || role == Role::Line)
            format_set_text_wrap(f);
        if (role == Role::Cell || role == Role::Line || role == Role::Field)
            format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
        if (role == Role::Head)
            format_set_bg_color(f, 0xEEEEEE);
        formats_.emplace(key, f);
        return f;
    }

private:
    lxw_workbook *book_;
    const Document &doc_;
    std::map<std::tuple<Face, bool, bool, Underline, Role>, lxw_format *> formats_;
};

// ---- Cells ------------------------------------------------------------------------------------

std::string utf8Sanitised(TextView text)
{
    // Excel's XML carries no C0 controls but TAB and LF.
    Text t(text);
    for (char16_t &c : t)
        if (c < 0x20 && c != u'\t' && c != u'\n')
            c = u'\uFFFD';
    return engine::toUtf8(t);
}

std::size_t units(const Runs &runs)
{
    std::size_t n = 0;
    for (const Run &r : runs)
        n += r.text.size();
    return n;
}

bool fitsOneCell(const Runs &runs)
{
    return runs.size() <= maxFragments && units(runs) <= maxCellUnits;
}

// Runs that do not fit one cell, cut into pieces that do (never inside a surrogate pair).
std::vector<Runs> cellPieces(const Runs &runs)
{
    std::vector<Runs> pieces(1);
    std::size_t filled = 0;
    for (const Run &r : runs) {
        TextView rest = r.text;
        while (!rest.empty()) {
            if (pieces.back().size() == maxFragments || filled == maxCellUnits) {
                pieces.emplace_back();
                filled = 0;
            }
            std::size_t take = std::min(rest.size(), maxCellUnits - filled);
            if (take < rest.size() && rest[take - 1] >= 0xD800 && rest[take - 1] < 0xDC00)
                --take;
            if (take == 0) {
                pieces.emplace_back();
                filled = 0;
                continue;
            }
            Run piece = r;
            piece.text = Text(rest.substr(0, take));
            pieces.back().push_back(std::move(piece));
            filled += take;
            rest.remove_prefix(take);
        }
    }
    return pieces;
}

// A whole number as Excel stores one exactly: digits only, no leading zero, at most 15.
std::optional<double> wholeNumber(const Runs &runs)
{
    if (runs.size() != 1)
        return std::nullopt;
    const Text &t = runs[0].text;
    if (t.empty() || t.size() > 15 || (t[0] == u'0' && t.size() > 1))
        return std::nullopt;
    double v = 0;
    for (char16_t c : t) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// How wide a text is in the default font's characters: a Han character about two.
double displayWidth(const Runs &runs)
{
    double w = 0;
    for (const Run &r : runs) {
        const double scale = r.small ? 0.7 : 1;
        for (std::size_t i = 0; i < r.text.size(); ++i) {
            const char16_t c = r.text[i];
            double cw = 1.1;
            if (c >= 0x0300 && c < 0x0370)
                cw = 0;  // a combining mark
            else if (c >= 0xDC00 && c < 0xE000)
                cw = 0;  // the second half of a pair, counted with the first
            else if ((c >= 0x1100 && c < 0x1200) || (c >= 0x2460 && c < 0x2500) ||
                     (c >= 0x2E80 && c < 0xA4D0) || (c >= 0xAC00 && c < 0xD7A4) ||
                     (c >= 0xD800 && c < 0xDC00) || (c >= 0xF900 && c < 0xFB00) ||
                     (c >= 0xFE30 && c < 0xFE50) || (c >= 0xFF00 && c < 0xFF61) ||
                     (c >= 0xFFE0 && c < 0xFFE7))
                cw = 2.1;
            w += cw * scale;
        }
    }
    return w;
}

// One cell's content as the sheet gets it.
struct Put {
    std::size_t column;
    const Runs *runs = nullptr;
    Role role = Role::Cell;
    std::optional<double> number;
};

class SheetWriter {
public:
    SheetWriter(lxw_worksheet *sheet, Formats &formats, const Document &doc, Text &failure)
        : sheet_(sheet), formats_(formats), doc_(doc), failure_(failure)
    {
        // Rows as high as the body's text needs; higher where a row says so.
        worksheet_set_default_row(sheet_, lineHeight(doc_.bodyPoints), LXW_FALSE);
    }

    std::size_t row() const { return row_; }

    // The widths of the columns the next rows go in, for the height of their wrapped text.
    void setWidths(const std::vector<double> &widths) { widths_ = widths; }

    // A row of cells; a cell that does not fit one cell goes on in the rows below it.
    bool put(const std::vector<Put> &cells)
    {
        std::vector<std::vector<Runs>> pieces(cells.size());
        std::size_t height = 1;
        for (std::size_t i = 0; i < cells.size(); ++i)
            if (!cells[i].number && cells[i].runs && !fitsOneCell(*cells[i].runs)) {
                pieces[i] = cellPieces(*cells[i].runs);
                height = std::max(height, pieces[i].size());
            }
        if (row_ + height > maxRows) {
            failure_ = Text(texts::workbookTooManyRows);
            return false;
        }
        for (std::size_t k = 0; k < height; ++k) {
            double points = 0;
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const Put &c = cells[i];
                if (c.number)
                    continue;
                const Runs *text = !pieces[i].empty()
                                       ? (k < pieces[i].size() ? &pieces[i][k] : nullptr)
                                       : (k == 0 ? c.runs : nullptr);
                if (text)
                    points = std::max(points, heightOf(*text, c.role, c.column));
            }
            if (points > lineHeight(doc_.bodyPoints) + 0.01)
                worksheet_set_row(sheet_, static_cast<lxw_row_t>(row_ + k), points, nullptr);
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const Put &c = cells[i];
                if (c.column >= maxColumns) {
                    failure_ = Text(texts::workbookTooManyColumns);
                    return false;
                }
                lxw_error e = LXW_NO_ERROR;
                const auto col = static_cast<lxw_col_t>(c.column);
                const auto r = static_cast<lxw_row_t>(row_ + k);
                if (c.number) {
                    if (k == 0)
                        e = worksheet_write_number(sheet_, r, col, *c.number,
                                                   formats_.get(nullptr, c.role));
                } else if (!pieces[i].empty()) {
                    if (k < pieces[i].size())
                        e = write(r, col, pieces[i][k], c.role);
                } else if (k == 0) {
                    static const Runs none;
                    e = write(r, col, c.runs ? *c.runs : none, c.role);
                }
                if (e != LXW_NO_ERROR)
                    return false;
            }
        }
        row_ += height;
        return true;
    }

    void skipRow() { ++row_; }

private:
    // A CJK face's line is about one and a half times its size; a cell adds a little.
    static double lineHeight(double points, double lines = 1) { return lines * points * 1.5 + 2; }

    // The height a cell's text takes: its largest size's line, as many times as it wraps.
    double heightOf(const Runs &runs, Role role, std::size_t column) const
    {
        double size = 0;
        for (const Run &r : runs)
            size = std::max(size, r.small ? doc_.smallPoints : doc_.bodyPoints);
        if (role == Role::Heading)
            size = doc_.headingPoints;
        if (role == Role::Title)
            size = doc_.titlePoints;
        if (role != Role::Cell && role != Role::Line)
            return lineHeight(size);
        const double width = column < widths_.size() ? widths_[column] : 8.43;
        const double lines = std::ceil(displayWidth(runs) / std::max(1.0, width - 1.5));
        return lineHeight(size, std::max(1.0, lines));
    }

    lxw_error write(lxw_row_t row, lxw_col_t col, const Runs &runs, Role role)
    {
        if (runs.empty())
            return role == Role::Cell || role == Role::Field || role == Role::Head
                       ? worksheet_write_blank(sheet_, row, col, formats_.get(nullptr, role))
                       : LXW_NO_ERROR;
        if (runs.size() == 1)
            return worksheet_write_string(sheet_, row, col, utf8Sanitised(runs[0].text).c_str(),
                                          formats_.get(&runs[0], role));
        texts_.clear();
        texts_.reserve(runs.size());
        tuples_.assign(runs.size(), {});
        pointers_.clear();
        const Role fragment = role == Role::Title || role == Role::Heading || role == Role::Head
                                  ? role
                                  : Role::Fragment;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            texts_.push_back(utf8Sanitised(runs[i].text));
            tuples_[i].format = formats_.get(&runs[i], fragment);
            tuples_[i].string = texts_.back().data();
            pointers_.push_back(&tuples_[i]);
        }
        pointers_.push_back(nullptr);
        return worksheet_write_rich_string(sheet_, row, col, pointers_.data(),
                                           formats_.get(nullptr, role));
    }

    lxw_worksheet *sheet_;
    Formats &formats_;
    const Document &doc_;
    Text &failure_;
    std::size_t row_ = 0;
    std::vector<double> widths_;
    std::vector<std::string> texts_;
    std::vector<lxw_rich_string_tuple> tuples_;
    std::vector<lxw_rich_string_tuple *> pointers_;
};

// ---- A sheet's tables -------------------------------------------------------------------------

// A column of a joined table: where its text and the 字目 field's mark and note go.
struct Column {
    Text key;  // the head's text (with its place among equal heads), to match parts by
    Runs head;
    ColumnKind kind = ColumnKind::Text;
    bool hasMark = false;
    bool hasNote = false;
    std::size_t at = 0, markAt = 0, noteAt = 0;
};

struct Part {
    const Block *table = nullptr;
    const Block *heading = nullptr;    // a keyed part's heading, written in the key column
    const Block *label = nullptr;      // a paragraph just above the part, written above its head
    std::vector<std::size_t> columns;  // the table's columns among the grid's
};

// Tables written as one: the parts of a keyed table, or tables side by side.
struct Grid {
    Text keyHead;  // empty: not keyed
    bool beside = false;
    std::vector<Column> columns;
    std::vector<Part> parts;
    std::size_t width = 0;  // sheet columns
    std::vector<double> widths;
    std::vector<bool> wrap;
    bool labels = false;
    bool tooWide = false;  // more columns than a sheet has: refused, never laid out
};

// A sheet's contents in order: rows of their own (headings, lines) and grids.
struct Item {
    const Block *block = nullptr;  // a row of its own
    std::size_t grid = SIZE_MAX;
};

struct SheetPlan {
    Text name;
    std::vector<Item> items;
    std::vector<Grid> grids;
    bool lines = false;
};

ColumnKind kindOf(const Block &table, std::size_t c)
{
    return c < table.workbook.columns.size() ? table.workbook.columns[c] : ColumnKind::Text;
}

std::vector<Column> tableColumns(const Block &table, std::size_t from)
{
    std::vector<Column> columns;
    if (table.rows.empty())
        return columns;
    for (std::size_t c = from; c < table.rows[0].size(); ++c) {
        Column col;
        col.head = table.rows[0][c];
        col.kind = kindOf(table, c);
        columns.push_back(std::move(col));
    }
    return columns;
}

// The parts' head texts, each with its place among equal ones in its table.
std::vector<Text> headKeys(const Block &table)
{
    std::vector<Text> keys;
    std::unordered_map<Text, std::size_t> seen;
    for (std::size_t c = 1; c < table.rows[0].size(); ++c) {
        Text k = plainText(table.rows[0][c]);
        k += u'\x01';
        k += engine::decimal(seen[plainText(table.rows[0][c])]++);
        keys.push_back(std::move(k));
    }
    return keys;
}

void joinKeyed(Grid &g, Part &p)
{
    const Block &t = *p.table;
    if (g.columns.empty()) {
        Column key;
        key.head = {Run{g.keyHead, Face::Han}};
        Column rowHeads;
        rowHeads.head = t.rows[0][0];
        if (plainText(rowHeads.head).empty())
            rowHeads.head = {Run{t.workbook.cornerHead, Face::Han}};
        rowHeads.kind = kindOf(t, 0);
        g.columns = {std::move(key), std::move(rowHeads)};
    }
    g.parts.push_back(p);
    if (g.tooWide || g.columns.size() > maxColumns) {
        g.tooWide = true;
        return;
    }
    // Each head after the one before it among the grid's, or at the end: the parts' common
    // order wherever they agree.
    const std::vector<Text> keys = headKeys(t);
    std::size_t last = 1;
    for (std::size_t c = 0; c < keys.size(); ++c) {
        auto it = std::find_if(g.columns.begin() + 2, g.columns.end(),
                               [&](const Column &col) { return col.key == keys[c]; });
        if (it != g.columns.end()) {
            last = static_cast<std::size_t>(it - g.columns.begin());
            continue;
        }
        Column col;
        col.key = keys[c];
        col.head = t.rows[0][c + 1];
        col.kind = kindOf(t, c + 1);
        g.columns.insert(g.columns.begin() + static_cast<std::ptrdiff_t>(last + 1), std::move(col));
        ++last;
    }
}

// The columns' places: after the joining, each part's columns found by their heads.
void placeColumns(Grid &g)
{
    if (g.tooWide || g.columns.size() > maxColumns) {
        g.width = g.columns.size();
        g.tooWide = true;
        return;
    }
    if (!g.keyHead.empty()) {
        std::unordered_map<Text, std::size_t> byKey;
        for (std::size_t i = 2; i < g.columns.size(); ++i)
            byKey.emplace(g.columns[i].key, i);
        for (Part &p : g.parts) {
            p.columns = {1};
            for (const Text &k : headKeys(*p.table))
                p.columns.push_back(byKey.at(k));
        }
    }
    // The marks' columns where the field has marks.
    for (Part &p : g.parts)
        for (std::size_t c = 0; c < p.columns.size(); ++c) {
            Column &col = g.columns[p.columns[c]];
            if (col.kind != ColumnKind::Characters)
                continue;
            for (std::size_t r = 1; r < p.table->rows.size(); ++r)
                for (const Run &run : p.table->rows[r][c]) {
                    col.hasMark = col.hasMark || run.underline != Underline::None;
                    col.hasNote = col.hasNote || run.small;
                }
        }
    std::size_t at = 0;
    for (Column &col : g.columns) {
        col.at = at++;
        if (col.hasMark)
            col.markAt = at++;
        if (col.hasNote)
            col.noteAt = at++;
    }
    g.width = at;
    g.widths.assign(at, 2);
    g.wrap.assign(at, false);
    for (const Part &p : g.parts)
        g.labels = g.labels || p.label;
}

SheetPlan &sheetFor(std::vector<SheetPlan> &plans, const Text &name)
{
    if (plans.empty() ||
        (!name.empty() && !(plans.back().items.empty() && plans.back().name == name)))
        plans.push_back(
            SheetPlan{name.empty() ? Text(texts::workbookSheetName) : name, {}, {}, false});
    return plans.back();
}

// The blocks in the order a workbook writes them: a table meant for below its sheet's other
// contents moved down to just before the next sheet, the blocks set apart to the end.
std::vector<const Block *> sheetOrder(const Document &doc)
{
    std::vector<const Block *> order, below, apart;
    for (const Block &b : doc.blocks) {
        if (b.workbook.apart) {
            apart.push_back(&b);
            continue;
        }
        if (!b.workbook.sheet.empty()) {
            order.insert(order.end(), below.begin(), below.end());
            below.clear();
        }
        (b.kind == Block::Kind::Table && b.workbook.below ? below : order).push_back(&b);
    }
    order.insert(order.end(), below.begin(), below.end());
    order.insert(order.end(), apart.begin(), apart.end());
    return order;
}

std::vector<SheetPlan> planSheets(const Document &doc)
{
    std::vector<SheetPlan> plans;
    const std::vector<const Block *> blocks = sheetOrder(doc);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Block &b = *blocks[i];
        if (b.kind == Block::Kind::Title)
            continue;
        SheetPlan &s = sheetFor(plans, b.workbook.sheet);
        const Block *next = i + 1 < blocks.size() ? blocks[i + 1] : nullptr;
        const bool nextIsTable =
            next && next->kind == Block::Kind::Table && next->workbook.sheet.empty();
        if (b.kind == Block::Kind::Heading && nextIsTable && !next->workbook.keyHead.empty())
            continue;  // the heading of a keyed part, taken with it
        if (b.kind == Block::Kind::Paragraph && nextIsTable && !next->rows.empty() &&
            next->workbook.keyHead.empty())
            continue;  // a label above a table's head, taken with it
        if (b.kind == Block::Kind::Heading && plainText(b.runs) == s.name)
            continue;  // the sheet's own name
        if (b.kind != Block::Kind::Table) {
            s.lines = s.lines || b.kind == Block::Kind::Paragraph;
            s.items.push_back(Item{&b, SIZE_MAX});
            continue;
        }
        if (b.rows.empty())
            continue;
        Part p;
        p.table = &b;
        const Block *before = i > 0 ? blocks[i - 1] : nullptr;
        Grid *last =
            !s.items.empty() && s.items.back().grid != SIZE_MAX ? &s.grids.back() : nullptr;
        if (!b.workbook.keyHead.empty()) {
            if (before && before->kind == Block::Kind::Heading)
                p.heading = before;
            if (!last || last->keyHead != b.workbook.keyHead) {
                s.grids.push_back(Grid{});
                s.grids.back().keyHead = b.workbook.keyHead;
                s.items.push_back(Item{nullptr, s.grids.size() - 1});
            }
            joinKeyed(s.grids.back(), p);
            continue;
        }
        if (before && before->kind == Block::Kind::Paragraph)
            p.label = before;
        const bool sameRows = last && last->keyHead.empty() &&
                              last->parts.front().table->rows.size() == b.rows.size();
        if (b.workbook.beside && sameRows) {
            std::vector<Column> more = tableColumns(b, 1);
            p.columns.resize(more.size() + 1, 0);
            for (std::size_t c = 0; c < more.size(); ++c)
                p.columns[c + 1] = last->columns.size() + c;
            last->columns.insert(last->columns.end(), more.begin(), more.end());
            last->beside = true;
            last->parts.push_back(p);
            continue;
        }
        Grid g;
        g.columns = tableColumns(b, 0);
        for (std::size_t c = 0; c < g.columns.size(); ++c)
            p.columns.push_back(c);
        g.parts.push_back(p);
        s.grids.push_back(std::move(g));
        s.items.push_back(Item{nullptr, s.grids.size() - 1});
    }
    for (SheetPlan &s : plans)
        for (Grid &g : s.grids)
            placeColumns(g);
    return plans;
}

// ---- Writing ----------------------------------------------------------------------------------

// The 字目 field's cell split into its text, its mark and its note.
struct Split {
    Runs base, mark, note;
};

void splitField(const Runs &field, Split &out)
{
    out.base.clear();
    out.mark.clear();
    out.note.clear();
    Underline u = Underline::None;
    for (const Run &r : field) {
        Run plain = r;
        plain.underline = Underline::None;
        plain.small = false;
        Runs &to = r.small ? out.note : out.base;
        if (!to.empty() && to.back().sameStyle(plain))
            to.back().text += plain.text;
        else
            to.push_back(std::move(plain));
        if (!r.small && r.underline != Underline::None)
            u = r.underline;
    }
    if (u != Underline::None)
        out.mark = {Run{
            Text(u == Underline::Single ? texts::workbookMarkSingle : texts::workbookMarkDouble),
            Face::Han}};
}

class GridWriter {
public:
    GridWriter(Grid &g, SheetWriter &w) : g_(g), w_(w) {}

    // The widths and where the text wraps, from everything the grid will hold.
    void measure()
    {
        auto widen = [&](std::size_t at, const Runs &runs) {
            g_.widths[at] = std::max(g_.widths[at], displayWidth(runs));
        };
        for (std::size_t i = 0; i < g_.columns.size(); ++i)
            widen(g_.columns[i].at, g_.columns[i].head);
        for (const Part &p : g_.parts) {
            if (p.heading)
                widen(0, p.heading->runs);
            for (std::size_t r = 1; r < p.table->rows.size(); ++r)
                for (std::size_t c = 0; c < p.columns.size(); ++c) {
                    const Column &col = g_.columns[p.columns[c]];
                    const Runs &cell = p.table->rows[r][c];
                    if (col.kind == ColumnKind::Characters) {
                        splitField(cell, split_);
                        widen(col.at, split_.base);
                        if (col.hasMark)
                            widen(col.markAt, split_.mark);
                        if (col.hasNote)
                            widen(col.noteAt, split_.note);
                    } else {
                        widen(col.at, cell);
                    }
                }
        }
        for (const Column &col : g_.columns) {
            if (col.hasMark)
                g_.widths[col.markAt] = std::max(g_.widths[col.markAt], 4.4);
        }
        // A column no wider than about fourteen Han characters; longer text wraps.
        constexpr double maxWidth = 30;
        for (std::size_t c = 0; c < g_.width; ++c) {
            g_.wrap[c] = g_.widths[c] > maxWidth;
            g_.widths[c] = std::min(maxWidth, g_.widths[c] * 1.05 + 2);
        }
    }

    bool write(std::size_t &headRow, std::size_t &lastRow)
    {
        if (g_.labels) {
            // Each label over the first column of its part, once where parts of one label follow.
            cells_.clear();
            const Runs *previous = nullptr;
            for (const Part &p : g_.parts) {
                if (p.label && !(previous && plainText(*previous) == plainText(p.label->runs)))
                    cells_.push_back(Put{g_.columns[p.columns[p.columns.size() > 1 ? 1 : 0]].at,
                                         &p.label->runs,
                                         Role::Heading,
                                         {}});
                previous = p.label ? &p.label->runs : nullptr;
            }
            if (!w_.put(cells_))
                return false;
        }
        headRow = w_.row();
        static const Runs markHead{Run{Text(texts::workbookHeadMark), Face::Han}};
        static const Runs noteHead{Run{Text(texts::workbookHeadNote), Face::Han}};
        cells_.clear();
        for (const Column &col : g_.columns) {
            cells_.push_back(Put{col.at, &col.head, Role::Head, {}});
            if (col.hasMark)
                cells_.push_back(Put{col.markAt, &markHead, Role::Head, {}});
            if (col.hasNote)
                cells_.push_back(Put{col.noteAt, &noteHead, Role::Head, {}});
        }
        if (!w_.put(cells_))
            return false;
        if (g_.beside) {
            const std::size_t rows = g_.parts.front().table->rows.size();
            for (std::size_t r = 1; r < rows; ++r) {
                cells_.clear();
                for (std::size_t k = 0; k < g_.parts.size(); ++k)
                    addCells(g_.parts[k], r, k == 0 ? 0 : 1);
                if (!w_.put(cells_))
                    return false;
            }
        } else {
            static const Runs none;
            for (const Part &p : g_.parts)
                for (std::size_t r = 1; r < p.table->rows.size(); ++r) {
                    cells_.clear();
                    if (!g_.keyHead.empty())
                        cells_.push_back(Put{0, p.heading ? &p.heading->runs : &none, role(0), {}});
                    addCells(p, r, 0);
                    fillBlanks();
                    if (!w_.put(cells_))
                        return false;
                }
        }
        lastRow = w_.row() - 1;
        return true;
    }

private:
    Role role(std::size_t at) const { return g_.wrap[at] ? Role::Cell : Role::Field; }

    // The columns of the grid that a part has not: empty cells with the grid's rules.
    void fillBlanks()
    {
        present_.assign(g_.width, false);
        for (const Put &c : cells_)
            present_[c.column] = true;
        static const Runs none;
        for (std::size_t c = 0; c < g_.width; ++c)
            if (!present_[c])
                cells_.push_back(Put{c, &none, Role::Field, {}});
    }

    void addCells(const Part &p, std::size_t r, std::size_t from)
    {
        const auto &row = p.table->rows[r];
        // The split fields live until the row is written, one for each column of the sheet.
        if (splits_.size() < g_.width)
            splits_.resize(g_.width);
        for (std::size_t c = from; c < p.columns.size() && c < row.size(); ++c) {
            const Column &col = g_.columns[p.columns[c]];
            const Runs &cell = row[c];
            if (col.kind == ColumnKind::Number) {
                if (const auto n = wholeNumber(cell)) {
                    cells_.push_back(Put{col.at, nullptr, Role::Field, n});
                    continue;
                }
            }
            if (col.kind == ColumnKind::Characters) {
                Split &s = splits_[col.at];
                splitField(cell, s);
                cells_.push_back(Put{col.at, &s.base, role(col.at), {}});
                if (col.hasMark)
                    cells_.push_back(Put{col.markAt, &s.mark, Role::Field, {}});
                if (col.hasNote)
                    cells_.push_back(Put{col.noteAt, &s.note, role(col.noteAt), {}});
                continue;
            }
            cells_.push_back(Put{col.at, &cell, role(col.at), {}});
        }
    }

    Grid &g_;
    SheetWriter &w_;
    std::vector<Put> cells_;
    std::vector<bool> present_;
    Split split_;
    std::vector<Split> splits_;
};

// A sheet's name, numbered where an earlier sheet has it.
Text uniqueSheetName(const Text &name, std::vector<Text> &taken)
{
    Text unique = name;
    for (std::size_t n = 2; std::find(taken.begin(), taken.end(), unique) != taken.end(); ++n)
        unique = name + u" (" + engine::decimal(n) + u")";
    taken.push_back(unique);
    return unique;
}

struct Outcome {
    bool ok = false;
    Text message;  // Excel's limit that was met; empty when the library failed
};

Outcome fillWorkbook(lxw_workbook *book, const Document &doc)
{
    Outcome out;
    const Block *title = nullptr;
    for (const Block &b : doc.blocks)
        if (b.kind == Block::Kind::Title)
            title = &b;
    std::vector<SheetPlan> plans = planSheets(doc);
    if (plans.empty())
        plans.push_back(SheetPlan{Text(texts::workbookSheetName), {}, {}, false});
    // The title heads a sheet of lines in a cell of its own; a sheet that is a table keeps its
    // head in the first row (to be filtered, sorted and read back as a table) and has the title
    // in its page head. The workbook's properties name it too.
    std::string titleUtf8, pageHead;
    if (title) {
        titleUtf8 = utf8Sanitised(plainText(title->runs));
        lxw_doc_properties properties{};
        properties.title = titleUtf8.data();
        workbook_set_properties(book, &properties);
        pageHead = "&C";
        for (char c : titleUtf8)
            pageHead += c == '&' ? std::string("&&") : std::string(1, c);
    }
    auto titleInCell = [&](const SheetPlan &s) {
        return title && (s.items.empty() || s.items.front().block);
    };
    // One rule whatever the sheets: a title is what a cell can hold.
    if (title && units(title->runs) > maxCellUnits) {
        out.message = Text(texts::workbookTitleTooLong);
        return out;
    }
    // A table too long for a sheet is refused before anything is written.
    for (const SheetPlan &s : plans) {
        std::size_t rows = s.items.size() + 1;
        for (const Grid &g : s.grids) {
            for (const Part &p : g.parts)
                rows += g.beside ? 0 : p.table->rows.size();
            if (g.beside)
                rows += g.parts.front().table->rows.size();
            if (g.width > maxColumns) {
                out.message = Text(texts::workbookTooManyColumns);
                return out;
            }
        }
        if (rows > maxRows) {
            out.message = Text(texts::workbookTooManyRows);
            return out;
        }
    }

    Formats formats(book, doc);
    std::vector<Text> taken;
    for (SheetPlan &s : plans) {
        const Text name = uniqueSheetName(s.name, taken);
        const std::string nameUtf8 = utf8Sanitised(name);
        if (workbook_validate_sheet_name(book, nameUtf8.c_str()) != LXW_NO_ERROR) {
            out.message = Text(texts::workbookBadSheetName) + name;
            return out;
        }
        lxw_worksheet *sheet = workbook_add_worksheet(book, nameUtf8.c_str());
        if (!sheet)
            return out;
        // Excel's paper 13 is ISO B5 (176 × 250 mm); 34 would be the B5 envelope.
        worksheet_set_paper(sheet, doc.page == PageSize::B5 ? 13 : 9);
        worksheet_set_footer(sheet, "&C&P / &N");

        SheetWriter w(sheet, formats, doc, out.message);
        // Lines within the page between the default margins, in LibreOffice's wider measure of
        // a column (Excel's character is about three quarters of it).
        const double lineWidth = doc.page == PageSize::B5 ? 58 : 70;
        if (s.lines && s.grids.empty())
            w.setWidths({lineWidth});
        if (titleInCell(s) && !w.put({Put{0, &title->runs, Role::Title, {}}}))
            return out;
        if (!pageHead.empty())
            worksheet_set_header(sheet, pageHead.c_str());  // none past Excel's 255 characters
        std::vector<double> widths;
        bool frozen = false;
        for (const Item &item : s.items) {
            if (item.block) {
                const Role role =
                    item.block->kind == Block::Kind::Heading ? Role::Heading : Role::Line;
                if (!w.put({Put{0, &item.block->runs, role, {}}}))
                    return out;
                continue;
            }
            Grid &g = s.grids[item.grid];
            GridWriter gw(g, w);
            gw.measure();
            w.setWidths(g.widths);
            std::size_t head = 0, last = 0;
            if (!gw.write(head, last))
                return out;
            if (widths.size() < g.width)
                widths.resize(g.width, 0);
            for (std::size_t c = 0; c < g.width; ++c)
                widths[c] = std::max(widths[c], g.widths[c]);
            if (!frozen) {
                // The first table's head stays in view, with its key columns, and filters it.
                frozen = true;
                const bool rowHeads = !g.parts.front().table->workbook.cornerHead.empty();
                const std::size_t keyColumns = !g.keyHead.empty() ? 2 : rowHeads ? 1 : 0;
                worksheet_freeze_panes(sheet, static_cast<lxw_row_t>(head + 1),
                                       static_cast<lxw_col_t>(keyColumns));
                worksheet_autofilter(sheet, static_cast<lxw_row_t>(head), 0,
                                     static_cast<lxw_row_t>(last),
                                     static_cast<lxw_col_t>(g.width - 1));
                worksheet_repeat_rows(sheet, static_cast<lxw_row_t>(head),
                                      static_cast<lxw_row_t>(head));
                if (keyColumns)
                    worksheet_repeat_columns(sheet, 0, static_cast<lxw_col_t>(keyColumns - 1));
            }
            w.skipRow();  // an empty row after each table
        }
        for (std::size_t c = 0; c < widths.size(); ++c)
            worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                 widths[c], nullptr);
        if (s.lines && s.grids.empty())
            worksheet_set_column(sheet, 0, 0, lineWidth, nullptr);
        // A narrow sheet is printed a page wide; a wide one across pages in landscape, its head
        // and its key columns on each.
        double total = 0;
        for (double width : widths)
            total += width;
        if (total > 120) {
            worksheet_set_landscape(sheet);
        } else {
            worksheet_fit_to_pages(sheet, 1, 0);
        }
    }
    out.ok = true;
    return out;
}

// The workbook written to path (an existing file is replaced), its library's own temporary
// files in folder.
Outcome writeWorkbook(const Document &doc, const std::string &path, const std::string &folder)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char *>(folder.c_str());
    lxw_workbook *book = workbook_new_opt(path.c_str(), &options);
    if (!book)
        return {};
    Outcome out = fillWorkbook(book, doc);
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR)
        out.ok = false;
    return out;
}

// Why a write failed that the library reports without a reason: the last error, else a limit
// on the size of files, which is the likely cause where one is set.
Text writeCause(int error)
{
    if (error == ENOSPC)
        return Text(texts::writeCauseDiskFull);
    struct rlimit limit;
    if (error == EFBIG ||
        (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY))
        return Text(texts::writeCauseFileSize);
    return {};
}

}  // namespace

RenderResult renderXlsx(const Document &doc)
{
    // The library writes to a named file only: a private one in the temporary folder.
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec)
        folder = "/tmp";
    std::string path = (folder / "tongyin-workbook-XXXXXX").string();
    engine::CleanupSignalsHeld held;
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        return failed(Format::Xlsx);
    ::close(fd);
    const engine::TemporaryFileGuard registered(path);
    held.end();
    FileSizeWatch size;
    Outcome out = writeWorkbook(doc, path, folder.string());
    out.ok = out.ok && !size.passed();
    RenderResult r;
    if (out.ok)
        out.ok = takeFile(path, r.bytes);
    else
        ::unlink(path.c_str());
    if (!out.ok) {
        RenderResult f = failed(Format::Xlsx);
        if (!out.message.empty())
            f.message = out.message;
        return f;
    }
    r.ok = true;
    return r;
}

WriteResult writeXlsx(const Document &doc, const std::filesystem::path &target)
{
    const Text targetText = engine::fromUtf8(target.string());
    return writeReplacing(target, [&](int, const std::string &path, Text &failure) {
        // The library's own temporary files in a private folder beside the workbook.
        std::string scratch = path + ".XXXXXX";
        engine::CleanupSignalsHeld held;
        if (!::mkdtemp(scratch.data())) {
            failure = Text(texts::exportCannotCreate) + targetText;
            return false;
        }
        const int scratchSlot = Leftovers::hold(scratch);
        held.end();
        Outcome out;
        int writeError = 0;
        {
            FileSizeWatch size;
            errno = 0;
            out = writeWorkbook(doc, path, scratch);
            writeError = size.passed() ? EFBIG : errno;
            out.ok = out.ok && !size.passed();
        }
        Leftovers::removeFolder(scratch.c_str());
        Leftovers::release(scratchSlot);
        if (!out.ok) {
            failure = out.message;
            if (failure.empty()) {
                failure = Text(texts::exportCannotWrite) + targetText;
                const Text cause = writeCause(writeError);
                if (!cause.empty())
                    failure += u"\n" + cause;
            }
            return false;
        }
        return syncByName(path);
    });
}

}  // namespace tongyin::publish::detail
