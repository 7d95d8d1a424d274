/*
 * Reads, changes and writes the XML of a part on pugixml trees. Parsing refuses a DOCTYPE and too
 * deep nesting, then moves the nodes under a holder element inside a shared store; a copy of a
 * part is one more holder in the same store, and each part removes its own. Lookups go by local
 * name and namespace URI, so the prefixes a file chose do not matter. A single lookup climbs the
 * ancestors, while NamespaceScope keeps the bindings for a walk that pushes and pops them.
 * Serializing returns to the encoding and byte order mark noted when parsing.
 */
#include "document/word/WordXml.h"

#include "document/word/WordPackage.h"
#include "platform/FileError.h"

#include <QStringEncoder>

#include <cstring>

namespace WordXml {

namespace {
// A string_view must not be built from a null pointer, so null becomes an empty view. The view
// owns nothing: it is good only while the node or attribute keeps its string.
std::string_view view(const char *text)
{
    return text ? std::string_view(text) : std::string_view();
}

std::string_view nameView(pugi::xml_node node)
{
    return view(node.name());
}

constexpr std::string_view xmlnsPrefix = "xmlns:";

// Collects text the way pugixml hands it out: as UTF-8 bytes, converted once.
void appendText(std::string &out, pugi::xml_node node)
{
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
        out += view(node.value());
}

// Writes the tree into a byte array.
struct ByteWriter : pugi::xml_writer {
    QByteArray bytes;
    void write(const void *data, size_t size) override { bytes.append(static_cast<const char *>(data), qsizetype(size)); }
};

// pugixml writes a carriage return of a text node raw, and a reader turns it into a line feed;
// escape it in text content only (comments, processing instructions and CDATA keep theirs).
QByteArray escapeCarriageReturns(const QByteArray &xml)
{
    if (!xml.contains('\r'))
        return xml;
    // The states keep markup characters inside other constructs from being misread. In <a b=">">,
    // the first > is met in the quoted state and ends nothing; the second closes the tag, and only
    // a carriage return after that is escaped.
    enum class State { text, tag, quoted, comment, instruction, cdata };
    State state = State::text;
    char quote = 0;
    QByteArray out;
    // Each escape turns one byte into five, so the 64 spare bytes cover 16 escapes before the
    // array must grow.
    out.reserve(xml.size() + 64);
    const auto at = [&](qsizetype i, const char *literal) { return xml.mid(i, qsizetype(std::strlen(literal))) == literal; };
    for (qsizetype i = 0; i < xml.size(); ++i) {
        const char c = xml.at(i);
        switch (state) {
        case State::text:
            if (c == '\r') {
                out += "&#13;";
                // Skips the append below, which would add the raw character as well.
                continue;
            }
            if (c == '<') {
                if (at(i, "<!--"))
                    state = State::comment;
                else if (at(i, "<![CDATA["))
                    state = State::cdata;
                else if (at(i, "<?"))
                    state = State::instruction;
                else
                    state = State::tag;
            }
            break;
        case State::tag:
            if (c == '"' || c == '\'') {
                quote = c;
                state = State::quoted;
            } else if (c == '>') {
                state = State::text;
            }
            break;
        case State::quoted:
            if (c == quote)
                state = State::tag;
            break;
        case State::comment:
            // The end mark is recognised at its last character by looking back, so the whole of it
            // is still copied in the comment state.
            if (c == '>' && i >= 2 && xml.at(i - 1) == '-' && xml.at(i - 2) == '-')
                state = State::text;
            break;
        case State::instruction:
            if (c == '>' && xml.at(i - 1) == '?')
                state = State::text;
            break;
        case State::cdata:
            if (c == '>' && i >= 2 && xml.at(i - 1) == ']' && xml.at(i - 2) == ']')
                state = State::text;
            break;
        }
        out += c;
    }
    return out;
}

std::optional<QStringConverter::Encoding> converterEncoding(pugi::xml_encoding encoding)
{
    switch (encoding) {
    case pugi::encoding_utf16_le: return QStringConverter::Utf16LE;
    case pugi::encoding_utf16_be: return QStringConverter::Utf16BE;
    case pugi::encoding_utf32_le: return QStringConverter::Utf32LE;
    case pugi::encoding_utf32_be: return QStringConverter::Utf32BE;
    case pugi::encoding_latin1: return QStringConverter::Latin1;
    // UTF-8 also ends here: the tree is printed as UTF-8, so it needs no converter.
    default: return std::nullopt;
    }
}

bool startsWithByteOrderMark(const QByteArray &bytes)
{
    // The UTF-32 little endian mark, FF FE 00 00, is covered by the FF FE test. The big endian one
    // starts with zero bytes and so needs an explicit length, as a C string would end at once.
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")
           || bytes.startsWith(QByteArray("\x00\x00\xFE\xFF", 4));
}
}

bool isWordNamespace(std::string_view uri)
{
    return uri == transitionalNamespace || uri == strictNamespace;
}

// "w:p" gives "w" and "p" gives an empty view, which stands for the default namespace in the
// lookups.
std::string_view prefix(pugi::xml_node element)
{
    const std::string_view name = nameView(element);
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

std::string_view localName(pugi::xml_node element)
{
    const std::string_view name = nameView(element);
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string_view localName(pugi::xml_attribute attribute)
{
    const std::string_view name = view(attribute.name());
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool hasLocalName(pugi::xml_node node, std::string_view name)
{
    return node.type() == pugi::node_element && localName(node) == name;
}

// Climbs from the element itself outwards, so the nearest declaration wins. A prefix declared
// nowhere gives an empty URI, the same as an element without a namespace.
std::string_view namespaceUri(pugi::xml_node element)
{
    const std::string_view wanted = prefix(element);
    if (wanted == "xml")
        return xmlNamespace;
    for (pugi::xml_node node = element; node && node.type() == pugi::node_element; node = node.parent()) {
        for (pugi::xml_attribute attribute : node.attributes()) {
            const std::string_view name = view(attribute.name());
            // For the prefix w the name must be 6 + 1 = 7 characters long, so xmlns:w14 is ruled
            // out by its size before any text is compared.
            if (wanted.empty() ? name == "xmlns"
                               : (name.size() == xmlnsPrefix.size() + wanted.size() && name.starts_with(xmlnsPrefix)
                                  && name.substr(xmlnsPrefix.size()) == wanted))
                return view(attribute.value());
        }
    }
    return {};
}

bool isWord(pugi::xml_node element)
{
    return element.type() == pugi::node_element && isWordNamespace(namespaceUri(element));
}

pugi::xml_node child(pugi::xml_node element, std::string_view local)
{
    if (!element)
        return {};
    for (pugi::xml_node node = element.first_child(); node; node = node.next_sibling())
        if (hasLocalName(node, local))
            return node;
    return {};
}

pugi::xml_node child(pugi::xml_node element, std::string_view local, std::string_view uri)
{
    if (!element)
        return {};
    for (pugi::xml_node node = element.first_child(); node; node = node.next_sibling())
        if (hasLocalName(node, local) && namespaceUri(node) == uri)
            return node;
    return {};
}

// The attribute's prefix is ignored, so w:val and val both answer to "val", and the first match
// wins. An attribute that is present but empty gives an empty view, a missing one nullopt.
std::optional<std::string_view> value(pugi::xml_node element, std::string_view attribute)
{
    if (!element)
        return std::nullopt;
    for (pugi::xml_attribute candidate : element.attributes())
        if (localName(candidate) == attribute)
            return view(candidate.value());
    return std::nullopt;
}

QString stringValue(pugi::xml_node element)
{
    pugi::xml_node node = element.first_child();
    if (!node)
        return {};
    // A single leaf is converted straight from the tree, without the intermediate string.
    if (!node.next_sibling() && !node.first_child()) {
        if (node.type() != pugi::node_pcdata && node.type() != pugi::node_cdata)
            return {};
        const std::string_view text = view(node.value());
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    // A walk without a stack: down to the first child, else along to the next sibling, else
    // back up until an ancestor below the element has one.
    std::string out;
    while (node) {
        appendText(out, node);
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        // Reaching the element itself ends the walk, so its own siblings are never read. For
        // <t>a<b>c</b>d</t> the walk takes a, goes down to c, climbs to b, moves on to d and gives
        // "acd".
        while (node != element && !node.next_sibling())
            node = node.parent();
        if (node == element)
            break;
        node = node.next_sibling();
    }
    return QString::fromStdString(out);
}

// Replaces all content, child elements included. An empty text leaves no text node at all.
void setText(pugi::xml_node element, const QString &text)
{
    while (pugi::xml_node node = element.first_child())
        element.remove_child(node);
    if (!text.isEmpty())
        element.append_child(pugi::node_pcdata).set_value(text.toStdString().c_str());
    // Removes every copy of the attribute, so exactly one remains after the append. Without
    // "preserve", Word may drop spaces at the ends of the text.
    while (element.remove_attribute("xml:space")) {
    }
    element.append_attribute("xml:space").set_value("preserve");
}

// Gives a new element the prefix of an existing one: "r" modelled on "w:p" becomes "w:r", and on
// "p" it stays "r".
std::string qualifiedName(std::string_view local, pugi::xml_node model)
{
    const std::string_view modelPrefix = prefix(model);
    if (modelPrefix.empty())
        return std::string(local);
    std::string name(modelPrefix);
    name += ':';
    name += local;
    return name;
}

// Call on entering an element and hand the returned mark to pop on leaving it, innermost first.
// The bindings are views into the tree, so the attributes must stay in place until then.
std::size_t NamespaceScope::push(pugi::xml_node element)
{
    const std::size_t mark = bindings.size();
    for (pugi::xml_attribute attribute = element.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        const char *raw = attribute.name();
        // Declarations start with x, so other attributes are passed over after one character.
        if (raw[0] != 'x')
            continue;
        const std::string_view name(raw);
        if (name == "xmlns")
            bindings.emplace_back(std::string_view(), view(attribute.value()));
        else if (name.starts_with(xmlnsPrefix))
            bindings.emplace_back(name.substr(xmlnsPrefix.size()), view(attribute.value()));
    }
    // Only a real change of bindings outdates the cached answer, so elements without declarations
    // keep it usable.
    if (bindings.size() != mark)
        ++generation;
    return mark;
}

void NamespaceScope::pop(std::size_t mark)
{
    if (bindings.size() != mark) {
        bindings.resize(mark);
        ++generation;
    }
}

std::string_view NamespaceScope::resolve(std::string_view prefix) const
{
    if (prefix == "xml")
        return xmlNamespace;
    if (cachedGeneration == generation && cachedPrefix == prefix)
        return cachedUri;
    std::string_view uri;
    // Searched from the newest binding back, so an inner declaration hides an outer one for the
    // same prefix. A prefix that is not found is cached too, with an empty URI.
    for (auto it = bindings.rbegin(); it != bindings.rend(); ++it)
        if (it->first == prefix) {
            uri = it->second;
            break;
        }
    cachedGeneration = generation;
    cachedPrefix = prefix;
    cachedUri = uri;
    return uri;
}

// Works on raw bytes, before the parser sees them, and ignores case. In UTF-16 the start of the
// pattern is 3C 00 21 00, which reads as "<!" once the zeros are skipped.
bool containsDoctype(const QByteArray &bytes)
{
    // Zero bytes are skipped, so the ASCII letters of UTF-16 and UTF-32 match too.
    static constexpr std::string_view pattern = "<!doctype";
    std::size_t matched = 0;
    for (const char byte : bytes) {
        if (byte == 0)
            continue;
        const char c = (byte >= 'A' && byte <= 'Z') ? char(byte - 'A' + 'a') : byte;
        if (c == pattern[matched]) {
            if (++matched == pattern.size())
                return true;
        } else {
            // The pattern has < only at its start, so after a mismatch the current byte alone can
            // begin a new match: in "<<!doctype" the second < sets the count back to 1 and the
            // match goes on.
            matched = c == '<' ? 1 : 0;
        }
    }
    return false;
}

namespace {
// Removes a part's nodes from a store that other parts still use; a store used by this part
// alone goes with it whole, which pugixml does without walking the tree.
void release(const std::shared_ptr<pugi::xml_document> &store, pugi::xml_node holder)
{
    // The count includes the caller's own reference, so above 1 means that another part still
    // needs the store.
    if (store && holder && store.use_count() > 1)
        store->remove_child(holder);
}

// pugixml destroys a removed subtree recursively: a part nested deeper than the walks accept
// is refused before any of it could be removed.
void checkDepth(const pugi::xml_document &document)
{
    // Walks without recursion, so the check itself cannot exhaust the stack. Top level nodes have
    // depth 1: in <a><b/></a>, b is at 2. Going to a sibling keeps the depth, climbing lowers it.
    pugi::xml_node node = document.first_child();
    std::size_t depth = 1;
    while (node) {
        if (const pugi::xml_node child = node.first_child()) {
            if (++depth > maxDepth)
                throw WordError::invalid();
            node = child;
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
            --depth;
            if (node.type() == pugi::node_document)
                node = {};
        }
        if (node)
            node = node.next_sibling();
    }
}
}

Part &Part::operator=(Part &&other) noexcept
{
    if (this != &other) {
        // Must come before the store is replaced: it needs the old holder and the old reference
        // count. Clearing the other part's handles afterwards leaves its destructor nothing to
        // remove.
        release(store, holder);
        store = std::move(other.store);
        holder = other.holder;
        declaration = other.declaration;
        encoding = other.encoding;
        byteOrderMark = other.byteOrderMark;
        other.holder = {};
        other.declaration = {};
    }
    return *this;
}

Part::~Part()
{
    release(store, holder);
}

Part Part::copy() const
{
    Part result;
    result.store = store;
    // The nodes are duplicated inside the same store, so the two parts can be edited apart. The
    // declaration is shared: it lies outside the holders and lives as long as the store.
    result.holder = store->append_copy(holder);
    result.declaration = declaration;
    result.encoding = encoding;
    result.byteOrderMark = byteOrderMark;
    return result;
}

pugi::xml_node Part::rootElement() const
{
    for (pugi::xml_node node = holder.first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_element)
            return node;
    return {};
}

Part parse(const QByteArray &bytes)
{
    if (containsDoctype(bytes))
        throw WordError::invalid();
    Part part;
    part.store = std::make_shared<pugi::xml_document>();
    pugi::xml_document &store = *part.store;
    const pugi::xml_parse_result result =
        store.load_buffer(bytes.constData(), std::size_t(bytes.size()), parseOptions, pugi::encoding_auto);
    // A DOCTYPE is reported as an invalid package, any other markup the parser rejects as a
    // corrupt file.
    if (result.status == pugi::status_bad_doctype)
        throw WordError::invalid();
    if (!result)
        throw fileError(CocoaError::fileReadCorruptFile);
    for (pugi::xml_node node = store.first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_doctype)
            throw WordError::invalid();
    // Runs before the holder is added, so that does not count as a level. If it throws, the part
    // has no holder yet and the store is freed whole.
    checkDepth(store);
    // The holder's name is no name of the part's own: it is never written.
    part.holder = store.append_child("tavelin-part");
    for (pugi::xml_node node = store.first_child(); node != part.holder;) {
        // Taken before the move, after which the node's next sibling would be one inside the
        // holder. The holder was appended last, so reaching it means that everything else has been
        // handled.
        const pugi::xml_node next = node.next_sibling();
        if (node.type() == pugi::node_declaration)
            part.declaration = node;
        else
            part.holder.append_move(node);
        node = next;
    }
    part.encoding = result.encoding;
    part.byteOrderMark = startsWithByteOrderMark(bytes);
    return part;
}

QByteArray serialize(const Part &part)
{
    ByteWriter writer;
    constexpr unsigned flags = pugi::format_raw | pugi::format_no_declaration;
    // The declaration was left outside the holder, so it is printed separately and first.
    if (part.declaration)
        part.declaration.print(writer, "", flags, pugi::encoding_utf8);
    for (pugi::xml_node node = part.holder.first_child(); node; node = node.next_sibling())
        node.print(writer, "", flags, pugi::encoding_utf8);
    // Escaping comes before conversion because it looks for single ASCII bytes. In UTF-8 these
    // never occur inside a longer character; in UTF-16 the scan would not work.
    const QByteArray utf8 = escapeCarriageReturns(writer.bytes);
    const auto encoding = converterEncoding(part.encoding);
    if (!encoding)
        return part.byteOrderMark ? QByteArray("\xEF\xBB\xBF") + utf8 : utf8;
    QStringEncoder encoder(*encoding, part.byteOrderMark ? QStringConverter::Flag::WriteBom
                                                         : QStringConverter::Flag::Default);
    return encoder.encode(QString::fromUtf8(utf8));
}

// Latin-1 ends at U+00FF, so é (U+00E9) fits and € (U+20AC) does not; surrogates lie above the
// limit too. The other encodings hold all of Unicode. Asking before an edit avoids losing
// characters when the part is written.
bool canEncode(const Part &part, const QString &text)
{
    if (part.encoding != pugi::encoding_latin1)
        return true;
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}
}
