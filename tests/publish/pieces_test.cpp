// Long documents written in pieces: the word processors' parts never held whole as XML.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include "publish/formats.h"
#include "publish/writer.h"
#include "support/testsupport.h"

namespace tongyin::publish {
namespace {

using detail::BlockWriters;
using detail::PartPieces;

Runs runs(Text text) { return {Run{std::move(text)}}; }

// One entry of a zip archive in memory; empty when it is not there.
std::string zipPart(const std::string &zipped, const char *name)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(zipped.data(), zipped.size(), 0, &error);
    zip_t *archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!archive) {
        if (source)
            zip_source_free(source);
        return {};
    }
    std::string read;
    zip_stat_t st;
    if (zip_stat(archive, name, 0, &st) == 0) {
        if (zip_file_t *file = zip_fopen(archive, name, 0)) {
            read.resize(st.size);
            if (zip_fread(file, read.data(), st.size) != static_cast<zip_int64_t>(st.size))
                read.clear();
            zip_fclose(file);
        }
    }
    zip_close(archive);
    return read;
}

Block table(std::size_t rows, std::size_t columns)
{
    Block b{Block::Kind::Table, {}, {}};
    for (std::size_t r = 0; r < rows; ++r) {
        std::vector<Runs> row;
        for (std::size_t c = 0; c < columns; ++c)
            row.push_back(runs(u"字" + engine::decimal(r)));
        b.rows.push_back(std::move(row));
    }
    return b;
}

// Writers that spell out what they are called for.
BlockWriters markers()
{
    BlockWriters w;
    w.head = [](std::string &out) { out += "<head>"; };
    w.tail = [](std::string &out) { out += "<tail>"; };
    w.block = [](std::string &out, const Block &b) {
        out += "<p>" + engine::toUtf8(plainText(b.runs));
    };
    w.tableStart = [](std::string &out, const Block &b) {
        out += "<table " + std::to_string(b.rows.size()) + ">";
    };
    w.tableRow = [](std::string &out, const Block &, std::size_t r) {
        out += "<row " + std::to_string(r) + ">";
    };
    w.tableEnd = [](std::string &out, const Block &) { out += "</table>"; };
    return w;
}

TEST(Pieces, WalkTheBlocksInOrderInPiecesOfAboutTheAskedSize)
{
    Document doc;
    doc.blocks.push_back({Block::Kind::Title, runs(u"T"), {}});
    doc.blocks.push_back(table(300, 2));
    doc.blocks.push_back({Block::Kind::Paragraph, runs(u"between"), {}});
    doc.blocks.push_back(table(0, 2));
    doc.blocks.push_back(table(1, 1));
    std::string whole = "<head><p>T<table 300>";
    for (int r = 0; r < 300; ++r)
        whole += "<row " + std::to_string(r) + ">";
    whole += "</table><p>between<table 0></table><table 1><row 0></table><tail>";

    const BlockWriters w = markers();
    for (const std::size_t size : {std::size_t(1), std::size_t(64), std::size_t(1) << 20}) {
        PartPieces next = detail::blockPieces(doc, w, size);
        std::string joined, piece;
        std::size_t pieces = 0;
        bool more = true;
        while (more) {
            piece.clear();
            more = next(piece);
            ++pieces;
            // A piece ends once it has reached the size: it passes it by one row at most.
            if (more) {
                EXPECT_LE(piece.size(), size + 16) << size;
            }
            joined += piece;
        }
        EXPECT_EQ(joined, whole) << size;
        if (size == 64) {
            EXPECT_GT(pieces, whole.size() / 80) << "many pieces";
        }
        if (size == (std::size_t(1) << 20)) {
            EXPECT_EQ(pieces, 1u);
        }
        // Pieces appended to what earlier ones left, as a render joins them: each call adds one.
        PartPieces again = detail::blockPieces(doc, w, size);
        std::string all;
        std::size_t calls = 1;
        while (again(all) && calls < 2 * whole.size())
            ++calls;
        EXPECT_EQ(all, whole) << size;
        EXPECT_EQ(calls, pieces) << size;
    }
}

