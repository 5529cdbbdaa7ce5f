// Tongyin — the publication layer's fixed texts: the document's own words and the messages of
// writing a file. Other files refer to these names and never spell a user-visible text themselves.
#pragma once

#include <array>
#include <string_view>

namespace tongyin::texts {

using T = std::u16string_view;

// ---- Document contents ----------------------------------------------------------------------
// The sorted list's column heads, in the order of its columns.
inline constexpr T listHeadId = u"ID";
inline constexpr T listHeadCharacter = u"字目";
inline constexpr T listHeadInitial = u"声";
inline constexpr T listHeadFinal = u"韵";
inline constexpr T listHeadTone = u"调";
// The sheet of a workbook (the syllabary's and the list's; the tables' sheets are named after
// them), and the columns that the 字目 field's marks are written in.
inline constexpr T workbookSheetName = u"同音字汇";
inline constexpr T workbookHeadMark = u"文白";
inline constexpr T workbookHeadNote = u"注";
inline constexpr T workbookMarkSingle = u"白";
inline constexpr T workbookMarkDouble = u"文";
// The inventory tables' column heads and the 声韵配合表's heading.
inline constexpr T inventoryHeadClass = u"呼";
inline constexpr T inventoryHeadCount = u"字数";
inline constexpr T inventoryHeadExamples = u"例字";
inline constexpr T combinationsHeading = u"声韵配合表";
// The mark of a 声韵配合表 cell where the syllable occurs, and the legend's word for it.
inline constexpr T combinationMark = u"＋";
inline constexpr T legendCombinationMark = u"＋表示声韵相配，有字。";
// The legend (凡例): its heading and one sentence per convention the document uses.
inline constexpr T legendHeading = u"凡例";
inline constexpr T legendBai = u"字下加单横线的是白读。";
inline constexpr T legendWen = u"字下加双横线的是文读。";
inline constexpr T legendNote = u"小字是注释或举例。";
inline constexpr T legendBox = u"□表示有音无字。";
inline constexpr T legendSuperscript = u"调值用上标数字标写（五度制）。";
inline constexpr T legendLetters = u"调值用五度制调符标写。";
inline constexpr T legendCircled = u"圆圈数字是调类的序号：";  // + each number and its tone
inline constexpr T legendToneNames = u"调类：";                // + each name and its value
// The tones table's column of 调类 names.
inline constexpr T inventoryHeadToneName = u"调类";
// The initials' grid: its rows by place (as the rules of the conventional order read a place),
// the zero initial's row and the row of the initials the rules cannot read; its columns by
// manner and phonation.
inline constexpr T gridCorner = u"";
inline constexpr std::array<T, 12> gridPlaces = {u"双唇",     u"唇齿",   u"舌尖",   u"舌叶",
                                                 u"舌尖后",   u"舌面前", u"舌面中", u"舌根",
                                                 u"圆唇舌根", u"小舌",   u"半元音", u"喉"};
inline constexpr T gridZeroInitial = u"零声母";
inline constexpr T gridOther = u"其他";
inline constexpr T gridStopPlain = u"不送气塞音";
inline constexpr T gridStopAspirated = u"送气塞音";
inline constexpr T gridStopVoiced = u"浊塞音";
inline constexpr T gridStopBreathy = u"浊送气塞音";
inline constexpr T gridAffricatePlain = u"不送气塞擦音";
inline constexpr T gridAffricateAspirated = u"送气塞擦音";
inline constexpr T gridAffricateVoiced = u"浊塞擦音";
inline constexpr T gridAffricateBreathy = u"浊送气塞擦音";
inline constexpr T gridNasal = u"鼻音";
inline constexpr T gridNasalVoiceless = u"清鼻音";
inline constexpr T gridFricativeVoiceless = u"清擦音";
inline constexpr T gridFricativeVoiced = u"浊擦音";
inline constexpr T gridLateral = u"边音";
inline constexpr T gridLateralVoiceless = u"清边音";
inline constexpr T gridApproximant = u"半元音";
// The finals' grid: the four classes as columns (and the rest).
inline constexpr std::array<T, 5> gridClasses = {u"开口呼", u"齐齿呼", u"合口呼", u"撮口呼",
                                                 u"其他"};
// After the heading of a table that goes on from the page before.
inline constexpr T continuedMark = u"（续）";

// ---- Writing a file -------------------------------------------------------------------------
inline constexpr T exportNotRegularFile = u"目标已存在，但不是普通文件，不能覆盖：";  // + path
inline constexpr T exportCannotCreate = u"无法在目标文件夹中创建文件：";              // + path
inline constexpr T exportCannotWrite = u"写入文件失败：";                             // + path
inline constexpr T exportCannotRename = u"无法用新文件替换目标文件：";                // + path
inline constexpr T exportRenderFailed = u"无法生成文档：";                            // + format
inline constexpr T exportNothingToWrite = u"没有可导出的内容：同音字汇为空。";
inline constexpr T exportNoRecords = u"没有可导出的内容：没有读入记录。";
inline constexpr T exportSucceeded = u"文档已保存：";  // + path
// What Excel cannot hold, and why a workbook was not written.
inline constexpr T workbookTitleTooLong =
    u"标题超过 Excel 单元格的上限（32,767 个字符），无法写入工作簿。";
inline constexpr T workbookTooManyRows =
    u"内容超过 Excel 工作表的上限（1,048,576 行），无法写入工作簿。";
inline constexpr T workbookTooManyColumns =
    u"内容超过 Excel 工作表的上限（16,384 列），无法写入工作簿。";
inline constexpr T workbookBadSheetName = u"工作表名不合 Excel 的规定（1 到 31 个字符，不含 [ ] : "
                                          u"* ? / \\，不以 ' 起止，不重名）：";  // + name
inline constexpr T writeCauseFileSize = u"原因：文件超过了允许的大小（ulimit -f）。";
inline constexpr T writeCauseDiskFull = u"原因：磁盘空间不足。";
// The characters that no face draws, each with the records that hold it.
inline constexpr T exportUncovered = u"警告：没有字体能显示以下字符，PDF 中以方框代替：";
inline constexpr T exportUncoveredRecords = u"记录 ";     // + IDs
inline constexpr T exportUncoveredCountBefore = u" 等 ";  // + the number of records
inline constexpr T exportUncoveredCountAfter = u" 条";

}  // namespace tongyin::texts
