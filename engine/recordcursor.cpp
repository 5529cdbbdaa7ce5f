#include "engine/recordcursor.h"

namespace tongyin::engine {

DataError::DataError(Text message) : message_(std::move(message)), utf8_(toUtf8(message_)) {}

}  // namespace tongyin::engine
