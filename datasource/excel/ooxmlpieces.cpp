#include "datasource/excel/ooxmlpieces.h"

#include <zip.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

#include "datasource/excel/ooxmlmarkup.h"
#include "datasource/excel/ooxmlparse.h"
#include "datasource/excel/zippackage.h"

namespace tongyin::datasource::excel {

namespace {

// The most bytes of the part held before they are given to a piece: a row, or the markup
// before or after the rows, longer than this is left to the streaming parse.
constexpr std::size_t maxWindowBytes = 16u << 20;

// Finds where a sheet's XML may be cut, fed the bytes as they inflate: after the start tag
// of the first sheetData, before rows (no nearer than `spacing` to the cut before) and before
// sheetData's end tag. The head is read token by token (comments, CDATA sections, processing
// instructions and quoted attribute values whole), so that the start tag found is a real one.
// The rows are not: a cut goes before a "<row" whose nearest markup before it ends with '>',
// and the end tag is the last one of that name. Whatever it finds is checked again by expat,
// which reads each piece as balanced content of its own and the head and tail together as the
// sheet's skeleton: a cut in the wrong place (inside a comment, a CDATA section or an element
// other than sheetData) makes a piece or the skeleton fail to parse, never a different
// result. Positions count from the part's first byte; the caller holds only the bytes from
// the last cut on once the head is found.
class RowCutter {
public:
    enum class State { Head, Rows, Done, Doubtful };

    explicit RowCutter(std::size_t spacing) : spacing_(std::max<std::size_t>(spacing, 1)) {}

    State state() const { return state_; }
    std::size_t headEnd() const { return headEnd_; }
    std::size_t tailStart() const { return tailStart_; }

    // Scans on in `data` (the bytes so far from position `base` on; `last` when no more
    // follow) until the next cut, which it returns, or until it needs more bytes or is Done or
    // Doubtful.
    std::optional<std::size_t> scan(std::string_view data, std::size_t base, bool last)
    {
        while (state_ == State::Head) {
            const std::size_t at = data.find('<', pos_ - base);
            if (at == std::string_view::npos) {
                pos_ = base + data.size();
                if (last)
                    state_ = State::Doubtful;
                return std::nullopt;
            }
            pos_ = base + at;
            std::size_t end = 0;
            std::string_view name;
            const Token token = read(data, at, end, name);
            end += base;
            if (token == Token::Incomplete) {
                // A token this long is no part of an ordinary sheet; reading on would rescan it.
                if (last || data.size() - at > maxToken)
                    state_ = State::Doubtful;
                return std::nullopt;
            }
            pos_ = end;
            if (token == Token::Bad) {
                state_ = State::Doubtful;
            } else if ((token == Token::Start || token == Token::Empty) &&
                       name.substr(name.rfind(':') + 1) == "sheetData") {
                // An empty sheetData has nothing to share out.
                state_ = token == Token::Start ? State::Rows : State::Doubtful;
                headEnd_ = lastCut_ = end;
            }
        }
        while (state_ == State::Rows) {
            const std::size_t from = std::max(pos_, lastCut_ + spacing_);
            const std::size_t at =
                from - base < data.size() ? data.find("<row", from - base) : std::string_view::npos;
            if (at == std::string_view::npos || at + 4 >= data.size()) {
                if (last) {
                    findTail(data, base);
                    return std::nullopt;
                }
                // The bytes so far may end in the first bytes of a "<row", or right after one.
                pos_ = at != std::string_view::npos
                           ? base + at
                           : std::max(from, base + std::max<std::size_t>(data.size(), 3) - 3);
                return std::nullopt;
            }
            pos_ = base + at + 1;
            const char next = data[at + 4];
            if (!isSpace(next) && next != '>' && next != '/')
                continue;
            std::size_t before = at;
            while (before > 0 && isSpace(data[before - 1]))
                --before;
            if (before > 0 && data[before - 1] == '>') {
                lastCut_ = base + at;
                return lastCut_;
            }
        }
        return std::nullopt;
    }

private:
    enum class Token { Incomplete, Bad, Start, Empty, End, Other };
    static constexpr std::size_t maxToken = 1 << 20;

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // The markup at data[p] == '<': its kind, where it ends and (for tags) its name.
    static Token read(std::string_view data, std::size_t p, std::size_t &end,
                      std::string_view &name)
    {
        const auto through = [&](std::string_view close, std::size_t from) {
            const std::size_t f = data.find(close, from);
            if (f == std::string_view::npos)
                return Token::Incomplete;
            end = f + close.size();
            return Token::Other;
        };
        if (data.size() - p < 2)
            return Token::Incomplete;
        const char c = data[p + 1];
        if (c == '?')
            return through("?>", p + 2);
        if (c == '!') {
            if (data.size() - p < 9)
                return Token::Incomplete;
            if (data.compare(p, 4, "<!--") == 0)
                return through("-->", p + 4);
            if (data.compare(p, 9, "<![CDATA[") == 0)
                return through("]]>", p + 9);
            return Token::Bad;  // a declaration: no part of a sheet
        }
        if (c == '/') {
            const std::size_t f = data.find('>', p + 2);
            if (f == std::string_view::npos)
                return Token::Incomplete;
            std::size_t e = f;
            while (e > p + 2 && isSpace(data[e - 1]))
                --e;
            name = data.substr(p + 2, e - p - 2);
            end = f + 1;
            return Token::End;
        }
        std::size_t i = p + 1;
        while (i < data.size() && !isSpace(data[i]) && data[i] != '>' && data[i] != '/')
            ++i;
        name = data.substr(p + 1, i - p - 1);
        for (; i < data.size(); ++i) {
            const char ch = data[i];
            if (ch == '"' || ch == '\'') {
                const std::size_t q = data.find(ch, i + 1);
                if (q == std::string_view::npos)
                    return Token::Incomplete;
                i = q;
            } else if (ch == '>') {
                end = i + 1;
                return data[i - 1] == '/' ? Token::Empty : Token::Start;
            }
        }
        return Token::Incomplete;
    }

