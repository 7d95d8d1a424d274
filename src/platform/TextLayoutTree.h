#pragma once

#include <QtGlobal>
#include <vector>

// The blocks of a document in order, each with its height, with sums over any prefix, lookup by
// offset and replacement of a run of blocks in O(log n). Edits split and join blocks, so the
// sequence is a randomised balanced tree keyed by position rather than an array. Heights and
// widths are in 1/64 px, the unit Qt's own text layout accumulates in, so sums are exact.
class TextLayoutTree {
public:
    struct Entry {
        qint32 height = 0; // the block's whole height, the gap above it included
        qint32 gap = 0;    // collapsed margin between the previous block and this one
        qint32 width = 0;  // widest line, for the document's width
        bool dirty = true; // height is an estimate until the block is laid out

        bool operator==(const Entry &other) const = default;
    };

    void reset(const std::vector<Entry> &entries);
    // Replaces `count` entries from `first` with `entries`.
    void replace(int first, int count, const std::vector<Entry> &entries);
    void set(int index, const Entry &entry);

    int count() const { return sizeOf(m_root); }
    Entry entry(int index) const;
    // Sum of the heights of the entries before `index`.
    qint64 prefix(int index) const;
    qint64 total() const { return m_root < 0 ? 0 : m_nodes[m_root].sum; }
    qint32 maxWidth() const { return m_root < 0 ? 0 : m_nodes[m_root].maxWidth; }
    // The entry covering `offset` (prefix(i) <= offset < prefix(i + 1)), clamped to the entries.
    int indexAt(qint64 offset) const;
    int dirtyCount() const { return m_root < 0 ? 0 : m_nodes[m_root].dirtyCount; }
    // The first entry still waiting for layout, or -1.
    int firstDirty() const;

private:
    struct Node {
        qint64 sum = 0;
        Entry entry;
        qint32 maxWidth = 0;
        int size = 1;
        int dirtyCount = 0;
        int left = -1;
        int right = -1;
        quint32 priority = 0;
    };

    int sizeOf(int node) const { return node < 0 ? 0 : m_nodes[node].size; }
    void pull(int node);
    int allocate(const Entry &entry, quint32 priority);
    void release(int node);
    int build(const std::vector<Entry> &entries);
    void split(int node, int index, int &left, int &right);
    int merge(int left, int right);
    void setIn(int node, int index, const Entry &entry);

    std::vector<Node> m_nodes;
    std::vector<int> m_free;
    int m_root = -1;
};
