#include "datasource/excel/ooxmlmarkup.h"

#include <limits>
#include <vector>

namespace tongyin::datasource::excel {

using engine::Text;

std::string_view localName(const char *name)
{
    const char *local = name;
    const char *p = name;
    for (; *p; ++p)
        if (*p == ':')
            local = p + 1;
    return std::string_view(local, std::size_t(p - local));
}

const char *attribute(const char **atts, std::string_view local)
{
    for (; atts && *atts; atts += 2)
        if (localName(atts[0]) == local)
            return atts[1];
    return nullptr;
}

Text unescapeXstring(std::string_view utf8)
{
    Text text = engine::fromUtf8(utf8);
    if (text.find(u"_x") == Text::npos)
        return text;
    Text out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            unsigned v = 0;
            bool hex = true;
            for (std::size_t k = i + 2; k < i + 6 && hex; ++k) {
                const char16_t c = text[k];
                const int d = (c >= u'0' && c <= u'9')   ? c - u'0'
                              : (c >= u'a' && c <= u'f') ? c - u'a' + 10
                              : (c >= u'A' && c <= u'F') ? c - u'A' + 10
                                                         : -1;
                hex = d >= 0;
                v = v * 16 + unsigned(d);
            }
            if (hex) {
                out.push_back(char16_t(v));
                i += 6;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

bool isTrue(const char *v)
{
    return v && (std::string_view(v) == "1" || std::string_view(v) == "true");
}

unsigned toUnsigned(const char *v, unsigned fallback)
{
    // The digits at the start, as from_chars reads them; without measuring the text first.
    if (!v || *v < '0' || *v > '9')
        return fallback;
    std::uint64_t out = 0;
    bool fits = true;
    for (; *v >= '0' && *v <= '9'; ++v) {
        out = out * 10 + std::uint64_t(*v - '0');
        if (out > UINT32_MAX) {
            fits = false;
            out = UINT32_MAX;
        }
    }
    return fits && out <= std::numeric_limits<unsigned>::max() ? unsigned(out) : fallback;
}

bool parseReference(const char *ref, std::uint32_t &row, std::uint32_t &column)
{
    std::size_t i = 0;
    std::uint64_t col = 0;
    for (; i < 4; ++i) {
        char c = ref[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
        if (c < 'A' || c > 'Z')
            break;
        col = col * 26 + std::uint64_t(c - 'A' + 1);
    }
    if (i == 0 || col > 16384)
        return false;
    std::uint64_t r = 0;
    const std::size_t digits = i;
    for (; ref[i] && i - digits < 8; ++i) {
        if (ref[i] < '0' || ref[i] > '9')
            return false;
        r = r * 10 + std::uint64_t(ref[i] - '0');
    }
    if (ref[i] || i == digits || r == 0 || r > 1048576)
        return false;
    row = std::uint32_t(r - 1);
    column = std::uint32_t(col - 1);
    return true;
}

std::string resolvePart(std::string_view base, std::string_view target)
{
    std::string path;
    if (!target.empty() && target[0] == '/')
        path = std::string(target.substr(1));
    else
        path = std::string(base) + std::string(target);
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string seg = path.substr(start, end - start);
        if (seg == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!seg.empty() && seg != ".") {
            segments.push_back(seg);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto &s : segments)
        out += (out.empty() ? "" : "/") + s;
    return out;
}

bool endsWith(std::string_view s, std::string_view tail)
{
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace tongyin::datasource::excel