// An entry read from pieces is stored as the same entry from its bytes would be.
TEST(Pieces, AZipEntryFromPiecesHoldsTheirBytes)
{
    std::string expected;
    for (int i = 0; i < 20000; ++i)
        expected += "<row " + std::to_string(i) + "/>";
    auto pieces = [&expected] {
        auto at = std::make_shared<std::size_t>(0);
        return PartPieces([&expected, at](std::string &out) {
            out += expected.substr(*at, 1000);
            *at += 1000;
            return *at < expected.size();
        });
    };
    std::string zipped;
    ASSERT_TRUE(
        detail::buildZip({{"mimetype", "x", true}, {"part.xml", {}, false, pieces}}, zipped));
    EXPECT_EQ(zipPart(zipped, "part.xml"), expected);
    EXPECT_EQ(zipPart(zipped, "mimetype"), "x");
}

// A long table is written whole in every format: its first and its last row are there, and
// what follows the table after them.
TEST(Pieces, EveryWriterWritesALongTableWhole)
{
    Document doc;
    doc.blocks.push_back({Block::Kind::Title, runs(u"题"), {}});
    doc.blocks.push_back(table(30000, 3));
    doc.blocks.push_back({Block::Kind::Paragraph, runs(u"完"), {}});
    struct Case {
        Format format;
        const char *part;            // the archive's entry that holds the text, if any
        std::string character, end;  // 字 and 完 as the format writes them
    };
    const Case cases[] = {
        {Format::Docx, "word/document.xml", "字", "完"},
        {Format::Odt, "content.xml", "字", "完"},
        {Format::Html, nullptr, "字", "完"},
        {Format::Rtf, nullptr, "\\u23383?", "\\u23436?"},
        {Format::Txt, nullptr, "字", "完"},
    };
    for (const Case &c : cases) {
        const RenderResult r = renderDocument(doc, c.format);
        ASSERT_TRUE(r.ok) << formatName(c.format);
        const std::string text = c.part ? zipPart(r.bytes, c.part) : r.bytes;
        const std::size_t last = text.find(c.character + "29999");
        EXPECT_NE(text.find(c.character + "0"), std::string::npos) << formatName(c.format);
        ASSERT_NE(last, std::string::npos) << formatName(c.format);
        EXPECT_NE(text.find(c.end, last), std::string::npos) << formatName(c.format);
    }
}

// A long list is written within an address space that its text, held whole, would pass: the
// archives' document parts and the HTML and RTF files are made piece by piece.
TEST(Pieces, ALongListIsWrittenWithinABoundedAddressSpace)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the cap allows";
#else
    test::TempDir dir;
    for (const Format format : {Format::Docx, Format::Odt, Format::Html, Format::Rtf}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // 100,000 rows of five cells of 40 characters: 40 MB as the document holds them,
            // some 100 to 400 MB as XML or RTF.
            Document doc;
            Block b{Block::Kind::Table, {}, {}};
            const Text cell(40, u'字');
            for (int r = 0; r < 100000; ++r)
                b.rows.push_back(std::vector<Runs>(5, runs(cell)));
            doc.blocks.push_back(std::move(b));
            const rlimit cap{std::size_t(352) << 20, std::size_t(352) << 20};
            ::setrlimit(RLIMIT_AS, &cap);
            try {
                const WriteResult r =
                    writeDocument(doc, format, dir / ("out." + formatName(format)));
                ::_exit(r.ok ? 0 : 1);
            } catch (...) {
                ::_exit(2);
            }
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << formatName(format);
        EXPECT_EQ(WEXITSTATUS(status), 0) << formatName(format) << ": 1 failed, 2 out of memory";
    }
#endif
}

}  // namespace
}  // namespace tongyin::publish
