#include "datasource/access/jettext.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include <iconv.h>

namespace tongyin::datasource::access {

Text decodeJet4Text(std::span<const unsigned char> bytes)
{
    Text out;
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        out.reserve(bytes.size());
        bool oneByte = true;
        std::size_t i = 2;
        while (i < bytes.size()) {
            if (bytes[i] == 0x00) {
                oneByte = !oneByte;
                ++i;
            } else if (oneByte) {
                out.push_back(static_cast<char16_t>(bytes[i]));
                ++i;
            } else if (i + 1 < bytes.size()) {
                out.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
                i += 2;
            } else {
                break;  // half a code unit at the end
            }
        }
        return out;
    }
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return out;
}

namespace {

std::string lowerAscii(const char *s)
{
    std::string r(s);
    for (char &c : r)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

std::string localeCharset()
{
    // POSIX order: LC_ALL overrides LC_CTYPE, which overrides LANG.
    const char *value = nullptr;
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *v = std::getenv(name);
        if (v && *v) {
            value = v;
            break;
        }
    }
    if (!value)
        return "CP1252";
    const std::string l = lowerAscii(value);
    auto starts = [&](const char *prefix) { return l.rfind(prefix, 0) == 0; };
    if (starts("zh_cn") || starts("zh_sg"))
        return "CP936";
    if (starts("zh_tw") || starts("zh_hk") || starts("zh_mo"))
        return "CP950";
    if (starts("ja"))
        return "CP932";
    if (starts("ko"))
        return "CP949";
    return "CP1252";
}

}  // namespace

std::string jet3Charset(unsigned headerCodePage)
{
    if (headerCodePage != 0 && headerCodePage != 1252)
        return "CP" + std::to_string(headerCodePage);
    return localeCharset();
}

CodePageDecoder::CodePageDecoder(const std::string &charset)
{
    for (const std::string &name : {charset, std::string("CP1252")}) {
        iconv_t cd = ::iconv_open("UTF-16LE", name.c_str());
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            iconv_ = cd;
            return;
        }
    }
}

CodePageDecoder::~CodePageDecoder()
{
    if (iconv_)
        ::iconv_close(static_cast<iconv_t>(iconv_));
}

Text CodePageDecoder::decode(std::span<const unsigned char> bytes)
{
    Text out;
    if (!iconv_) {
        for (unsigned char b : bytes)
            out.push_back(static_cast<char16_t>(b));
        return out;
    }
    auto cd = static_cast<iconv_t>(iconv_);
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::vector<char> buffer(bytes.size() * 4 + 8);
    char *in = const_cast<char *>(reinterpret_cast<const char *>(bytes.data()));
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char *outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t r = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const std::size_t produced = buffer.size() - outLeft;
        for (std::size_t i = 0; i + 1 < produced; i += 2)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(buffer[i]) |
                                                (static_cast<unsigned char>(buffer[i + 1]) << 8)));
        if (r != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        // A byte the code page does not know, or a character cut off at the end.
        out.push_back(u'\uFFFD');
        ++in;
        --inLeft;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

}  // namespace tongyin::datasource::access
