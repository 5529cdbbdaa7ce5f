// Tongyin — the publication formats' writers and the pieces they share. Internal to publish/.
#pragma once

#include <signal.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "publish/writer.h"

namespace tongyin::publish::detail {

RenderResult renderDocx(const Document &doc);
RenderResult renderOdt(const Document &doc);
RenderResult renderPdf(const Document &doc);

// Bytes of a file as a writer hands them out, in order; false stops the writer, which then
// fails.
using ByteSink = std::function<bool(const char *data, std::size_t size)>;

// The PDF handed to sink as its pages are set, so that no more than a page's worth is held
// however long the document; bytes stays empty. Fails (texts::exportRenderFailed) when sink
// refuses bytes or the surface runs into trouble.
RenderResult writePdf(const Document &doc, const ByteSink &sink);
// Where each line of runs set in the document's body size in lines of widthPt begins (byte
// offsets into their UTF-8 text): as the PDF writer breaks them, or (byPango) as a Pango layout
// of that width does.
std::vector<int> pdfLineStarts(const Document &doc, const Runs &runs, double widthPt, bool byPango);
RenderResult renderHtml(const Document &doc);
RenderResult renderXlsx(const Document &doc);
// A workbook is written beside target by its library, then renamed over it, as writeDocument
// does for the other formats.
WriteResult writeXlsx(const Document &doc, const std::filesystem::path &target);
// The road of every file: a new file beside target (one that a signal does not leave behind)
// that fill writes, through fd or by its path (false: it failed, and failure says why, or
// nothing for the plain write error), then synced and renamed over target.
using FileFill = std::function<bool(int fd, const std::string &path, Text &failure)>;
WriteResult writeReplacing(const std::filesystem::path &target, const FileFill &fill);
// A file that a library wrote by its name synced to the disk; false when it cannot be.
bool syncByName(const std::string &path);
RenderResult renderRtf(const Document &doc);
RenderResult renderText(const Document &doc, const TextOptions &options);

// Text for XML character data and attribute values: & < > " escaped; the characters XML cannot
// carry (C0 controls other than TAB, LF, CR; lone surrogates; U+FFFE, U+FFFF) as U+FFFD.

void appendXmlEscaped(std::string &out, TextView text);
void appendXmlEscaped(std::string &out, std::string_view utf8);

// Relative widths of a table's columns, from the longest text in each (at least 2 characters).
std::vector<double> columnWeights(const Block &table);

// The widths in points of every table's columns, by block index (empty for other blocks), for
// the writers that leave the setting to the reading program: each column as wide as its widest
// cell where the table fits in available; otherwise each keeps at least its widest IPA cell (a
// value is never broken) and the rest goes by how much more each would want. The tables of one
// width group share their widths, measured over all of them. padding is each cell's inner room.
std::vector<std::vector<double>> tableWidths(const Document &doc, double available, double padding);

// The families a run of a face is set in, the face's own first and then those that stand in
// for the characters it lacks (Extensions B and later from the rare faces); some may be empty.
std::vector<const std::string *> fallbackFamilies(const Faces &faces, Face face);

// Superscript digits as the plain digits they raise; other text as it is.
Text plainDigits(TextView text);
// Whether a run is set as a raised tone: a superscript run or a tone of superscript digits.
bool raisedTone(const Run &r);
// The named character style the word-processor formats give a run: its role ("Tone", "Note",
// "Bai" for 白读, "Wen" for 文读) or else its face ("IPA", "Han"), so that a user restyles each in
// one place; and the face that named style carries.
const char *runStyleName(const Run &r);
Face runStyleFace(std::string_view style);
// The width of a syllabary line's lead column in points.
inline double leadPoints(const Document &doc) { return doc.leadEm * doc.bodyPoints; }

// A zip archive built in memory; entries in the order added. Stored (not deflated) entries are
// for the ODF mimetype, which must come first and uncompressed.
// A part may instead come in pieces, so that no part is ever held whole: `pieces` makes a fresh
// producer each time the archive reads the part, and each call of the producer appends the next
// piece to its string and says whether more follow.
using PartPieces = std::function<bool(std::string &piece)>;
struct ZipEntry {
    std::string name;
    std::string bytes;
    bool stored = false;
    std::function<PartPieces()> pieces = {};
};
bool buildZip(const std::vector<ZipEntry> &entries, std::string &out);

// The blocks of a document as pieces of about `pieceBytes` each: `head` first, then each
// block — a table as its start, each of its rows, its end — then `tail`.
struct BlockWriters {
    std::function<void(std::string &)> head, tail;
    std::function<void(std::string &, const Block &)> block;       // not a table
    std::function<void(std::string &, const Block &)> tableStart;  // then the rows
    std::function<void(std::string &, const Block &, std::size_t row)> tableRow;
    std::function<void(std::string &, const Block &)> tableEnd;
};
PartPieces blockPieces(const Document &doc, const BlockWriters &writers,
                       std::size_t pieceBytes = std::size_t(1) << 20);

// The formats written straight into their file, piece by piece; their render joins the pieces.
PartPieces htmlPieces(const Document &doc);
PartPieces rtfPieces(const Document &doc);
RenderResult joinedPieces(PartPieces pieces);

RenderResult failed(Format format);

// A write past the file-size limit fails with EFBIG instead of ending the program, and is
// noted while this lives: the workbook library does not check the writes of its own temporary
// files, and would make a workbook of what they kept.
class FileSizeWatch {
public:
    FileSizeWatch()
    {
        passed_.store(false);
        struct sigaction note {};
        note.sa_handler = onSignal;
        sigemptyset(&note.sa_mask);
        ::sigaction(SIGXFSZ, &note, &previous_);
    }
    ~FileSizeWatch() { ::sigaction(SIGXFSZ, &previous_, nullptr); }
    FileSizeWatch(const FileSizeWatch &) = delete;
    FileSizeWatch &operator=(const FileSizeWatch &) = delete;

    bool passed() const { return passed_.load(); }

private:
    static void onSignal(int) { passed_.store(true); }

    static inline std::atomic<bool> passed_{false};
    struct sigaction previous_ {};
};

// A temporary file's whole bytes, the file removed; false when it cannot be read.
bool takeFile(const std::string &path, std::string &bytes);

}  // namespace tongyin::publish::detail
