// A small hand-made Guangyun and a dialect over it whose positions are known: the matching's and
// the comparison tables' tests read the same fixture.
#pragma once

#include <array>
#include <sstream>
#include <string>

#include "engine/columns.h"
#include "engine/text.h"
#include "engine/workflowstate.h"

namespace tongyin::test {

// 小韻號, 小韻內字序, 韻目原貌, 字頭, 音韻地位, 反切, 釋義. 重 has two positions (平 and 上); 長
// too.
inline constexpr const char *miniGuangyun =
    "小韻號\t小韻內字序\t韻目原貌\t字頭\t音韻地位\t反切\t釋義\n"
    "1\t1\t東\t東\t端一東平\t德紅\t春方也\n"
    "2\t1\t東\t通\t透一東平\t他紅\t達也\n"
    "3\t1\t東\t同\t定一東平\t徒紅\t齊也\n"
    "4\t1\t東\t蟲\t澄三東平\t直弓\t爾雅曰有足曰蟲\n"
    "5\t1\t鍾\t重\t澄三鍾平\t直容\t複也疊也\n"
    "6\t1\t董\t董\t端一東上\t多動\t董督也\n"
    "6\t2\t董\t懂\t端一東上\t多動\t心亂\n"
    "7\t1\t董\t動\t定一東上\t徒揔\t動作也\n"
    "8\t1\t董\t桶\t透一東上\t他孔\t木桶\n"
    "9\t1\t腫\t重\t澄三鍾上\t直隴\t多也厚也善也\n"
    "10\t1\t腫\t寵\t徹三鍾上\t丑隴\t愛也\n"
    "11\t1\t送\t凍\t端一東去\t多貢\t凍瀧沾漬\n"
    "12\t1\t送\t痛\t透一東去\t他貢\t疼痛\n"
    "13\t1\t送\t洞\t定一東去\t徒弄\t空也\n"
    "14\t1\t送\t仲\t澄三東去\t直衆\t中也\n"
    "15\t1\t養\t丈\t澄開三陽上\t直兩\t十尺\n"
    "16\t1\t緩\t伴\t並一寒上\t蒲旱\t侶也\n"
    "17\t1\t\t□\t\t\t\n";

// Unihan's layout: 东 → 東, 动 → 動, 发 → two forms the fixture lacks.
inline constexpr const char *miniVariants = "# comment\n"
                                            "U+4E1C\tkTraditionalVariant\tU+6771\n"
                                            "U+52A8\tkTraditionalVariant\tU+52D5\n"
                                            "U+53D1\tkTraditionalVariant\tU+767C U+9AEE\n"
                                            "U+6771\tkSimplifiedVariant\tU+4E1C\n";

// The dialect: 平清 55, 平浊 21, 上清 35, 全浊上 and 去浊 22, 去清 33; 澄 ts (仄) / tsʰ (平).
// The last field is the known position (empty where the character has one).
inline constexpr const char *miniDialect = "ID\tzimu\tsheng\tyun\tdiao\tpos\n"
                                           "1\t东\tt\toŋ\t55\t\n"
                                           "2\t通\ttʰ\toŋ\t55\t\n"
                                           "3\t同\ttʰ\toŋ\t21\t\n"
                                           "4\t蟲\ttsʰ\toŋ\t21\t\n"
                                           "5\t董\tt\toŋ\t35\t\n"
                                           "6\t动\tt\toŋ\t22\t\n"
                                           "7\t桶\ttʰ\toŋ\t35\t\n"
                                           "8\t寵\ttsʰ\toŋ\t35\t\n"
                                           "9\t凍\tt\toŋ\t33\t\n"
                                           "10\t痛\ttʰ\toŋ\t33\t\n"
                                           "11\t洞=\tt\toŋ\t22\t\n"
                                           "12\t仲（姓）\tts\toŋ\t22\t\n"
                                           "13\t丈\tts\tœŋ\t22\t\n"
                                           "14\t重-\tts\toŋ\t22\t澄三鍾上\n"  // reflex: 上
                                           "15\t重\ttsʰ\toŋ\t21\t澄三鍾平\n"  // reflex: 平
                                           "16\t重\tt\toŋ\t55\t\n"  // fits neither: unresolved
                                           "17\t她\ttʰ\ta\t55\t\n"  // not in the book: unmatched
                                           "18\t懂\tt\toŋ\t35\t\n";
// Tones over miniGuangyun's characters, each with one position: 44 平清, 11 平浊, 53 上清, 22
// 上浊 three and 去浊 two (so 阳上), five records each; 35 去清 has only two. In record order
// the tones first occur 35 22 53 11 44.
inline constexpr const char *fiveTonesDialect = "ID\tzimu\tsheng\tyun\tdiao\n"
                                                "1\t凍\tt\toŋ\t35\n"
                                                "2\t痛\ttʰ\toŋ\t35\n"
                                                "3\t洞\tt\toŋ\t22\n"
                                                "4\t仲\tts\toŋ\t22\n"
                                                "5\t動\tt\toŋ\t22\n"
                                                "6\t丈\tts\tœŋ\t22\n"
                                                "7\t伴\tp\tun\t22\n"
                                                "8\t董\tt\toŋ\t53\n"
                                                "9\t董\tt\toŋ\t53\n"
                                                "10\t懂\tt\toŋ\t53\n"
                                                "11\t桶\ttʰ\toŋ\t53\n"
                                                "12\t寵\ttsʰ\toŋ\t53\n"
                                                "13\t同\ttʰ\toŋ\t11\n"
                                                "14\t同\ttʰ\toŋ\t11\n"
                                                "15\t同\ttʰ\toŋ\t11\n"
                                                "16\t蟲\ttsʰ\toŋ\t11\n"
                                                "17\t蟲\ttsʰ\toŋ\t11\n"
                                                "18\t東\tt\toŋ\t44\n"
                                                "19\t東\tt\toŋ\t44\n"
                                                "20\t東\tt\toŋ\t44\n"
                                                "21\t通\ttʰ\toŋ\t44\n"
                                                "22\t通\ttʰ\toŋ\t44\n";

// A dialect in these fixtures' layout (a header line, then ID, 字目, 声, 韵, 调 and, in
// miniDialect, the known position, tab-separated) read as six columns; a missing field is empty.
inline std::array<engine::TextColumn, 6> dialectColumns(const std::string &text)
{
    std::array<engine::TextColumn, 6> cols;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::size_t start = 0;
        for (auto &col : cols) {
            const std::size_t tab = line.find('\t', start);
            col.push_back(engine::fromUtf8(line.substr(start, tab - start)));
            start = tab == std::string::npos ? line.size() : tab + 1;
        }
    }
    return cols;
}

// Its records as a table; the known positions are not part of it.
inline engine::SyllableTable dialectTable(const std::string &text)
{
    const std::array<engine::TextColumn, 6> cols = dialectColumns(text);
    return engine::SyllableTable::fromColumns(cols[0], cols[1], cols[2], cols[3], cols[4]);
}

}  // namespace tongyin::test
