// Tongyin — the window's fixed texts: captions, labels, menu items, the about tab.
// Other files refer to these names and never spell a user-visible text themselves.
#pragma once

#include <array>
#include <string_view>

#include "datasource/texts.h"

namespace tongyin::texts {

// ---- Step 1: connect and load -------------------------------------------------------------
inline constexpr T chooseDatabaseFirst = u"请选择数据库！";

// ---- Window -------------------------------------------------------------------------------
// The tool's title and version make the main window's caption.
inline constexpr T mainWindowTitle = u"方言同音字汇自动生成工具";
inline constexpr T mainWindowVersion = u"V0.4";
// The four tabs, in order (ASCII parentheses in the second, full-width in the third).
inline constexpr std::array<T, 4> tabCaptions = {
    u"同音字汇自动生成方法一",
    u"同音字汇自动生成方法二(与ACCESS挂接)",
    u"同音字汇自动生成方法三（与EXCEL挂接）",
    u"作者及相关介绍",
};
// The five step buttons, in step order (the first begins with a space).
inline constexpr std::array<T, 5> stepButtonCaptions = {
    u" 第一步 连接数据库", u"第二步 从数据库中分析得到声、韵、调",
    u"第三步读入排序顺序", u"第四步 同音字汇排序",
    u"第五步 生成竖排表",
};
inline constexpr T functionKeysGroup = u"功能键";
inline constexpr T sourceSettingsGroup = u"设置数据库地址、表名、字段名";
inline constexpr T chooseAccessFileButton = u"选择Access(2003/2007)数据库";
inline constexpr T chooseExcelFileButton = u"选择Excel(2003/2007)数据库";
inline constexpr T tableBoxLabel = u"请选择表名";
// Labels of the ID, character, initial, final and tone field boxes.
inline constexpr std::array<T, 5> fieldBoxLabels = {u"ID", u"字目", u"声", u"韵", u"调"};
inline constexpr T initialsOrderLabel = u"请对声母进行排序";
inline constexpr T finalsOrderLabel = u"请对韵母进行排序";
inline constexpr T tonesOrderLabel = u"请对声调进行排序";
inline constexpr T sortModeBoxLabel = u"请选择排序的方式";
// The Excel tab binds its first grid column to this name; that column shows record numbers.
inline constexpr T rowNumberColumn = u"ID";
// Raised by the grid set-up of step 1 when a grid cannot take the five loaded fields.
inline constexpr T gridTooFewColumns = u"表格的列数少于五列，无法显示所读入的字段。";
// The pop-up menu of the grids and text boxes, in order.
inline constexpr T menuFont = u"字体";
inline constexpr T menuCopy = u"复制";
inline constexpr T menuPaste = u"粘贴";
inline constexpr T menuCut = u"剪切";
inline constexpr T menuSelectAll = u"全选";
// The about tab. A link label shows its text, a full-width colon and its address.
struct LinkSetting {
    T text;
    T address;
};
inline constexpr LinkSetting firstDownloadLink = {
    u"内置数据来源", u"https://github.com/CanCLID/rime-cantonese-upstream"};
inline constexpr LinkSetting secondDownloadLink = {u"数据许可协议",
                                                   u"https://creativecommons.org/licenses/by/4.0/"};
inline constexpr T linkColon = u"：";
inline constexpr T aboutAcknowledgement =
    u"感谢组织方言田野调查并让作者参与其中的各位老师和同学，感谢为本工具提供测试语料、"
    u"试用本工具并提出意见的各位同人。\n"
    u"内置方言数据（广州话，6056条读音）取自 CanCLID（粤语计算语言学基础建设组）"
    u"rime-cantonese-upstream 仓库的单字表 char.csv，该表主要依据香港语言学学会粤拼字表，"
    u"按 CC BY 4.0 "
    u"许可使用；本工具将粤拼改写为国际音标声母、韵母和五度调值，并对读音作了选取和排序。\n"
    u"中古音数据（《广韵》泽存堂本，25329条）取自 nk2028 tshet-uinh-data 仓库的 韻書/廣韻.csv，"
    u"按 CC0 1.0 公有领域贡献声明使用；本工具改为制表符分隔，略去“釋義補充”一栏。\n"
    u"本工具初版在 Windows 上完成，V0.4 为 Linux（Qt 6）版本。作者：Tongyin 开发者。\n"
    u"数据来源及许可协议的网址如下：";
inline constexpr T aboutNotice = u"请尊重作者的劳动成果，使用本工具撰写论文时请注明本工具。\n"
                                 u"本工具仅供学术研究使用，不得用于其他用途。";
// A file given on the command line that is neither an Access file nor a workbook (the path in
// the details).
inline constexpr T givenFileNotOpened =
    u"无法打开此文件：只能打开 Access 数据库（.mdb、.accdb）或 Excel 工作簿（.xls、.xlsx）。";
// Below the notice: where the built-in database was found, or the folders looked in (one a
// line after the text).
inline constexpr T aboutDataLocation = u"内置数据库：";  // + path
inline constexpr T aboutDataMissing = u"未找到内置数据库，已查找：";
// The button that closes a message box.
inline constexpr T messageBoxOk = u"确定";
// Step 1 in a file tab whose file is open but whose table box has no table picked.
inline constexpr T chooseTableFirst = u"请先选择表名！";
// Leads the cause of a failure in a message box's details.
inline constexpr T messageReason = u"原因：";

// ---- The data check: the pop-up menu's item, its dialog ------------------------------------
inline constexpr T menuCheckData = u"检查数据…";
inline constexpr T checkNoRecords = u"还没有载入记录，无法检查数据。请先连接数据库（第一步）。";
inline constexpr T checkDialogTitle = u"检查数据";
inline constexpr T checkSummaryRecords = u"共检查 ";          // + record count
inline constexpr T checkSummaryFindings = u" 条记录，发现 ";  // + finding count
inline constexpr T checkSummaryAfter = u" 项问题。";
// One list per kind of finding, in the order of check::FindingKind; each title gets its count.
inline constexpr std::array<T, 8> checkKindTitles = {
    u"未排入同音字汇", u"形近的值",   u"非国际音标字母", u"空白的声母",
    u"重复的记录",     u"可疑的字目", u"空的字目",       u"字目的标记和注释"};
inline constexpr T checkShowMarks = u"列出已识别的字目标记和注释（白读 -、文读 =、括号中的注释）";
inline constexpr T checkCountBefore = u"（";
inline constexpr T checkCountAfter = u"）";
inline constexpr std::array<T, 5> checkRecordColumns = {u"ID", u"字目", u"声", u"韵", u"调"};
// Index = check::Inventory.
inline constexpr std::array<T, 3> checkInventoryLabels = {u"声母", u"韵母", u"声调"};
inline constexpr T checkLabelColon = u"：";
inline constexpr T checkReasonJoiner = u"、";
// A look-alike: "声母：tsʰ [U+0074 U+0073 U+02B0] 共 120 条 ／ ʦʰ [U+02A6 U+02B0] 共 1 条".
inline constexpr T checkCodePointsBefore = u" [";
inline constexpr T checkCodePointsAfter = u"]";
inline constexpr T checkValueCountBefore = u" 共 ";
inline constexpr T checkValueCountAfter = u" 条";
inline constexpr T checkLookAlikeJoiner = u" ／ ";
inline constexpr T checkMoreBefore = u"……另有 ";  // + count of records not listed
inline constexpr T checkMoreAfter = u" 条";
inline constexpr T checkDuplicateBefore = u"ID ";      // + first ID
inline constexpr T checkDuplicateMiddle = u" 与 ID ";  // + the other records' IDs
inline constexpr T checkDuplicateAfter = u" 的字目、声、韵、调都相同";
inline constexpr T checkIdJoiner = u"、";
inline constexpr T checkDuplicateManyBefore = u" 与另外 ";  // + count of the other records
inline constexpr T checkDuplicateManyAfter = u" 条记录的字目、声、韵、调都相同";
// A left-out group: inventory label, the value, and the tail; or the empty reason's label.
// Index = check::Inventory.
inline constexpr std::array<T, 3> checkNotInOrderTails = {u"不在声母排序中", u"不在韵母排序中",
                                                          u"不在声调排序中"};
inline constexpr T checkGroupCountBefore = u"：";  // + count
inline constexpr T checkGroupCountAfter = u" 条";
inline constexpr T checkNonIpaLikely = u"，可能应为 ";  // + the likely IPA spelling
inline constexpr T checkBlankInitialBefore = u"声母只有空白";
inline constexpr T checkBlankInitialZero = u"，零声母可写作 ";        // + the zero-initial sign
inline constexpr T checkEmptyCharacter = u"字目为空；不知其字可填 ";  // + □
// Index = check::MarkKind.
inline constexpr std::array<T, 3> checkMarkLabels = {u"白读标记（-）", u"文读标记（=）",
                                                     u"括号中的注释"};
inline constexpr T checkMarkCountAfter = u" 个字目";
inline constexpr T checkCharacterBefore = u"字目：";  // + the value
// The tabs after those of check::FindingKind; each title gets its count.
inline constexpr T checkReadingsTitle = u"一格多个读音";
inline constexpr T checkExceptionsTitle = u"古今对照的例外";
inline constexpr T checkExceptionsNotChecked = u"（未检查）";  // the title's tail without them
// A cell of several readings: "声母：tsʰ/s 共 2 条"; an exception:
// "声母：定 → tʰ 共 1 条（该行 12 条，多为 t）".
inline constexpr T checkExceptionArrow = u" → ";
inline constexpr T checkExceptionRowBefore = u"（该行 ";       // + the row's records
inline constexpr T checkExceptionUsualBefore = u" 条，多为 ";  // + the row's usual value
inline constexpr T checkExceptionRowAfter = u"）";
inline constexpr T checkExceptionsNoBook = u"未检查古今对照的例外：";  // + why the book is missing
inline constexpr T checkProgressLabel = u"正在检查数据，请稍候……";
inline constexpr T checkListCappedBefore = u"此处只列出前 ";  // + limit
inline constexpr T checkListCappedAfter = u" 项；“复制全部”可得到全部各项。";
inline constexpr T checkCopyButton = u"复制全部";
// Ctrl+F on the grid.
inline constexpr T findRecordTitle = u"查找记录";
inline constexpr T findRecordLabel = u"ID 或字目：";
inline constexpr T findRecordNoneBefore = u"没有 ID 或字目为“";  // + the text
inline constexpr T findRecordNoneAfter = u"”的记录。";
inline constexpr T checkCloseButton = u"关闭";

// ---- Export: the pop-up menu's item, its dialog ------------------------------------------
inline constexpr T menuExport = u"导出…";
inline constexpr T exportNeedsSort =
    u"还没有排好序的同音字汇，无法导出。请先完成第四步（同音字汇排序）。";
inline constexpr T exportDialogTitle = u"导出";
inline constexpr T exportWhatLabel = u"内容";
// publish::Contents
inline constexpr std::array<T, 4> exportWhatItems = {u"同音字汇", u"排序字表", u"声韵调表",
                                                     u"声韵配合表"};
inline constexpr T exportLayoutLabel = u"版式";
inline constexpr std::array<T, 2> exportLayoutItems = {u"按行排列", u"表格"};  // publish::Layout
inline constexpr T exportFormatLabel = u"格式";
inline constexpr T exportNotationLabel = u"调值写法";
// publish::Notation
inline constexpr std::array<T, 4> exportNotationItems = {u"原样 [55]", u"上标 ⁵⁵", u"五度调符 ˥˥",
                                                         u"调类序号 ①"};
inline constexpr T exportMarksLabel = u"字目标记（- 白读下划线，= 文读双下划线，括号内注释小字）";
inline constexpr T exportIpaFaceLabel = u"音标字体";
inline constexpr T exportHanFaceLabel = u"汉字字体";
inline constexpr T exportTitleLabel = u"标题";
inline constexpr T exportPageLabel = u"纸张";
inline constexpr std::array<T, 3> exportPageItems = {u"A4", u"B5", u"16开"};  // publish::PageSize
inline constexpr T exportBodySizeLabel = u"正文字号（磅）";
inline constexpr T exportLeadingLabel = u"行距（倍）";
inline constexpr T exportRunningHeadLabel = u"页眉显示当前的韵（或声、调）";
inline constexpr T exportLegendLabel = u"凡例（说明所用的标记和调值写法）";
inline constexpr T exportRegionLabel = u"汉字字形";
// The first: chosen from the records (traditional forms: TC); then publish::HanRegion.
inline constexpr std::array<T, 5> exportRegionItems = {u"按字目自动", u"简体（SC）", u"繁体（TC）",
                                                       u"香港（HK）", u"日本（JP）"};
inline constexpr T exportToneNamesLabel = u"调类名称";
inline constexpr T exportByNucleusLabel = u"韵母表按主元音排行（粤语、闽语的排法）";
inline constexpr T exportCellsLabel = u"配合表格子";
inline constexpr std::array<T, 3> exportCellsItems = {
    u"一个例字", u"只标“＋”", u"各调例字（音节表）"};  // publish::CombinationCells
inline constexpr T exportToneNamesHint = u"按声调顺序，空格分隔，如：阴平 阳平 阴上";
inline constexpr T exportPreviewLabel = u"预览";
// The file name suggested is the caption of what is exported (exportWhatItems) + "." + extension.
// What the dialog exports, above its options: source, counts and the sort's key order.
inline constexpr T exportSourceLabel = u"来源：";            // + the tab's caption
inline constexpr T exportSourceSeparator = u"：";            // file tabs: + the file's name
inline constexpr T exportSourceTableBefore = u"，表 ";       // + the table's name
inline constexpr T exportRecordsBefore = u"；载入记录 ";     // + count
inline constexpr T exportSortedBefore = u"，排入同音字汇 ";  // + count
inline constexpr T exportCountAfter = u" 条";
inline constexpr T exportModeBefore = u"\n排序方式：";  // + label
inline constexpr T exportModeAfter = u"（第四步排序时所选）";
inline constexpr T exportModeChangedBefore = u"\n排序方式框现在选的是“";  // + label
inline constexpr T exportModeChangedAfter = u"”，要按它导出同音字汇，请重新执行第四步。";
inline constexpr T exportNotSorted =
    u"\n本页最近一次载入之后还没有执行第四步：现在只能导出声韵调表和声韵配合表。";
inline constexpr T exportSortOfOtherRecords =
    u"\n本页第四步排序的是另一页载入的记录：现在只能导出本页记录的声韵调表和声韵配合表；"
    u"要导出同音字汇，请在本页重新载入并排序。";
inline constexpr T exportNeedsSortDetails =
    u"导出的是本页载入、本页排序的记录。声韵调表和声韵配合表只需第一步和第三步。";
inline constexpr T exportLettersNotApplicable =
    u"五度调符只用于 1–5 的调值数字；这些声调不全是（例如调类 1–8），不能写成调符。";
inline constexpr T exportCircledNotApplicable = u"调类序号需要 1 到 50 个声调的排序。";
inline constexpr T exportSaveProgressLabel = u"正在保存文档，请稍候……";
inline constexpr T exportPreviewProgressLabel = u"正在生成预览，请稍候……";
inline constexpr T exportFileKind = u" 文件";  // format name +, in the save dialog's filter
inline constexpr T exportSaveButton = u"保存…";
inline constexpr T exportCloseButton = u"关闭";

// ---- A long step --------------------------------------------------------------------------
// Shown once a step has run for half a second: the load with the records read so far, the
// other steps with a busy bar.
inline constexpr T loadProgressLabel = u"正在读入记录，请稍候……";
inline constexpr T analyseProgressLabel = u"正在分析声、韵、调，请稍候……";
inline constexpr T readOrdersProgressLabel = u"正在读入排序顺序，请稍候……";
inline constexpr T sortProgressLabel = u"正在排序，请稍候……";
inline constexpr T verticalProgressLabel = u"正在生成竖排表，请稍候……";

// ---- Putting an order box in order: the pop-up menu's items, the reorder dialog ----------
inline constexpr T menuConventionalOrder = u"按习惯排序";
inline constexpr T menuReorder = u"调整顺序…";
inline constexpr T reorderInitialsTitle = u"调整声母顺序";
inline constexpr T reorderFinalsTitle = u"调整韵母顺序";
inline constexpr T reorderTonesTitle = u"调整声调顺序";
inline constexpr T reorderHint =
    u"拖动或用右边的按钮（Ctrl+方向键）调整顺序；每项为：值、字数、例字。";
inline constexpr T reorderMoveUp = u"上移";
inline constexpr T reorderMoveDown = u"下移";
inline constexpr T reorderMoveTop = u"移到最前";
inline constexpr T reorderMoveBottom = u"移到最后";
inline constexpr T reorderConventional = u"按习惯排序";
inline constexpr T reorderCancel = u"取消";
// After 按习惯排序, when some values are not placed by the rules (the count before the text).
inline constexpr T conventionalUnplacedAfterCount = u" 个值无法按规则排定，已按原顺序排在最后。";
}  // namespace tongyin::texts
