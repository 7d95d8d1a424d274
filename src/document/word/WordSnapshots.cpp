#include "document/word/WordSnapshots.h"

#include <algorithm>
#include <vector>

class WordSnapshots::Snapshot {
public:
    WordPackagePtr live;  // until frozen
    WordPackage::Frozen frozen;  // documentPart: the whole part, or the middle of a difference
    // Set for a difference: the part is the base's with its first `prefix` and last `suffix`
    // bytes kept and the middle replaced by frozen.documentPart.
    std::shared_ptr<Snapshot> base;
    qsizetype prefix = 0;
    qsizetype suffix = 0;

    QByteArray documentPart() const
    {
        // Walk to the whole part, then apply the differences back down.
        std::vector<const Snapshot *> chain;
        const Snapshot *at = this;
        while (at->base) {
            chain.push_back(at);
            at = at->base.get();
        }
        QByteArray bytes = at->frozen.documentPart;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const Snapshot &step = **it;
            bytes = bytes.left(step.prefix) + step.frozen.documentPart + bytes.right(step.suffix);
        }
        return bytes;
    }
};

namespace {
// The common prefix and suffix of two byte strings, never overlapping.
std::pair<qsizetype, qsizetype> commonEnds(const QByteArray &a, const QByteArray &b)
{
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype prefix = 0;
    while (prefix < shorter && a[prefix] == b[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    return {prefix, suffix};
}
}

WordSnapshots::Handle WordSnapshots::keep(const WordPackagePtr &package)
{
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->live = package;
    m_pending.push_back(snapshot);
    return snapshot;
}

WordPackagePtr WordSnapshots::package(const Handle &handle)
{
    if (handle->live)
        return handle->live;
    WordPackage::Frozen frozen = handle->frozen;
    frozen.documentPart = handle->documentPart();
    return WordPackage::thaw(frozen);
}

void WordSnapshots::compact()
{
    for (const auto &weak : m_pending) {
        const Handle snapshot = weak.lock();
        if (!snapshot || !snapshot->live)
            continue;  // no longer kept by any undo step
        snapshot->frozen = snapshot->live->freeze();
        snapshot->live.reset();
        // The former newest keeps only its difference from this one.
        if (const Handle head = m_head.lock()) {
            const QByteArray whole = head->documentPart();
            const auto [prefix, suffix] = commonEnds(whole, snapshot->frozen.documentPart);
            head->frozen.documentPart = whole.mid(prefix, whole.size() - prefix - suffix);
            head->prefix = prefix;
            head->suffix = suffix;
            head->base = snapshot;
        }
        m_head = snapshot;
    }
    m_pending.clear();
}

qsizetype WordSnapshots::heldBytes(const Handle &handle)
{
    return handle->live ? -1 : handle->frozen.documentPart.size();
}
