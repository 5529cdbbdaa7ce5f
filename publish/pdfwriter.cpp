// PDF set with Pango (HarfBuzz shaping, fontconfig choosing a face for each character) over
// cairo's PDF surface. Each glyph cluster is drawn together with the text it was shaped from, so
// cairo writes the file's text map (ToUnicode, and ActualText wherever a glyph stands for more
// than one text) from the document itself. The pages are broken here, a line at a time, and
// written as soon as they are full: the file grows page by page and only one block's layout is
// held at once.
#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "publish/formats.h"
#include "publish/texts.h"

namespace tongyin::publish::detail {

namespace {

constexpr double pointsPerMm = 72.0 / 25.4;
constexpr double cellPadding = 1.0 * pointsPerMm;
constexpr double ruleWidth = 0.4;
// Superscript runs: their size against the line's, and how far their baseline is raised (in
// the line's size).
constexpr double superscriptScale = 0.62;
constexpr double superscriptRise = 0.38;

// The faces fontconfig is asked for, in their order of fallback, as one family list.
std::string familyList(const Faces &faces, Face face)
{
    std::string out;
    for (const std::string *n : fallbackFamilies(faces, face)) {
        if (n->empty())
            continue;
        if (!out.empty())
            out += ',';
        out += *n;
    }
    return out;
}

// Appends UTF-16 text as UTF-8; a lone surrogate becomes U+FFFD.
void appendUtf8(std::string &out, TextView text)
{
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = engine::nextCodePoint(text, i);
        engine::appendUtf8(out, (c >= 0xD800 && c < 0xE000) || c == 0 ? 0xFFFD : c);
    }
}

// The style of a stretch of a layout's text, by UTF-8 offsets.
struct Span {
    int start = 0;
    int end = 0;
    const Run *run = nullptr;
    double points = 0;  // the size the line is set in (a superscript is smaller)
};

struct LayoutDeleter {
    void operator()(PangoLayout *l) const { g_object_unref(l); }
};

// Text itemized and shaped by Pango without one of its layouts. A layout asks the fonts for the
// extents of every glyph while it sets its lines, and each of those costs a glyph load once the
// fonts' glyph cache has let the glyph go (a document of tens of thousands of characters); the
// shaping alone asks for none. Its lines are broken here (see wrappedLines).
struct Shaped {
    std::string text;
    std::vector<PangoLogAttr> attrs;  // one for each character and one after the last
    GSList *runs = nullptr;           // its PangoGlyphItems, in text order

    Shaped() = default;
    Shaped(const Shaped &) = delete;
    Shaped &operator=(const Shaped &) = delete;
    ~Shaped()
    {
        g_slist_free_full(
            runs, [](gpointer run) { pango_glyph_item_free(static_cast<PangoGlyphItem *>(run)); });
    }
};

// Runs set for the page: a Pango layout, or a shaped text that is one unbroken line; and the
// runs' styles over its text.
struct Laid {
    std::unique_ptr<PangoLayout, LayoutDeleter> layout;
    std::unique_ptr<Shaped> shaped;
    std::vector<Span> spans;

    const char *text() const
    {
        return shaped ? shaped->text.c_str() : pango_layout_get_text(layout.get());
    }
    const PangoLogAttr *logAttrs(int &count) const
    {
        if (shaped) {
            count = static_cast<int>(shaped->attrs.size());
            return shaped->attrs.data();
        }
        return pango_layout_get_log_attrs_readonly(layout.get(), &count);
    }
    // Each line's runs, where its text starts and ends, and Pango's line where there is one.
    template <typename F> void forEachLine(F &&f) const
    {
        if (shaped) {
            f(shaped->runs, 0, static_cast<int>(shaped->text.size()),
              static_cast<PangoLayoutLine *>(nullptr));
            return;
        }
        for (GSList *l = pango_layout_get_lines_readonly(layout.get()); l; l = l->next) {
            auto *line = static_cast<PangoLayoutLine *>(l->data);
            f(line->runs, line->start_index, line->start_index + line->length, line);
        }
    }

