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

    bool sameStyle(const Run &o) const
    {
        return face == o.face && superscript == o.superscript && small == o.small &&
               underline == o.underline;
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
};

struct Block {
    enum class Kind { Title, Heading, Paragraph, Table };
    Kind kind = Kind::Paragraph;
    Runs runs;                            // Title, Heading, Paragraph
    std::vector<std::vector<Runs>> rows;  // Table: all rows the same length; row 0 is the head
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

enum class PageSize { A4, B5 };

struct PageMetrics {
    double widthMm;
    double heightMm;
    double marginMm;
};
// ISO 216 sizes: A4 210 × 297 mm, B5 176 × 250 mm.
PageMetrics pageMetrics(PageSize page);

struct Document {
    std::vector<Block> blocks;
    Faces faces;
    PageSize page = PageSize::A4;
    // Point sizes of the body, of small runs and of headings.
    double bodyPoints = 12;
    double smallPoints = 8;
    double headingPoints = 14;
    double titlePoints = 18;
};

enum class Format { Docx, Odt, Pdf, Html, Xlsx, Rtf, Txt };
inline constexpr std::array<Format, 7> allFormats = {
    Format::Docx, Format::Odt, Format::Pdf, Format::Html, Format::Xlsx, Format::Rtf, Format::Txt};

// "docx", "odt", "pdf", "html", "xlsx", "rtf", "txt": also the file name extension.
std::string formatName(Format format);
std::optional<Format> formatFromName(std::string_view name);

}  // namespace tongyin::publish
