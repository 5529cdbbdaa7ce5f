/*
 * Turns a survey list into a workbook, a typeset document or tab-separated text. writeSurveyList
 * chooses the path: the workbook is filled cell by cell in a file on disk, the typeset formats
 * share the block document built by surveyDocument, and plain text comes from surveyText.
 * renderSurveyWorkbook makes the same workbook as bytes, by way of a temporary file. The computed
 * cells come from history::surveyCells, so the workbook and the plain text agree column for
 * column. The list must already be in survey order, because the document starts a new section
 * wherever neighbouring rows differ.
 */
#include "publish/surveydocument.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <unordered_map>

#include "engine/temporaryfiles.h"
#include "publish/formats.h"
#include "publish/surveytexts.h"
#include "publish/syllabary.h"
#include "publish/texts.h"

namespace tongyin::publish {

namespace {

using history::Categories;
using history::PositionInfo;
using history::SurveyList;
using history::SurveyRow;

// In the order of the SurveyFormat values: the two name functions below convert between index and
// enum by a cast.
constexpr std::array<std::string_view, 5> formatNames = {"xlsx", "docx", "odt", "pdf", "tsv"};

// A row stores only the index of its position, which must lie within the book's positions. The
// result refers into the book, so the book has to outlive its use.
const PositionInfo &infoOf(const SurveyList &list, const SurveyRow &row)
{
    return list.book->positions()[row.position];
}

// The 清浊 head of a 声类's column: the fricatives as the printed lists head them.
TextView voicingHead(const Categories &c)
{
    // Every fricative that is not Clear gets the voiced head; other initials go by the name of
    // their voicing.
    if (c.fricative)
        return c.voicing == history::Voicing::Clear ? texts::surveyVoicelessFricative
                                                    : texts::surveyVoicedFricative;
    return history::voicingName(c.voicing);
}

Runs hanRuns(TextView text, bool small = false)
{
    Runs runs;
    Run style;
    style.small = small;
    appendHan(runs, text, style);
    return runs;
}

// One block's table: rows of rhyme and tone, columns of 声类, in each cell the characters in the
// list's order; a character with more than one row in the list carries its gloss.
Block gridOf(const SurveyList &list, std::size_t from, std::size_t to,
             const std::unordered_map<char32_t, std::uint32_t> &readings)
{
    // The first pass collects the columns and rows that occur in this block, so that the table has
    // no empty ones; the second puts the characters in their cells.
    std::vector<int> columns;  // 声类
    std::vector<int> rows;     // rhyme * 4 + tone
    for (std::size_t i = from; i < to; ++i) {
        const PositionInfo &info = infoOf(list, list.rows[i]);
        columns.push_back(info.categories.initialType);
        // One number that sorts by rhyme first and tone second: rhyme 5 with tone 2 is 22. It
        // stays unique only while tones are 0 to 3.
        rows.push_back(info.categories.rowRhyme * 4 + info.position.tone);
    }
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // lower_bound gives the place where x would go, which is its index only because each x looked
    // up was collected above: 7 in {3, 7, 9} gives 1.
    auto indexIn = [](const std::vector<int> &v, int x) {
        return static_cast<std::size_t>(std::lower_bound(v.begin(), v.end(), x) - v.begin());
    };

    Block table;
    table.kind = Block::Kind::Table;
    // Two extra rows for the heads and one extra column for the rhyme and tone labels: 4 rows and
    // 3 columns make a table of 6 by 4. All cells exist from here on, so they can be filled in any
    // order.
    table.rows.assign(rows.size() + 2, std::vector<Runs>(columns.size() + 1));
    table.rows[0][0] = hanRuns(texts::surveyVoicingHead);
    table.rows[1][0] = hanRuns(texts::surveyInitialHead);
    std::vector<bool> headed(columns.size(), false);
    for (std::size_t i = from; i < to; ++i) {
        const SurveyRow &row = list.rows[i];
        const PositionInfo &info = infoOf(list, row);
        const Categories &c = info.categories;
        const std::size_t col = indexIn(columns, c.initialType) + 1;
        const std::size_t r = indexIn(rows, c.rowRhyme * 4 + info.position.tone) + 2;
        // The first list row that falls in a column supplies both its heads; later ones leave them
        // alone.
        if (!headed[col - 1]) {
            headed[col - 1] = true;
            table.rows[0][col] = hanRuns(voicingHead(c));
            table.rows[1][col] = hanRuns(history::initialTypeName(c.initialType));
        }
        if (table.rows[r][0].empty())
            table.rows[r][0] =
                hanRuns(history::rowRhymeName(c) + Text(history::toneName(info.position.tone)));
        const std::array<Text, history::surveyHeardColumn> cells = history::surveyCells(list, i);
        // Several rows of the list may share a cell; each appends to what is already there.
        Runs &cell = table.rows[r][col];
        appendHan(cell, cells[1], Run{});
        // The counts cover the whole list and not just this block, so a character whose readings
        // fall in different blocks has its gloss in each of them.
        if (const auto n = readings.find(row.character); n != readings.end() && n->second > 1) {
            Run small;
            small.small = true;
            appendHan(cell, cells[2], small);
        }
    }
    return table;
}

// The values offered in a heard column, as the library takes them; empty when they cannot be
// offered: a value with a comma or a quote, or a list past Excel's 255 characters.
std::vector<std::string> offeredValues(const std::vector<Text> &values)
{
    std::vector<std::string> out;
    std::size_t length = 0;
    for (const Text &v : values) {
        if (v.empty())
            continue;
        // The library joins the values with commas inside a quoted string, where either character
        // would split or end the list. One such value drops the whole offer, not just itself.
        if (v.find_first_of(u",\"") != Text::npos)
            return {};
        out.push_back(engine::toUtf8(v));
        // Bytes rather than characters: the library measures them so.
        length += out.back().size() + 1;
    }
    // Each value is counted with a comma, the last one too, so 256 here means 255 in the joined
    // list. With values of 4 bytes, 51 come to 255 and are offered; 52 come to 260 and are not.
    if (length > 256)
        return {};
    return out;
}

// Fills one sheet and returns false as soon as the sheet or a cell cannot be written. The book
// stays open in either case: closing it is the caller's part.
bool fillWorkbook(lxw_workbook *book, const SurveyList &list, const SurveyOptions &options)
{
    const std::string sheetName = engine::toUtf8(texts::surveySheetName);
    lxw_worksheet *sheet = workbook_add_worksheet(book, sheetName.c_str());
    if (!sheet)
        return false;
    const std::string han = options.faces.han, ipa = options.faces.ipa;
    // Formats belong to the workbook and are released with it, so none is freed here.
    lxw_format *head = workbook_add_format(book);
    format_set_bold(head);
    format_set_font_name(head, han.c_str());
    format_set_bottom(head, LXW_BORDER_THIN);
    lxw_format *body = workbook_add_format(book);
    format_set_font_name(body, han.c_str());
    // The heard columns hold text as typed: a tone 55 stays 55, a value 0 stays 0.
    lxw_format *heard = workbook_add_format(book);
    format_set_font_name(heard, ipa.c_str());
    format_set_num_format(heard, "@");
    // Counts only once the sheet is protected: these cells can then still be filled in.
    format_set_unlocked(heard);
    lxw_format *note = workbook_add_format(book);
    format_set_font_name(note, han.c_str());
    format_set_num_format(note, "@");

    worksheet_set_paper(sheet, options.page == PageSize::B5 ? 34 : 9);
    constexpr double widths[history::surveyColumnCount] = {7, 5, 18, 4, 4, 4, 5,
                                                           5, 5, 12, 9, 9, 7, 18};
    for (lxw_col_t c = 0; c < history::surveyColumnCount; ++c) {
        // The column's format applies to cells that are never written, which is how the empty
        // columns for the fieldworker get their font and text format. Index 13 is the last of the
        // fourteen widths, the notes.
        lxw_format *f = c >= history::surveyHeardColumn ? (c == 13 ? note : heard) : body;
        worksheet_set_column(sheet, c, c, widths[c], f);
    }
    for (lxw_col_t c = 0; c < history::surveyColumnCount; ++c)
        if (worksheet_write_string(sheet, 0, c, engine::toUtf8(history::surveyColumns[c]).c_str(),
                                   head) != LXW_NO_ERROR)
            return false;
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
        const auto r = static_cast<lxw_row_t>(i + 1);
        const std::array<Text, history::surveyHeardColumn> cells = history::surveyCells(list, i);
        // The running number is written as a number, so that it sorts as one; the loop over the
        // text cells therefore starts at column 1.
        if (worksheet_write_number(sheet, r, 0, static_cast<double>(i + 1), body) != LXW_NO_ERROR)
            return false;
        for (lxw_col_t c = 1; c < history::surveyHeardColumn; ++c)
            if (worksheet_write_string(sheet, r, c, engine::toUtf8(cells[c]).c_str(), body) !=
                LXW_NO_ERROR)
                return false;
    }
    // Row 0 holds the heads, so the number of list rows is also the index of the last one: 120
    // rows fill sheet rows 1 to 120.
    const auto last = static_cast<lxw_row_t>(list.rows.size());
    worksheet_freeze_panes(sheet, 1, 0);
    worksheet_autofilter(sheet, 0, 0, last, history::surveyColumnCount - 1);

