// Editing the document part: the six phases of one replacement of a range of the flat text.
#include "document/word/WordDocumentPart.h"

#include "document/word/WordPackage.h"

#include <algorithm>

using namespace WordXml;

namespace {
[[noreturn]] void refuse()
{
    throw WordError::protectedStructure();
}

// The first paragraph property element in the paragraph's own namespace holds a section break.
bool endsSection(pugi::xml_node paragraph)
{
    const std::string_view uri = namespaceUri(paragraph);
    return bool(child(child(paragraph, "pPr", uri), "sectPr", uri));
}

pugi::xml_node appendShallowCopy(pugi::xml_node parent, pugi::xml_node model)
{
    pugi::xml_node copy = parent.append_child(model.name());
    for (pugi::xml_attribute attribute : model.attributes())
        copy.append_copy(attribute);
    return copy;
}

void removeChildrenNamed(pugi::xml_node element, std::string_view local, std::string_view uri)
{
    for (pugi::xml_node node = element.first_child(); node;) {
        pugi::xml_node next = node.next_sibling();
        if (hasLocalName(node, local) && namespaceUri(node) == uri)
            element.remove_child(node);
        node = next;
    }
}

// Inserts text into a text element at a UTF-16 offset; each tab becomes a tab element between
// two text elements of the same run.
void insertInline(const QString &text, qsizetype offset, pugi::xml_node leaf)
{
    const QString value = stringValue(leaf);
    const QString before = value.left(offset);
    const QString after = value.mid(offset);
    const QStringList pieces = text.split(QLatin1Char('\t'));
    if (pieces.size() == 1) {
        setText(leaf, before + text + after);
        return;
    }
    setText(leaf, before + pieces.first());
    pugi::xml_node run = leaf.parent();
    if (run.type() != pugi::node_element)
        return; // the verification refuses the edit
    pugi::xml_node anchor = leaf;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        pugi::xml_node tab = run.insert_child_after(qualifiedName("tab", leaf).c_str(), anchor);
        pugi::xml_node piece = run.insert_child_after(qualifiedName("t", leaf).c_str(), tab);
        setText(piece, i == pieces.size() - 1 ? pieces[i] + after : pieces[i]);
        anchor = piece;
    }
}
}