    // The last end tag of sheetData (with or without a prefix) after the last cut, once all
    // bytes are in: the tail starts there.
    void findTail(std::string_view data, std::size_t base)
    {
        state_ = State::Doubtful;
        static constexpr std::string_view name = "sheetData";
        for (std::size_t q = data.rfind(name); q != std::string_view::npos && q > 0;
             q = data.rfind(name, q - 1)) {
            std::size_t e = q + name.size();
            while (e < data.size() && isSpace(data[e]))
                ++e;
            if (e == data.size() || data[e] != '>')
                continue;
            std::size_t b = q;
            if (data[b - 1] == ':') {
                --b;
                while (b > 0 && !isSpace(data[b - 1]) &&
                       std::string_view("<>/:=\"'").find(data[b - 1]) == std::string_view::npos)
                    --b;
                if (b == q - 1)
                    continue;
            }
            if (b < 2 || data[b - 1] != '/' || data[b - 2] != '<')
                continue;
            if (base + b - 2 >= lastCut_) {
                tailStart_ = base + b - 2;
                state_ = State::Done;
            }
            return;
        }
    }

    std::size_t spacing_;
    State state_ = State::Head;
    std::size_t pos_ = 0, headEnd_ = 0, tailStart_ = 0, lastCut_ = 0;
};

// One piece of sheetData's content and what parsing it gave.
struct Piece {
    std::string bytes;  // its own copy, freed once parsed
    std::size_t size = 0;
    bool first = false;  // starts right after the sheetData start tag
    bool ok = false;
    bool done = false;  // guarded by the pool's mutex
    PendingCells cells;
    std::int64_t endRow = -1;  // the row state at its end, relative like the handler
    bool endRelative = false;
    std::int64_t maxRelativeRow = -1;
    bool cellBeforeRow = false;
};

// Parses a piece inside an element of its own, so that expat checks that it is balanced,
// well-formed content.
void parsePiece(Piece &piece, const SheetContext &context, std::atomic<std::uint64_t> &pendingBytes)
{
    try {
        SheetHandler handler(context);
        handler.inSheetData = 1;
        handler.pending = &piece.cells;
        handler.pendingBytes = &pendingBytes;
        if (!piece.first) {
            handler.row = 0;
            handler.relative = true;
        }
        std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr),
                                                                       XML_ParserFree);
        if (!parser)
            return;
        ParseState state;
        state.handler = &handler;
        connect(parser.get(), state);
        // The element's one-letter name means nothing to the handler.
        static constexpr std::string_view open = "<w>", close = "</w>";
        piece.ok =
            XML_Parse(parser.get(), open.data(), int(open.size()), XML_FALSE) == XML_STATUS_OK &&
            XML_Parse(parser.get(), piece.bytes.data(), int(piece.bytes.size()), XML_FALSE) ==
                XML_STATUS_OK &&
            XML_Parse(parser.get(), close.data(), int(close.size()), XML_TRUE) == XML_STATUS_OK &&
            !state.stopped();
        piece.endRow = handler.row;
        piece.endRelative = handler.relative;
        piece.maxRelativeRow = handler.maxRelativeRow;
        piece.cellBeforeRow = handler.cellBeforeRow;
    } catch (...) {
        piece.ok = false;
    }
    piece.bytes = std::string();
}

