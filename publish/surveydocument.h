// Tongyin — the survey list (调查字表) written out: a workbook to type into (one sheet, the list's
// columns, frozen head, filter, the heard columns as text with the dialect's values offered), a
// tab-separated text of the same columns, and a printed grid (one block per 摄·呼·等, 声类
// columns under their 清浊, rows of rhyme and tone) through the document model.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "history/surveylist.h"
#include "publish/document.h"
#include "publish/writer.h"

namespace tongyin::publish {

enum class SurveyFormat { Xlsx, Docx, Odt, Pdf, Tsv };
// "xlsx", "docx", "odt", "pdf", "tsv": also the file name extension.
std::string surveyFormatName(SurveyFormat format);
std::optional<SurveyFormat> surveyFormatFromName(std::string_view name);

struct SurveyOptions {
    Text title;  // empty: the list's own title
    Faces faces;
    PageSize page = PageSize::A4;
    // The values a loaded dialect has (initials, finals, tones), offered in the workbook's heard
    // columns; empty lists offer nothing.
    std::array<std::vector<Text>, 3> values;
};

// The printed grid.
Document surveyDocument(const history::SurveyList &list, const SurveyOptions &options);

// The list as tab-separated UTF-8 text: the head, then one line per row, LF after each.
std::string surveyText(const history::SurveyList &list);

// The workbook's bytes.
RenderResult renderSurveyWorkbook(const history::SurveyList &list, const SurveyOptions &options);

// Refuses (texts::surveyNothing) an empty list; otherwise renders and writes as writeDocument
// does (the target replaced whole or left as it was). Pdf needs a QGuiApplication.
WriteResult writeSurveyList(const history::SurveyList &list, SurveyFormat format,
                            const std::filesystem::path &target, const SurveyOptions &options);

}  // namespace tongyin::publish
