#pragma once

#include "document/word/WordPackage.h"

#include <memory>

// The Word packages one document keeps for undo and redo. A kept package is frozen into the bytes
// of its document part once the typing pauses, and the newest frozen one holds those bytes whole
// while each older one holds only how it differs from the next: a kept step costs about what its
// edit changed, not a copy of the document.
class WordSnapshots {
public:
    class Snapshot;
    using Handle = std::shared_ptr<Snapshot>;

    // Keeps the package as it is; cheap. compact() freezes it later.
    Handle keep(const WordPackagePtr &package);
    // The kept package, rebuilt from its bytes when it was frozen; throws the reader's errors.
    static WordPackagePtr package(const Handle &handle);
    // Freezes every package kept since the last call.
    void compact();
    bool needsCompacting() const { return !m_pending.empty(); }

    // The bytes the kept snapshots hold (for measurements).
    static qsizetype heldBytes(const Handle &handle);

private:
    std::vector<std::weak_ptr<Snapshot>> m_pending;
    std::weak_ptr<Snapshot> m_head;
};
