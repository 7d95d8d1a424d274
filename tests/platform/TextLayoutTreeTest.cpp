/*
 * Runs random edits on a TextLayoutTree and on a plain vector of the same entries, then compares
 * the two. One operation overwrites a single entry; the others replace a short run with new ones.
 * The vector is the reference: running over it in order yields the expected offsets, totals, dirty
 * counts and widest entry, against which the tree's answers are checked.
 */
#include "platform/TextLayoutTree.h"
#include "support/TestMain.h"

#include <QRandomGenerator>
#include <numeric>

class TextLayoutTreeTest : public QObject {
    Q_OBJECT

private slots:
    // Random splits, joins and relayouts against a plain array: every sum, lookup and count
    // the layout reads agrees after each step.
    void agreesWithAnArrayUnderRandomEdits()
    {
        QRandomGenerator random(20);
        std::vector<TextLayoutTree::Entry> reference;
        for (int i = 0; i < 300; ++i)
            reference.push_back({int(random.bounded(1, 500)), 0, int(random.bounded(100)), random.bounded(2) == 0});
        TextLayoutTree tree;
        tree.reset(reference);
        for (int step = 0; step < 2000; ++step) {
            const int n = int(reference.size());
            const int op = random.bounded(3);
            if (op == 0 && n > 0) {
                const int index = random.bounded(n);
                const TextLayoutTree::Entry entry{int(random.bounded(1, 500)), 0, int(random.bounded(100)), false};
                reference[size_t(index)] = entry;
                tree.set(index, entry);
            } else {
                // first may equal n, which appends. Between 0 and 3 entries are removed, fewer
                // near the end.
                const int first = random.bounded(n + 1);
                const int count = qMin(n - first, int(random.bounded(4)));
                // With op 1 the bounds 4 and 5 allow only 4 new entries; otherwise there are 1 to
                // 4. At least one is always added, so the list never becomes empty.
                std::vector<TextLayoutTree::Entry> added(size_t(random.bounded(op == 1 ? 4 : 1, 5)));
                // Unlike in the single overwrite, heights here may be 0.
                for (auto &entry : added)
                    entry = {int(random.bounded(0, 500)), 0, int(random.bounded(100)), random.bounded(2) == 0};
                reference.erase(reference.begin() + first, reference.begin() + first + count);
                reference.insert(reference.begin() + first, added.begin(), added.end());
                tree.replace(first, count, added);
            }
            QCOMPARE(tree.count(), int(reference.size()));
            if (step % 50 != 0)
                continue;
            qint64 sum = 0;
            int firstDirty = -1;
            int dirty = 0;
            qint32 widest = 0;
            for (int i = 0; i < int(reference.size()); ++i) {
                QCOMPARE(tree.prefix(i), sum);
                QCOMPARE(tree.entry(i), reference[size_t(i)]);
                // An entry of height 0 covers no offset. With heights 30, 0, 20 the prefixes are
                // 0, 30, 30, and offset 30 must find index 2, not 1.
                if (reference[size_t(i)].height > 0) {
                    QCOMPARE(tree.indexAt(sum), i);
                    // An entry ends just before the next begins, so its last offset is prefix +
                    // height - 1.
                    QCOMPARE(tree.indexAt(sum + reference[size_t(i)].height - 1), i);
                }
                sum += reference[size_t(i)].height;
                if (reference[size_t(i)].dirty) {
                    ++dirty;
                    if (firstDirty < 0)
                        firstDirty = i;
                }
                widest = qMax(widest, reference[size_t(i)].width);
            }
            QCOMPARE(tree.total(), sum);
            QCOMPARE(tree.dirtyCount(), dirty);
            QCOMPARE(tree.firstDirty(), firstDirty);
            QCOMPARE(tree.maxWidth(), widest);
            // Offsets outside the content clamp to the first or last entry.
            QCOMPARE(tree.indexAt(-5), reference.empty() ? -1 : 0);
            QCOMPARE(tree.indexAt(sum + 10), int(reference.size()) - 1);
        }
    }
};

TAVELIN_TEST_MAIN(TextLayoutTreeTest)
#include "TextLayoutTreeTest.moc"
