#pragma once

#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The XML helpers of the Word package over pugixml: namespaces resolved from "xmlns"
// attributes, the string value of an element, and parsing and writing a part as read.
namespace WordXml {

inline constexpr std::string_view transitionalNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view strictNamespace = "http://purl.oclc.org/ooxml/wordprocessingml/main";
inline constexpr std::string_view xmlNamespace = "http://www.w3.org/XML/1998/namespace";
// Element nesting that the walks over a part accept; deeper parts are refused as invalid.
inline constexpr std::size_t maxDepth = 256;
inline constexpr unsigned parseOptions = pugi::parse_full | pugi::parse_ws_pcdata;

bool isWordNamespace(std::string_view uri);
std::string_view prefix(pugi::xml_node element);
std::string_view localName(pugi::xml_node element);
std::string_view localName(pugi::xml_attribute attribute);
bool hasLocalName(pugi::xml_node node, std::string_view name);
// The element's namespace URI, from the "xmlns" attributes of the element and its ancestors;
// empty when the prefix is bound to nothing.
std::string_view namespaceUri(pugi::xml_node element);
bool isWord(pugi::xml_node element);

// The first child element with this local name, in any namespace (null when none).
pugi::xml_node child(pugi::xml_node element, std::string_view local);
// The first child element with this local name in the given namespace.
pugi::xml_node child(pugi::xml_node element, std::string_view local, std::string_view uri);
// The value of the first attribute with this local name, in any namespace.
std::optional<std::string_view> value(pugi::xml_node element, std::string_view attribute = "val");

// All text below the element (text and CDATA nodes), in document order.
QString stringValue(pugi::xml_node element);
// Replaces the element's children with one text node, marked to keep its spaces.
void setText(pugi::xml_node element, const QString &text);
// The qualified name for a new element named `local` with the model's prefix.
std::string qualifiedName(std::string_view local, pugi::xml_node model);

// The namespace bindings in force during a walk down the tree.
class NamespaceScope {
public:
    // Adds the element's own bindings; returns the mark to pop back to.
    std::size_t push(pugi::xml_node element);
    void pop(std::size_t mark);
    std::string_view resolve(std::string_view prefix) const;

private:
    std::vector<std::pair<std::string_view, std::string_view>> bindings;
    // The last answer, good while no binding came or went: nearly every element of a part
    // uses one prefix declared once at the root.
    std::size_t generation = 0;
    mutable std::size_t cachedGeneration = std::size_t(-1);
    mutable std::string_view cachedPrefix, cachedUri;
};

// A parsed part with what is needed to write it back in its own encoding. Its nodes live under
// a holder element in a document that its copies share: a copy in the same document shares
// the parsed strings instead of duplicating them, which makes copying a large part cheap.
struct Part {
    std::shared_ptr<pugi::xml_document> store;
    pugi::xml_node holder;       // the part's top-level nodes
    pugi::xml_node declaration;  // the XML declaration, kept at the store's top (never edited)
    pugi::xml_encoding encoding = pugi::encoding_utf8;
    bool byteOrderMark = false;

    Part() = default;
    Part(Part &&other) noexcept { *this = std::move(other); }
    Part &operator=(Part &&other) noexcept;
    Part(const Part &) = delete;
    Part &operator=(const Part &) = delete;
    ~Part();

    // A deep copy in the same store.
    Part copy() const;
    // The first element of the part: the root of its document.
    pugi::xml_node rootElement() const;
};

// Whether "<!DOCTYPE" occurs anywhere, in any letter case, in an ASCII-compatible, UTF-16 or
// UTF-32 text.
bool containsDoctype(const QByteArray &bytes);
// Parses a part. A document type declaration, wherever it is, throws WordError::invalid();
// other malformed XML throws the platform's error for a corrupt file.
Part parse(const QByteArray &bytes);
// Writes the tree raw (no indentation, no added declaration) in the part's encoding.
QByteArray serialize(const Part &part);
// Whether the part's encoding can hold every character of the text.
bool canEncode(const Part &part, const QString &text);
}
