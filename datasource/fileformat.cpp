#include "datasource/fileformat.h"

#include <cstring>
#include <fstream>

namespace tongyin::datasource {

FileFormat detectFileFormat(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return FileFormat::Missing;
    unsigned char head[32] = {};
    in.read(reinterpret_cast<char *>(head), sizeof head);
    const auto got = static_cast<std::size_t>(in.gcount());

    static constexpr unsigned char ole[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (got >= 8 && std::memcmp(head, ole, 8) == 0)
        return FileFormat::Ole2;
    if (got >= 4 && head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4)
        return FileFormat::Zip;
    // Jet page 0: magic 00 01 00 00, engine name at 4, version byte at 0x14.
    if (got >= 0x15 && head[0] == 0 && head[1] == 1 && head[2] == 0 && head[3] == 0) {
        const bool jet = std::memcmp(head + 4, "Standard Jet DB", 15) == 0;
        const bool ace = std::memcmp(head + 4, "Standard ACE DB", 15) == 0;
        if (jet || ace) {
            if (ace || head[0x14] >= 2)
                return FileFormat::Ace;
            return head[0x14] == 0 ? FileFormat::Jet3 : FileFormat::Jet4;
        }
    }
    return FileFormat::Unknown;
}

}  // namespace tongyin::datasource
