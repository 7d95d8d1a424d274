/*
 * Stores an ordered run of entries as a treap whose nodes live in one vector and link to each
 * other by index, with -1 for an empty subtree. No node stores its position; it follows from the
 * subtree sizes met on the way down. Edits cut the tree with split and rejoin the pieces with
 * merge, and each changed node is pulled again from the bottom up. Queries walk down from the root
 * and steer by those subtree totals, so they are right only while every changed path has been
 * pulled.
 */
#include "platform/TextLayoutTree.h"

#include <QRandomGenerator>
#include <algorithm>
#include <functional>

// Rebuilds the totals from the node's own entry and its direct children, so both children must
// already be correct. Callers therefore pull after their recursive call returns.
void TextLayoutTree::pull(int node)
{
    Node &n = m_nodes[node];
    n.size = 1;
    n.sum = n.entry.height;
    n.dirtyCount = n.entry.dirty ? 1 : 0;
    n.maxWidth = n.entry.width;
    for (const int child : {n.left, n.right}) {
        if (child < 0)
            continue;
        const Node &c = m_nodes[child];
        n.size += c.size;
        n.sum += c.sum;
        n.dirtyCount += c.dirtyCount;
        n.maxWidth = std::max(n.maxWidth, c.maxWidth);
    }
}

// Growing m_nodes can move every node, so callers must hold indices, not Node references, across
// this call. A reused slot is reset first, or it would keep the links of its former subtree.
int TextLayoutTree::allocate(const Entry &entry, quint32 priority)
{
    int node;
    if (!m_free.empty()) {
        node = m_free.back();
        m_free.pop_back();
        m_nodes[node] = Node();
    } else {
        node = int(m_nodes.size());
        m_nodes.emplace_back();
    }
    m_nodes[node].entry = entry;
    m_nodes[node].priority = priority;
    pull(node);
    return node;
}

// Hands back a whole subtree. The slots keep their old contents until allocate reuses them, so
// nothing may still link to this node.
void TextLayoutTree::release(int node)
{
    if (node < 0)
        return;
    release(m_nodes[node].left);
    release(m_nodes[node].right);
    m_free.push_back(node);
}

// A balanced tree in O(n log n) whose priorities are a random sample handed out in level order,
// largest first, so it is a valid treap that later random insertions keep balanced.
int TextLayoutTree::build(const std::vector<Entry> &entries)
{
    const int n = int(entries.size());
    if (n == 0)
        return -1;
    std::vector<quint32> priorities(n);
    for (quint32 &p : priorities)
        p = QRandomGenerator::global()->generate();
    std::sort(priorities.begin(), priorities.end(), std::greater<>());
    // Depth of each index in the midpoint tree, then priorities by depth.
    std::vector<int> depth(n);
    // Visits the half-open range [lo, hi) by midpoints. Five entries get the depths 2, 1, 0, 2, 1,
    // so the order by depth is 2, 1, 4, 0, 3 and index 2 receives the largest priority.
    std::function<void(int, int, int)> walk = [&](int lo, int hi, int d) {
        if (lo >= hi)
            return;
        const int mid = lo + (hi - lo) / 2;
        depth[mid] = d;
        walk(lo, mid, d + 1);
        walk(mid + 1, hi, d + 1);
    };
    walk(0, n, 0);
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return depth[a] < depth[b]; });
    std::vector<quint32> priorityAt(n);
    for (int i = 0; i < n; ++i)
        priorityAt[order[i]] = priorities[i];
    // Chooses the same midpoints as walk, so each parent's priority is at least that of its
    // children. The links are written only after both recursive calls, because those may
    // reallocate m_nodes.
    std::function<int(int, int)> make = [&](int lo, int hi) -> int {
        if (lo >= hi)
            return -1;
        const int mid = lo + (hi - lo) / 2;
        const int node = allocate(entries[mid], priorityAt[mid]);
        const int left = make(lo, mid);
        const int right = make(mid + 1, hi);
        m_nodes[node].left = left;
        m_nodes[node].right = right;
        pull(node);
        return node;
    };
    return make(0, n);
}

// Puts the first `index` entries into left and the others into right. With three entries in the
// left subtree and index 5, the node and its left side account for four, so the right subtree is
// split at 5 - 3 - 1 = 1. An index of zero or less leaves left empty, and one past the end leaves
// right empty.
void TextLayoutTree::split(int node, int index, int &left, int &right)
{
    if (node < 0) {
        left = right = -1;
        return;
    }
    Node &n = m_nodes[node];
    const int leftSize = sizeOf(n.left);
    if (index <= leftSize) {
        int l, r;
        split(n.left, index, l, r);
        m_nodes[node].left = r;
        pull(node);
        left = l;
        right = node;
    } else {
        int l, r;
        split(n.right, index - leftSize - 1, l, r);
        m_nodes[node].right = l;
        pull(node);
        left = node;
        right = r;
    }
}

