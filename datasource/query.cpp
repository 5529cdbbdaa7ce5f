#include "datasource/query.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "datasource/names.h"
#include "datasource/texts.h"

namespace tongyin::datasource {

using engine::DataErrorCode;

// ---- Query texts --------------------------------------------------------------------------

namespace {

class Scanner {
public:
    explicit Scanner(TextView text) : text_(text) {}

    void skipBlanks()
    {
        while (pos_ < text_.size() && engine::isTrimmable(text_[pos_]))
            ++pos_;
    }
    bool atEnd()
    {
        skipBlanks();
        return pos_ == text_.size();
    }
    // A keyword, letter case ignored, followed by a blank or the end.
    bool keyword(TextView word)
    {
        skipBlanks();
        if (text_.size() - pos_ < word.size() ||
            !engine::equalsIgnoreCase(text_.substr(pos_, word.size()), word))
            return false;
        const std::size_t after = pos_ + word.size();
        if (after < text_.size() && !engine::isTrimmable(text_[after]) && text_[after] != u'[')
            return false;
        pos_ = after;
        return true;
    }
    bool symbol(char16_t c)
    {
        skipBlanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // [name with ]] for ]] or a bare name (no blanks, brackets or separators).
    std::optional<Text> name()
    {
        skipBlanks();
        if (pos_ >= text_.size())
            return std::nullopt;
        Text out;
        if (text_[pos_] == u'[') {
            ++pos_;
            while (pos_ < text_.size()) {
                const char16_t c = text_[pos_++];
                if (c == u']') {
                    if (pos_ < text_.size() && text_[pos_] == u']') {
                        out.push_back(u']');
                        ++pos_;
                        continue;
                    }
                    return out;
                }
                out.push_back(c);
            }
            return std::nullopt;  // unterminated
        }
        while (pos_ < text_.size() && !engine::isTrimmable(text_[pos_]) && text_[pos_] != u'[' &&
               text_[pos_] != u']' && text_[pos_] != u';' && text_[pos_] != u',')
            out.push_back(text_[pos_++]);
        if (out.empty())
            return std::nullopt;
        return out;
    }

private:
    TextView text_;
    std::size_t pos_ = 0;
};

[[noreturn]] void unsupported(TextView text)
{
    throw DataError(DataErrorCode::UnsupportedQuery, Text(text));
}

}  // namespace

ParsedQuery parseQuery(TextView text)
{
    Scanner s(text);
    ParsedQuery q;
    if (!s.keyword(u"select") || !s.symbol(u'*') || !s.keyword(u"from"))
        unsupported(text);
    auto table = s.name();
    if (!table)
        unsupported(text);
    q.table = std::move(*table);
    if (s.keyword(u"order")) {
        if (!s.keyword(u"by"))
            unsupported(text);
        auto field = s.name();
        if (!field)
            unsupported(text);
        q.orderBy = std::move(*field);
        s.keyword(u"asc");
    }
    s.symbol(u';');
    if (!s.atEnd())
        unsupported(text);
    return q;
}

Text bracketed(TextView name)
{
    Text out(1, u'[');
    for (char16_t c : name) {
        out.push_back(c);
        if (c == u']')
            out.push_back(u']');
    }
    out.push_back(u']');
    return out;
}

Text accessLoadQuery(TextView table, TextView idField)
{
    return u"select * from " + bracketed(table) + u" order by " + bracketed(idField);
}

Text excelLoadQuery(TextView sheet) { return u"select * from " + bracketed(sheet); }

// ---- Ordering -----------------------------------------------------------------------------

namespace {

bool isNumeric(FieldType t)
{
    return t == FieldType::Integer || t == FieldType::Real || t == FieldType::Currency ||
           t == FieldType::Boolean;
}

double numberOf(const Text &text)
{
    // Most keys are plain whole numbers, which read exactly without a detour through strtod.
    if (!text.empty() && text.size() <= 15) {
        std::size_t i = text[0] == u'-' ? 1 : 0;
        std::int64_t n = 0;
        bool digits = i < text.size();
        for (; i < text.size() && digits; ++i) {
            digits = text[i] >= u'0' && text[i] <= u'9';
            n = n * 10 + (text[i] - u'0');
        }
        if (digits)
            return static_cast<double>(text[0] == u'-' ? -n : n);
    }
    const std::string utf8 = engine::toUtf8(text);
    char *end = nullptr;
    const double v = std::strtod(utf8.c_str(), &end);
    return end == utf8.c_str() ? 0.0 : v;
}

int compareIgnoringCase(const Text &a, const Text &b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = engine::foldCase(a[i]);
        const char16_t y = engine::foldCase(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void orderRows(TableData &data, std::size_t field)
{
    auto &rows = data.rows;
    const auto order =
        orderOfRows(data.fields[field].type, rows.size(),
                    [&rows, field](std::size_t i) -> const Value & { return rows[i][field]; });
    if (!order)
        return;
    std::vector<std::vector<Value>> sorted;
    sorted.reserve(rows.size());
    for (const std::size_t i : *order)
        sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

std::size_t fieldIndex(const TableData &data, TextView name)
{
    if (const auto found = findName(data.fields, name, &FieldInfo::name))
        return *found;
    throw DataError(DataErrorCode::NoSuchField, Text(name));
}

}  // namespace

std::optional<std::vector<std::size_t>> orderOfRows(
    FieldType type, std::size_t count, const std::function<const Value &(std::size_t)> &value)
{
    std::vector<std::size_t> order;
    if (isNumeric(type)) {
        std::vector<std::pair<double, std::size_t>> keys;
        std::vector<char> nulls(count);
        keys.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const Value &v = value(i);
            nulls[i] = !v;
            keys.emplace_back(v ? numberOf(*v) : -HUGE_VAL, i);
        }
        auto before = [&nulls](const auto &a, const auto &b) {
            const bool an = nulls[a.second], bn = nulls[b.second];
            if (an != bn)
                return an;
            return a.first < b.first;
        };
        // A file is most often in its ID order already: then nothing moves. (A value that
        // reads as NaN orders with nothing, so its table is always sorted as it comes.)
        const bool comparable = std::none_of(keys.begin(), keys.end(),
                                             [](const auto &k) { return std::isnan(k.first); });
        if (comparable && std::is_sorted(keys.begin(), keys.end(), before))
            return std::nullopt;
        std::stable_sort(keys.begin(), keys.end(), before);
        order.reserve(count);
        for (const auto &k : keys)
            order.push_back(k.second);
        return order;
    }
    auto before = [&value](std::size_t a, std::size_t b) {
        const Value &x = value(a);
        const Value &y = value(b);
        if (!x || !y)
            return !x && y;
        return compareIgnoringCase(*x, *y) < 0;
    };
    bool sorted = true;
    for (std::size_t i = 1; i < count && sorted; ++i)
        sorted = !before(i, i - 1);
    if (sorted)
        return std::nullopt;
    order.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), before);
    return order;
}

// ---- The cursor ---------------------------------------------------------------------------

void Query::notify()
{
    if (disabled_ > 0) {
        pendingNotify_ = true;
        return;
    }
    pendingNotify_ = false;
    if (listener_)
        listener_();
}

void Query::close()
{
    if (!open_)
        return;
    open_ = false;
    data_ = TableData{};
    stream_.reset();
    resolved_.clear();
    row_ = 0;
    notify();
}

void Query::open()
{
    close();
    if (!connection_ || !connection_->isOpen())
        throw DataError(DataErrorCode::NotConnected);
    const ParsedQuery q = parseQuery(text_);
    if (streaming_) {
        if (auto stream = q.orderBy ? connection_->streamOrderedTable(q.table, *q.orderBy)
                                    : connection_->streamTable(q.table)) {
            data_ = TableData{};
            data_.fields = stream->fields();
            stream_ = std::move(stream);
            table_ = q.table;
            orderBy_ = q.orderBy;
            resolved_.clear();
            open_ = true;
            row_ = 0;
            notify();
            return;
        }
    }
    TableData data = connection_->readTable(q.table);
    if (q.orderBy)
        orderRows(data, fieldIndex(data, *q.orderBy));
    data_ = std::move(data);
    resolved_.clear();
    open_ = true;
    row_ = 0;
    notify();
}

std::size_t Query::recordCount() const
{
    if (!open_)
        return 0;
    return stream_ ? stream_->rowCount() : data_.rows.size();
}

void Query::readIn()
{
    if (!stream_)
        return;
    TableData data = connection_->readTable(table_);
    if (orderBy_)
        orderRows(data, fieldIndex(data, *orderBy_));
    data_.rows = std::move(data.rows);
    stream_.reset();
}

void Query::disableControls() { ++disabled_; }

void Query::enableControls()
{
    if (disabled_ > 0 && --disabled_ == 0)
        notify();
}

void Query::first()
{
    if (!open_)
        throw DataError(DataErrorCode::QueryNotOpen);
    readIn();
    row_ = 0;
}

void Query::next()
{
    if (!open_)
        throw DataError(DataErrorCode::QueryNotOpen);
    if (row_ < data_.rows.size())
        ++row_;
}

bool Query::eof() const { return !open_ || row_ >= data_.rows.size(); }

std::size_t Query::recNo() const { return open_ && row_ < data_.rows.size() ? row_ + 1 : 0; }

std::size_t Query::resolve(TextView name) const
{
    for (const auto &[known, index] : resolved_)
        if (known == name)
            return index;
    const std::size_t field = fieldIndex(data_, name);
    resolved_.emplace_back(Text(name), field);
    return field;
}

Text Query::fieldAsString(TextView name) const
{
    if (!open_)
        throw DataError(DataErrorCode::QueryNotOpen);
    const std::size_t field = resolve(name);
    if (row_ >= data_.rows.size())
        throw DataError(DataErrorCode::NoCurrentRow);
    const auto &row = data_.rows[row_];
    if (field >= row.size() || !row[field])
        return Text();
    return *row[field];
}

namespace {

// A large table's rows are split on a thread of their own, a few batches ahead of the sink,
// which takes them in order on the calling thread: reading the text and building the columns
// run side by side.
constexpr std::size_t readAheadFromRows = std::size_t(1) << 16;
constexpr std::size_t batchRows = std::size_t(1) << 13;
constexpr std::size_t batchesAhead = 4;

// Every row of the stream into the sink, exactly as one thread would hand them over: the
// rows before a failure of the stream, then the failure. False (nothing read) when no thread
// can be started.
bool walkReadingAhead(RowStream &stream, const std::size_t *fields, std::size_t count,
                      engine::RecordCursor::RowSink &sink)
{
    struct Batch {
        std::vector<std::string_view> cells;
        std::size_t rows = 0;
    };
    std::vector<Batch> batches(batchesAhead);
    for (Batch &b : batches)
        b.cells.resize(batchRows * count);
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t filled = 0, taken = 0;  // batches handed over, batches the sink is done with
    bool done = false, stop = false;
    std::exception_ptr failure;

    const auto read = [&] {
        for (;;) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || filled - taken < batchesAhead; });
                if (stop)
                    return;
            }
            Batch &b = batches[filled % batchesAhead];
            b.rows = 0;
            bool last = false;
            std::exception_ptr failed;
            try {
                while (b.rows < batchRows &&
                       stream.nextUtf8(fields, count, b.cells.data() + b.rows * count))
                    ++b.rows;
                last = b.rows < batchRows;
            } catch (...) {
                failed = std::current_exception();
                last = true;
            }
            {
                std::lock_guard lock(mutex);
                ++filled;
                done = last;
                failure = failed;
            }
            changed.notify_all();
            if (last)
                return;
        }
    };
    std::thread reader;
    try {
        reader = std::thread(read);
    } catch (const std::system_error &) {
        return false;
    }
    // However the walk ends, the reader stops and is joined before the batches go.
    struct Joiner {
        std::thread &reader;
        std::mutex &mutex;
        std::condition_variable &changed;
        bool &stop;
        ~Joiner()
        {
            {
                std::lock_guard lock(mutex);
                stop = true;
            }
            changed.notify_all();
            reader.join();
        }
    } joiner{reader, mutex, changed, stop};

    for (;;) {
        const Batch *b;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return filled > taken || done; });
            if (filled == taken) {
                if (failure)
                    std::rethrow_exception(failure);
                return true;
            }
            b = &batches[taken % batchesAhead];
        }
        for (std::size_t r = 0; r < b->rows; ++r)
            sink.rowUtf8(b->cells.data() + r * count);
        {
            std::lock_guard lock(mutex);
            ++taken;
        }
        changed.notify_all();
    }
}

}  // namespace

