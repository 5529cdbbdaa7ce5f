// Tongyin — an export as the command line and the window run it: the document the options ask
// for, written to a file; and the same document laid out for a preview on screen.
#pragma once

#include <QTextDocument>
#include <filesystem>
#include <memory>

#include "publish/syllabary.h"
#include "publish/writer.h"

namespace tongyin::publish {

// Refuses (texts::exportNothingToWrite) a table without rows; otherwise builds and writes.
WriteResult exportDocument(const engine::SortedTable &sorted, engine::SortMode mode,
                           const engine::OrderLists &orders, const PublishOptions &options,
                           Format format, const std::filesystem::path &target,
                           const TextOptions &text = {});

// The warning line for characters that no face draws: each character with the IDs of the
// records whose 字目 holds it (the first few, then how many more).
Text uncoveredWarning(const std::vector<char32_t> &characters,
                      const engine::SyllableTable &records);

// The document laid out by the toolkit for a text view. Needs a QGuiApplication.
std::unique_ptr<QTextDocument> previewDocument(const Document &doc);

}  // namespace tongyin::publish