// Threads that parse the pieces given to them in turn; the caller waits for each piece in
// document order. Without any thread to be had, a piece is parsed as it is given.
class PiecePool {
public:
    PiecePool(unsigned threads, const SheetContext &context,
              std::atomic<std::uint64_t> &pendingBytes)
        : context_(context), pendingBytes_(pendingBytes)
    {
        try {
            for (unsigned i = 0; i < threads; ++i)
                workers_.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
            // As many as there are.
        }
    }
    ~PiecePool()
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (auto &w : workers_)
            w.join();
    }
    PiecePool(const PiecePool &) = delete;
    PiecePool &operator=(const PiecePool &) = delete;

    void give(Piece &piece)
    {
        if (workers_.empty()) {
            parsePiece(piece, context_, pendingBytes_);
            piece.done = true;
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back(&piece);
        }
        wake_.notify_one();
    }
    bool done(const Piece &piece)
    {
        const std::lock_guard lock(mutex_);
        return piece.done;
    }
    void wait(const Piece &piece)
    {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&] { return piece.done; });
    }

private:
    void work()
    {
        for (;;) {
            Piece *piece = nullptr;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                if (stop_)
                    return;
                piece = queue_.front();
                queue_.pop_front();
            }
            parsePiece(*piece, context_, pendingBytes_);
            {
                const std::lock_guard lock(mutex_);
                piece->done = true;
            }
            finished_.notify_all();
        }
    }

    const SheetContext &context_;
    std::atomic<std::uint64_t> &pendingBytes_;
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::deque<Piece *> queue_;
    bool stop_ = false;
    std::vector<std::thread> workers_;  // last: they start once everything they use is there
};

// What parsing the sheet without its sheetData content shows: that the cut after the head
// and before the tail lies in the content of the one sheetData element, in UTF-8.
struct Skeleton {
    XML_Parser parser = nullptr;
    int sheetDatas = 0;
    XML_Index startAt = -1, startEnd = -1, endAt = -1;
    bool doubtful = false;
};

