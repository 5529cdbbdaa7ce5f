// Tongyin — one OOXML part parsed as it inflates: expat fed from the zip entry, its events
// sent to a handler. XML with a DOCTYPE is refused before any entity could be declared, and
// elements may nest only so deep.
#pragma once

#include <expat.h>
#include <zip.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace tongyin::datasource::excel {

class ZipPackage;

// A part may inflate to at most this.
inline constexpr std::uint64_t maxPartBytes = 1ull << 30;
// Deeper nesting than any part of a workbook has: each open element costs expat memory.
inline constexpr int maxXmlDepth = 1024;
// Longer than any tag, comment or processing instruction of a workbook: expat holds a token
// whole until it ends.
inline constexpr std::uint64_t maxTokenBytes = 16ull << 20;

// The inflated bytes of one zip entry, read ahead on a thread of its own (when asked) so
// that inflating (and checking the CRC) overlaps the parse. A few buffers go round between
// the reader and the parser; each holds the bytes of a run of reads and says how the run
// ended. The parser sees the same bytes, and the same failure after them, as a loop of reads
// in its own thread would give: a failed read ends the part, and the read that takes the
// part past maxPartBytes is never parsed.
class PartStream {
public:
    enum class End { More, Last, Truncated, TooLarge };
    struct Chunk {
        const char *data;
        std::size_t size;
        End end;
    };

    PartStream(zip_file_t *file, bool readAhead);
    ~PartStream();
    PartStream(const PartStream &) = delete;
    PartStream &operator=(const PartStream &) = delete;

    // The next run of bytes, valid until the next call. Not to be called after a chunk
    // that is not End::More.
    Chunk next();

private:
    // One read as the parser always asked for; a few of them fill a buffer.
    static constexpr std::size_t readBytes = 1 << 16;
    static constexpr std::size_t readsPerSlot = 4;
    static constexpr std::size_t slotCount = 4;
    struct Slot {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
        End end = End::More;
    };

    void fill(Slot &slot);
    void run();

    zip_file_t *file_;
    std::uint64_t total_ = 0;  // bytes inflated so far; the reader's alone
    std::array<Slot, slotCount> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Chunks filled, handed to the parser, and given back by it; guarded by mutex_.
    std::uint64_t produced_ = 0, taken_ = 0, released_ = 0;
    bool stop_ = false;
    std::thread reader_;  // last: it starts once everything it uses is in place
};

// The element callbacks of one streaming parse. A handler may raise DataError; the parse
// then ends with it.
struct XmlHandler {
    virtual ~XmlHandler() = default;
    virtual void start(std::string_view name, const XML_Char **atts) = 0;
    virtual void end(std::string_view name) = 0;
    virtual void text(std::string_view) {}
};

// The state of one parse in the caller's thread: the handler, and why the parse stopped.
struct ParseState {
    XmlHandler *handler = nullptr;
    XML_Parser parser = nullptr;
    bool refused = false;  // a DOCTYPE or an entity declaration
    bool tooDeep = false;
    int depth = 0;
    std::uint64_t events = 0;  // callbacks so far: a token has ended since the last look
    std::exception_ptr error;  // raised by a handler; expat's C frames must not see it

    bool stopped() const { return refused || tooDeep || error; }
    void stop() { XML_StopParser(parser, XML_FALSE); }
};

// Sends the parser's events to the state's handler.
void connect(XML_Parser parser, ParseState &state);

// Streams the part through `handler`; raises DataError on any failure. A missing part is an
// error only when `required`. With `readAhead` the entry inflates on a second thread while
// the parse runs: worth it for the large parts (sheets) only.
void parsePart(const ZipPackage &package, const std::string &part, XmlHandler &handler,
               bool required, bool readAhead);

}  // namespace tongyin::datasource::excel