    const std::string title = engine::toUtf8(texts::surveyValidationTitle);
    const std::string message = engine::toUtf8(texts::surveyValidationMessage);
    // Without rows the range from 1 to `last` would run backwards, so nothing is offered.
    for (std::size_t k = 0; k < 3 && last > 0; ++k) {
        std::vector<std::string> values = offeredValues(options.values[k]);
        if (values.empty())
            continue;
        std::vector<char *> pointers;
        // The pointers lead into the strings of `values`, which must not change or go away before
        // the library call below. The closing null is how the library finds the end of the list.
        for (std::string &v : values)
            pointers.push_back(v.data());
        pointers.push_back(nullptr);
        lxw_data_validation v{};
        v.validate = LXW_VALIDATION_TYPE_LIST;
        v.value_list = pointers.data();
        v.ignore_blank = LXW_VALIDATION_ON;
        v.dropdown = LXW_VALIDATION_ON;
        // A fieldworker may hear a value the dialect has not shown yet: warn, never forbid.
        v.error_type = LXW_VALIDATION_ERROR_TYPE_WARNING;
        v.error_title = const_cast<char *>(title.c_str());
        v.error_message = const_cast<char *>(message.c_str());
        const auto col = static_cast<lxw_col_t>(history::surveyHeardColumn + k);
        worksheet_data_validation_range(sheet, 1, col, last, col, &v);
    }
    return true;
}

}  // namespace

