// Tongyin — writing a Document in one of the publication formats.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "publish/document.h"

namespace tongyin::publish {

// Line ends of the plain text: the vertical table's own (CR LF, nothing after the last line) by
// default.
struct TextOptions {
    Text lineBreak = u"\r\n";
    bool breakAtEnd = false;
};

struct RenderResult {
    bool ok = false;
    std::string bytes;  // the whole file
    Text message;       // when not ok
    // Characters that no face on this system draws, each once, in the order first met: the PDF
    // shows a box for each (its text is still the character). Other formats leave the choice of
    // a face to the reading program and list none.
    std::vector<char32_t> uncovered;
};

// The file's bytes. Xlsx goes through a temporary file of the system's temporary folder.
RenderResult renderDocument(const Document &doc, Format format, const TextOptions &text = {});

struct WriteResult {
    WriteResult() = default;
    WriteResult(bool ok_, Text message_, std::vector<char32_t> uncovered_ = {})
        : ok(ok_), message(std::move(message_)), uncovered(std::move(uncovered_))
    {
    }

    bool ok = false;
    Text message;                     // the success text or what went wrong
    std::vector<char32_t> uncovered;  // as RenderResult's
};

// Renders, then writes the bytes to a new file beside target and renames it over target, so a
// reader never sees half a file and a failure leaves target as it was. A target that exists and
// is not a regular file (a folder, a link, a device) is refused. A PDF goes into the new file as
// its pages are set, so that its length is bounded by the disk, not by memory.
WriteResult writeDocument(const Document &doc, Format format, const std::filesystem::path &target,
                          const TextOptions &text = {});

// The same road for bytes already rendered.
WriteResult writeFileReplacing(const std::filesystem::path &target, const std::string &bytes);

}  // namespace tongyin::publish
