#include "engine/charactermarks.h"

namespace tongyin::engine {

CharacterMarks readCharacterMarks(TextView field)
{
    CharacterMarks m;
    TextView v = field;
    auto takeMark = [&m](TextView &s) {
        if (s.size() > 1 && (s.back() == u'-' || s.back() == u'=')) {
            m.reading = s.back() == u'-' ? ReadingMark::Colloquial : ReadingMark::Literary;
            s.remove_suffix(1);
        }
    };
    takeMark(v);
    if (!v.empty()) {
        const char16_t close = v.back();
        const char16_t open = close == u')'    ? u'('
                              : close == u'）' ? u'（'
                              : close == u'}'  ? u'{'
                                               : u'\0';
        const std::size_t at = open ? v.find(open) : TextView::npos;
        if (at != TextView::npos && at >= 1) {
            m.note = v.substr(at);
            v = v.substr(0, at);
            if (m.reading == ReadingMark::None)
                takeMark(v);
        }
    }
    m.base = v;
    return m;
}

bool isUnknownCharacterSign(TextView base) { return base == u"□" || base == u"○" || base == u"〇"; }

}  // namespace tongyin::engine