    const Span *spanAt(int offset) const
    {
        auto it = std::upper_bound(spans.begin(), spans.end(), offset,
                                   [](int o, const Span &s) { return o < s.start; });
        if (it == spans.begin())
            return nullptr;
        --it;
        return offset < it->end ? &*it : nullptr;
    }
    // The size of a layout.
    double height() const
    {
        int w = 0, h = 0;
        pango_layout_get_size(layout.get(), &w, &h);
        return h / double(PANGO_SCALE);
    }
    double width() const
    {
        int w = 0, h = 0;
        pango_layout_get_size(layout.get(), &w, &h);
        return w / double(PANGO_SCALE);
    }
    // The width of unwrapped text (its widest line) from its glyphs' advances alone: what
    // width() gives an unwrapped layout, without asking the fonts for each glyph's extents.
    double advanceWidth() const
    {
        int widest = 0;
        forEachLine([&](GSList *runs, int, int, PangoLayoutLine *) {
            int w = 0;
            for (GSList *r = runs; r; r = r->next) {
                const PangoGlyphString *gs = static_cast<const PangoGlyphItem *>(r->data)->glyphs;
                for (int i = 0; i < gs->num_glyphs; ++i)
                    w += gs->glyphs[i].geometry.width;
            }
            widest = std::max(widest, w);
        });
        return widest / double(PANGO_SCALE);
    }
};

// One line of a layout: where it lies in the layout (top and baseline, from the layout's top),
// and the stretch of the layout's text it shows. A line broken here shows a part of one of
// Pango's lines; a line of Pango's own shows all of it.
struct LineBox {
    GSList *runs;  // the runs of the line it is or is a part of
    double top;
    double bottom;
    double baseline;
    double x;  // the line's left edge within the layout (alignment)
    int from = 0;
    int to = std::numeric_limits<int>::max();
};

std::vector<LineBox> lineBoxes(const Laid &laid)
{
    std::vector<LineBox> out;
    PangoLayoutIter *it = pango_layout_get_iter(laid.layout.get());
    do {
        int y0 = 0, y1 = 0;
        pango_layout_iter_get_line_yrange(it, &y0, &y1);
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        PangoLayoutLine *line = pango_layout_iter_get_line_readonly(it);
        out.push_back({line->runs, y0 / double(PANGO_SCALE), y1 / double(PANGO_SCALE),
                       pango_layout_iter_get_baseline(it) / double(PANGO_SCALE),
                       logical.x / double(PANGO_SCALE), line->start_index,
                       line->start_index + line->length});
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    return out;
}

// What the writer asks of each font once rather than for each glyph: its logical extents as
// Pango gives each of its glyphs (the font's ascent and descent), and the glyph that stands for
// a character no face has (its space, else its first glyph). The fonts are held while known, so
// that no other font can take a known one's address.
class FontFacts {
public:
    FontFacts() = default;
    FontFacts(const FontFacts &) = delete;
    FontFacts &operator=(const FontFacts &) = delete;
    ~FontFacts() { clear(); }
    void clear()
    {
        for (auto &[font, facts] : known_)
            g_object_unref(font);
        known_.clear();
    }
    PangoRectangle extents(PangoFont *font) { return of(font).logical; }
    PangoGlyph blank(PangoFont *font) { return of(font).blank; }

private:
    struct Facts {
        PangoRectangle logical{};
        PangoGlyph blank = 0;
    };
    const Facts &of(PangoFont *font)
    {
        auto it = known_.find(font);
        if (it != known_.end())
            return it->second;
        Facts f;
        pango_font_get_glyph_extents(font, PANGO_GLYPH_EMPTY, nullptr, &f.logical);
        cairo_glyph_t *glyphs = nullptr;
        int count = 0;
        if (cairo_scaled_font_text_to_glyphs(
                pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font)), 0, 0, " ", 1, &glyphs,
                &count, nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
            count == 1)
            f.blank = static_cast<PangoGlyph>(glyphs[0].index);
        cairo_glyph_free(glyphs);
        return known_.emplace(PANGO_FONT(g_object_ref(font)), f).first->second;
    }

    std::map<PangoFont *, Facts> known_;
};

// A glyph cluster of a line: its text, its advance, and what the text allows before it.
struct Cluster {
    int byte;  // where its text starts
    double width;
    bool wordBreak, charBreak, white;  // a break allowed before it; it is a space
    const PangoGlyphItem *run;
    int glyph, glyphs;  // its glyphs in the run's
    bool unknown;       // one of them is a glyph the font lacks
};

// Each line of unwrapped text with its glyph clusters in text order: f(runs, where the line's
// text starts and ends, Pango's line where there is one, the clusters). False, having stopped,
// where the text is set right to left (its clusters do not follow the text).
template <typename F> bool forEachLineClusters(const Laid &laid, F &&f)
{
    const char *text = laid.text();
    int attrCount = 0;
    const PangoLogAttr *attrs = laid.logAttrs(attrCount);
    std::vector<Cluster> clusters;
    const char *at = text;
    int index = 0;  // the character at `at`
    bool leftToRight = true;
    laid.forEachLine([&](GSList *runs, int lineStart, int lineEnd, PangoLayoutLine *line) {
        if (!leftToRight)
            return;
        clusters.clear();
        for (GSList *r = runs; r; r = r->next) {
            const auto *run = static_cast<const PangoGlyphItem *>(r->data);
            if (run->item->analysis.level % 2 != 0) {
                leftToRight = false;
                return;
            }
            const PangoGlyphString *gs = run->glyphs;
            for (int i = 0; i < gs->num_glyphs; ++i) {
                const int byte = run->item->offset + gs->log_clusters[i];
                if (i == 0 || gs->log_clusters[i] != gs->log_clusters[i - 1]) {
                    if (text + byte < at) {
                        leftToRight = false;
                        return;
                    }
                    for (; at < text + byte; at = g_utf8_next_char(at))
                        ++index;
                    const bool known = index < attrCount;
                    clusters.push_back({byte, 0, known && attrs[index].is_line_break,
                                        known && attrs[index].is_char_break,
                                        known && attrs[index].is_white, run, i, 0, false});
                }
                clusters.back().width += gs->glyphs[i].geometry.width / double(PANGO_SCALE);
                ++clusters.back().glyphs;
                if (gs->glyphs[i].glyph & PANGO_GLYPH_UNKNOWN_FLAG)
                    clusters.back().unknown = true;
            }
        }
        f(runs, lineStart, lineEnd, line, std::as_const(clusters));
    });
    return leftToRight;
}

// Unwrapped text (shaped, or a layout's lines) broken into left-aligned lines of width as a
// Pango layout breaks them (at the last place in each line where the text allows a line break;
// a piece wider than the width between two characters), from the one shaping of its text: a
// layout shapes the rest of a paragraph again for each line it breaks, which grows with the
// square of a long cell's length. Empty where this does not apply (text set right to left): the
// caller lays the text out wrapped instead.
std::vector<LineBox> wrappedLines(const Laid &laid, double width, FontFacts &fonts)
{
    std::vector<LineBox> out;
    double top = 0;
    const bool applies = forEachLineClusters(laid, [&](GSList *runs, int lineStart, int lineEnd,
                                                       PangoLayoutLine *line,
                                                       const std::vector<Cluster> &clusters) {
        // Greedy, as Pango fills a line: a space never pushes a line over the width.
        std::vector<std::pair<std::size_t, std::size_t>> pieces;
        const std::size_t n = clusters.size();
        for (std::size_t start = 0; start < n || (start == 0 && n == 0);) {
            double used = 0;
            std::size_t lastBreak = start, j = start;
            for (; j < n; ++j) {
                const Cluster &c = clusters[j];
                if (j > start && c.wordBreak)
                    lastBreak = j;
                if (j > start && !c.white && used + c.width > width + 0.001)
                    break;
                used += c.width;
            }
            std::size_t end = j;
            if (j < n && lastBreak > start) {
                end = lastBreak;
            } else if (j < n) {
                while (end < n && !clusters[end].charBreak)
                    ++end;
            }
            pieces.emplace_back(start, end);
            if (end >= n)
                break;
            start = end;
        }
        for (const auto &[from, to] : pieces) {
            const int fromByte = from < n ? clusters[from].byte : lineStart;
            const int toByte = to < n ? clusters[to].byte : lineEnd;
            // The line as tall as the fonts of the text it shows reach.
            double ascent = 0, descent = 0;
            bool any = false;
            for (std::size_t c = from; c < to;) {
                // The piece's glyphs of one run at a time.
                const PangoGlyphItem *run = clusters[c].run;
                const int g0 = clusters[c].glyph;
                int g1 = g0;
                bool unknown = false;  // a glyph drawn as a box has extents of its own
                for (; c < to && clusters[c].run == run; ++c) {
                    g1 = clusters[c].glyph + clusters[c].glyphs;
                    unknown = unknown || clusters[c].unknown;
                }
                PangoRectangle logical;
                if (unknown)
                    pango_glyph_string_extents_range(run->glyphs, g0, g1, run->item->analysis.font,
                                                     nullptr, &logical);
                else
                    logical = fonts.extents(run->item->analysis.font);
                // Each run is drawn on the line's baseline (see drawLine).
                ascent = std::max(ascent, -logical.y / double(PANGO_SCALE));
                descent = std::max(descent, (logical.y + logical.height) / double(PANGO_SCALE));
                any = true;
            }
            if (!any && line) {
                PangoRectangle logical;
                pango_layout_line_get_extents(line, nullptr, &logical);
                ascent = -logical.y / double(PANGO_SCALE);
                descent = (logical.y + logical.height) / double(PANGO_SCALE);
            }
            out.push_back({runs, top, top + ascent + descent, top + ascent, 0, fromByte, toByte});
            top += ascent + descent;
        }
    });
    if (!applies)
        out.clear();
    return out;
}

// Bytes written to the file as cairo hands them out; a failure stops the surface, and is
// remembered: the surface does not report one while it writes the fonts at its finish.
struct StreamTarget {
    const ByteSink *sink;
    bool refused = false;
    static cairo_status_t write(void *closure, const unsigned char *data, unsigned int length)
    {
        auto *self = static_cast<StreamTarget *>(closure);
        if (!self->refused && (*self->sink)(reinterpret_cast<const char *>(data), length))
            return CAIRO_STATUS_SUCCESS;
        self->refused = true;
        return CAIRO_STATUS_WRITE_ERROR;
    }
};

class Typesetter {
public:
    Typesetter(const Document &doc, cairo_surface_t *surface, double widthPt, double heightPt,
               double marginPt)
        : doc_(doc), surface_(surface), cr_(cairo_create(surface)), width_(widthPt),
          height_(heightPt), left_(marginPt), right_(widthPt - marginPt), top_(marginPt),
          bottom_(heightPt - marginPt), y_(marginPt)
    {
        fontMap_ = pango_cairo_font_map_new();
        context_ = pango_font_map_create_context(fontMap_);
        pango_cairo_context_set_resolution(context_, 72);
        cairo_font_options_t *options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(context_, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(context_, FALSE);
        for (Face f : {Face::Ipa, Face::Han, Face::Rare, Face::RareG})
            families_[static_cast<int>(f)] = familyList(doc.faces, f);
    }

    ~Typesetter()
    {
        fonts_.clear();
        g_object_unref(context_);
        g_object_unref(fontMap_);
        cairo_destroy(cr_);
    }

    Typesetter(const Typesetter &) = delete;
    Typesetter &operator=(const Typesetter &) = delete;

    void build()
    {
        const Runs *lastHeading = nullptr;
        for (const Block &b : doc_.blocks) {
            if (failed())
                return;
            switch (b.kind) {
            case Block::Kind::Title:
                lastHeading = nullptr;
                heading(b.runs, doc_.titlePoints, PANGO_ALIGN_CENTER, 0, 5 * pointsPerMm);
                break;
            case Block::Kind::Heading:
                lastHeading = &b.runs;
                heading(b.runs, doc_.headingPoints, PANGO_ALIGN_LEFT, 3 * pointsPerMm,
                        1.5 * pointsPerMm, b.runningHead);
                break;
            case Block::Kind::Paragraph:
                if (b.leadRuns > 0)
                    line(b);
                else
                    paragraph(b.runs);
                break;
            case Block::Kind::Table:
                table(b, lastHeading);
                break;
            }
        }
        flushPending();
        finishPage();
    }

    bool failed() const { return cairo_status(cr_) != CAIRO_STATUS_SUCCESS; }

    // Where the lines of runs set in width begin (see pdfLineStarts).
    std::vector<int> lineStarts(const Runs &runs, double width, bool byPango)
    {
        std::vector<int> starts;
        Laid laid;
        if (byPango) {
            laid = lay(runs, doc_.bodyPoints, false, width, PANGO_ALIGN_LEFT);
            for (GSList *l = pango_layout_get_lines_readonly(laid.layout.get()); l; l = l->next)
                starts.push_back(static_cast<PangoLayoutLine *>(l->data)->start_index);
        } else {
            for (const LineBox &line : layWrapped(runs, doc_.bodyPoints, width, laid))
                starts.push_back(line.from);
        }
        return starts;
    }
    std::vector<char32_t> uncovered;

private:
    // ---- Laying out runs --------------------------------------------------------------------

    // The runs' text, each run's span of it and its attributes: the face, size and weight of
    // each run, what keeps an underlined or raised run apart, and no hyphens.
    PangoAttrList *attributes(const Runs &runs, double points, bool bold, std::string &text,
                              std::vector<Span> &spans) const
    {
        PangoAttrList *attrs = pango_attr_list_new();
        for (const Run &r : runs) {
            if (r.text.empty())
                continue;
            Span span;
            span.start = static_cast<int>(text.size());
            appendUtf8(text, r.text);
            span.end = static_cast<int>(text.size());
            span.run = &r;
            span.points = points;
            double size = r.small ? doc_.smallPoints : points;
            if (r.superscript)
                size *= superscriptScale;
            PangoFontDescription *desc = pango_font_description_new();
            pango_font_description_set_family(desc, families_[static_cast<int>(r.face)].c_str());
            pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
            pango_font_description_set_weight(desc, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
            PangoAttribute *font = pango_attr_font_desc_new(desc);
            pango_font_description_free(desc);
            font->start_index = static_cast<guint>(span.start);
            font->end_index = static_cast<guint>(span.end);
            pango_attr_list_insert(attrs, font);
            if (r.underline != Underline::None) {
                // Drawn here (see drawUnderline); the attribute only keeps the run apart.
                PangoAttribute *u = pango_attr_underline_new(PANGO_UNDERLINE_NONE);
                u->start_index = font->start_index;
                u->end_index = font->end_index;
                pango_attr_list_insert(attrs, u);
            }
            if (r.superscript) {
                PangoAttribute *rise = pango_attr_rise_new(0);
                rise->start_index = font->start_index;
                rise->end_index = font->end_index;
                pango_attr_list_insert(attrs, rise);
            }
            spans.push_back(span);
        }
        // A word broken because it is wider than its line is broken between two characters as
        // written: no hyphen is added to a transcription.
        pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
        return attrs;
    }

    Laid lay(const Runs &runs, double points, bool bold, double width, PangoAlignment align,
             bool wrap = true)
    {
        Laid laid;
        PangoLayout *layout = pango_layout_new(context_);
        laid.layout.reset(layout);
        std::string text;
        PangoAttrList *attrs = attributes(runs, points, bold, text, laid.spans);
        PangoFontDescription *base = pango_font_description_new();
        pango_font_description_set_family(base, families_[static_cast<int>(Face::Han)].c_str());
        pango_font_description_set_absolute_size(base, points * PANGO_SCALE);
        pango_font_description_set_weight(base, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_layout_set_font_description(layout, base);
        pango_font_description_free(base);
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
        if (wrap) {
            pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        }
        pango_layout_set_alignment(layout, align);
        return laid;
    }

    // Runs in body weight as one unbroken line, shaped without a layout (see Shaped) where they
    // are one paragraph set left to right; else an unwrapped layout.
    Laid shape(const Runs &runs, double points)
    {
        Laid laid;
        auto shaped = std::make_unique<Shaped>();
        PangoAttrList *attrs = attributes(runs, points, false, shaped->text, laid.spans);
        const std::string &text = shaped->text;
        // What a layout sets apart: line and paragraph separators, tabs and other controls.
        bool simple = !text.empty() && text.find("\xC2\x85") == std::string::npos &&
                      text.find("\xE2\x80\xA8") == std::string::npos &&
                      text.find("\xE2\x80\xA9") == std::string::npos;
        for (const char c : text)
            simple = simple && static_cast<unsigned char>(c) >= 0x20;
        if (simple) {
            const int length = static_cast<int>(text.size());
            GList *items = pango_itemize(context_, text.data(), 0, length, attrs, nullptr);
            const glong chars = g_utf8_strlen(text.data(), length);
            shaped->attrs.resize(static_cast<std::size_t>(chars) + 1);
            pango_get_log_attrs(text.data(), length, -1, pango_context_get_language(context_),
                                shaped->attrs.data(), static_cast<int>(shaped->attrs.size()));
            GSList *shapedRuns = nullptr;
            for (GList *l = items; l; l = l->next) {
                auto *item = static_cast<PangoItem *>(l->data);
                simple = simple && item->analysis.level % 2 == 0;
                PangoGlyphString *glyphs = pango_glyph_string_new();
                pango_shape_item(item, text.data(), length, nullptr, glyphs, PANGO_SHAPE_NONE);
                auto *run = g_slice_new0(PangoGlyphItem);
                run->item = item;
                run->glyphs = glyphs;
                shapedRuns = g_slist_prepend(shapedRuns, run);
            }
            g_list_free(items);
            shaped->runs = g_slist_reverse(shapedRuns);
        }
        pango_attr_list_unref(attrs);
        if (!simple)
            return lay(runs, points, false, 0, PANGO_ALIGN_LEFT, false);
        laid.shaped = std::move(shaped);
        return laid;
    }

    // Runs set left-aligned in lines of width, broken here (see wrappedLines), or by Pango where
    // that does not apply.
    std::vector<LineBox> layWrapped(const Runs &runs, double points, double width, Laid &laid)
    {
        laid = shape(runs, points);
        std::vector<LineBox> lines = wrappedLines(laid, width, fonts_);
        if (lines.empty()) {
            laid = lay(runs, points, false, width, PANGO_ALIGN_LEFT);
            lines = lineBoxes(laid);
        }
        return lines;
    }

    // ---- Drawing --------------------------------------------------------------------------

    // A line with its left edge at x and its baseline at baseline. As outlines, the text is
    // drawn without a text layer: page furniture that repeats what the file already says.
    void drawLine(const Laid &laid, const LineBox &box, double x, double baseline,
                  bool outlines = false)
    {
        const char *text = laid.text();
        double runX = x;
        std::vector<cairo_glyph_t> glyphs;
        std::vector<cairo_text_cluster_t> clusters;
        for (GSList *l = box.runs; l; l = l->next) {
            const auto *run = static_cast<const PangoGlyphItem *>(l->data);
            const PangoItem *item = run->item;
            const PangoGlyphString *gs = run->glyphs;
            // The run's glyphs that the line shows.
            int first = 0, last = gs->num_glyphs;
            while (first < last && item->offset + gs->log_clusters[first] < box.from)
                ++first;
            while (last > first && item->offset + gs->log_clusters[last - 1] >= box.to)
                --last;
            if (first == last)
                continue;
            const Span *span = laid.spanAt(item->offset);
            const double rise = span && span->run->superscript ? superscriptRise * span->points : 0;
            const double y = baseline - rise;
            glyphs.clear();
            clusters.clear();
            double gx = runX;
            // Clusters in text order (the document's text runs left to right): the glyphs of one
            // cluster share its first byte.
            for (int i = first; i < last;) {
                const int start = gs->log_clusters[i];
                int k = i;
                int drawn = 0;
                while (k < last && gs->log_clusters[k] == start) {
                    const PangoGlyphInfo &g = gs->glyphs[k];
                    const double advance = g.geometry.width / double(PANGO_SCALE);
                    PangoGlyph index = g.glyph;
                    if (index == PANGO_GLYPH_EMPTY) {
                        gx += advance;
                        ++k;
                        continue;
                    }
                    if (index & PANGO_GLYPH_UNKNOWN_FLAG) {
                        placeholder(gx, y, advance, span ? span->points : doc_.bodyPoints,
                                    index & ~PANGO_GLYPH_UNKNOWN_FLAG, outlines);
                        // A glyph that draws nothing carries the character's text.
                        index = fonts_.blank(item->analysis.font);
                    }
                    glyphs.push_back({index, gx + g.geometry.x_offset / double(PANGO_SCALE),
                                      y + g.geometry.y_offset / double(PANGO_SCALE)});
                    gx += advance;
                    ++drawn;
                    ++k;
                }
                const int end = k < gs->num_glyphs ? gs->log_clusters[k] : item->length;
                if (drawn == 0 && !clusters.empty()) {
                    clusters.back().num_bytes += end - start;
                } else if (drawn == 0) {
                    // Text with no glyph of its own before the first glyph: it goes with the
                    // next cluster.
                    clusters.push_back({end - start, 0});
                } else if (!clusters.empty() && clusters.back().num_glyphs == 0) {
                    clusters.back().num_bytes += end - start;
                    clusters.back().num_glyphs = drawn;
                } else {
                    clusters.push_back({end - start, drawn});
                }
                i = k;
            }
            if (!clusters.empty() && clusters.back().num_glyphs == 0) {
                if (clusters.size() > 1) {
                    clusters[clusters.size() - 2].num_bytes += clusters.back().num_bytes;
                    clusters.pop_back();
                } else {
                    clusters.clear();
                }
            }
            if (!glyphs.empty()) {
                if (outlines) {
                    flushText();
                    cairo_set_scaled_font(cr_, pango_cairo_font_get_scaled_font(
                                                   PANGO_CAIRO_FONT(item->analysis.font)));
                    cairo_glyph_path(cr_, glyphs.data(), static_cast<int>(glyphs.size()));
                    cairo_fill(cr_);
                } else {
                    int bytes = 0;
                    for (const cairo_text_cluster_t &c : clusters)
                        bytes += c.num_bytes;
                    showText(
                        pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(item->analysis.font)),
                        text + item->offset + gs->log_clusters[first], bytes, glyphs, clusters);
                }
            }
            if (span && span->run->underline != Underline::None)
                drawUnderline(run, first, last, runX, gx, y, span->run->underline);
            runX = gx;
        }
    }

    // Text in one face shown by successive lines goes to the page as one piece, drawn when
    // anything else is drawn: each piece costs the surface as much again when the page is
    // written out.
    void showText(cairo_scaled_font_t *font, const char *text, int bytes,
                  const std::vector<cairo_glyph_t> &glyphs,
                  const std::vector<cairo_text_cluster_t> &clusters)
    {
        if (font != textFont_ || clusters.empty())
            flushText();
        textFont_ = font;
        textBytes_.append(text, static_cast<std::size_t>(bytes));
        textGlyphs_.insert(textGlyphs_.end(), glyphs.begin(), glyphs.end());
        textClusters_.insert(textClusters_.end(), clusters.begin(), clusters.end());
        if (clusters.empty())
            flushText();
    }

    void flushText()
    {
        if (!textGlyphs_.empty()) {
            cairo_set_scaled_font(cr_, textFont_);
            cairo_show_text_glyphs(cr_, textBytes_.data(), static_cast<int>(textBytes_.size()),
                                   textGlyphs_.data(), static_cast<int>(textGlyphs_.size()),
                                   textClusters_.data(), static_cast<int>(textClusters_.size()),
                                   cairo_text_cluster_flags_t(0));
        }
        textFont_ = nullptr;
        textBytes_.clear();
        textGlyphs_.clear();
        textClusters_.clear();
    }

    // The lines go below the lowest ink of the run they mark, so that they never touch a stroke.
    void drawUnderline(const PangoGlyphItem *run, int firstGlyph, int lastGlyph, double from,
                       double to, double baseline, Underline kind)
    {
        flushText();
        PangoRectangle ink;
        pango_glyph_string_extents_range(run->glyphs, firstGlyph, lastGlyph,
                                         run->item->analysis.font, &ink, nullptr);
        const double inkBottom = std::max(0.0, (ink.y + ink.height) / double(PANGO_SCALE));
        const double width = 0.45;
        double y = baseline + inkBottom + 0.9;
        cairo_set_line_width(cr_, width);
        for (int n = kind == Underline::Double ? 2 : 1; n > 0; --n) {
            cairo_move_to(cr_, from, y);
            cairo_line_to(cr_, to, y);
            y += 1.3;
        }
        cairo_stroke(cr_);
    }

    // A character no face has: a box, its code in small digits inside, and the character itself
    // in the text layer.
    void placeholder(double x, double baseline, double advance, double points, char32_t c,
                     bool outlines)
    {
        flushText();
        if (!outlines && seen_.insert(c).second)
            uncovered.push_back(c);
        const double h = points * 0.88;
        const double inset = std::min(advance * 0.08, 0.8);
        cairo_set_line_width(cr_, 0.5);
        cairo_rectangle(cr_, x + inset, baseline - h * 0.86, advance - 2 * inset, h);
        cairo_stroke(cr_);
        char hex[16];
        std::snprintf(hex, sizeof hex, c > 0xFFFF ? "%06X" : "%04X", static_cast<unsigned>(c));
        const std::string code = hex;
        Run digits{
            engine::fromUtf8(code.substr(0, code.size() / 2) + "\n" + code.substr(code.size() / 2)),
            Face::Ipa};
        const Laid laid = lay({digits}, points * 0.32, false, 0, PANGO_ALIGN_CENTER, false);
        const double w = laid.width();
        cairo_move_to(cr_, x + (advance - w) / 2, baseline - h * 0.86 + (h - laid.height()) / 2);
        pango_cairo_layout_path(cr_, laid.layout.get());
        cairo_fill(cr_);
    }

    // A rule of the page, stroked with the others when the page is finished. An upright rule
    // that goes on from where one at its place ended (the next row of a table) lengthens it.
    void rule(double x0, double y0, double x1, double y1)
    {
        if (x0 == x1) {
            for (const std::size_t i : uprights_) {
                Segment &s = rules_[i];
                if (s.x0 == x0 && std::abs(s.y1 - y0) < 1e-6) {
                    s.y1 = y1;
                    return;
                }
            }
            // Only the uprights of the rows last drawn can go on.
            if (uprights_.size() >= 64)
                uprights_.erase(uprights_.begin());
            uprights_.push_back(rules_.size());
        }
        rules_.push_back({x0, y0, x1, y1});
    }

    void strokeRules()
    {
        flushText();
        if (rules_.empty())
            return;
        cairo_set_line_width(cr_, ruleWidth);
        for (const Segment &s : rules_) {
            cairo_move_to(cr_, s.x0, s.y0);
            cairo_line_to(cr_, s.x1, s.y1);
        }
        cairo_stroke(cr_);
        rules_.clear();
        uprights_.clear();
    }

    // ---- Pages ----------------------------------------------------------------------------

    void finishPage()
    {
        ++pages_;
        // The page number at the right of the foot margin (where a reader of the text layer also
        // finds it after everything else on the page).
        Run number{engine::fromUtf8(std::to_string(pages_)), Face::Ipa};
        const Runs runs{number};
        const Laid laid = lay(runs, doc_.smallPoints + 1, false, right_ - left_, PANGO_ALIGN_RIGHT);
        const std::vector<LineBox> lines = lineBoxes(laid);
        drawLine(laid, lines[0], left_ + lines[0].x,
                 bottom_ + (height_ - bottom_) / 2 + lines[0].baseline - laid.height() / 2);
        const Runs *head = pageHead_ ? pageHead_ : currentHead_;
        if (doc_.runningHead && head) {
            // Drawn as outlines: it repeats a heading that the text already has.
            const Laid headLaid =
                lay(*head, doc_.smallPoints + 1, false, right_ - left_, PANGO_ALIGN_CENTER);
            const std::vector<LineBox> headLines = lineBoxes(headLaid);
            drawLine(headLaid, headLines[0], left_ + headLines[0].x,
                     top_ / 2 + headLines[0].baseline - headLaid.height() / 2, true);
            const double ruleY = top_ / 2 + headLaid.height() / 2 + 1.5;
            rule(left_, ruleY, right_, ruleY);
        }
        pageHead_ = nullptr;
        flushText();
        strokeRules();
        cairo_show_page(cr_);
        y_ = top_;
        atTop_ = true;
    }

    void newPage()
    {
        finishPage();
        // What a continuation draws never starts another one.
        if (continuation_ && !continuing_) {
            continuing_ = true;
            continuation_();
            continuing_ = false;
        }
    }

    // Room for height below the current place; otherwise a new page, unless this one is still
    // empty (what does not fit on an empty page is set anyway and overruns it).
    void makeRoom(double height)
    {
        if (y_ + height > bottom_ + 0.01 && !atTop_)
            newPage();
    }

    // ---- Headings: kept with what follows them ----------------------------------------------

    struct Pending {
        Laid laid;
        double before;
        double after;
        const Runs *head = nullptr;  // the running head it sets
    };

    void heading(const Runs &runs, double points, PangoAlignment align, double before, double after,
                 bool runningHead = false)
    {
        Pending p{lay(runs, points, true, right_ - left_, align), before, after,
                  runningHead ? &runs : nullptr};
        pending_.push_back(std::move(p));
    }

    double pendingHeight() const
    {
        double h = 0;
        bool top = atTop_;
        for (const Pending &p : pending_) {
            h += (top ? 0 : p.before) + p.laid.height() + p.after;
            top = false;
        }
        return h;
    }

    // The headings waiting for what follows them, drawn on the page where that begins.
    void placeWith(double followingHeight)
    {
        if (!pending_.empty())
            makeRoom(pendingHeight() + followingHeight);
        else
            makeRoom(followingHeight);
        flushPending();
    }

    void flushPending()
    {
        for (const Pending &p : pending_) {
            if (!atTop_)
                y_ += p.before;
            if (p.head) {
                // The page's running head is the first outer-key value that begins on it.
                if (!pageHead_)
                    pageHead_ = p.head;
                currentHead_ = p.head;
            }
            for (const LineBox &line : lineBoxes(p.laid)) {
                makeRoom(line.bottom - line.top);
                drawLine(p.laid, line, left_ + line.x, y_ + line.baseline - line.top);
                y_ += line.bottom - line.top;
                atTop_ = false;
            }
            y_ += p.after;
        }
        pending_.clear();
    }

    // ---- Paragraphs -----------------------------------------------------------------------

    // How far the faces of a line reach above and below its baseline as a reader of the file
    // takes them: each face's declared ascent and descent (which may exceed what the layout
    // gives the line), raised runs raised.
    void faceExtents(const Laid &laid, const LineBox &box, double &above, double &below) const
    {
        for (GSList *l = box.runs; l; l = l->next) {
            const auto *run = static_cast<const PangoGlyphItem *>(l->data);
            if (!run->item->analysis.font || run->item->offset >= box.to ||
                run->item->offset + run->item->length <= box.from)
                continue;
            cairo_scaled_font_t *font =
                pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font));
            if (!font)
                continue;
            cairo_font_extents_t e;
            cairo_scaled_font_extents(font, &e);
            const Span *span = laid.spanAt(run->item->offset);
            const double rise = span && span->run->superscript ? superscriptRise * span->points : 0;
            above = std::max(above, e.ascent + rise);
            below = std::max(below, e.descent - rise);
        }
    }

