// Tongyin — the command-line programs' fixed texts: messages and usage.
// Other files refer to these names and never spell a user-visible text themselves.
#pragma once

#include <array>
#include <string_view>

#include "datasource/texts.h"

namespace tongyin::texts {

// ---- Reading TSV text for the database builder (tongyin-mkmdb) ----------------------------
inline constexpr T mkmdbUsage =
    u"用法：tongyin-mkmdb IN.tsv OUT.mdb --table 表名 [--long 字段]... [--order-by 字段]\n"
    u"  或：tongyin-mkmdb OUT.mdb --tsv A.tsv --table 表名 [--long 字段]... [--tsv B.tsv --table "
    u"表名 ...]\n"
    u"--long 所列字段为长整型，其余为文本；空单元格写为 NULL；--order-by 按该字段稳定排序。";
inline constexpr T mkmdbBadArguments = u"参数有误：";  // + argument
inline constexpr T mkmdbOutNotAFile =
    u"输出位置已有一个不是普通文件的对象（链接、管道、设备或文件夹），不予替换：";  // + path

// ---- The command-line program -------------------------------------------------------------
inline constexpr T cliTooFewRecords = u"记录少于8条，第二步不分析声、韵、调。";
// Before the reason of a failed opening, on the line after the fixed message.
inline constexpr T cliReason = u"原因：";
inline constexpr T cliProgramName = u"tongyin-cli";  // + " " + version
// --version's second line: the built-in database it would open, or the folders it looked in.
inline constexpr T cliBuiltInDatabase = u"built-in database: ";                 // + path
inline constexpr T cliBuiltInDatabaseMissing = u"built-in database: none in ";  // + folders
// Usage errors: cliUsageError + one of these, then cliUsage.
inline constexpr T cliUsageError = u"usage error: ";                    // + detail
inline constexpr T cliCannotReadOrderFile = u"cannot read the file: ";  // + path (@FILE)
inline constexpr T cliOrderFileNotAFile = u"not a file but a folder or a device: ";  // + path
inline constexpr T cliOrderFileTooLarge = u"file larger than 16 MB: ";               // + path
inline constexpr T cliUnknownMode = u"unknown key order: ";                          // + value
inline constexpr T cliOneSource = u"only one source may be given";
inline constexpr T cliFiveFields = u"--fields takes five names: ID,CHARACTER,INITIAL,FINAL,TONE";
inline constexpr T cliUnknownOption = u"unknown option: ";  // + option
inline constexpr T cliOneCommand = u"only one command may be given";
inline constexpr T cliNoSource = u"no source given";
inline constexpr T cliNoCommand = u"no command given";
inline constexpr T cliUnknownCommand = u"unknown command: ";  // + command
inline constexpr T cliNeedsTable = u"--table is needed for this source";
inline constexpr T cliNeedsValue = u" needs a value";  // option +
inline constexpr T cliZeroInitialBlank = u"--zero-initial needs a text that is not blank";
inline constexpr T cliBadValueBefore = u"unknown value for ";              // + option
inline constexpr T cliBadValueAfter = u": ";                               // + value
inline constexpr T cliNumberBefore = u"a number is needed for ";           // + option
inline constexpr T cliNumberRange = u" between ";                          // + low and high
inline constexpr T cliOnlyForExport = u" is only for the export command";  // option +
inline constexpr T cliExportNeedsFormat = u"export needs --format docx|odt|pdf|html|xlsx|rtf|txt";
inline constexpr T cliExportNeedsOut = u"export needs --out FILE";
// export: a folder the writing needs (the temporary folder that TMPDIR names) is missing or
// unusable.
inline constexpr T cliFolderUnusable = u"无法使用文件夹：";  // + path
inline constexpr T cliOnlyForOrders = u"--conventional is only for the orders command";
inline constexpr T cliOnlyForCheck = u"--marks is only for the check command";
inline constexpr T cliOnlyForMcTable = u"--reverse is only for the mc-table command";
inline constexpr T cliMcTableNeedsWhat = u"mc-table needs --what initials|finals|tones";
inline constexpr T cliMcFieldNotHere =
    u"--mc-field is only for the mc-match, mc-table, check and export commands";
inline constexpr T cliOnlyForSurveyList = u" is only for the survey-list command";  // option +
inline constexpr T cliSurveyOneSet = u"survey-list takes one set: --chars, --set or --from-records";
inline constexpr T cliSurveyNeedsSet =
    u"survey-list needs a set: --chars @FILE, --set "
    u"gb2312-1|big5-1|guangyun or (with a source) --from-records";
inline constexpr T cliSurveyNeedsSource =
    u" needs a source (--tsv, --builtin, --access or --excel)";  // option +
inline constexpr T cliSurveyNeedsFormat = u"survey-list needs --format xlsx|docx|odt|pdf|tsv";
inline constexpr T cliSurveyNeedsOut = u"survey-list needs --out FILE";
inline constexpr T cliSurveyUnknownSet = u"unknown set (gb2312-1, big5-1, guangyun): ";  // + value
inline constexpr T cliSurveyUnknownFormat =
    u"survey-list writes no such format (xlsx, docx, odt, pdf, tsv): ";     // + value
inline constexpr T cliSurveyNoHan = u"字集中没有汉字：";                    // + where
inline constexpr T cliSurveyUnmatched = u"《广韵》未收、不列入字表的字：";  // + characters
inline constexpr T cliSurveyRows = u"调查字表行数：";                       // + count

inline constexpr T cliUsage =
    u"usage: tongyin-cli SOURCE [OPTIONS] COMMAND\n"
    u"       tongyin-cli --help | --version\n"
    u"SOURCE   --tsv FILE | --builtin | --access FILE | --excel FILE\n"
    u"         --table NAME       the table or sheet\n"
    u"         --fields LIST      ID,CHARACTER,INITIAL,FINAL,TONE field names\n"
    u"                            (default ID,zimu,sheng,yun,diao)\n"
    u"         --row-ids          the IDs are the row numbers 1..N\n"
    u"COMMAND  tables | fields | analyse | orders [--conventional] | sort | vertical\n"
    u"         | check [--marks] | inventory | combinations | export | mc-match\n"
    u"         | mc-table --what initials|finals|tones [--reverse]\n"
    u"         | survey-list (SOURCE optional; see SURVEY)\n"
    u"OPTIONS  --initials T, --finals T, --tones T   order-box texts (@FILE reads a file)\n"
    u"         --mode N|LABEL     key order for steps 3 and 4 (0-5 or its label), default 0\n"
    u"         --vertical-mode N|LABEL   key order for step 5, default --mode\n"
    u"         --crlf             CR LF line ends in the output\n"
    u"         --zero-initial TEXT   an empty initial is read as TEXT (e.g. Ø or 0) when loaded\n"
    u"         --split-readings   a cell of several readings (tsʰ/s) gives one record each\n"
    u"         --mc-field NAME    the field holding Guangyun positions or 小韻號 (mc-match,\n"
    u"                            mc-table, check, export)\n"
    u"EXPORT   export --format docx|odt|pdf|html|xlsx|rtf|txt --out FILE\n"
    u"         [--what syllabary|list|inventory|combinations|mc-initials|mc-finals|mc-tones]\n"
    u"         [--layout lines|table]\n"
    u"         [--notation asis|superscript|letters|circled] [--no-marks] [--title TEXT]\n"
    u"         [--page a4|b5|16k] [--body-size PT] [--leading X] [--running-head]\n"
    u"         [--no-legend] [--han-region sc|tc|hk|jp] [--tone-names TEXT]\n"
    u"         [--cells example|mark|syllables] [--finals-by-nucleus]\n"
    u"SURVEY   survey-list [--chars @FILE | --set gb2312-1|big5-1|guangyun | --from-records]\n"
    u"         [--used-only] --format xlsx|docx|odt|pdf|tsv --out FILE [--title TEXT]\n"
    u"         [--page a4|b5|16k]   (--from-records and --used-only need a SOURCE)\n";

}  // namespace tongyin::texts
