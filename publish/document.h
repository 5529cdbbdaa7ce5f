// Tongyin — the one document model that every publication format is written from: a title,
// headings, paragraphs of styled runs and tables. Free of any toolkit; text is the engine's UTF-16.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/text.h"

namespace tongyin::publish {

using engine::Text;
using engine::TextView;

// The face a run is set in. The ordinary Han faces do not cover the Han text beyond U+FFFF:
// Rare is that of the second plane (Extensions B to F), RareG that of the third (G and H).
enum class Face { Ipa, Han, Rare, RareG };
enum class Underline { None, Single, Double };

struct Run {
    Text text;
    Face face = Face::Han;
    bool superscript = false;
    bool small = false;
    Underline underline = Underline::None;
    // A tone mark: word processors set its superscript digits as plain digits raised, in a
    // character style of their own.
    bool tone = false;
    // The space between two tone groups of a syllabary line, which plain text leaves out.
    bool spacer = false;

    bool sameStyle(const Run &o) const
    {
        return face == o.face && superscript == o.superscript && small == o.small &&
               underline == o.underline && tone == o.tone && spacer == o.spacer;
    }
};
using Runs = std::vector<Run>;

// The text of the runs, one after the other.
Text plainText(const Runs &runs);

// What a table's column holds, for a format that keeps the data apart from its look (a
// workbook): Number, an ID or a count, is stored as a number where its text is a plain whole
// number; Characters, the 字目 field, has its marks (白/文 underline, small note) in columns of
// their own.
enum class ColumnKind { Text, Number, Characters };

// How a workbook arranges a block; the other formats ignore it.
struct SheetHint {
    Text sheet;                       // a block with a name opens a sheet so named
    std::vector<ColumnKind> columns;  // Table: what each column holds (text where none is said)
    // Table: a part of one longer table with the other parts of its sheet that have the same
    // keyHead. The heading above each part becomes a first column so headed, the parts share
    // one head row, their columns matched by their heads' text. A cornerHead says that the
    // first column holds row heads (kept in view) and heads it where the table's corner is
    // empty.
    Text keyHead;
    Text cornerHead;
    // Table: the same rows as the table before it, more columns: written to its right, its
    // first column (the row heads) once.
    bool beside = false;
    // Blocks set apart (the legend): on a sheet of their own after the others, named by the
    // first one's sheet, so that no sheet's table is pushed down from its first row.
    bool apart = false;
    // Table: written below the rest of its sheet (a grid after the list it sums up).
    bool below = false;
};

struct Block {
    enum class Kind { Title, Heading, Paragraph, Table };
    Kind kind = Kind::Paragraph;
    Runs runs;                            // Title, Heading, Paragraph
    std::vector<std::vector<Runs>> rows;  // Table: all rows the same length; row 0 is the head
    // A syllabary line (Paragraph): its first leadRuns runs are the middle-key value, set to the
    // right of a column of the document's leadEm, half an em before its edge; the rest follows
    // that column, wrapped lines indented to it.
    std::size_t leadRuns = 0;
    // Table: the tables of one document that share a group have the same column widths.
    int widthGroup = -1;
    // Heading: the text of the running head while it is in force (the outer-key value).
    bool runningHead = false;
    SheetHint workbook{};
};

// Family names as the fonts declare them; each format names them so that the reading program
// picks the same faces.
struct Faces {
    std::string ipa = "Charis SIL";
    std::string han = "Noto Serif CJK SC";
    std::string rare = "HanaMinB";
    std::string rareG = "BabelStone Han";

    const std::string &of(Face face) const
    {
        switch (face) {
        case Face::Ipa:
            return ipa;
        case Face::Han:
            return han;
        case Face::Rare:
            return rare;
        case Face::RareG:
            return rareG;
        }
        return han;
    }
};

// A4 and B5 of ISO 216; K16 the Chinese 16开 (185 × 260 mm).
enum class PageSize { A4, B5, K16 };
// The region whose forms the Han face draws.
enum class HanRegion { SC, TC, HK, JP };

struct PageMetrics {
    double widthMm;
    double heightMm;
    double marginMm;
};
// A4 210 × 297 mm, B5 176 × 250 mm, 16开 185 × 260 mm.
PageMetrics pageMetrics(PageSize page);

struct Document {
    std::vector<Block> blocks;
    Faces faces;
    PageSize page = PageSize::A4;
    // Point sizes of the body, of small runs (notes: about 70 % of the body) and of headings;
    // leading is the distance of two lines of the body against its size.
    double bodyPoints = 10.5;
    double smallPoints = 7.5;
    double headingPoints = 12;
    double titlePoints = 16;
    double leading = 1.4;
    // The width of a syllabary line's lead column, in the body's ems.
    double leadEm = 0;
    // The current outer-key value at the head of every page.
    bool runningHead = false;
    HanRegion region = HanRegion::SC;
};

// The body size and leading asked for, with the sizes that follow from them.
void setBodySize(Document &doc, double points, double leading);

// The language tag of the region's Han text: zh-CN, zh-TW, zh-HK, ja-JP.
std::string regionLanguage(HanRegion region);
// The Han face's family for the region: a face named for a region (Noto's "… CJK SC") gets the
// region's member of its family; any other is kept.
std::string regionFamily(const std::string &han, HanRegion region);
// The width of runs estimated in ems of their size, as the writers without a shaper of their own
// measure a column: Latin and IPA letters about 0.6, Han 1, combining marks nothing.
double estimatedEms(const Runs &runs);

enum class Format { Docx, Odt, Pdf, Html, Xlsx, Rtf, Txt };
inline constexpr std::array<Format, 7> allFormats = {
    Format::Docx, Format::Odt, Format::Pdf, Format::Html, Format::Xlsx, Format::Rtf, Format::Txt};

// "docx", "odt", "pdf", "html", "xlsx", "rtf", "txt": also the file name extension.
std::string formatName(Format format);
std::optional<Format> formatFromName(std::string_view name);

}  // namespace tongyin::publish