    // The height of a body line and where its baseline lies below its top: leading times the
    // body size, or the line's own height where its faces need more (a line is never set
    // tighter than the faces it holds, so that no two lines' text overlaps).
    std::pair<double, double> bodyLine(double above, double below) const
    {
        return leadedLine(above, below, doc_.bodyPoints);
    }
    std::pair<double, double> leadedLine(double above, double below, double points) const
    {
        const double natural = above + below;
        const double h = std::max(natural, points * doc_.leading);
        return {h, above + (h - natural) / 2};
    }

    // The size of the largest type a line shows (notes are set small).
    double largestType(const Laid &laid, const LineBox &line) const
    {
        auto it = std::upper_bound(laid.spans.begin(), laid.spans.end(), line.from,
                                   [](int o, const Span &s) { return o < s.start; });
        if (it != laid.spans.begin())
            --it;
        double points = 0;
        for (; it != laid.spans.end() && it->start < line.to; ++it)
            if (it->end > line.from)
                points = std::max(points, it->run->small ? doc_.smallPoints : it->points);
        return points;
    }

    double spaceWidth()
    {
        if (spaceWidth_ < 0)
            spaceWidth_ =
                lay({Run{u" ", Face::Ipa}}, doc_.bodyPoints, false, 0, PANGO_ALIGN_LEFT, false)
                    .width();
        return spaceWidth_;
    }

