#include "datasource/tsvreader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "datasource/texts.h"

namespace tongyin::datasource {

namespace {

using engine::DataErrorCode;

[[noreturn]] void tooLarge(TextView before, std::size_t limit, TextView after)
{
    throw DataError(DataErrorCode::BadText, Text(before) + engine::decimal(limit) + Text(after));
}

std::string_view withoutBom(std::string_view v)
{
    if (v.substr(0, 3) == "\xEF\xBB\xBF")
        v.remove_prefix(3);
    return v;
}

std::string_view nextLine(std::string_view &rest)
{
    const std::size_t lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// The cells of a line, at most `most` of them: cells past a table's last field are never
// built.
void split(std::string_view line, std::vector<std::string_view> &cells, std::size_t most)
{
    cells.clear();
    std::size_t start = 0;
    while (cells.size() < most) {
        const std::size_t tab = line.find('\t', start);
        cells.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos)
            break;
        start = tab + 1;
    }
}

// The number of lines that nextLine() takes from text before it is empty, and the length of
// the longest.
struct LineCount {
    std::size_t lines = 0;
    std::size_t longest = 0;
};
LineCount countLines(std::string_view text)
{
    LineCount count;
    for (const char *p = text.data(), *end = p + text.size(); p < end; ++count.lines) {
        const void *lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        const char *next = lf ? static_cast<const char *>(lf) + 1 : end;
        std::size_t length = static_cast<std::size_t>(next - p) - (lf ? 1 : 0);
        if (length > 0 && p[length - 1] == '\r')
            --length;
        count.longest = std::max(count.longest, length);
        p = next;
    }
    return count;
}

// The rows as the text is split, only the cells asked for decoded, into buffers reused from
// row to row. Shares the text with its reader, so either may go first.
class TsvStream : public RowStream {
public:
    TsvStream(std::shared_ptr<const std::string> text, const std::vector<FieldInfo> &fields,
              std::size_t rows)
        : text_(std::move(text)), fields_(fields), rows_(rows)
    {
        rewind();
    }

    const std::vector<FieldInfo> &fields() const override { return fields_; }
    std::size_t rowCount() const override { return rows_; }
    void rewind() override
    {
        rest_ = withoutBom(*text_);
        nextLine(rest_);
    }

    bool next(const std::size_t *fields, std::size_t count, TextView *cells) override
    {
        if (rest_.empty())
            return false;
        std::size_t most = 0;
        for (std::size_t k = 0; k < count; ++k)
            most = std::max(most, fields[k] + 1);
        split(nextLine(rest_), cells_, most);
        if (buffers_.size() < count)
            buffers_.resize(count);
        for (std::size_t k = 0; k < count; ++k) {
            Text &b = buffers_[k];
            b.clear();
            if (fields[k] < cells_.size())
                engine::appendFromUtf8(b, cells_[fields[k]]);
            cells[k] = b;
        }
        return true;
    }

    bool hasUtf8() const override { return true; }
    bool keepsUtf8Views() const override { return true; }
    bool nextUtf8(const std::size_t *fields, std::size_t count, std::string_view *cells) override
    {
        if (rest_.empty())
            return false;
        std::size_t most = 0;
        for (std::size_t k = 0; k < count; ++k)
            most = std::max(most, fields[k] + 1);
        // nextLine and split in one pass over the line's bytes.
        const char *p = rest_.data();
        const char *const end = p + rest_.size();
        const void *lf = std::memchr(p, '\n', rest_.size());
        const char *lineEnd = lf ? static_cast<const char *>(lf) : end;
        rest_ = lf ? std::string_view(lineEnd + 1, static_cast<std::size_t>(end - lineEnd - 1))
                   : std::string_view();
        if (lineEnd > p && lineEnd[-1] == '\r')
            --lineEnd;
        cells_.clear();
        while (cells_.size() < most) {
            const char *t = p;
            while (t < lineEnd && *t != '\t')
                ++t;
            cells_.emplace_back(p, static_cast<std::size_t>(t - p));
            if (t == lineEnd)
                break;
            p = t + 1;
        }
        for (std::size_t k = 0; k < count; ++k)
            cells[k] = fields[k] < cells_.size() ? cells_[fields[k]] : std::string_view();
        return true;
    }

private:
    std::shared_ptr<const std::string> text_;
    const std::vector<FieldInfo> fields_;
    std::size_t rows_;
    std::string_view rest_;
    std::vector<std::string_view> cells_;
    std::vector<Text> buffers_;
};

class TsvReader : public TableReader {
public:
    TsvReader(std::string text, Text name, const TsvLimits &limits)
        : text_(std::make_shared<const std::string>(std::move(text))), name_(std::move(name))
    {
        if (text_->size() > limits.maxBytes)
            tooLarge(texts::tsvTooLargeBefore, limits.maxBytes, texts::tsvBytesAfter);
        const std::string_view body = withoutBom(*text_);
        // A line's own LF (and CR) is not part of its length.
        const LineCount lines = countLines(body);
        if (lines.longest > limits.maxLineBytes)
            tooLarge(texts::tsvLineTooLongBefore, limits.maxLineBytes, texts::tsvBytesAfter);
        std::string_view rest = body;
        const std::string_view header = nextLine(rest);
        std::vector<std::string_view> cells;
        split(header, cells, limits.maxFields + 1);
        if (cells.size() > limits.maxFields)
            tooLarge(texts::tsvTooManyFieldsBefore, limits.maxFields, texts::tsvFieldsAfter);
        for (std::string_view cell : cells)
            fields_.push_back({engine::fromUtf8(cell), FieldType::Text});
        records_ = lines.lines == 0 ? 0 : lines.lines - 1;  // all but the header line
        if (records_ > limits.maxCells / fields_.size())
            tooLarge(texts::tsvTooManyCellsBefore, limits.maxCells, texts::tsvCellsAfter);
    }