std::string surveyFormatName(SurveyFormat format)
{
    return std::string(formatNames[static_cast<std::size_t>(format)]);
}

// The match is exact, case included: "xlsx" is found, "XLSX" gives nothing.
std::optional<SurveyFormat> surveyFormatFromName(std::string_view name)
{
    for (std::size_t i = 0; i < formatNames.size(); ++i)
        if (name == formatNames[i])
            return static_cast<SurveyFormat>(i);
    return std::nullopt;
}

// Builds a title, then for each section a heading and its table. The list is read only through
// indices and neighbours, and an empty list gives a document with the title alone.
Document surveyDocument(const SurveyList &list, const SurveyOptions &options)
{
    Document doc;
    doc.faces = options.faces;
    doc.page = options.page;
    doc.bodyPoints = 10.5;
    doc.smallPoints = 6.5;
    Block title;
    title.kind = Block::Kind::Title;
    title.runs = hanRuns(options.title.empty() ? Text(texts::surveyTitle) : options.title);
    doc.blocks.push_back(std::move(title));

    // Counted over the whole list before any table is made, because gridOf needs the final counts
    // to decide on glosses.
    std::unordered_map<char32_t, std::uint32_t> readings;
    for (const SurveyRow &row : list.rows)
        ++readings[row.character];
    // The rows of one 摄·呼·等 are next to each other in the survey order.
    auto blockKey = [&](std::size_t i) {
        // Packs group, rounding and division into one number: group 3, rounded, division 2 is (3 *
        // 2 + 1) * 4 + 2 = 30, and unrounded 26. Keys stay distinct while the divisions span no
        // more than four consecutive values.
        const PositionInfo &info = infoOf(list, list.rows[i]);
        return (info.categories.rhymeGroup * 2 + (info.categories.rounded ? 1 : 0)) * 4 +
               info.position.division;
    };
    for (std::size_t from = 0; from < list.rows.size();) {
        std::size_t to = from + 1;
        // Only neighbours are compared, so a key that came back later in the list would open a
        // second section with the same heading.
        while (to < list.rows.size() && blockKey(to) == blockKey(from))
            ++to;
        const std::array<Text, history::surveyHeardColumn> cells = history::surveyCells(list, from);
        Block heading;
        heading.kind = Block::Kind::Heading;
        // Taken from the section's first row and used for all of it.
        heading.runs = hanRuns(cells[3] + cells[4] + cells[5]);
        doc.blocks.push_back(std::move(heading));
        doc.blocks.push_back(gridOf(list, from, to, readings));
        from = to;
    }
    return doc;
}

std::string surveyText(const SurveyList &list)
{
    engine::Utf8Writer out;
    // A first estimate of 64 bytes a row, to save regrowing; it is no limit.
    out.reserve(list.rows.size() * 64 + 64);
    Text line;
    for (std::size_t c = 0; c < history::surveyColumnCount; ++c) {
        if (c > 0)
            line += u'\t';
        line += history::surveyColumns[c];
    }
    line += u'\n';
    out.append(line);
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
        const std::array<Text, history::surveyHeardColumn> cells = history::surveyCells(list, i);
        line.clear();
        // Cells are copied as they are, with no quoting, so a tab or line break within one would
        // shift the columns.
        for (const Text &cell : cells) {
            line += cell;
            line += u'\t';
        }
        // The last computed cell has already been followed by a tab, so three more are enough to
        // mark off four empty columns, matching the head line.
        line += u"\t\t\t\n";  // 声 韵 调 备注, empty
        out.append(line);
    }
    return std::move(out.finish());
}

