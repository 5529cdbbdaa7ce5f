#include "datasource/excel/ooxmlparse.h"

#include <zip.h>

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "datasource/excel/ooxmlmarkup.h"
#include "datasource/excel/zippackage.h"
#include "datasource/tablereader.h"
#include "datasource/texts.h"

namespace tongyin::datasource::excel {

using engine::DataErrorCode;

namespace {

[[noreturn]] void fail(DataErrorCode code, TextView detail, std::string_view part = {})
{
    throw DataError(code, Text(detail), engine::fromUtf8(part));
}

}  // namespace

PartStream::PartStream(zip_file_t *file, bool readAhead) : file_(file)
{
    for (std::size_t i = 0; i < (readAhead ? slotCount : 1); ++i)
        slots_[i].data = std::make_unique<char[]>(readBytes * readsPerSlot);
    if (!readAhead)
        return;
    try {
        reader_ = std::thread([this] { run(); });
    } catch (const std::system_error &) {
        // No thread to be had: the parser reads for itself.
    }
}

PartStream::~PartStream()
{
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (reader_.joinable())
        reader_.join();
}

PartStream::Chunk PartStream::next()
{
    if (!reader_.joinable()) {
        fill(slots_[0]);
        return Chunk{slots_[0].data.get(), slots_[0].size, slots_[0].end};
    }
    std::unique_lock lock(mutex_);
    released_ = taken_;  // the caller is done with the chunk it had
    changed_.notify_all();
    changed_.wait(lock, [this] { return produced_ > taken_; });
    const Slot &slot = slots_[taken_++ % slotCount];
    return Chunk{slot.data.get(), slot.size, slot.end};
}

void PartStream::fill(Slot &slot)
{
    slot.size = 0;
    for (std::size_t i = 0; i < readsPerSlot; ++i) {
        const zip_int64_t n = zip_fread(file_, slot.data.get() + slot.size, readBytes);
        if (n < 0) {
            slot.end = End::Truncated;
            return;
        }
        total_ += std::uint64_t(n);
        if (total_ > maxPartBytes) {
            slot.end = End::TooLarge;
            return;
        }
        slot.size += std::size_t(n);
        if (n == 0) {
            slot.end = End::Last;
            return;
        }
    }
    slot.end = End::More;
}

void PartStream::run()
{
    for (;;) {
        Slot *slot = nullptr;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stop_ || produced_ - released_ < slotCount; });
            if (stop_)
                return;
            slot = &slots_[produced_ % slotCount];
        }
        fill(*slot);
        const bool more = slot->end == End::More;
        {
            const std::lock_guard lock(mutex_);
            ++produced_;
        }
        changed_.notify_all();
        if (!more)
            return;
    }
}

namespace {

template <typename F> void guarded(ParseState &s, F &&f)
{
    if (s.stopped())
        return;
    try {
        f();
    } catch (...) {
        s.error = std::current_exception();
        s.stop();
    }
}

void refuse(void *data)
{
    auto *s = static_cast<ParseState *>(data);
    s->refused = true;
    s->stop();
}

}  // namespace

void connect(XML_Parser parser, ParseState &state)
{
    state.parser = parser;
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser,
        [](void *data, const XML_Char *name, const XML_Char **atts) {
            auto *s = static_cast<ParseState *>(data);
            ++s->events;
            if (s->stopped())
                return;
            if (++s->depth > maxXmlDepth) {
                s->tooDeep = true;
                s->stop();
                return;
            }
            guarded(*s, [&] { s->handler->start(localName(name), atts); });
        },
        [](void *data, const XML_Char *name) {
            auto *s = static_cast<ParseState *>(data);
            ++s->events;
            --s->depth;
            guarded(*s, [&] { s->handler->end(localName(name)); });
        });
    XML_SetCharacterDataHandler(parser, [](void *data, const XML_Char *text, int len) {
        auto *s = static_cast<ParseState *>(data);
        ++s->events;
        guarded(*s, [&] { s->handler->text(std::string_view(text, std::size_t(len))); });
    });
    XML_SetCommentHandler(
        parser, [](void *data, const XML_Char *) { ++static_cast<ParseState *>(data)->events; });
    XML_SetProcessingInstructionHandler(parser, [](void *data, const XML_Char *, const XML_Char *) {
        ++static_cast<ParseState *>(data)->events;
    });
    // No DOCTYPE, hence no entity of any kind, is ever taken in.
    XML_SetStartDoctypeDeclHandler(parser, [](void *data, const XML_Char *, const XML_Char *,
                                              const XML_Char *, int) { refuse(data); });
    XML_SetEntityDeclHandler(parser, [](void *data, const XML_Char *, int, const XML_Char *, int,
                                        const XML_Char *, const XML_Char *, const XML_Char *,
                                        const XML_Char *) { refuse(data); });
}

void parsePart(const ZipPackage &package, const std::string &part, XmlHandler &handler,
               bool required, bool readAhead)
{
    const auto index = package.find(part);
    if (!index) {
        if (required)
            fail(DataErrorCode::Damaged, texts::excelMissingPart, part);
        return;
    }
    zip_file_t *file = zip_fopen_index(package.handle(), *index, 0);
    if (!file) {
        const int error = zip_error_code_zip(zip_get_error(package.handle()));
        if (error == ZIP_ER_NOPASSWD || error == ZIP_ER_WRONGPASSWD)
            throw DataError(DataErrorCode::Encrypted);
        fail(DataErrorCode::Damaged, texts::excelBadXml, part);
    }
    std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> closer(file, zip_fclose);
    std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr),
                                                                   XML_ParserFree);
    if (!parser)
        throw std::bad_alloc();

    ParseState state;
    state.handler = &handler;
    connect(parser.get(), state);

    // Declared after the closer: the reader thread is gone before the entry is closed.
    PartStream stream(file, readAhead);
    std::uint64_t seenEvents = 0, withoutEvent = 0;
    for (;;) {
        const PartStream::Chunk chunk = stream.next();
        const bool last = chunk.end == PartStream::End::Last;
        if ((chunk.size > 0 || last) &&
            XML_Parse(parser.get(), chunk.data, int(chunk.size), last) != XML_STATUS_OK) {
            if (state.error)
                std::rethrow_exception(state.error);
            if (state.refused)
                fail(DataErrorCode::Damaged, texts::excelDoctype, part);
            if (state.tooDeep)
                fail(DataErrorCode::TooLarge, texts::excelXmlTooDeep, part);
            fail(DataErrorCode::Damaged, texts::excelBadXml, part);
        }
        // Bytes that made no callback all belong to one token that expat is holding.
        withoutEvent = state.events == seenEvents ? withoutEvent + chunk.size : chunk.size;
        seenEvents = state.events;
        if (withoutEvent > maxTokenBytes)
            fail(DataErrorCode::TooLarge, texts::excelXmlTokenTooLong, part);
        if (chunk.end == PartStream::End::Truncated)
            fail(DataErrorCode::Damaged, texts::excelTruncated);
        if (chunk.end == PartStream::End::TooLarge)
            fail(DataErrorCode::TooLarge, texts::excelEntryTooLarge, part);
        if (last)
            break;
    }
}

}  // namespace tongyin::datasource::excel