bool skeletonFits(const std::string &xml, std::size_t headEnd)
{
    std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr),
                                                                   XML_ParserFree);
    if (!parser)
        return false;
    Skeleton sk;
    sk.parser = parser.get();
    XML_SetUserData(parser.get(), &sk);
    XML_SetElementHandler(
        parser.get(),
        [](void *data, const XML_Char *name, const XML_Char **) {
            auto *s = static_cast<Skeleton *>(data);
            if (localName(name) == "sheetData" && ++s->sheetDatas == 1) {
                s->startAt = XML_GetCurrentByteIndex(s->parser);
                s->startEnd = s->startAt + XML_GetCurrentByteCount(s->parser);
            }
        },
        [](void *data, const XML_Char *name) {
            auto *s = static_cast<Skeleton *>(data);
            if (localName(name) == "sheetData" && s->endAt < 0)
                s->endAt = XML_GetCurrentByteIndex(s->parser);
        });
    XML_SetXmlDeclHandler(
        parser.get(), [](void *data, const XML_Char *, const XML_Char *encoding, int) {
            auto *s = static_cast<Skeleton *>(data);
            if (encoding && !engine::equalsIgnoreCase(engine::fromUtf8(encoding), u"UTF-8"))
                s->doubtful = true;
        });
    XML_SetStartDoctypeDeclHandler(
        parser.get(), [](void *data, const XML_Char *, const XML_Char *, const XML_Char *, int) {
            auto *s = static_cast<Skeleton *>(data);
            s->doubtful = true;
            XML_StopParser(s->parser, XML_FALSE);
        });
    // Only UTF-8 (marked or not) is cut: a piece is parsed as UTF-8.
    if (!(xml.compare(0, 1, "<") == 0 || xml.compare(0, 3, "\xEF\xBB\xBF") == 0))
        return false;
    return XML_Parse(parser.get(), xml.data(), int(xml.size()), XML_TRUE) == XML_STATUS_OK &&
           !sk.doubtful && sk.sheetDatas == 1 && sk.startEnd == XML_Index(headEnd) &&
           sk.endAt == XML_Index(headEnd);
}

unsigned processors()
{
    unsigned n = std::thread::hardware_concurrency();
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        n = std::min(n, unsigned(CPU_COUNT(&set)));
#endif
    return n;
}

}  // namespace

