// Tongyin — the window's explicit positions: a loaded table with a field headed 地位 (as the
// survey list writes it; also 音韵地位 or 音韻地位) places each record by the position in it, as
// the command line's --mc-field does, by way of the session's picks.
#pragma once

#include <unordered_map>
#include <vector>

#include "datasource/query.h"
#include "datasource/source.h"
#include "history/guangyun.h"

namespace tongyin::ui {

// The field's value of each record, read by a second walk of the load's query on the source's
// connection, when its result has such a field and one row per record (the rows the load read);
// nothing otherwise, and nothing when the walk fails.
std::vector<engine::Text> positionFieldValues(datasource::Connection &connection,
                                              const engine::Text &loadQuery, std::size_t records);

// Each value that names a position of the book (in the notation or as a 小韻號) added to picks
// for its record, unless the record has a pick already: a person's choice stands.
void addPositionPicks(std::unordered_map<std::uint32_t, std::uint32_t> &picks,
                      const std::vector<engine::Text> &values,
                      std::shared_ptr<const history::Guangyun> book);

}  // namespace tongyin::ui
