// Tongyin — a read-only view of a compound document (the OLE2 container of .xls files and
// of encrypted OOXML packages) held in memory. Every sector chain is bounds-checked and
// loop-checked, so a damaged or hostile file yields an error, never a bad read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tongyin::datasource::excel {

using Bytes = std::vector<std::uint8_t>;

class CompoundDocument {
public:
    enum class Status { Ok, NotCompound, Damaged };

    // Reads the header, the sector table and the directory. status() says whether it
    // worked; nothing throws.
    explicit CompoundDocument(std::string_view file);

    Status status() const { return status_; }
    // True when the directory has a stream of this name (ASCII, letter case ignored).
    bool hasStream(std::string_view name) const;
    // The stream's bytes; nothing when it is absent or its sectors are damaged.
    std::optional<Bytes> stream(std::string_view name) const;

private:
    struct Entry {
        std::u16string name;
        std::uint8_t type = 0;
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };

    std::optional<std::vector<std::uint32_t>> chain(const std::vector<std::uint32_t> &table,
                                                    std::uint32_t start) const;
    bool readRegular(std::uint32_t start, std::uint64_t size, Bytes &out) const;
    const Entry *find(std::string_view name) const;

    std::string_view file_;
    Status status_ = Status::NotCompound;
    std::uint32_t sectorSize_ = 512;
    std::uint32_t miniCutoff_ = 4096;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> miniFat_;
    std::vector<Entry> entries_;
};

}  // namespace tongyin::datasource::excel
