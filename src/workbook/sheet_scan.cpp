/*
 * Reads a worksheet's XML from a Read callback in one pass without building a tree. Buffer keeps
 * only the unconsumed bytes plus one chunk and finds characters and texts with memchr. scan_sheet
 * walks the tags, counting open elements and tracking whether it is in a cell, a value, an inline
 * string or a phonetic run, and calls Events for sheetData, dimension, each row and each finished
 * cell. Whatever lies outside that subset (UTF-16, another encoding, CDATA, DOCTYPE, unknown
 * entities, markup inside a value, unbalanced tags) ends the scan with Unknown instead of a guess.
 * Text length is checked on raw bytes while collecting and on UTF-16 units after decoding.
 */
#include "sheet_scan.h"

#include <cstring>
#include <vector>

namespace workbook {
namespace scan {

namespace {

// The member's bytes, kept from the first one not yet consumed.
class Buffer
{
public:
    // Keeps a reference only: the Read passed in must outlive the buffer.
    explicit Buffer(const Read &read) : m_read(read) {}
    bool damaged() const { return m_damaged; }
    int size() const { return int(m_data.size()) - m_pos; }
    // Offsets count from the first unconsumed byte and stay valid across more(), but pointers from
    // at() do not, since more() may move the storage.
    const char *at(int i) const { return m_data.data() + m_pos + i; }
    void consume(int n) { m_pos += n; }
    // More bytes after those held; false at the end or on damage.
    bool more()
    {
        if (m_end)
            return false;
        // Dropping consumed bytes before each read keeps memory at the unread tail plus one chunk,
        // not the whole member.
        if (m_pos > 0) {
            m_data.erase(m_data.begin(), m_data.begin() + m_pos);
            m_pos = 0;
        }
        const size_t held = m_data.size();
        m_data.resize(held + k_chunk);
        const int n = m_read(m_data.data() + held, k_chunk);
        // Trims back to the bytes actually read, so size() never counts the unused room.
        m_data.resize(held + size_t(n > 0 ? n : 0));
        if (n <= 0) {
            // Sticks: later calls return false without calling read again.
            m_end = true;
            m_damaged = n < 0;
        }
        return n > 0;
    }
    // Offset of c at or after from, reading on as needed; -1 when none.
    int find(char c, int from)
    {
        for (;;) {
            if (from < size()) {
                const void *p = std::memchr(at(from), c, size_t(size() - from));
                if (p)
                    return int(static_cast<const char *>(p) - at(0));
                // The next search starts at the new bytes, so held bytes are not scanned twice.
                from = size();
            }
            if (!more())
                return -1;
        }
    }
    // Offset of a text at or after from; -1 when none.
    int find(const char *text, int from)
    {
        const int len = int(std::strlen(text));
        for (;;) {
            const int i = find(text[0], from);
            if (i < 0)
                return -1;
            // A first character near the end waits for enough bytes to compare the whole text: for
            // "?>" with '?' last, one more chunk is read.
            while (size() - i < len)
                if (!more())
                    return -1;
            if (std::memcmp(at(i), text, size_t(len)) == 0)
                return i;
            from = i + 1;
        }
    }

private:
    static constexpr int k_chunk = 1 << 16;
    const Read &m_read;
    std::vector<char> m_data;
    int m_pos = 0;
    bool m_end = false;
    bool m_damaged = false;
};

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Text with the five entities and character references resolved, added
// to out in UTF-8; false for any other reference or a carriage return
// (which XML would normalise).
bool decode(const char *p, int n, std::string *out)
{
    // XML would fold a carriage return into a line feed, so such text is refused rather than kept
    // with a different value.
    if (std::memchr(p, '\r', size_t(n)))
        return false;
    // Text without references is copied as is.
    if (!std::memchr(p, '&', size_t(n))) {
        out->append(p, size_t(n));
        return true;
    }
    for (int i = 0; i < n; ++i) {
        if (p[i] != '&') {
            out->push_back(p[i]);
            continue;
        }
        const void *semi = std::memchr(p + i, ';', size_t(n - i));
        if (!semi)
            return false;
        const int end = int(static_cast<const char *>(semi) - p);
        const QByteArray name(p + i + 1, end - i - 1);
        if (name == "lt")
            out->push_back('<');
        else if (name == "gt")
            out->push_back('>');
        else if (name == "amp")
            out->push_back('&');
        else if (name == "quot")
            out->push_back('"');
        else if (name == "apos")
            out->push_back('\'');
        else if (name.startsWith('#')) {
            bool ok = false;
            // "#x41" reads as hex and "#65" as decimal; an uppercase "#X", empty digits, zero, a
            // surrogate or a value past the last code point fails.
            const uint code = name.startsWith("#x") ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return false;
            const char32_t c = char32_t(code);
            // The code point becomes a one-character QString, then its UTF-8 bytes.
            const QByteArray utf8 = QString::fromUcs4(&c, 1).toUtf8();
            out->append(utf8.constData(), size_t(utf8.size()));
        } else {
            return false;
        }
        // Moves to the semicolon; the loop's step goes past it.
        i = end;
    }
    return true;
}

// Local name of an element: what follows a prefix.
QByteArray local_name(const char *p, int n)
{
    // Cuts at the first colon: "x:c" gives "c".
    const void *colon = std::memchr(p, ':', size_t(n));
    if (colon) {
        const int skip = int(static_cast<const char *>(colon) - p) + 1;
        p += skip;
        n -= skip;
    }
    // The result points into the caller's bytes without copying, so it must be used before the
    // buffer moves.
    return QByteArray::fromRawData(p, n);
}

bool same(const char *p, int n, const char *word)
{
    return int(std::strlen(word)) == n && std::memcmp(p, word, size_t(n)) == 0;
}

// The r, t and s attributes of a start tag's text after its name (and ref,
// the dimension's); false for attribute syntax it does not know.
bool attributes(const char *p, int n, std::string *r, std::string *t, std::string *s, std::string *ref = nullptr)
{
    int i = 0;
    for (;;) {
        while (i < n && is_space(p[i]))
            ++i;
        if (i >= n)
            return true;
        const int name_start = i;
        while (i < n && p[i] != '=' && !is_space(p[i]))
            ++i;
        const int name_len = i - name_start;
        while (i < n && is_space(p[i]))
            ++i;
        // An attribute without '=' or with an unquoted value is syntax this reader leaves to the
        // full one.
        if (i >= n || p[i] != '=')
            return false;
        ++i;
        while (i < n && is_space(p[i]))
            ++i;
        if (i >= n || (p[i] != '"' && p[i] != '\''))
            return false;
        const char quote = p[i++];
        const int value_start = i;
        while (i < n && p[i] != quote)
            ++i;
        if (i >= n)
            return false;
        const char *value = p + value_start;
        const int value_len = i - value_start;
        ++i;
        // Values are not decoded here, so one with a reference or a raw '<' goes to the full
        // reader instead.
        if (std::memchr(value, '&', size_t(value_len)) || std::memchr(value, '<', size_t(value_len)))
            return false;
        // Only unprefixed attributes name the cell.
        if (std::memchr(p + name_start, ':', size_t(name_len)) == nullptr) {
            const char *name = p + name_start;
            // A repeated attribute overwrites the earlier one.
            if (same(name, name_len, "r"))
                r->assign(value, size_t(value_len));
            else if (same(name, name_len, "t"))
                t->assign(value, size_t(value_len));
            else if (same(name, name_len, "s"))
                s->assign(value, size_t(value_len));
            else if (ref && same(name, name_len, "ref"))
                ref->assign(value, size_t(value_len));
        }
    }
}

}

int utf16_length(const std::string &utf8)
{
    int n = 0;
    for (const char c : utf8) {
        const uchar u = uchar(c);
        // Every byte but a continuation byte starts a character; a four-byte lead adds a second
        // unit: "aé" plus one emoji gives 1 + 1 + 2 = 4.
        if ((u & 0xC0) != 0x80)
            ++n;          // a character starts
        if (u >= 0xF0)
            ++n;          // one past the basic plane: two UTF-16 units
    }
    return n;
}

Result scan_sheet(const Read &read, const Events &events, Cell *too_long)
{
    // A character takes at most a dozen bytes in the file (a padded
    // character reference): more raw text than that is too long already.
    const size_t max_raw = events.max_text > 0 ? size_t(events.max_text) * 12 : 0;
    Buffer in(read);
    int depth = 0;
    bool seen_root = false;
    bool in_cell = false, in_is = false, in_phonetic = false;
    enum { None, V, T } collecting = None;
    std::string text;
    Cell cell;
    std::string r, dimension, ignored;

    // A UTF-16 document is left to the full reader.
    while (in.size() < 2)
        if (!in.more())
            break;
    if (in.size() >= 2 && ((uchar(*in.at(0)) == 0xFF && uchar(*in.at(1)) == 0xFE)
                           || (uchar(*in.at(0)) == 0xFE && uchar(*in.at(1)) == 0xFF)))
        return Result::Unknown;
    if (in.size() >= 3 && uchar(*in.at(0)) == 0xEF && uchar(*in.at(1)) == 0xBB && uchar(*in.at(2)) == 0xBF)
        in.consume(3);

    for (;;) {
        // Each pass starts at the first unconsumed byte, which is text before the next tag.
        const int lt = in.find('<', 0);
        if (lt < 0) {
            if (in.damaged())
                return Result::Damaged;
            // At the end only whitespace may follow the last tag.
            for (int i = 0; i < in.size(); ++i)
                if (!is_space(*in.at(i)))
                    return Result::Unknown;
            break;
        }
        if (collecting != None) {
            // Raw text is gathered and decoded at the end tag; the bound adds what earlier runs of
            // the inline string already hold in cell.value.
            text.append(in.at(0), size_t(lt));
            if (max_raw > 0 && text.size() + cell.value.size() > max_raw) {
                if (too_long)
                    *too_long = cell;
                return Result::TooLong;
            }
        }
        else if (depth == 0)
            for (int i = 0; i < lt; ++i)
                if (!is_space(*in.at(i)))
                    return Result::Unknown;
        in.consume(lt);
        while (in.size() < 2)
            if (!in.more())
                return in.damaged() ? Result::Damaged : Result::Unknown;
        const char next = *in.at(1);
        if (next == '?') {
            // A declaration naming any encoding but UTF-8 is left to the full reader.
            const int end = in.find("?>", 2);
            if (end < 0)
                return in.damaged() ? Result::Damaged : Result::Unknown;
            const QByteArray decl(in.at(0), end);
            const int enc = decl.indexOf("encoding");
            if (enc >= 0 && !decl.mid(enc).toLower().contains("utf-8"))
                return Result::Unknown;
            in.consume(end + 2);
            continue;
        }
        if (next == '!') {
            while (in.size() < 4)
                if (!in.more())
                    return in.damaged() ? Result::Damaged : Result::Unknown;
            // Of the "<!" forms only comments are skipped.
            if (std::memcmp(in.at(0), "<!--", 4) != 0)
                return Result::Unknown;   // CDATA, DOCTYPE
            const int end = in.find("-->", 4);
            if (end < 0)
                return in.damaged() ? Result::Damaged : Result::Unknown;
            in.consume(end + 3);
            continue;
        }
        // The tag's end: the first '>' outside quotes.
        int gt = 1;
        char quote = 0;
        for (;; ++gt) {
            while (gt >= in.size())
                if (!in.more())
                    return in.damaged() ? Result::Damaged : Result::Unknown;
            const char c = *in.at(gt);
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            } else if (c == '<') {
                return Result::Unknown;
            }
        }
        const char *tag = in.at(1);
        // Excludes the '<' and '>': "<c r=\"A1\"/>" gives a tag of 9 bytes.
        int tag_len = gt - 1;
        if (next == '/') {
            // The length of the name after '/', trailing whitespace trimmed.
            int n = tag_len - 1;
            while (n > 0 && is_space(tag[n]))
                --n;
            const QByteArray name = local_name(tag + 1, n);
            if (depth == 0)
                return Result::Unknown;
            // End tags are not matched against their start tags' names; only the count of open
            // elements is kept.
            --depth;
            if (name == "v" && collecting == V) {
                collecting = None;
                if (in_cell) {
                    cell.value.clear();
                    if (!decode(text.data(), int(text.size()), &cell.value))
                        return Result::Unknown;
                    cell.has_value = true;
                    if (events.max_text > 0 && utf16_length(cell.value) > events.max_text) {
                        if (too_long)
                            *too_long = cell;
                        return Result::TooLong;
                    }
                }
            } else if (name == "t" && collecting == T) {
                collecting = None;
                // Appends, so the runs of a rich inline string join: "ab" then "c" give "abc".
                if (!decode(text.data(), int(text.size()), &cell.value))
                    return Result::Unknown;
                if (events.max_text > 0 && utf16_length(cell.value) > events.max_text) {
                    if (too_long)
                        *too_long = cell;
                    return Result::TooLong;
                }
            } else if (name == "rPh") {
                in_phonetic = false;
            } else if (name == "is" && in_is) {
                in_is = false;
                cell.has_value = true;
            } else if (name == "c" && in_cell) {
                in_cell = false;
                // A cell is reported at its end tag, once its value is in; the events callback's
                // false ends the scan.
                if (!events.cell(cell))
                    return Result::Stopped;
            }
            in.consume(gt + 1);
            continue;
        }
        const bool empty = tag[tag_len - 1] == '/';
        if (empty)
            --tag_len;
        int name_len = 0;
        while (name_len < tag_len && !is_space(tag[name_len]))
            ++name_len;
        const QByteArray name = local_name(tag, name_len);
        // Any element while a value is collected is markup inside the value.
        if (name.isEmpty() || collecting != None)
            return Result::Unknown;   // markup inside a value
        const bool is_cell = name == "c";
        const bool is_dimension = name == "dimension";
        // A cell's attributes go straight to it; others are only looked at.
        if (is_cell) {
            // Cleared rather than replaced, so the strings keep their room for the next cell.
            cell.ref.clear();
            cell.type.clear();
            cell.style.clear();
            cell.value.clear();
            cell.has_value = false;
        }
        r.clear();
        dimension.clear();
        // Only a cell's attributes reach the cell; other elements put r in the local r, t and s in
        // ignored, and ref only for the dimension.
        if (!attributes(tag + name_len, tag_len - name_len, is_cell ? &cell.ref : &r, is_cell ? &cell.type : &ignored,
                        is_cell ? &cell.style : &ignored, is_dimension ? &dimension : nullptr))
            return Result::Unknown;
        seen_root = true;
        if (name == "sheetData") {
            // Unlike dimension, sheet_data, row and cell are called without a check, so they must
            // be set.
            events.sheet_data();
        } else if (is_dimension) {
            if (events.dimension && !dimension.empty() && !events.dimension(dimension))
                return Result::Stopped;
        } else if (name == "row") {
            events.row(r);
        } else if (is_cell) {
            in_cell = !empty;
            // An empty <c/> is reported at once, with has_value false.
            if (empty && !events.cell(cell))
                return Result::Stopped;
        } else if (in_cell && name == "v") {
            cell.value.clear();
            if (empty)
                cell.has_value = true;
            else
                collecting = V;
            text.clear();
        } else if (in_cell && name == "is") {
            cell.value.clear();
            in_is = !empty;
            if (empty)
                cell.has_value = true;
        } else if (in_is && name == "rPh") {
            in_phonetic = !empty;
        } else if (in_is && !in_phonetic && name == "t" && !empty) {
            collecting = T;
            text.clear();
        }
        if (!empty)
            ++depth;
        in.consume(gt + 1);
    }
    // An empty document, or one with elements still open at its end, is Unknown.
    return seen_root && depth == 0 ? Result::Done : Result::Unknown;
}

}
}