void WordDocumentPart::apply(TextRange range, const QString &replacement)
{
    const qsizetype start = range.location;
    const qsizetype end = range.end();
    const auto &units = textUnits;

    // Phase 1: the units that share at least one code unit with the range.
    std::vector<std::size_t> affected;
    if (range.length > 0) {
        auto first = std::lower_bound(units.begin(), units.end(), start,
                                      [](const Unit &unit, qsizetype at) { return unit.end() <= at; });
        for (auto it = first; it != units.end() && it->location < end; ++it)
            if (it->length > 0 && it->end() > start)
                affected.push_back(std::size_t(it - units.begin()));
    }

    // Phase 2: refusals.
    for (const std::size_t index : affected) {
        const Unit &unit = units[index];
        if (unit.kind == Kind::object)
            refuse();
        if (unit.kind == Kind::paragraph) {
            const std::size_t p = std::size_t(unit.paragraph);
            if (p + 1 >= bodyParagraphs.size())
                refuse();
            pugi::xml_node paragraph = bodyParagraphs[p];
            pugi::xml_node next = bodyParagraphs[p + 1];
            if (paragraph.parent() != next.parent() || endsSection(paragraph) || endsSection(next))
                refuse();
        }
    }

    // Phase 3: the insertion point, settled before anything is deleted.
    pugi::xml_node leaf;
    qsizetype offset = 0;
    for (auto it = units.rbegin(); it != units.rend() && !leaf; ++it)
        if (it->kind == Kind::text && it->location < start && start <= it->end()) {
            leaf = it->node;
            offset = start - it->location;
        }
    if (!leaf) {
        for (const Unit &unit : units)
            if (unit.kind == Kind::text && unit.location == start) {
                leaf = unit.node;
                break;
            }
    }
    if (!leaf) {
        const auto after = std::find_if(units.begin(), units.end(), [&](const Unit &unit) { return unit.location >= start; });
        const std::size_t p = after != units.end() ? std::size_t(after->paragraph) : bodyParagraphs.size() - 1;
        pugi::xml_node paragraph = bodyParagraphs[p];
        const auto inside = std::find_if(units.begin(), units.end(), [&](const Unit &unit) {
            return std::size_t(unit.paragraph) == p && unit.location >= start;
        });
        pugi::xml_node run;
        if (inside == units.end() || inside->kind == Kind::paragraph) {
            run = paragraph.append_child(qualifiedName("r", paragraph).c_str());
        } else {
            pugi::xml_node ancestor = inside->node;
            while (ancestor.parent() && ancestor.parent() != paragraph)
                ancestor = ancestor.parent();
            if (ancestor.parent() != paragraph)
                refuse();
            run = paragraph.insert_child_before(qualifiedName("r", paragraph).c_str(), ancestor);
        }
        leaf = run.append_child(qualifiedName("t", paragraph).c_str());
        offset = 0;
    }

    // Phase 4: deletion.
    for (const std::size_t index : affected) {
        const Unit &unit = units[index];
        switch (unit.kind) {
        case Kind::tab:
        case Kind::lineBreak:
            unit.node.parent().remove_child(unit.node);
            break;
        case Kind::text: {
            const qsizetype from = std::max(start, unit.location) - unit.location;
            const qsizetype to = std::min(end, unit.end()) - unit.location;
            const QString value = stringValue(unit.node);
            setText(unit.node, value.left(from) + value.mid(to));
            break;
        }
        default:
            break;
        }
    }

    // Phase 5: merges, from the last to the first, so all remaining content ends in the first
    // paragraph under its properties.
    for (auto it = affected.rbegin(); it != affected.rend(); ++it) {
        const Unit &unit = units[*it];
        if (unit.kind != Kind::paragraph)
            continue;
        pugi::xml_node paragraph = bodyParagraphs[std::size_t(unit.paragraph)];
        pugi::xml_node next = bodyParagraphs[std::size_t(unit.paragraph) + 1];
        for (pugi::xml_node node = next.first_child(); node;) {
            pugi::xml_node following = node.next_sibling();
            if (!hasLocalName(node, "pPr"))
                paragraph.append_move(node);
            node = following;
        }
        next.parent().remove_child(next);
    }

    // Phase 6: insertion.
    QString normalized = replacement;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = normalized.split(QLatin1Char('\n'));
    offset = std::min(offset, stringValue(leaf).size());
    if (lines.size() == 1) {
        insertInline(lines.first(), offset, leaf);
        rebuild();
        return;
    }

    // Split the paragraph at the insertion point: the chain of wrappers from the leaf up to
    // its paragraph is recreated around the tail.
    std::vector<pugi::xml_node> chain{leaf};
    pugi::xml_node paragraph;
    for (pugi::xml_node node = leaf;;) {
        pugi::xml_node parent = node.parent();
        if (parent.type() != pugi::node_element)
            refuse();
        if (localName(parent) == "p") {
            paragraph = parent;
            break;
        }
        chain.push_back(parent);
        node = parent;
    }
    pugi::xml_node container = paragraph.parent();
    if (container.type() != pugi::node_element)
        refuse();

    const QString value = stringValue(leaf);
    pugi::xml_node second = container.insert_child_after(paragraph.name(), paragraph);
    for (pugi::xml_attribute attribute : paragraph.attributes())
        second.append_copy(attribute);
    pugi::xml_node original = paragraph;
    pugi::xml_node copy = second;
    pugi::xml_node tail;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        pugi::xml_node current = *it;
        pugi::xml_node currentCopy;
        bool past = false;
        for (pugi::xml_node node = original.first_child(); node;) {
            pugi::xml_node following = node.next_sibling();
            if (node == current) {
                currentCopy = current == leaf ? copy.append_copy(leaf) : appendShallowCopy(copy, current);
                past = true;
            } else if (hasLocalName(node, "rPr") || hasLocalName(node, "pPr")) {
                copy.append_copy(node);
            } else if (past) {
                copy.append_move(node);
            }
            node = following;
        }
        original = current;
        copy = currentCopy;
    }
    tail = copy;
    setText(tail, value.mid(offset));
    setText(leaf, value.left(offset));

    for (pugi::xml_attribute attribute = second.first_attribute(); attribute;) {
        pugi::xml_attribute following = attribute.next_attribute();
        if (localName(attribute) == "paraId" || localName(attribute) == "textId")
            second.remove_attribute(attribute);
        attribute = following;
    }
    const std::string_view paragraphUri = namespaceUri(paragraph);
    if (pugi::xml_node properties = child(paragraph, "pPr", paragraphUri))
        removeChildrenNamed(properties, "sectPr", paragraphUri);

    insertInline(lines.first(), offset, leaf);

    const std::string_view secondUri = namespaceUri(second);
    pugi::xml_node secondProperties = child(second, "pPr", secondUri);
    pugi::xml_node leafParent = leaf.parent();
    pugi::xml_node runProperties =
        leafParent.type() == pugi::node_element ? child(leafParent, "rPr", namespaceUri(leaf)) : pugi::xml_node();
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        pugi::xml_node middle = container.insert_child_before(qualifiedName("p", paragraph).c_str(), second);
        if (secondProperties) {
            pugi::xml_node properties = middle.append_copy(secondProperties);
            removeChildrenNamed(properties, "sectPr", secondUri);
        }
        pugi::xml_node run = middle.append_child(qualifiedName("r", paragraph).c_str());
        if (runProperties)
            run.append_copy(runProperties);
        pugi::xml_node text = run.append_child(qualifiedName("t", paragraph).c_str());
        insertInline(lines[i], 0, text);
    }
    insertInline(lines.last(), 0, tail);
    rebuild();
}