    // The width of the syllabary lines' lead column: the widest middle-key value of the
    // document and half an em.
    double leadWidth()
    {
        if (leadWidth_ < 0) {
            leadWidth_ = 0;
            for (const Block &b : doc_.blocks)
                if (b.kind == Block::Kind::Paragraph && b.leadRuns > 0) {
                    const Runs lead(b.runs.begin(), b.runs.begin() + b.leadRuns);
                    leadWidth_ = std::max(
                        leadWidth_, lay(lead, doc_.bodyPoints, false, 0, PANGO_ALIGN_LEFT, false)
                                        .advanceWidth());
                }
            leadWidth_ = std::min(leadWidth_ + doc_.bodyPoints * 0.5, (right_ - left_) / 3);
        }
        return leadWidth_;
    }

    // A syllabary line: the middle-key value in its column (set to the column's right, half an
    // em before the edge, so that a reader of the text finds it on one line with what follows),
    // the tone groups after it, wrapped lines indented to the column's edge.
    void line(const Block &b)
    {
        const std::size_t n = std::min(b.leadRuns, b.runs.size());
        Runs lead(b.runs.begin(), b.runs.begin() + n);
        const Runs rest(b.runs.begin() + n, b.runs.end());
        const double column = leadWidth();
        const Laid leadLaid = lay(lead, doc_.bodyPoints, false, 0, PANGO_ALIGN_LEFT, false);
        Laid laid;
        const std::vector<LineBox> lines =
            layWrapped(rest, doc_.bodyPoints, right_ - left_ - column, laid);
        const std::vector<LineBox> leadLines = lineBoxes(leadLaid);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const LineBox &box = lines[i];
            // The first line is as tall as the taller of the value and the groups (a face's
            // line is never set tighter than its own height).
            double above = box.baseline - box.top, below = box.bottom - box.baseline;
            faceExtents(laid, box, above, below);
            if (i == 0 && !lead.empty()) {
                above = std::max(above, leadLines[0].baseline - leadLines[0].top);
                below = std::max(below, leadLines[0].bottom - leadLines[0].baseline);
                faceExtents(leadLaid, leadLines[0], above, below);
            }
            const auto [h, down] = bodyLine(above, below);
            if (i == 0)
                placeWith(h);
            else
                makeRoom(h);
            const double baseline = y_ + down;
            if (i == 0 && !lead.empty())
                drawLine(leadLaid, leadLines[0],
                         left_ + column - doc_.bodyPoints * 0.5 - leadLaid.advanceWidth(),
                         baseline);
            if (!rest.empty())
                drawLine(laid, box, left_ + column + box.x, baseline);
            y_ += h;
            atTop_ = false;
        }
    }