void Query::walk(const TextView *names, std::size_t count, RowSink &sink)
{
    if (!open_)
        throw DataError(DataErrorCode::QueryNotOpen);
    std::vector<std::size_t> fields;
    std::vector<TextView> cells(count);
    // The names are resolved at the first row, in the order asked, as fieldAsString would:
    // an empty result asks for none of them.
    auto resolveAll = [&] {
        for (std::size_t k = 0; k < count; ++k) {
            try {
                fields.push_back(resolve(names[k]));
            } catch (...) {
                // The first row's values of the fields before the missing one, as reading
                // them by name would have given them.
                if (k > 0) {
                    if (stream_) {
                        stream_->next(fields.data(), k, cells.data());
                    } else {
                        const auto &row = data_.rows[0];
                        for (std::size_t j = 0; j < k; ++j)
                            cells[j] = fields[j] < row.size() && row[fields[j]]
                                           ? TextView(*row[fields[j]])
                                           : TextView();
                    }
                }
                sink.partialRow(cells.data(), k);
                throw;
            }
        }
    };
    if (stream_) {
        stream_->rewind();
        if (stream_->rowCount() == 0)
            return;
        resolveAll();
        if (stream_->hasUtf8() && sink.takesUtf8()) {
            if (stream_->keepsUtf8Views() && stream_->rowCount() >= readAheadFromRows &&
                walkReadingAhead(*stream_, fields.data(), count, sink))
                return;
            std::vector<std::string_view> bytes(count);
            while (stream_->nextUtf8(fields.data(), count, bytes.data()))
                sink.rowUtf8(bytes.data());
            return;
        }
        while (stream_->next(fields.data(), count, cells.data()))
            sink.row(cells.data());
        return;
    }
    row_ = 0;
    if (data_.rows.empty())
        return;
    resolveAll();
    for (; row_ < data_.rows.size(); ++row_) {
        const auto &row = data_.rows[row_];
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t f = fields[k];
            cells[k] = f < row.size() && row[f] ? TextView(*row[f]) : TextView();
        }
        sink.row(cells.data());
    }
}

}  // namespace tongyin::datasource