// Every entry of left comes before every entry of right. The root with the larger priority stays
// on top, and the other tree is merged into its inner side, which keeps both the order and the
// heap rule.
int TextLayoutTree::merge(int left, int right)
{
    if (left < 0)
        return right;
    if (right < 0)
        return left;
    if (m_nodes[left].priority > m_nodes[right].priority) {
        const int merged = merge(m_nodes[left].right, right);
        m_nodes[left].right = merged;
        pull(left);
        return left;
    }
    const int merged = merge(left, m_nodes[right].left);
    m_nodes[right].left = merged;
    pull(right);
    return right;
}

void TextLayoutTree::reset(const std::vector<Entry> &entries)
{
    m_nodes.clear();
    m_free.clear();
    m_nodes.reserve(entries.size());
    m_root = build(entries);
}

void TextLayoutTree::replace(int first, int count, const std::vector<Entry> &entries)
{
    int before, rest, removed, after;
    split(m_root, first, before, rest);
    split(rest, count, removed, after);
    // Released before build runs, so the new entries can take over these slots. An empty `entries`
    // makes this a plain removal, and a zero count a plain insertion.
    release(removed);
    m_root = merge(merge(before, build(entries)), after);
}

// Needs an index within the subtree, since there is no stop at -1; set checks this. The pull on
// the way back refreshes each ancestor's totals.
void TextLayoutTree::setIn(int node, int index, const Entry &entry)
{
    Node &n = m_nodes[node];
    const int leftSize = sizeOf(n.left);
    if (index < leftSize)
        setIn(n.left, index, entry);
    else if (index > leftSize)
        setIn(n.right, index - leftSize - 1, entry);
    else
        m_nodes[node].entry = entry;
    pull(node);
}

void TextLayoutTree::set(int index, const Entry &entry)
{
    if (index >= 0 && index < count())
        setIn(m_root, index, entry);
}

TextLayoutTree::Entry TextLayoutTree::entry(int index) const
{
    int node = m_root;
    while (node >= 0) {
        const Node &n = m_nodes[node];
        const int leftSize = sizeOf(n.left);
        if (index < leftSize) {
            node = n.left;
        } else if (index > leftSize) {
            index -= leftSize + 1;
            node = n.right;
        } else {
            return n.entry;
        }
    }
    // Reached only with an index outside the sequence; the default entry has zero sizes and counts
    // as dirty.
    return {};
}

qint64 TextLayoutTree::prefix(int index) const
{
    qint64 sum = 0;
    int node = m_root;
    while (node >= 0 && index > 0) {
        const Node &n = m_nodes[node];
        const int leftSize = sizeOf(n.left);
        // An index equal to leftSize still goes left, as the node itself is not before it. For
        // heights 10, 20, 30 with 20 at the root, prefix(2) adds 10 + 20 and stops with index 0.
        if (index <= leftSize) {
            node = n.left;
        } else {
            sum += (n.left < 0 ? 0 : m_nodes[n.left].sum) + n.entry.height;
            index -= leftSize + 1;
            node = n.right;
        }
    }
    return sum;
}

// Each step right subtracts the heights passed and counts their entries. For heights 10, 20, 30
// with 20 at the root, offset 30 is not below 10 + 20, so it becomes 0 in the right subtree and
// yields index 2. An offset past the end stops at the last entry, where there is no right child.
int TextLayoutTree::indexAt(qint64 offset) const
{
    if (m_root < 0)
        return -1;
    if (offset < 0)
        return 0;
    int index = 0;
    int node = m_root;
    while (node >= 0) {
        const Node &n = m_nodes[node];
        const qint64 leftSum = n.left < 0 ? 0 : m_nodes[n.left].sum;
        if (offset < leftSum) {
            node = n.left;
        } else if (offset < leftSum + n.entry.height || n.right < 0) {
            return std::min(index + sizeOf(n.left), count() - 1);
        } else {
            offset -= leftSum + n.entry.height;
            index += sizeOf(n.left) + 1;
            node = n.right;
        }
    }
    return count() - 1;
}

int TextLayoutTree::firstDirty() const
{
    int index = 0;
    int node = m_root;
    // The count promises a dirty entry somewhere below, so if neither the left subtree nor the
    // node has one, it must be on the right and the walk never backtracks.
    while (node >= 0 && m_nodes[node].dirtyCount > 0) {
        const Node &n = m_nodes[node];
        if (n.left >= 0 && m_nodes[n.left].dirtyCount > 0) {
            node = n.left;
        } else if (n.entry.dirty) {
            return index + sizeOf(n.left);
        } else {
            index += sizeOf(n.left) + 1;
            node = n.right;
        }
    }
    return -1;
}
