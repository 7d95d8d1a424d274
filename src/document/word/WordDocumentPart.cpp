/*
 * Turns the XML of a document part into one flat string plus a map of units, each tying a stretch
 * of that string to the element it came from. Parsing checks the root and body, then a single walk
 * of the body fills the string, the units and the paragraph list together. Those three hold node
 * handles and offsets of one tree, so they must be rebuilt after the tree changes. Heading levels
 * read from a styles part are combined with the paragraphs' own properties to give the outline.
 */
#include "document/word/WordDocumentPart.h"

#include "document/word/WordPackage.h"

#include <QRegularExpression>

#include <limits>

using namespace WordXml;

namespace {
// Bounds how far a level travels along basedOn links. A style listed before its base gets the
// level one pass after the base does, so in the worst order ten passes cover nine links. The fixed
// count also ends styles based on each other in a circle.
constexpr int headingPasses = 10;

// Switching on the length rejects other names with little work. An element newly handled in
// rebuild() must be added here too, under the case of its length, or its branch is not reached.
bool interesting(std::string_view local)
{
    switch (local.size()) {
    case 1: return local == "p" || local == "t";
    case 2: return local == "br" || local == "cr";
    case 3: return local == "tab" || local == "del" || local == "pPr" || local == "rPr";
    case 4: return local == "pict";
    case 6: return local == "object";
    case 7: return local == "drawing";
    case 9: return local == "instrText";
    default: return false;
    }
}

QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
}

WordDocumentPart::WordDocumentPart(const QByteArray &xml)
{
    if (xml.isEmpty())
        throw WordError::invalid();
    part = parse(xml);
    const pugi::xml_node root = part.rootElement();
    if (!root || localName(root) != "document")
        throw WordError::invalid();
    const pugi::xml_node bodyElement = body();
    if (!bodyElement || !bodyElement.first_child())
        throw WordError::invalid();
    rebuild();
    // edited() takes size() - 1 as the last paragraph, so a part without paragraphs must not come
    // into being.
    if (bodyParagraphs.empty())
        throw WordError::invalid();
}

// The units hold handles into the other part's tree, so the map is made anew from the copied tree
// instead of being copied.
WordDocumentPart::WordDocumentPart(const WordDocumentPart &other)
    : WordDocumentPart(other, TreeOnly{})
{
    rebuild();
}

// Leaves text, units and paragraphs empty. edited() changes the tree in this state and calls
// rebuild() before handing the copy out.
WordDocumentPart::WordDocumentPart(const WordDocumentPart &other, TreeOnly)
    : part(other.part.copy())
{
    // An edit changes the map a little: room for it up front spares the growth.
    textUnits.reserve(other.textUnits.size() + 64);
    bodyParagraphs.reserve(other.bodyParagraphs.size() + 16);
    flatText.reserve(other.flatText.size() + 256);
}

pugi::xml_node WordDocumentPart::counterpart(pugi::xml_node other) const
{
    // The sibling indices from the root down to the node, followed in this tree.
    std::vector<std::size_t> path;
    // The topmost element adds no index, so part.holder has to be its equal here. The third child
    // of that element's second child gives 2, 1, read backwards on the way down. Both trees must
    // still have the same shape, so look nodes up before editing.
    for (pugi::xml_node node = other; node.parent().type() == pugi::node_element; node = node.parent()) {
        std::size_t index = 0;
        for (pugi::xml_node sibling = node.previous_sibling(); sibling; sibling = sibling.previous_sibling())
            ++index;
        path.push_back(index);
    }
    pugi::xml_node node = part.holder;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        node = node.first_child();
        for (std::size_t i = 0; i < *it; ++i)
            node = node.next_sibling();
    }
    return node;
}

pugi::xml_node WordDocumentPart::body() const
{
    const pugi::xml_node root = part.rootElement();
    if (!root)
        return {};
    return child(root, "body", namespaceUri(root));
}