    void paragraph(const Runs &runs)
    {
        Laid laid;
        const std::vector<LineBox> lines = layWrapped(runs, doc_.bodyPoints, right_ - left_, laid);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const LineBox &line = lines[i];
            double above = line.baseline - line.top, below = line.bottom - line.baseline;
            faceExtents(laid, line, above, below);
            const auto [h, down] = bodyLine(above, below);
            if (i == 0)
                placeWith(h);
            else
                makeRoom(h);
            drawLine(laid, line, left_ + line.x, y_ + down);
            y_ += h;
            atTop_ = false;
        }
    }

    // ---- Tables ---------------------------------------------------------------------------

    // Each column as wide as its widest cell where the table fits; otherwise each keeps at least
    // the widest piece that may not be broken (an IPA value, a tone mark: no line may break
    // inside them) and the rest of the width goes by how much more each would want.
    std::vector<double> columnWidths(const Block &b, std::size_t columns)
    {
        // The tables of one width group share the widths measured over all of them.
        if (b.widthGroup >= 0) {
            auto it = groupWidths_.find(b.widthGroup);
            if (it != groupWidths_.end() && it->second.size() == columns)
                return it->second;
        }
        std::vector<double> natural(columns, 0), least(columns, 0);
        // Each column's values measured once (as many as are remembered), over every table of
        // the group.
        std::vector<const Block *> tables;
        if (b.widthGroup >= 0) {
            for (const Block &other : doc_.blocks)
                if (other.kind == Block::Kind::Table && other.widthGroup == b.widthGroup)
                    tables.push_back(&other);
        } else {
            tables.push_back(&b);
        }
        std::vector<std::unordered_set<std::string>> measured(columns);
        for (const Block *t : tables)
            for (const auto &row : t->rows)
                for (std::size_t c = 0; c < row.size() && c < columns; ++c) {
                    const Runs &cell = row[c];
                    if (cell.empty())
                        continue;
                    std::string key = cellKey(cell);
                    if (measured[c].count(key))
                        continue;
                    if (measured[c].size() >= cellsRemembered)
                        measured[c].clear();
                    const Laid laid = shape(cell, doc_.bodyPoints);
                    const double sum = laid.advanceWidth();
                    const double widest = widestPiece(laid);
                    natural[c] = std::max(natural[c], sum + 2 * cellPadding);
                    least[c] = std::max(least[c], widest + 2 * cellPadding);
                    measured[c].insert(std::move(key));
                }
        for (std::size_t c = 0; c < columns; ++c) {
            natural[c] = std::max(natural[c], doc_.bodyPoints * 1.5 + 2 * cellPadding);
            least[c] =
                std::min(std::max(least[c], doc_.bodyPoints * 1.5 + 2 * cellPadding), natural[c]);
        }
        const double available = right_ - left_;
        double sumNatural = 0, sumLeast = 0;
        for (std::size_t c = 0; c < columns; ++c) {
            sumNatural += natural[c];
            sumLeast += least[c];
        }
        std::vector<double> widths(columns);
        if (sumNatural <= available) {
            // The room left over goes to every column alike.
            for (std::size_t c = 0; c < columns; ++c)
                widths[c] = natural[c] + (available - sumNatural) / double(columns);
        } else if (sumLeast <= available) {
            const double spare = available - sumLeast, wanted = sumNatural - sumLeast;
            for (std::size_t c = 0; c < columns; ++c)
                widths[c] = least[c] + (wanted > 0 ? spare * (natural[c] - least[c]) / wanted : 0);
        } else {
            for (std::size_t c = 0; c < columns; ++c)
                widths[c] = least[c] * available / sumLeast;
        }
        if (b.widthGroup >= 0)
            groupWidths_[b.widthGroup] = widths;
        return widths;
    }

    // The widest stretch of an unbroken layout between two places where a line may break.
    static double widestPiece(const Laid &laid)
    {
        double widest = 0, piece = 0;
        const bool leftToRight = forEachLineClusters(
            laid, [&](GSList *, int, int, PangoLayoutLine *, const std::vector<Cluster> &clusters) {
                for (const Cluster &c : clusters) {
                    if (c.wordBreak) {
                        widest = std::max(widest, piece);
                        piece = 0;
                    }
                    piece += c.width;
                }
            });
        // Text set right to left is taken as one piece.
        return leftToRight ? std::max(widest, piece) : laid.advanceWidth();
    }

    struct LaidCell {
        Laid laid;
        std::vector<LineBox> lines;
    };

    struct LaidRow {
        std::vector<std::shared_ptr<const LaidCell>> cells;
        double height = 0;  // all its lines, padding included
    };

    // A cell's runs and their styles as one text: equal keys lay out alike.
    static std::string cellKey(const Runs &cell)
    {
        std::string key;
        for (const Run &r : cell) {
            key += static_cast<char>('0' + static_cast<int>(r.face));
            key += static_cast<char>('0' + (r.superscript ? 1 : 0) + (r.small ? 2 : 0) +
                                     4 * static_cast<int>(r.underline));
            appendUtf8(key, r.text);
            key += '\x1f';
        }
        return key;
    }

    // Columns repeat their values (initials, finals, tones): a cell laid out once in a table is
    // drawn again from the same layout. Each column remembers a bounded number of them.
    static constexpr std::size_t cellsRemembered = 1024;

    LaidRow layRow(const std::vector<Runs> &row, const std::vector<double> &widths)
    {
        LaidRow r;
        if (cellCache_.size() != widths.size())
            cellCache_.assign(widths.size(), {});
        for (std::size_t c = 0; c < widths.size(); ++c) {
            static const Runs none;
            const Runs &cell = c < row.size() ? row[c] : none;
            auto &cache = cellCache_[c];
            std::string key = cellKey(cell);
            auto it = cache.find(key);
            if (it == cache.end()) {
                if (cache.size() >= cellsRemembered)
                    cache.clear();
                auto laid = std::make_shared<LaidCell>();
                laid->lines =
                    layWrapped(cell, doc_.bodyPoints, widths[c] - 2 * cellPadding, laid->laid);
                // No line of a cell set tighter than the leading of the largest type on it: a
                // line of a face with a short ascent (Extension B) keeps clear of the line and
                // the underlines above it.
                double top = 0;
                for (LineBox &line : laid->lines) {
                    const auto [h, down] =
                        leadedLine(line.baseline - line.top, line.bottom - line.baseline,
                                   largestType(laid->laid, line));
                    line.baseline = top + down;
                    line.top = top;
                    line.bottom = top = top + h;
                }
                it = cache.emplace(std::move(key), std::move(laid)).first;
            }
            r.cells.push_back(it->second);
            r.height = std::max(r.height, it->second->lines.back().bottom + 2 * cellPadding);
        }
        return r;
    }

    // As much of a row as fits in available (at least one line of each cell that has lines
    // left), from each cell's next line, with its top and side rules.
    void drawRowPart(const LaidRow &row, const std::vector<double> &widths,
                     std::vector<std::size_t> &next, double available, bool outlines)
    {
        const std::size_t columns = widths.size();
        std::vector<std::size_t> until(columns);
        bool any = false;
        for (std::size_t c = 0; c < columns; ++c) {
            const std::vector<LineBox> &lines = row.cells[c]->lines;
            std::size_t n = next[c];
            const double base = n < lines.size() ? lines[n].top : 0;
            while (n < lines.size() && lines[n].bottom - base <= available)
                ++n;
            until[c] = n;
            any = any || n > next[c];
        }
        if (!any)
            for (std::size_t c = 0; c < columns; ++c)
                until[c] = std::min(next[c] + 1, row.cells[c]->lines.size());
        const double top = y_;
        double used = 0;
        double x = left_;
        for (std::size_t c = 0; c < columns; ++c) {
            const std::vector<LineBox> &lines = row.cells[c]->lines;
            const double base = next[c] < lines.size() ? lines[next[c]].top : 0;
            for (std::size_t n = next[c]; n < until[c]; ++n) {
                const LineBox &line = lines[n];
                drawLine(row.cells[c]->laid, line, x + cellPadding + line.x,
                         top + cellPadding + (line.baseline - base), outlines);
                used = std::max(used, line.bottom - base);
            }
            next[c] = until[c];
            x += widths[c];
        }
        if (used == 0)
            used = row.height - 2 * cellPadding;
        const double bottom = top + used + 2 * cellPadding;
        rule(left_, top, left_ + total(widths), top);
        x = left_;
        for (std::size_t c = 0; c <= columns; ++c) {
            rule(x, top, x, bottom);
            if (c < columns)
                x += widths[c];
        }
        y_ = bottom;
        atTop_ = false;
    }

    static double total(const std::vector<double> &widths)
    {
        double t = 0;
        for (double w : widths)
            t += w;
        return t;
    }

    void closeTable(const std::vector<double> &widths)
    {
        rule(left_, y_, left_ + total(widths), y_);
    }

    void drawRow(const LaidRow &row, const std::vector<double> &widths, bool outlines = false)
    {
        std::vector<std::size_t> next(widths.size(), 0);
        for (;;) {
            drawRowPart(row, widths, next, bottom_ - y_ - 2 * cellPadding, outlines);
            bool done = true;
            for (std::size_t c = 0; c < widths.size(); ++c)
                done = done && next[c] >= row.cells[c]->lines.size();
            if (done)
                return;
            // The rest of a row taller than the page's room, on the next page, line by line.
            closeTable(widths);
            newPage();
        }
    }

    void table(const Block &b, const Runs *lastHeading)
    {
        std::size_t columns = 0;
        for (const auto &row : b.rows)
            columns = std::max(columns, row.size());
        if (b.rows.empty() || columns == 0)
            return;
        const std::vector<double> widths = columnWidths(b, columns);
        const LaidRow head = layRow(b.rows[0], widths);

        // A page the table goes on to starts with the heading it stands under, marked as
        // continued, and its head row.
        Runs continuedHeading;
        if (lastHeading) {
            continuedHeading = *lastHeading;
            continuedHeading.push_back(Run{Text(texts::continuedMark), Face::Han});
        }
        std::optional<Pending> again;
        if (lastHeading)
            again = Pending{
                lay(continuedHeading, doc_.headingPoints, true, right_ - left_, PANGO_ALIGN_LEFT),
                0, 2 * pointsPerMm};
        // A head taller than a third of the page is not repeated.
        const bool repeat = head.height <= (bottom_ - top_) / 3;
        // The room that the heading and the head take on a page the table goes on to.
        const double continued =
            repeat ? head.height + (again ? again->laid.height() + again->after : 0) : 0;
        // Drawn once, then the same drawing on every page the table goes on to: the file holds
        // its outlines once however many pages repeat them.
        struct Stamp {
            cairo_surface_t *drawing = nullptr;
            double top = 0, height = 0;
            std::vector<Segment> rules;
            ~Stamp()
            {
                if (drawing)
                    cairo_surface_destroy(drawing);
            }
        } stamp;
        auto drawContinuation = [&] {
            if (again)
                for (const LineBox &line : lineBoxes(again->laid)) {
                    drawLine(again->laid, line, left_ + line.x, y_ + line.baseline - line.top,
                             true);
                    y_ += line.bottom - line.top;
                }
            if (again)
                y_ += again->after;
            drawRow(head, widths, true);
        };
        continuation_ = [&] {
            if (!repeat)
                return;
            if (!stamp.drawing) {
                const cairo_rectangle_t page{0, 0, width_, height_};
                stamp.drawing = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &page);
                flushText();
                cairo_t *onPage = cr_;
                cr_ = cairo_create(stamp.drawing);
                const std::size_t rulesBefore = rules_.size();
                stamp.top = y_;
                drawContinuation();
                stamp.height = y_ - stamp.top;
                stamp.rules.assign(rules_.begin() + static_cast<std::ptrdiff_t>(rulesBefore),
                                   rules_.end());
                rules_.resize(rulesBefore);
                std::erase_if(uprights_, [&](std::size_t i) { return i >= rulesBefore; });
                flushText();
                cairo_destroy(cr_);
                cr_ = onPage;
                y_ = stamp.top;
            }
            if (y_ != stamp.top) {
                // Not where it was drawn (never so at the top of a page): drawn afresh.
                drawContinuation();
                return;
            }
            flushText();
            cairo_set_source_surface(cr_, stamp.drawing, 0, 0);
            cairo_paint(cr_);
            cairo_set_source_rgb(cr_, 0, 0, 0);
            for (const Segment &r : stamp.rules)
                rule(r.x0, r.y0, r.x1, r.y1);
            y_ = stamp.top + stamp.height;
            atTop_ = false;
        };

        if (b.rows.size() == 1) {
            placeWith(head.height);
            continuation_ = nullptr;
            drawRow(head, widths);
            closeTable(widths);
            cellCache_.clear();
            y_ += 2 * pointsPerMm;
            return;
        }
        bool first = true;
        for (std::size_t r = 1; r < b.rows.size(); ++r) {
            if (failed())
                break;
            const LaidRow row = layRow(b.rows[r], widths);
            if (first) {
                // The head row never stands alone at a page foot: it goes with the first row
                // (and the headings before it with both).
                const bool fits = head.height + row.height <= bottom_ - top_;
                auto saved = std::move(continuation_);
                continuation_ = nullptr;
                placeWith(head.height + (fits ? row.height : 0));
                drawRow(head, widths);
                continuation_ = std::move(saved);
                first = false;
            }
            if (y_ + row.height > bottom_ + 0.01 && row.height <= bottom_ - top_ - continued) {
                closeTable(widths);
                newPage();
            }
            drawRow(row, widths);
        }
        closeTable(widths);
        continuation_ = nullptr;
        cellCache_.clear();
        y_ += 2 * pointsPerMm;
    }

    const Document &doc_;
    cairo_surface_t *surface_;
    cairo_t *cr_;
    PangoFontMap *fontMap_ = nullptr;
    PangoContext *context_ = nullptr;
    std::string families_[4];
    double width_, height_, left_, right_, top_, bottom_;
    double y_;
    bool atTop_ = true;
    int pages_ = 0;
    std::vector<Pending> pending_;
    std::function<void()> continuation_;
    bool continuing_ = false;
    std::set<char32_t> seen_;
    const Runs *pageHead_ = nullptr;     // the first outer-key heading of this page
    const Runs *currentHead_ = nullptr;  // the last one drawn
    double leadWidth_ = -1;
    double spaceWidth_ = -1;
    std::map<int, std::vector<double>> groupWidths_;
    FontFacts fonts_;
    cairo_scaled_font_t *textFont_ = nullptr;
    std::string textBytes_;
    std::vector<cairo_glyph_t> textGlyphs_;
    std::vector<cairo_text_cluster_t> textClusters_;
    std::vector<std::unordered_map<std::string, std::shared_ptr<const LaidCell>>> cellCache_;
    struct Segment {
        double x0, y0, x1, y1;
    };
    std::vector<Segment> rules_;         // the page's rules not yet stroked
    std::vector<std::size_t> uprights_;  // the upright ones among them that may go on
};

}  // namespace