namespace {

// The workbook written to path, a file that exists; false when it could not be, and failure
// then says why when a file-size limit was passed (naming `target`), else is left empty.
bool writeWorkbookFile(const SurveyList &list, const SurveyOptions &options,
                       const std::string &path, const std::filesystem::path &target, Text &failure)
{
    // Set up before the library opens the file and asked only after the workbook is closed, so
    // that it spans all the writing.
    const detail::FileSizeWatch size;
    lxw_workbook_options bookOptions{};
    lxw_workbook *book = workbook_new_opt(path.c_str(), &bookOptions);
    bool ok = book != nullptr;
    if (ok) {
        ok = fillWorkbook(book, list, options);
        // workbook_close stands first so that && cannot skip it: it must run after a failed fill
        // too, since it also releases the workbook.
        ok = workbook_close(book) == LXW_NO_ERROR && ok;
    }
    // Asked whatever `ok` says, so that passing the limit is reported with its own reason.
    if (size.passed()) {
        failure = Text(texts::exportCannotWrite) + engine::fromUtf8(target.string()) + u"\n" +
                  Text(texts::writeCauseFileSize);
        return false;
    }
    return ok;
}

}  // namespace

RenderResult renderSurveyWorkbook(const SurveyList &list, const SurveyOptions &options)
{
    // The library writes to a named file only: a private one in the temporary folder, else in
    // /tmp when that folder is missing, which an interrupt removes too.
    std::error_code ec;
    // The form with an error code reports a missing folder through `ec` where the other would
    // throw.
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec)
        folder = "/tmp";
    // mkstemp needs the six X at the very end and overwrites them in place, so this is a string
    // that can be changed, and afterwards it holds the real name.
    std::string path = (folder / ".tongyin-survey-XXXXXX").string();
    RenderResult r;
    // Created and registered with the cleanup's signals held: none falls between the two.
    engine::CleanupSignalsHeld held;
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
        r.message = Text(texts::exportCannotCreate) + engine::fromUtf8(folder.string());
        return r;
    }
    // Lives to the end of the function, beyond the writing and the reading back.
    const engine::TemporaryFileGuard registered(path);
    held.end();
    ::close(fd);
    // The folder is passed as the target, so a message names a place the user knows and not the
    // temporary file.
    bool ok = writeWorkbookFile(list, options, path, folder, r.message);
    // takeFile is on the left of && so that it runs even when the writing failed.
    ok = detail::takeFile(path, r.bytes) && ok;
    // A reason already given goes before the general one below. The bytes are cleared because
    // takeFile may have read an incomplete workbook.
    if (!r.message.empty()) {
        r.bytes.clear();
        return r;
    }
    if (!ok)
        return detail::failed(Format::Xlsx);
    r.ok = true;
    return r;
}

WriteResult writeSurveyList(const SurveyList &list, SurveyFormat format,
                            const std::filesystem::path &target, const SurveyOptions &options)
{
    // An empty list is refused before the target is touched, so an existing file there stays as it
    // is.
    if (list.rows.empty())
        return {false, Text(texts::surveyNothing)};
    switch (format) {
    case SurveyFormat::Xlsx:
        // Written by the library straight into the new file beside the target.
        return detail::writeReplacing(target, [&](int, const std::string &path, Text &failure) {
            if (writeWorkbookFile(list, options, path, target, failure))
                return detail::syncByName(path);
            // Keeps the reason that writeWorkbookFile gave for a passed size limit; other failures
            // to write the workbook get the general message.
            if (failure.empty())
                failure = detail::failed(Format::Xlsx).message;
            return false;
        });
    case SurveyFormat::Docx:
        return writeDocument(surveyDocument(list, options), Format::Docx, target);
    case SurveyFormat::Odt:
        return writeDocument(surveyDocument(list, options), Format::Odt, target);
    case SurveyFormat::Pdf:
        return writeDocument(surveyDocument(list, options), Format::Pdf, target);
    case SurveyFormat::Tsv:
        // Leaves the switch for the plain text below, the one format that uses nothing from the
        // options.
        break;
    }
    return writeFileReplacing(target, surveyText(list));
}

}  // namespace tongyin::publish
