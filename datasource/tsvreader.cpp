#include "datasource/tsvreader.h"

#include <filesystem>
#include <fstream>

#include "engine/texts.h"

namespace tongyin::datasource {

namespace {

class TsvReader : public TableReader {
public:
    TsvReader(std::string text, Text name) : text_(std::move(text)), name_(std::move(name)) {}

    std::vector<Text> tableNames() override { return {name_}; }

    std::vector<FieldInfo> fields(TextView table) override
    {
        check(table);
        std::vector<FieldInfo> out;
        std::string_view rest = body();
        for (auto &cell : split(nextLine(rest)))
            out.push_back({engine::fromUtf8(cell), FieldType::Text});
        return out;
    }

    TableData readTable(TextView table) override
    {
        TableData data;
        data.fields = fields(table);
        std::string_view rest = body();
        nextLine(rest);
        while (!rest.empty()) {
            const std::vector<std::string_view> cells = split(nextLine(rest));
            std::vector<Value> row(data.fields.size());
            for (std::size_t i = 0; i < row.size() && i < cells.size(); ++i)
                row[i] = engine::fromUtf8(cells[i]);
            data.rows.push_back(std::move(row));
        }
        return data;
    }

private:
    void check(TextView table) const
    {
        if (table != name_)
            throw DataError(Text(texts::errNoSuchTable) + Text(table));
    }
    std::string_view body() const
    {
        std::string_view v = text_;
        if (v.substr(0, 3) == "\xEF\xBB\xBF")
            v.remove_prefix(3);
        return v;
    }
    static std::string_view nextLine(std::string_view &rest)
    {
        const std::size_t lf = rest.find('\n');
        std::string_view line = rest.substr(0, lf);
        rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return line;
    }
    static std::vector<std::string_view> split(std::string_view line)
    {
        std::vector<std::string_view> cells;
        std::size_t start = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', start);
            cells.push_back(line.substr(start, tab - start));
            if (tab == std::string_view::npos)
                break;
            start = tab + 1;
        }
        return cells;
    }

    std::string text_;
    Text name_;
};

}  // namespace

std::unique_ptr<TableReader> openTsvFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw DataError(Text(texts::errCannotReadFile) + engine::fromUtf8(path));
    std::string text((std::istreambuf_iterator<char>(in)), {});
    if (in.bad())
        throw DataError(Text(texts::errCannotReadFile) + engine::fromUtf8(path));
    if (text.empty() || text == "\xEF\xBB\xBF")
        throw DataError(Text(texts::errEmptyTextSource) + engine::fromUtf8(path));
    const Text name = engine::fromUtf8(std::filesystem::path(path).stem().string());
    return std::make_unique<TsvReader>(std::move(text), name);
}

std::unique_ptr<TableReader> tsvFromText(std::string_view utf8, Text tableName)
{
    return std::make_unique<TsvReader>(std::string(utf8), std::move(tableName));
}

}  // namespace tongyin::datasource