RenderResult writePdf(const Document &doc, const ByteSink &sink)
{
    const PageMetrics page = pageMetrics(doc.page);
    const double w = page.widthMm * pointsPerMm, h = page.heightMm * pointsPerMm;
    StreamTarget target{&sink};
    cairo_surface_t *surface =
        cairo_pdf_surface_create_for_stream(&StreamTarget::write, &target, w, h);
    RenderResult r;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return failed(Format::Pdf);
    }
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Tongyin");
    for (const Block &b : doc.blocks)
        if (b.kind == Block::Kind::Title) {
            std::string title;
            appendUtf8(title, plainText(b.runs));
            cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
        }
    bool ok;
    {
        Typesetter setter(doc, surface, w, h, page.marginMm * pointsPerMm);
        setter.build();
        ok = !setter.failed();
        r.uncovered = std::move(setter.uncovered);
    }
    cairo_surface_finish(surface);
    ok = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && !target.refused;
    cairo_surface_destroy(surface);
    if (!ok) {
        RenderResult f = failed(Format::Pdf);
        f.uncovered = std::move(r.uncovered);
        return f;
    }
    r.ok = true;
    return r;
}

std::vector<int> pdfLineStarts(const Document &doc, const Runs &runs, double widthPt, bool byPango)
{
    const PageMetrics page = pageMetrics(doc.page);
    const double w = page.widthMm * pointsPerMm, h = page.heightMm * pointsPerMm;
    cairo_surface_t *surface = cairo_pdf_surface_create_for_stream(
        [](void *, const unsigned char *, unsigned int) { return CAIRO_STATUS_SUCCESS; }, nullptr,
        w, h);
    std::vector<int> starts;
    {
        Typesetter setter(doc, surface, w, h, page.marginMm * pointsPerMm);
        starts = setter.lineStarts(runs, widthPt, byPango);
    }
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return starts;
}

RenderResult renderPdf(const Document &doc)
{
    std::string bytes;
    const ByteSink sink = [&bytes](const char *data, std::size_t n) {
        bytes.append(data, n);
        return true;
    };
    RenderResult r = writePdf(doc, sink);
    if (r.ok)
        r.bytes = std::move(bytes);
    return r;
}

}  // namespace tongyin::publish::detail
