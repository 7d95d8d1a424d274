// Every folder of src/ includes only the folders below it, so each can be read, built and tested
// without the ones above.
#include "support/TestMain.h"

#include <QDirIterator>
#include <QRegularExpression>

namespace {
// Folder → the include prefixes it may use, most specific folder first. The application's top
// (src/app outside its settings) may use everything and is not listed.
const QList<QPair<QString, QStringList>> &allowed()
{
    // The two folders that nearly every rule builds on. platform/ itself may not use
    // app/settings/.
    static const QStringList base {"platform/", "app/settings/"};
    // The first matching rule decides, so "document/word/" has to stand before "document/". An
    // allowed prefix covers its subfolders: document/ may use document/word/, but not the other
    // way round. PDFExportOptions has its own rule ahead of pdf/, which lets writing/ include it
    // while the rest of pdf/ may include writing/.
    static const QList<QPair<QString, QStringList>> rules {
        {"platform/", {"platform/"}},
        {"app/settings/", base},
        {"document/word/", base + QStringList {"document/word/"}},
        {"document/rtf/", base + QStringList {"document/rtf/"}},
        {"document/", base + QStringList {"document/"}},
        {"pdf/PDFExportOptions", base + QStringList {"pdf/PDFExportOptions"}},
        {"writing/", base + QStringList {"document/", "pdf/PDFExportOptions", "writing/"}},
        {"editor/scene/", base + QStringList {"editor/scene/"}},
        {"editor/sound/", base + QStringList {"editor/sound/"}},
        {"editor/", base + QStringList {"document/", "writing/", "editor/"}},
        {"pdf/", base + QStringList {"document/", "writing/", "pdf/"}},
        {"windows/", base + QStringList {"document/", "windows/"}},
    };
    return rules;
}
}

class LayeringTest : public QObject {
    Q_OBJECT
private slots:
    void includesPointDownward()
    {
        const QString src = QStringLiteral(TAVELIN_SOURCE_DIR "/src/");
        // The two adjacent literals join into one word. Only quoted includes are matched, so
        // library headers in angle brackets are ignored. The multiline option lets ^ match at
        // every line.
        const QRegularExpression include(QStringLiteral("^[ \t]*#[ \t]*inc" "lude[ \t]+\"([^\"]+)\""),
                                         QRegularExpression::MultilineOption);
        QStringList wrong;
        int files = 0;
        QDirIterator it(src, {"*.h", "*.cpp", "*.h.in"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Cut to the part after src/, the form in which the rules are written.
            const QString relative = path.mid(src.size());
            const auto rule = std::find_if(allowed().begin(), allowed().end(),
                                           [&](const auto &r) { return relative.startsWith(r.first); });
            // No rule means the top of the application, which may include anything.
            if (rule == allowed().end())
                continue;
            ++files;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString source = QString::fromUtf8(file.readAll());
            for (auto match = include.globalMatch(source); match.hasNext();) {
                const QString target = match.next().captured(1);
                if (!target.contains(QLatin1Char('/')))
                    continue; // generated headers such as BuildInfo.h
                const bool ok = std::any_of(rule->second.begin(), rule->second.end(),
                                            [&](const QString &prefix) { return target.startsWith(prefix); });
                // Offenders are collected rather than failing at the first, so one run names them
                // all.
                if (!ok)
                    wrong << relative + QStringLiteral(" includes ") + target;
            }
        }
        // A wrong source path would find no files and so no wrong includes; this keeps such a run
        // from passing.
        QVERIFY(files > 50);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }
};

TAVELIN_TEST_MAIN(LayeringTest)
#include "LayeringTest.moc"
