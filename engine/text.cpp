#include "engine/text.h"

#include <algorithm>

namespace tongyin::engine {

TextView trimmedView(TextView text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isTrimmable(text[begin]))
        ++begin;
    while (end > begin && isTrimmable(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

Text trimmed(TextView text) { return Text(trimmedView(text)); }

bool isBlank(TextView text)
{
    for (char16_t c : text)
        if (!isTrimmable(c))
            return false;
    return true;
}

Text fromUtf8(std::string_view in)
{
    Text out;
    appendFromUtf8(out, in);
    return out;
}

void appendFromUtf8(Text &out, std::string_view in)
{
    // ASCII, the common case, is widened unit by unit into place.
    std::size_t ascii = 0;
    while (ascii < in.size() && static_cast<unsigned char>(in[ascii]) < 0x80)
        ++ascii;
    if (ascii > 0) {
        const std::size_t at = out.size();
        out.resize(at + ascii);
        char16_t *to = out.data() + at;
        for (std::size_t k = 0; k < ascii; ++k)
            to[k] = static_cast<unsigned char>(in[k]);
        in.remove_prefix(ascii);
        if (in.empty())
            return;
    }
    out.reserve(out.size() + in.size());
    const auto *s = reinterpret_cast<const unsigned char *>(in.data());
    const std::size_t n = in.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char b = s[i];
        char32_t cp;
        std::size_t len;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            len = 4;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        if (i + len > n) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        static constexpr char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        appendCodePoint(out, cp);
        i += len;
    }
}

namespace {

char *putCodePoint(char *out, char32_t cp)
{
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

}  // namespace

void appendUtf8(std::string &out, char32_t c)
{
    char bytes[4];
    out.append(bytes, static_cast<std::size_t>(putCodePoint(bytes, c) - bytes));
}

char32_t nextCodePoint(TextView text, std::size_t &i)
{
    const char32_t c = text[i++];
    if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
        return 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    return c;
}

void appendCodePoint(Text &out, char32_t c)
{
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

std::string toUtf8(TextView in)
{
    std::string out;
    out.reserve(in.size() * 3 / 2);
    for (std::size_t i = 0; i < in.size();) {
        char32_t cp = nextCodePoint(in, i);
        if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;  // a lone surrogate cannot be written as UTF-8
        appendUtf8(out, cp);
    }
    return out;
}

void Utf8Writer::settle()
{
    if (pendingHigh_ != 0) {
        char buffer[4];
        out_.append(buffer, static_cast<std::size_t>(putCodePoint(buffer, 0xFFFD) - buffer));
        pendingHigh_ = 0;
    }
}

void Utf8Writer::append(TextView piece)
{
    // Encoded a stretch at a time into a small buffer and appended from there, so that the
    // text grows into its capacity without being filled first.
    constexpr std::size_t stretch = 256;
    char buffer[3 * stretch + 8];
    const char16_t *p = piece.data();
    const std::size_t n = piece.size();
    std::size_t i = 0;
    char *out = buffer;
    if (pendingHigh_ != 0 && n > 0) {
        if (p[0] >= 0xDC00 && p[0] <= 0xDFFF) {
            out = putCodePoint(out, 0x10000 + ((char32_t(pendingHigh_) - 0xD800) << 10) +
                                        (char32_t(p[0]) - 0xDC00));
            i = 1;
        } else {
            out = putCodePoint(out, 0xFFFD);
        }
        pendingHigh_ = 0;
    }
    while (i < n) {
        const std::size_t stop = std::min(n, i + stretch);
        while (i < stop) {
            char32_t cp = p[i];
            if (cp < 0x80) {
                *out++ = static_cast<char>(cp);
                ++i;
                continue;
            }
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                if (i + 1 == n) {
                    pendingHigh_ = static_cast<char16_t>(cp);
                    ++i;
                    break;
                }
                if (p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (p[i + 1] - 0xDC00);
                    ++i;
                } else {
                    cp = 0xFFFD;
                }
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                cp = 0xFFFD;
            }
            out = putCodePoint(out, cp);
            ++i;
        }
        out_.append(buffer, static_cast<std::size_t>(out - buffer));
        out = buffer;
    }
    if (out != buffer)
        out_.append(buffer, static_cast<std::size_t>(out - buffer));
}

Text decimal(std::size_t n)
{
    Text digits;
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + n % 10));
        n /= 10;
    } while (n != 0);
    return digits;
}

}  // namespace tongyin::engine

namespace tongyin::engine {

char16_t foldCase(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return static_cast<char16_t>(c + 0x20);
    if (c < 0xC0)
        return c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return static_cast<char16_t>(c + 0x20);
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<char16_t>(c + 0x50);
    return c;
}

bool equalsIgnoreCase(TextView a, TextView b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && foldCase(a[i]) != foldCase(b[i]))
            return false;
    return true;
}

}  // namespace tongyin::engine