    std::vector<Text> tableNames() override { return {name_}; }

    std::vector<FieldInfo> fields(TextView table) override
    {
        check(table);
        return fields_;
    }

    TableData readTable(TextView table) override
    {
        check(table);
        TableData data;
        data.fields = fields_;
        std::string_view rest = withoutBom(*text_);
        nextLine(rest);
        data.rows.reserve(records_);
        std::vector<std::string_view> cells;  // reused: one allocation for the whole table
        while (!rest.empty()) {
            split(nextLine(rest), cells, fields_.size());
            std::vector<Value> row(fields_.size());
            for (std::size_t i = 0; i < cells.size(); ++i)
                row[i] = engine::fromUtf8(cells[i]);
            data.rows.push_back(std::move(row));
        }
        return data;
    }

    std::unique_ptr<RowStream> streamTable(TextView table) override
    {
        check(table);
        return std::make_unique<TsvStream>(text_, fields_, records_);
    }

private:
    void check(TextView table) const
    {
        if (table != name_)
            throw DataError(DataErrorCode::NoSuchTable, Text(table));
    }

    std::shared_ptr<const std::string> text_;
    Text name_;
    std::vector<FieldInfo> fields_;
    std::size_t records_ = 0;
};

}  // namespace

std::unique_ptr<TableReader> openTsvFile(const std::string &path, const TsvLimits &limits)
{
    const Text where = engine::fromUtf8(path);
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        throw DataError(DataErrorCode::CannotRead, {}, where);
    // A pipe is read up to the limits; a folder or a device is not a text.
    if (!S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode))
        throw DataError(DataErrorCode::NotAFile, {}, where);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw DataError(DataErrorCode::CannotRead, {}, where);
    std::string text;
    const bool sized =
        S_ISREG(status.st_mode) && static_cast<std::uintmax_t>(status.st_size) <= limits.maxBytes;
    if (sized)
        text.reserve(static_cast<std::size_t>(status.st_size));  // one allocation
    // The limits hold while reading, so that an endless line or pipe is refused once past
    // them, not after it has filled the memory.
    std::size_t lineStart = 0;
    if (sized && status.st_size > 0) {
        // A regular file within the bounds: read straight into place (the lines' lengths are
        // measured once it is in).
        text.resize(static_cast<std::size_t>(status.st_size));
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(in.gcount()));
        if (const void *lf = ::memrchr(text.data(), '\n', text.size()))
            lineStart = std::size_t(static_cast<const char *>(lf) - text.data()) + 1;
    }
    char chunk[1 << 16];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        const auto n = static_cast<std::size_t>(in.gcount());
        text.append(chunk, n);
        if (text.size() > limits.maxBytes)
            tooLarge(texts::tsvTooLargeBefore, limits.maxBytes, texts::tsvBytesAfter);
        if (const void *lf = ::memrchr(chunk, '\n', n))
            lineStart = text.size() - n + std::size_t(static_cast<const char *>(lf) - chunk) + 1;
        if (text.size() - lineStart > limits.maxLineBytes + 4)  // room for a BOM and a CR
            tooLarge(texts::tsvLineTooLongBefore, limits.maxLineBytes, texts::tsvBytesAfter);
    }
    if (in.bad())
        throw DataError(DataErrorCode::CannotRead, {}, where);
    if (withoutBom(text).empty())
        throw DataError(DataErrorCode::BadText, Text(texts::errEmptyTextSource), where);
    const Text name = engine::fromUtf8(std::filesystem::path(path).stem().string());
    return std::make_unique<TsvReader>(std::move(text), name, limits);
}

std::unique_ptr<TableReader> tsvFromText(std::string_view utf8, Text tableName,
                                         const TsvLimits &limits)
{
    return std::make_unique<TsvReader>(std::string(utf8), std::move(tableName), limits);
}

}  // namespace tongyin::datasource