void WordDocumentPart::rebuild()
{
    textUnits.clear();
    bodyParagraphs.clear();
    // Unlike clear(), this keeps the capacity reserved for the copy.
    flatText.resize(0);
    const pugi::xml_node bodyElement = body();
    if (!bodyElement)
        return;

    NamespaceScope scope;
    // The bindings of the body's ancestors, outermost first.
    std::vector<pugi::xml_node> ancestors;
    // The body itself is included, since prefixes declared on it apply to its children.
    for (pugi::xml_node node = bodyElement; node && node.type() == pugi::node_element; node = node.parent())
        ancestors.push_back(node);
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        scope.push(*it);

    // An explicit stack replaces recursion, so nesting depth costs heap memory and not call stack.
    struct Frame {
        pugi::xml_node next;   // the next child to visit
        std::size_t mark;      // the scope to return to when the element is done
        bool reading;          // inside a paragraph
    };
    std::vector<Frame> stack;
    stack.push_back({bodyElement.first_child(), 0, false});
    // The unit takes the last paragraph listed and the text length before the piece is added. A
    // separator must therefore be appended before the next paragraph is listed, and the unit
    // before its text.
    const auto append = [&](pugi::xml_node node, Kind kind, const QString &piece) {
        textUnits.push_back({node, qsizetype(bodyParagraphs.size()) - 1, flatText.size(), piece.size(), kind});
        flatText += piece;
    };
    // Most text elements hold one run of ASCII text: it goes in without a temporary string.
    const auto appendText = [&](pugi::xml_node node) {
        const pugi::xml_node only = node.first_child();
        if (only && only.type() == pugi::node_pcdata && !only.next_sibling()) {
            const char *value = only.value();
            std::size_t length = 0;
            // Collects the bits of all bytes: a result below 0x80 means pure ASCII, where the byte
            // count equals the UTF-16 length.
            unsigned char bits = 0;
            for (; value[length]; ++length)
                bits |= static_cast<unsigned char>(value[length]);
            if (bits < 0x80) {
                textUnits.push_back({node, qsizetype(bodyParagraphs.size()) - 1, flatText.size(), qsizetype(length), Kind::text});
                flatText.append(QLatin1String(value, qsizetype(length)));
                return;
            }
        }
        append(node, Kind::text, stringValue(node));
    };
    static const QString tab(QLatin1Char('\t')), lineFeed(QLatin1Char('\n')), object(QChar(0xFFFC));

    while (!stack.empty()) {
        Frame &frame = stack.back();
        const pugi::xml_node node = frame.next;
        if (!node) {
            // The outermost frame belongs to the body, whose bindings were pushed before the walk
            // and stay.
            if (stack.size() > 1)
                scope.pop(frame.mark);
            stack.pop_back();
            continue;
        }
        // Advanced before any push: growing the stack can move its frames and leave this reference
        // dangling. The reading flag is copied out for the same reason.
        frame.next = node.next_sibling();
        if (node.type() != pugi::node_element)
            continue;
        const bool reading = frame.reading;
        // Each push needs one pop: branches that add a frame leave it to that frame's end, the
        // others pop at once.
        const std::size_t mark = scope.push(node);
        const std::string_view name = node.name();
        const std::size_t colon = name.find(':');
        const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
        // Only the names below mean anything; every other element is read through whatever its
        // namespace, so the namespace is resolved for these alone.
        const bool word = interesting(local)
                          && isWordNamespace(scope.resolve(colon == std::string_view::npos ? std::string_view() : name.substr(0, colon)));
        if (!reading) {
            if (word && local == "p") {
                // Written when the next paragraph starts, so the last one has no separator.
                // Paragraphs "a" and "b" give "a\nb", with the separator at offset 1 belonging to
                // paragraph 0.
                if (!bodyParagraphs.empty())
                    append(bodyParagraphs.back(), Kind::paragraph, lineFeed);
                bodyParagraphs.push_back(node);
                stack.push_back({node.first_child(), mark, true});
            } else {
                stack.push_back({node.first_child(), mark, false});
            }
        } else if (word && local == "t") {
            appendText(node);
            scope.pop(mark);
            continue;
        } else if (word && local == "tab") {
            append(node, Kind::tab, tab);
            scope.pop(mark);
            continue;
        } else if (word && (local == "br" || local == "cr")) {
            append(node, Kind::lineBreak, lineFeed);
            scope.pop(mark);
            continue;
        } else if (word && (local == "drawing" || local == "pict" || local == "object")) {
            append(node, Kind::object, object);
            scope.pop(mark);
            continue;
        } else if (word && (local == "del" || local == "pPr" || local == "rPr" || local == "instrText")) {
            // The whole subtree is skipped. Otherwise a tab stop defined in the paragraph
            // properties would be read as a tab character.
            scope.pop(mark);
            continue;
        } else {
            // A paragraph nested in the one being read also lands here: its text joins the outer
            // paragraph without a separator.
            stack.push_back({node.first_child(), mark, true});
        }
        if (stack.size() > maxDepth)
            throw WordError::invalid();
    }
}

