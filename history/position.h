// Tongyin — a Guangyun position (音韻地位) and the categories that dialect descriptions derive
// from it: the 40 声类 of the survey list, their groups, 清浊, 摄, the 呼 of a table row, 洪/细.
// Positions are written in nk2028's notation: 母, an optional 呼 (開/合), 等 (一二三四), an
// optional 類 (A/B/C), the 韻 named by its level-tone member and the 聲 (平上去入), as 見開三A支平.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/text.h"

namespace tongyin::history {

using engine::Text;
using engine::TextView;

inline constexpr int initialClassCount = 38;  // 母, nk2028's classes
inline constexpr int rhymeCount = 58;         // 韻, level-tone names, in survey-list order
inline constexpr int initialTypeCount = 40;   // 声类 of the survey list
inline constexpr int initialGroupCount = 12;  // 组
inline constexpr int finalColumnCount = 8;    // the initial groups that condition finals
inline constexpr int rhymeGroupCount = 16;    // 摄

enum class Voicing : std::uint8_t { Clear, Aspirated, Voiced, Sonorant };  // 全清 次清 全浊 次浊

struct Position {
    std::uint8_t initial = 0;   // 母, 0..37
    std::uint8_t openness = 0;  // 0 none, 1 開, 2 合
    std::uint8_t division = 1;  // 等, 1..4
    std::uint8_t type = 0;      // 類: 0 none, 1 A, 2 B, 3 C
    std::uint8_t rhyme = 0;     // 韻, 0..57
    std::uint8_t tone = 0;      // 聲: 0 平, 1 上, 2 去, 3 入

    friend bool operator==(const Position &, const Position &) = default;
};

// The notation's text parsed; nothing for anything else (unknown 母 or 韻, missing 等 or 聲,
// stray characters). 开 is taken for 開.
std::optional<Position> parsePosition(TextView text);
// The notation's text of a position: parsePosition(positionText(p)) == p.
Text positionText(const Position &p);

// The categories of one position. rhymeHeadingFolded says that the entry's printed rhyme heading
// is one that the notation folds into its level-tone rhyme (桓 into 寒, 戈 into 歌, 諄 into 真):
// it decides the 呼 of labials in those rhymes and the rhyme a table row names.
struct Categories {
    std::uint8_t initialType;  // 声类, 0..39 in survey order
    std::uint8_t group;        // 组, 0..11
    std::uint8_t finalColumn;  // the finals table's column, 0..7
    Voicing voicing;
    bool fricative;           // 心 生 書 曉 / 邪 禪 匣
    std::uint8_t rhymeGroup;  // 摄, 0..15 in survey order
    bool rounded;             // the row's 呼: 合 (else 開)
    bool fine;                // 细 (三四等), else 洪
    bool oblique;             // 仄 (上去入), else 平
    std::uint16_t rowRhyme;   // rhyme order key: the rhyme times two, plus one for 桓 戈 諄
};
Categories categories(const Position &p, bool rhymeHeadingFolded);

// True when a printed rhyme heading (韻目原貌) belongs to 桓, 戈 or 諄 in any tone.
bool isFoldedHeading(TextView heading);

// Names, as the tables print them.
TextView initialTypeName(int type);    // 幫 … 以
TextView groupName(int group);         // 帮组 … 影组
TextView finalColumnName(int column);  // 帮系 … 影云以
TextView voicingName(Voicing v);       // 全清 次清 全浊 次浊
TextView rhymeGroupName(int group);    // 果 … 通
TextView toneName(int tone);           // 平 上 去 入
// The table row's rhyme: the level-tone name, or 桓 戈 諄 where the heading says so.
Text rowRhymeName(const Categories &c);
// 摄, 呼 (开/合), 等 and the row's rhyme, as 果开一歌.
Text finalRowLabel(const Position &p, const Categories &c);

}  // namespace tongyin::history
