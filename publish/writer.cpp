#include "publish/writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "engine/temporaryfiles.h"
#include "publish/export.h"
#include "publish/formats.h"
#include "publish/texts.h"

namespace tongyin::publish {

namespace detail {

RenderResult failed(Format format)
{
    RenderResult r;
    r.message = Text(texts::exportRenderFailed) + engine::fromUtf8(formatName(format));
    return r;
}

namespace {

void appendEscapedCodePoint(std::string &out, char32_t c)
{
    switch (c) {
    case U'&':
        out += "&amp;";
        return;
    case U'<':
        out += "&lt;";
        return;
    case U'>':
        out += "&gt;";
        return;
    case U'"':
        out += "&quot;";
        return;
    default:
        break;
    }
    if ((c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || c == 0xFFFE || c == 0xFFFF)
        c = 0xFFFD;
    engine::appendUtf8(out, c);
}

}  // namespace

void appendXmlEscaped(std::string &out, TextView text)
{
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = engine::nextCodePoint(text, i);
        appendEscapedCodePoint(out, c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
    }
}

void appendXmlEscaped(std::string &out, std::string_view utf8)
{
    appendXmlEscaped(out, engine::fromUtf8(utf8));
}

std::vector<double> columnWeights(const Block &table)
{
    std::vector<double> weights;
    for (const auto &row : table.rows) {
        if (weights.size() < row.size())
            weights.resize(row.size(), 2);
        for (std::size_t c = 0; c < row.size(); ++c) {
            double length = 0;
            for (const Run &r : row[c])
                for (char16_t u : r.text)
                    if (u < 0xDC00 || u >= 0xE000)  // a surrogate pair counts once
                        length += r.small ? 0.7 : 1;
            weights[c] = std::max(weights[c], length);
        }
    }
    return weights;
}

std::vector<std::vector<double>> tableWidths(const Document &doc, double available, double padding)
{
    struct Measure {
        std::vector<double> natural, least;
    };
    const double body = doc.bodyPoints;
    auto measure = [&](const Block &b, Measure &m) {
        for (const auto &row : b.rows) {
            if (m.natural.size() < row.size()) {
                m.natural.resize(row.size(), 0);
                m.least.resize(row.size(), 0);
            }
            for (std::size_t c = 0; c < row.size(); ++c) {
                const Runs &cell = row[c];
                if (cell.empty())
                    continue;
                const double w = estimatedEms(cell) * body + 2 * padding;
                bool ipa = true;
                for (const Run &r : cell)
                    ipa = ipa && r.face == Face::Ipa;
                m.natural[c] = std::max(m.natural[c], w);
                m.least[c] = std::max(m.least[c], ipa ? w : body * 1.2 + 2 * padding);
            }
        }
    };
    std::vector<Measure> groups;
    for (const Block &b : doc.blocks)
        if (b.kind == Block::Kind::Table && b.widthGroup >= 0) {
            if (groups.size() <= static_cast<std::size_t>(b.widthGroup))
                groups.resize(b.widthGroup + 1);
            measure(b, groups[b.widthGroup]);
        }
    std::vector<std::vector<double>> out(doc.blocks.size());
    for (std::size_t i = 0; i < doc.blocks.size(); ++i) {
        const Block &b = doc.blocks[i];
        if (b.kind != Block::Kind::Table)
            continue;
        Measure own;
        if (b.widthGroup < 0)
            measure(b, own);
        Measure m = b.widthGroup < 0 ? own : groups[b.widthGroup];
        const std::size_t columns = m.natural.size();
        double sumNatural = 0, sumLeast = 0;
        for (std::size_t c = 0; c < columns; ++c) {
            m.natural[c] = std::max(m.natural[c], body * 1.5 + 2 * padding);
            m.least[c] = std::min(std::max(m.least[c], body * 1.5 + 2 * padding), m.natural[c]);
            sumNatural += m.natural[c];
            sumLeast += m.least[c];
        }
        std::vector<double> &widths = out[i];
        widths.resize(columns);
        if (sumNatural <= available) {
            for (std::size_t c = 0; c < columns; ++c)
                widths[c] = m.natural[c] + (available - sumNatural) / double(columns);
        } else if (sumLeast <= available) {
            const double spare = available - sumLeast, wanted = sumNatural - sumLeast;
            for (std::size_t c = 0; c < columns; ++c)
                widths[c] =
                    m.least[c] + (wanted > 0 ? spare * (m.natural[c] - m.least[c]) / wanted : 0);
        } else {
            for (std::size_t c = 0; c < columns; ++c)
                widths[c] = m.least[c] * available / sumLeast;
        }
    }
    return out;
}

std::vector<const std::string *> fallbackFamilies(const Faces &faces, Face face)
{
    switch (face) {
    case Face::Ipa:
        return {&faces.ipa, &faces.han, &faces.rare, &faces.rareG};
    case Face::Han:
        return {&faces.han, &faces.rare, &faces.rareG, &faces.ipa};
    case Face::Rare:
        return {&faces.rare, &faces.rareG, &faces.han};
    case Face::RareG:
        return {&faces.rareG, &faces.rare, &faces.han};
    }
    return {&faces.han};
}

namespace {

// The plain digit a superscript digit raises; 0 for any other character.
char16_t plainDigit(char16_t c)
{
    if (c == u'\u00B9')
        return u'1';
    if (c == u'\u00B2')
        return u'2';
    if (c == u'\u00B3')
        return u'3';
    if (c == u'\u2070' || (c >= u'\u2074' && c <= u'\u2079'))
        return static_cast<char16_t>(u'0' + (c - u'\u2070'));
    return 0;
}

}  // namespace

Text plainDigits(TextView text)
{
    Text out;
    out.reserve(text.size());
    for (char16_t c : text) {
        const char16_t d = plainDigit(c);
        out += d ? d : c;
    }
    return out;
}

bool raisedTone(const Run &r)
{
    if (r.superscript)
        return true;
    if (!r.tone || r.text.empty())
        return false;
    for (char16_t c : r.text)
        if (!plainDigit(c))
            return false;
    return true;
}

bool takeFile(const std::string &path, std::string &bytes)
{
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const bool ok = in.good() || in.eof();
    ::unlink(path.c_str());
    return ok;
}

const char *runStyleName(const Run &r)
{
    if (raisedTone(r))
        return "Tone";
    if (r.small)
        return "Note";
    if (r.underline == Underline::Single)
        return "Bai";
    if (r.underline == Underline::Double)
        return "Wen";
    return r.face == Face::Ipa ? "IPA" : "Han";
}

Face runStyleFace(std::string_view style)
{
    return style == "IPA" || style == "Tone" ? Face::Ipa : Face::Han;
}

PartPieces blockPieces(const Document &doc, const BlockWriters &w, std::size_t pieceBytes)
{
    // Where the walk stands: the block, and within a table the next row (npos: not started).
    struct Place {
        bool started = false;
        std::size_t block = 0;
        std::size_t row = std::string::npos;
    };
    auto place = std::make_shared<Place>();
    return [&doc, &w, pieceBytes, place](std::string &out) {
        Place &p = *place;
        // A piece is what this call adds: `out` may hold earlier ones.
        const std::size_t start = out.size();
        auto full = [&] { return out.size() - start >= pieceBytes; };
        if (!p.started) {
            w.head(out);
            p.started = true;
        }
        while (p.block < doc.blocks.size()) {
            if (full())
                return true;
            const Block &b = doc.blocks[p.block];
            if (b.kind != Block::Kind::Table) {
                w.block(out, b);
                ++p.block;
                continue;
            }
            if (p.row == std::string::npos) {
                w.tableStart(out, b);
                p.row = 0;
            }
            while (p.row < b.rows.size() && !full())
                w.tableRow(out, b, p.row++);
            if (p.row < b.rows.size())
                return true;
            w.tableEnd(out, b);
            p.row = std::string::npos;
            ++p.block;
        }
        w.tail(out);
        return false;
    };
}

RenderResult joinedPieces(PartPieces pieces)
{
    RenderResult r;
    while (pieces(r.bytes)) {
    }
    r.ok = true;
    return r;
}

namespace {

// A zip source that reads a part from its pieces as the archive asks for bytes.
struct PiecesSource {
    const std::function<PartPieces()> *make = nullptr;
    PartPieces next;
    std::string piece;
    std::size_t at = 0;
    bool more = false;
    zip_error_t error;
    ~PiecesSource() { zip_error_fini(&error); }
};

zip_int64_t readPieces(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto &s = *static_cast<PiecesSource *>(state);
    try {
        switch (command) {
        case ZIP_SOURCE_OPEN:
            s.next = (*s.make)();
            s.piece.clear();
            s.at = 0;
            s.more = true;
            return 0;
        case ZIP_SOURCE_READ: {
            while (s.at == s.piece.size() && s.more) {
                s.piece.clear();
                s.at = 0;
                s.more = s.next(s.piece);
            }
            const std::size_t n =
                std::min<std::size_t>(static_cast<std::size_t>(length), s.piece.size() - s.at);
            std::memcpy(data, s.piece.data() + s.at, n);
            s.at += n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE:
            s.next = {};
            s.piece = std::string();
            return 0;
        case ZIP_SOURCE_STAT: {
            auto *st = static_cast<zip_stat_t *>(data);
            zip_stat_init(st);  // the size is known only once the part has been read
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&s.error, data, length);
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&s.error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    } catch (...) {
        // Out of memory while a piece was made: the archive fails, and with it the render.
        zip_error_set(&s.error, ZIP_ER_MEMORY, 0);
        return -1;
    }
}

}  // namespace

bool buildZip(const std::vector<ZipEntry> &entries, std::string &out)
{
    std::vector<std::unique_ptr<PiecesSource>> sources;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        return false;
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        return false;
    }
    zip_source_keep(buffer);
    bool ok = true;
    for (const ZipEntry &e : entries) {
        zip_source_t *data = nullptr;
        if (e.pieces) {
            sources.push_back(std::make_unique<PiecesSource>());
            sources.back()->make = &e.pieces;
            zip_error_init(&sources.back()->error);
            data = zip_source_function(archive, readPieces, sources.back().get());
        } else {
            data = zip_source_buffer(archive, e.bytes.data(), e.bytes.size(), 0);
        }
        const zip_int64_t index =
            data ? zip_file_add(archive, e.name.c_str(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (data)
                zip_source_free(data);
            ok = false;
            break;
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 6);
    }
    if (!ok) {
        zip_discard(archive);
        zip_source_free(buffer);
        return false;
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        zip_source_free(buffer);
        return false;
    }
    ok = zip_source_open(buffer) == 0;
    if (ok) {
        zip_stat_t st;
        zip_stat_init(&st);
        ok = zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE);
        if (ok) {
            out.resize(st.size);
            ok = zip_source_read(buffer, out.data(), st.size) == static_cast<zip_int64_t>(st.size);
        }
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return ok;
}

// Plain text in the vertical table's shape: a heading after an empty line, each line on its
// own, table rows with their cells separated by TAB; the marks that plain text cannot typeset
// written back as they are stored; nothing trimmable at either end.
RenderResult renderText(const Document &doc, const TextOptions &options)
{
    Text text;
    auto appendRuns = [&text](const Runs &runs) {
        for (const Run &r : runs) {
            if (r.spacer)
                continue;
            text += r.text;
            if (r.underline == Underline::Single)
                text += u'-';
            else if (r.underline == Underline::Double)
                text += u'=';
        }
    };
    for (const Block &b : doc.blocks) {
        switch (b.kind) {
        case Block::Kind::Title:
        case Block::Kind::Heading:
            text += u"\r\n\r\n";
            appendRuns(b.runs);
            text += u"\r\n";
            break;
        case Block::Kind::Paragraph:
            text += u"\r\n";
            appendRuns(b.runs);
            break;
        case Block::Kind::Table:
            for (const auto &row : b.rows) {
                text += u"\r\n";
                for (std::size_t c = 0; c < row.size(); ++c) {
                    if (c)
                        text += u'\t';
                    appendRuns(row[c]);
                }
            }
            break;
        }
    }
    const TextView kept = engine::trimmedView(text);
    Text out;
    out.reserve(kept.size() + 2);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (kept[i] == u'\r' && i + 1 < kept.size() && kept[i + 1] == u'\n') {
            out += options.lineBreak;
            ++i;
        } else {
            out += kept[i];
        }
    }
    if (options.breakAtEnd)
        out += options.lineBreak;
    RenderResult r;
    r.ok = true;
    r.bytes = engine::toUtf8(out);
    return r;
}

}  // namespace detail

RenderResult renderDocument(const Document &doc, Format format, const TextOptions &text)
{
    switch (format) {
    case Format::Docx:
        return detail::renderDocx(doc);
    case Format::Odt:
        return detail::renderOdt(doc);
    case Format::Pdf:
        return detail::renderPdf(doc);
    case Format::Html:
        return detail::renderHtml(doc);
    case Format::Xlsx:
        return detail::renderXlsx(doc);
    case Format::Rtf:
        return detail::renderRtf(doc);
    case Format::Txt:
        return detail::renderText(doc, text);
    }
    return detail::failed(format);
}

namespace {

Text pathText(const std::filesystem::path &p) { return engine::fromUtf8(p.string()); }

WriteResult refusal(TextView what, const std::filesystem::path &p)
{
    return {false, Text(what) + pathText(p)};
}

bool writeAll(int fd, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

WriteResult detail::writeReplacing(const std::filesystem::path &target, const FileFill &fill)
{
    // The target is examined without following a link: a link is not replaced by a file.
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return refusal(texts::exportNotRegularFile, target);

    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    engine::CleanupSignalsHeld held;
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return refusal(texts::exportCannotCreate, target);
    const std::filesystem::path temporary = pattern;
    // Removed by an interrupt too; a write past a file-size limit fails and removes it here.
    const engine::TemporaryFileGuard registered(temporary.string());
    held.end();

    // mkstemp makes the file private; the new file gets the mode an ordinary create would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    Text failure;
    bool ok = ::fchmod(fd, 0666 & ~mask) == 0;
    try {
        ok = ok && fill(fd, temporary.string(), failure);
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(temporary.c_str());
        if (!failure.empty())
            return {false, failure};
        return refusal(texts::exportCannotWrite, target);
    }
    // Checked again just before the rename, in case something took the target's place meanwhile.
    if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        ::unlink(temporary.c_str());
        return refusal(texts::exportNotRegularFile, target);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return refusal(texts::exportCannotRename, target);
    }
    return {true, Text(texts::exportSucceeded) + pathText(target)};
}

bool detail::syncByName(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

namespace {

// The bytes that `pieces` give, written as they come.
WriteResult writePiecesReplacing(const std::filesystem::path &target, detail::PartPieces pieces)
{
    return detail::writeReplacing(target, [&pieces](int fd, const std::string &, Text &) {
        std::string piece;
        for (bool more = true; more;) {
            piece.clear();
            more = pieces(piece);
            if (!writeAll(fd, piece))
                return false;
        }
        return true;
    });
}

}  // namespace

WriteResult writeFileReplacing(const std::filesystem::path &target, const std::string &bytes)
{
    return detail::writeReplacing(
        target, [&bytes](int fd, const std::string &, Text &) { return writeAll(fd, bytes); });
}

WriteResult writeDocument(const Document &doc, Format format, const std::filesystem::path &target,
                          const TextOptions &text)
{
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return refusal(texts::exportNotRegularFile, target);
    if (format == Format::Xlsx)
        return detail::writeXlsx(doc, target);
    if (format == Format::Pdf) {
        // Written as it is set: a document of any length needs no more memory than a page.
        std::vector<char32_t> uncovered;
        WriteResult w =
            detail::writeReplacing(target, [&](int fd, const std::string &, Text &failure) {
                bool written = true;
                const detail::ByteSink sink = [fd, &written](const char *data, std::size_t n) {
                    written = writeAll(fd, std::string_view(data, n));
                    return written;
                };
                RenderResult r = detail::writePdf(doc, sink);
                uncovered = std::move(r.uncovered);
                if (!r.ok && written)
                    failure = r.message;
                return r.ok;
            });
        w.uncovered = std::move(uncovered);
        return w;
    }
    // The formats that need no archive or layout go into their file as they are made.
    if (format == Format::Html)
        return writePiecesReplacing(target, detail::htmlPieces(doc));
    if (format == Format::Rtf)
        return writePiecesReplacing(target, detail::rtfPieces(doc));
    RenderResult rendered = renderDocument(doc, format, text);
    if (!rendered.ok)
        return {false, rendered.message, std::move(rendered.uncovered)};
    WriteResult w = writeFileReplacing(target, rendered.bytes);
    w.uncovered = std::move(rendered.uncovered);
    return w;
}

WriteResult exportDocument(const engine::SortedTable &sorted, engine::SortMode mode,
                           const engine::OrderLists &orders, const PublishOptions &options,
                           Format format, const std::filesystem::path &target,
                           const TextOptions &text)
{
    if (sorted.rowCount() == 0)
        return {false, Text(texts::exportNothingToWrite)};
    return writeDocument(buildDocument(sorted, mode, orders, options), format, target, text);
}

Text uncoveredWarning(const std::vector<char32_t> &characters, const engine::SyllableTable &records)
{
    constexpr std::size_t shownIds = 10;
    std::vector<Text> needles;
    for (char32_t c : characters) {
        Text n;
        engine::appendCodePoint(n, c);
        needles.push_back(std::move(n));
    }
    std::vector<std::vector<std::size_t>> holders(needles.size());
    for (std::size_t r = 0; r < records.size(); ++r) {
        const TextView field = records.characters[r];
        for (std::size_t i = 0; i < needles.size(); ++i)
            if (field.find(needles[i]) != TextView::npos)
                holders[i].push_back(r);
    }
    Text out(texts::exportUncovered);
    for (std::size_t i = 0; i < needles.size(); ++i) {
        if (i)
            out += u"；";
        out += needles[i];
        if (holders[i].empty())
            continue;
        out += u"（";
        out += texts::exportUncoveredRecords;
        for (std::size_t k = 0; k < holders[i].size() && k < shownIds; ++k) {
            if (k)
                out += u"、";
            out += records.ids[holders[i][k]];
        }
        if (holders[i].size() > shownIds)
            out += Text(texts::exportUncoveredCountBefore) + engine::decimal(holders[i].size()) +
                   Text(texts::exportUncoveredCountAfter);
        out += u"）";
    }
    return out;
}

}  // namespace tongyin::publish
