// Editing the document part: the six phases of one replacement of a range of the flat text.
#include "document/word/WordDocumentPart.h"

#include "document/word/WordPackage.h"

#include <algorithm>
#include <optional>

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

std::unique_ptr<WordDocumentPart> WordDocumentPart::edited(TextRange range, const QString &replacement) const
{
    const qsizetype start = range.location;
    const qsizetype end = range.end();
    // Everything is planned on this part's map; the copy's tree has the same shape until the
    // edit changes it.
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

    // Phase 3, planned: the insertion point is a text unit, else a new run in a paragraph,
    // placed before the piece that follows the range in it (or at its end).
    std::optional<std::size_t> leafUnit;
    qsizetype offset = 0;
    // The last text unit that starts before the range is the only one that can reach it.
    const auto firstAtStart = std::lower_bound(units.begin(), units.end(), start,
                                               [](const Unit &unit, qsizetype at) { return unit.location < at; });
    for (auto it = firstAtStart; it != units.begin();) {
        --it;
        if (it->kind != Kind::text)
            continue;
        if (start <= it->end()) {
            leafUnit = std::size_t(it - units.begin());
            offset = start - it->location;
        }
        break;
    }
    if (!leafUnit) {
        for (auto it = firstAtStart; it != units.end() && it->location == start; ++it)
            if (it->kind == Kind::text) {
                leafUnit = std::size_t(it - units.begin());
                break;
            }
    }
    std::size_t runParagraph = 0;
    std::optional<std::size_t> runBefore;
    if (!leafUnit) {
        const auto after = firstAtStart;
        runParagraph = after != units.end() ? std::size_t(after->paragraph) : bodyParagraphs.size() - 1;
        for (auto it = after; it != units.end() && std::size_t(it->paragraph) <= runParagraph; ++it)
            if (std::size_t(it->paragraph) == runParagraph) {
                if (it->kind != Kind::paragraph)
                    runBefore = std::size_t(it - units.begin());
                break;
            }
    }

    // The copy, and its nodes for everything the edit touches, found before anything moves.
    std::unique_ptr<WordDocumentPart> copy(new WordDocumentPart(*this, TreeOnly{}));
    const bool mapped = affected.size() > 32; // many pieces: the copy's own map is cheaper
    if (mapped)
        copy->rebuild();
    const auto unitNode = [&](std::size_t i) { return mapped ? copy->textUnits[i].node : copy->counterpart(units[i].node); };
    const auto paragraphNode = [&](std::size_t p) {
        return mapped ? copy->bodyParagraphs[p] : copy->counterpart(bodyParagraphs[p]);
    };
    std::vector<pugi::xml_node> affectedNodes;
    std::vector<std::pair<pugi::xml_node, pugi::xml_node>> merges; // in text order
    for (const std::size_t index : affected) {
        affectedNodes.push_back(unitNode(index));
        if (units[index].kind == Kind::paragraph)
            merges.emplace_back(paragraphNode(std::size_t(units[index].paragraph)),
                                paragraphNode(std::size_t(units[index].paragraph) + 1));
    }

    // Phase 3: the insertion point, settled before anything is deleted.
    pugi::xml_node leaf;
    if (leafUnit) {
        leaf = unitNode(*leafUnit);
    } else {
        pugi::xml_node paragraph = paragraphNode(runParagraph);
        pugi::xml_node run;
        if (!runBefore) {
            run = paragraph.append_child(qualifiedName("r", paragraph).c_str());
        } else {
            pugi::xml_node ancestor = unitNode(*runBefore);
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
    for (std::size_t i = 0; i < affected.size(); ++i) {
        const Unit &unit = units[affected[i]];
        pugi::xml_node node = affectedNodes[i];
        switch (unit.kind) {
        case Kind::tab:
        case Kind::lineBreak:
            node.parent().remove_child(node);
            break;
        case Kind::text: {
            const qsizetype from = std::max(start, unit.location) - unit.location;
            const qsizetype to = std::min(end, unit.end()) - unit.location;
            const QString value = stringValue(node);
            setText(node, value.left(from) + value.mid(to));
            break;
        }
        default:
            break;
        }
    }

    // Phase 5: merges, from the last to the first, so all remaining content ends in the first
    // paragraph under its properties.
    for (auto it = merges.rbegin(); it != merges.rend(); ++it) {
        auto [paragraph, next] = *it;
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
        copy->rebuild();
        return copy;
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
    pugi::xml_node counterpartNode = second;
    pugi::xml_node tail;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        pugi::xml_node current = *it;
        pugi::xml_node currentCopy;
        bool past = false;
        for (pugi::xml_node node = original.first_child(); node;) {
            pugi::xml_node following = node.next_sibling();
            if (node == current) {
                currentCopy = current == leaf ? counterpartNode.append_copy(leaf) : appendShallowCopy(counterpartNode, current);
                past = true;
            } else if (hasLocalName(node, "rPr") || hasLocalName(node, "pPr")) {
                counterpartNode.append_copy(node);
            } else if (past) {
                counterpartNode.append_move(node);
            }
            node = following;
        }
        original = current;
        counterpartNode = currentCopy;
    }
    tail = counterpartNode;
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
    copy->rebuild();
    return copy;
}