QList<OutlineEntry> WordDocumentPart::outline(const HeadingLevels &levels) const
{
    // Where each paragraph's pieces start and end.
    std::vector<std::pair<qsizetype, qsizetype>> spans(bodyParagraphs.size(), {-1, -1});
    for (const Unit &unit : textUnits) {
        auto &span = spans[std::size_t(unit.paragraph)];
        if (span.first < 0)
            span.first = unit.location;
        // Units are in text order, so the last one sets the end. That may be the separator, which
        // trimming removes from the title.
        span.second = unit.end();
    }
    QList<OutlineEntry> entries;
    for (std::size_t i = 0; i < bodyParagraphs.size(); ++i) {
        const pugi::xml_node properties = child(bodyParagraphs[i], "pPr");
        int level = 0;
        // A value that is no integer leaves the level at 0, and the style decides.
        if (const auto own = value(child(properties, "outlineLvl"))) {
            if (const auto v = parseInteger(*own)) {
                // A paragraph's own outline level decides, in range or not.
                if (*v < 0 || *v > 8)
                    continue;
                // Stored levels count from 0: 0 becomes level 1 and 8 becomes 9, while 9 drops the
                // paragraph even if its style is a heading.
                level = int(*v) + 1;
            }
        }
        if (level == 0) {
            const auto style = value(child(properties, "pStyle"));
            const auto found = levels.constFind(style ? toQString(*style) : QString());
            if (found == levels.cend())
                continue;
            level = *found;
        }
        if (level < 1 || level > 9 || spans[i].first < 0)
            continue;
        const QString title = flatText.mid(spans[i].first, spans[i].second - spans[i].first).trimmed();
        if (title.isEmpty())
            continue;
        // The location is the paragraph's untrimmed start: "  Intro" at 40 is listed as "Intro" at
        // 40.
        entries.append(OutlineEntry{title, spans[i].first, level});
    }
    return entries;
}

std::optional<qint64> WordDocumentPart::parseInteger(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 10 - 1;
    qint64 magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Growth stops at the limit, before a multiplication could overflow, but the remaining
        // characters are still checked to be digits.
        if (magnitude < limit)
            magnitude = magnitude * 10 + (c - '0');
    }
    return negative ? -magnitude : magnitude;
}

HeadingLevels WordDocumentPart::readHeadingLevels(const QByteArray &styles)
{
    Part parsed;
    try {
        parsed = parse(styles);
    } catch (const Error &) {
        // With an empty map, only paragraphs carrying their own outline level reach the outline.
        return {};
    }
    const pugi::xml_node root = parsed.rootElement();
    if (!root)
        return {};
    static const QRegularExpression headingName(QStringLiteral("^(heading|заголовок)\\s*[1-9]$"),
                                                QRegularExpression::CaseInsensitiveOption);
    HeadingLevels levels;
    for (int pass = 0; pass < headingPasses; ++pass) {
        for (pugi::xml_node candidate = root.first_child(); candidate; candidate = candidate.next_sibling()) {
            if (candidate.type() != pugi::node_element)
                continue;
            const auto id = value(candidate, "styleId");
            if (!id)
                continue;
            const QString key = toQString(*id);
            // The order of sources is own level, base style, name. Here an unusable own level
            // falls through to the next source, unlike in outline(), where one out of range
            // excludes the paragraph.
            if (const auto own = value(child(child(candidate, "pPr"), "outlineLvl"))) {
                const auto v = parseInteger(*own);
                if (v && *v >= 0 && *v <= 8) {
                    levels.insert(key, int(*v) + 1);
                    continue;
                }
            }
            // If B, based on A, is listed first, pass one finds no level for A and tries B's name.
            // Pass two finds A's level, which then replaces one taken from the name.
            if (const auto base = value(child(candidate, "basedOn"))) {
                const auto found = levels.constFind(toQString(*base));
                if (found != levels.cend()) {
                    levels.insert(key, *found);
                    continue;
                }
            }
            if (const auto name = value(child(candidate, "name"))) {
                const QString text = toQString(*name);
                // The pattern ends in a single digit, so the last character is the level: "heading
                // 3" gives 3, and "heading 10" does not match.
                if (headingName.match(text).hasMatch())
                    levels.insert(key, text.right(1).toInt());
            }
        }
    }
    return levels;
}