std::optional<SheetGrid> readSheetInPieces(const ZipPackage &package, const std::string &part,
                                           const SheetContext &context,
                                           const SheetReadOptions &options)
{
    const unsigned threads = options.threads ? options.threads : processors();
    if (threads < 2)
        return std::nullopt;
    const auto index = package.find(part);
    const auto declared = index ? package.size(*index) : std::nullopt;
    if (!declared || *declared <= options.parallelFromBytes || *declared > maxPartBytes)
        return std::nullopt;
    // Held at once beside the grid: the bytes not yet given to a piece (at most a window),
    // and the pieces given out and not yet merged (so many, of so many bytes in all, or one
    // larger alone). What the pieces read counts in the budget as the grid's values do.
    // Several pieces a thread, so that those cut early parse while the rest inflates and the
    // last one is short; but none much longer than a megabyte, however large the sheet.
    const std::size_t spacing = std::max<std::size_t>(
        {options.pieceBytes, std::min<std::size_t>(*declared / (4 * threads), 1 << 20), 1});
    const std::size_t maxPieces = 3 * std::size_t(threads);
    const std::uint64_t maxPiecesBytes =
        std::max<std::uint64_t>(std::uint64_t(maxPieces) * spacing, maxWindowBytes);
    const std::uint64_t held = maxWindowBytes + maxPiecesBytes;
    if (held >= context.budgetBytes)
        return std::nullopt;
    zip_file_t *file = zip_fopen_index(package.handle(), *index, 0);
    if (!file)
        return std::nullopt;
    std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> closer(file, zip_fclose);

    SheetContext pieceContext = context;
    pieceContext.budgetBytes = context.budgetBytes - held;
    std::atomic<std::uint64_t> pendingBytes = 0;

    // The pieces go into the grid in document order, each continuing from the row where the
    // one before ended; the grid is thrown away if anything fails later.
    SheetGrid grid(context.strings, context.budgetBytes);
    std::deque<std::unique_ptr<Piece>> pieces;  // given out, not yet merged
    std::uint64_t piecesBytes = 0;              // their bytes as given
    std::size_t given = 0;
    PiecePool pool(threads, pieceContext, pendingBytes);
    std::int64_t row = -1;
    struct Fallback {};
    // Merges the first piece given out and not merged, once it is done (waiting for it with
    // `wait`); false when it is not done yet.
    const auto mergeFirst = [&](bool wait) {
        Piece &piece = *pieces.front();
        if (wait)
            pool.wait(piece);
        else if (!pool.done(piece))
            return false;
        if (!piece.ok || (!piece.first && ((row < 0 && piece.cellBeforeRow) ||
                                           row + piece.maxRelativeRow >= sheetRows)))
            throw Fallback{};
        const PendingCells &cells = piece.cells;
        for (const PendingCells::Cell &cell : cells.cells) {
            const std::uint32_t r =
                cell.row & PendingCells::flag
                    ? std::uint32_t(row + std::int64_t(cell.row & ~PendingCells::flag))
                    : cell.row;
            if (cell.column & PendingCells::flag)
                grid.set(r, cell.column & ~PendingCells::flag, cells.text(cell.value));
            else
                grid.setShared(r, cell.column, cell.value);
        }
        pendingBytes.fetch_sub(cells.reserved, std::memory_order_relaxed);
        row = piece.endRelative ? row + piece.endRow : piece.endRow;
        piecesBytes -= piece.size;
        pieces.pop_front();
        return true;
    };

    // The part's bytes from `base` on that no piece holds yet; the head before sheetData's
    // content, kept for the skeleton.
    std::string window, head;
    std::size_t base = 0;
    bool headKept = false;
    RowCutter cutter(spacing);
    const auto keepHead = [&] {
        if (headKept)
            return;
        head.assign(window, 0, cutter.headEnd());
        window.erase(0, cutter.headEnd());
        base = cutter.headEnd();
        headKept = true;
    };
    // Gives out the bytes up to `end` as the next piece.
    const auto cutAt = [&](std::size_t end) {
        keepHead();
        auto piece = std::make_unique<Piece>();
        piece->first = given++ == 0;
        piece->size = end - base;
        while (!pieces.empty() &&
               (pieces.size() >= maxPieces || piecesBytes + piece->size > maxPiecesBytes))
            mergeFirst(true);
        piece->bytes.assign(window, 0, piece->size);
        window.erase(0, piece->size);
        base = end;
        piecesBytes += piece->size;
        pieces.push_back(std::move(piece));
        pool.give(*pieces.back());
    };

    try {
        PartStream stream(file, true);
        std::uint64_t total = 0;
        for (bool last = false; !last;) {
            const PartStream::Chunk chunk = stream.next();
            // The streaming parse says how the entry is broken.
            if (chunk.end == PartStream::End::Truncated || chunk.end == PartStream::End::TooLarge)
                return std::nullopt;
            total += chunk.size;
            if (total > *declared)
                return std::nullopt;
            last = chunk.end == PartStream::End::Last;
            window.append(chunk.data, chunk.size);
            while (const auto cut = cutter.scan(window, base, last))
                cutAt(*cut);
            if (cutter.state() == RowCutter::State::Doubtful || window.size() > maxWindowBytes)
                return std::nullopt;
            while (!pieces.empty() && mergeFirst(false)) {
            }
        }
        if (cutter.state() != RowCutter::State::Done)
            return std::nullopt;
        cutAt(cutter.tailStart());
        const std::string skeleton = head + window;
        window = std::string();
        if (!skeletonFits(skeleton, cutter.headEnd()))
            return std::nullopt;
        while (!pieces.empty())
            mergeFirst(true);
    } catch (const Fallback &) {
        return std::nullopt;
    } catch (const DataError &) {
        return std::nullopt;
    }
    return grid;
}

}  // namespace tongyin::datasource::excel
