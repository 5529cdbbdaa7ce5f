// Tongyin — the engine's fixed texts: the steps' messages and report texts, the key orders,
// and the reasons that begin a data error's message.
// Other files refer to these names and never spell a user-visible text themselves.
#pragma once

#include <array>
#include <string_view>

namespace tongyin::texts {

using T = std::u16string_view;

// ---- Step 1: connect and load -------------------------------------------------------------
inline constexpr T loadSucceeded = u"恭喜您！数据库连接成功！";

// ---- Step 2: inventories ------------------------------------------------------------------
// A refused analysis names the inventory, its capacity and the likely cause.
inline constexpr T initialsInventoryName = u"声母";
inline constexpr T finalsInventoryName = u"韵母";
inline constexpr T tonesInventoryName = u"声调";
inline constexpr T inventoryOverflowBefore = u"不同的";  // + name
inline constexpr T inventoryOverflowMiddle = u"超过了";  // + capacity
inline constexpr T inventoryOverflowAfter =
    u"个，无法分析。请检查是否选错了字段（例如把字目字段选成了声、韵或调字段）。";

// ---- Step 3: order lists ------------------------------------------------------------------
inline constexpr T orderReportCounts = u"排序声、韵、调的个数分别是\r\n";
inline constexpr T orderReportMode = u"您选择的排序方式为：";
// The six key orders, index = SortMode.
inline constexpr std::array<T, 6> sortModeLabels = {
    u"韵－声－调", u"韵－调－声", u"声－韵－调", u"声－调－韵", u"调－韵－声", u"调－声－韵",
};

// ---- Step 4: sort -------------------------------------------------------------------------
inline constexpr T sortNeedsRecords = u"您还没有生成同音字汇，不能进行这步操作！";
inline constexpr T sortSucceeded = u"排序成功，字表共包含字目的个数为：";
inline constexpr T sortedListHeader = u"ID,字目,声,韵,调";

// ---- Step 5: vertical table ---------------------------------------------------------------
inline constexpr T verticalNeedsSort = u"您还没有排序同音字汇，不能进行这步操作！";

// ---- The data layer's own errors (shown by step 1 as they come) ---------------------------
inline constexpr T errNotConnected = u"连接尚未打开，无法执行查询。";
inline constexpr T errQueryNotOpen = u"查询尚未打开。";
inline constexpr T errUnsupportedQuery = u"不支持的查询语句：";  // + text
inline constexpr T errNoSuchTable = u"找不到表：";               // + name
inline constexpr T errNoSuchField = u"找不到字段：";             // + name
inline constexpr T errNoCurrentRow = u"没有当前记录。";
inline constexpr T errBadFile = u"文件已损坏或不是可识别的数据库：";  // + detail
inline constexpr T errPasswordProtected = u"数据库设有密码，无法打开。";
inline constexpr T errEncrypted = u"数据库已加密，无法打开。";
inline constexpr T errWrongProvider = u"该数据提供程序不能打开此格式的文件。";
inline constexpr T errBadConnectionString = u"连接字符串无效。";
inline constexpr T errCannotReadFile = u"无法读取文件：";  // + path

// ---- Connections: providers -----------------------------------------------------------------
inline constexpr T errUnknownProvider = u"未知的数据提供程序：";  // + name
inline constexpr T errNoDataSource = u"连接字符串中没有数据源（Data Source）。";
inline constexpr T errNotDatabase = u"文件不是可识别的数据库或工作簿。";

// ---- Failures that are no data error --------------------------------------------------------
inline constexpr T errNotAFile = u"不是可读取的文件（是文件夹或设备）：";  // + path
inline constexpr T outOfMemory = u"内存不足，无法完成这步操作。";
// Anything else that went wrong; its internal text is never shown.
inline constexpr T unexpectedFailure = u"出现了意外的错误，无法完成这步操作。";

// ---- Inventory tables and the 声韵配合表 -------------------------------------------------
// The class rows of the finals table.
inline constexpr T medialClassOpen = u"开口";
inline constexpr T medialClassEven = u"齐齿";
inline constexpr T medialClassClosed = u"合口";
inline constexpr T medialClassRound = u"撮口";
inline constexpr T medialClassOther = u"其他";
// The first field of an inventory line names its inventory.
inline constexpr T inventoryLineInitial = u"initial";
inline constexpr T inventoryLineFinal = u"final";
inline constexpr T inventoryLineTone = u"tone";
// The corner of the 声韵配合表: initials down, finals across.
inline constexpr T combinationCorner = u"声\\韵";
// A 声韵配合表 has a cell for every initial and final of the orders, whether it occurs or not:
// past a stated number of cells it is refused.
inline constexpr T combinationsTooLargeBefore = u"声韵配合表太大：声母 ";  // + count
inline constexpr T combinationsTooLargeTimes = u" 个 × 韵母 ";             // + count
inline constexpr T combinationsTooLargeCells = u" 个，共 ";                // + cells
inline constexpr T combinationsTooLargeLimit = u" 格，超过上限 ";          // + limit
inline constexpr T combinationsTooLargeAfter = u" 格。请减少声母或韵母排序中的值。";

}  // namespace tongyin::texts
