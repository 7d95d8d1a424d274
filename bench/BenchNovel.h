/*
 * Builds a Word novel from seeded word choices and packs it into a .docx held in memory. One
 * function writes the document XML; the other puts it beside a style sheet and a content-types
 * part in a temporary folder, runs zip there and reads the archive back. The package is built on
 * first use and kept for the process, so later callers get the same bytes without another zip run.
 */
#pragma once

// The Word novel of the benchmarks: a document part of about 1 MB (some 100,000 words in 2,000
// paragraphs with formatting runs and chapter headings), packed with /usr/bin/zip.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace BenchNovel {
inline QByteArray novelDocumentPart()
{
    static const char *const words[] = {"the", "keeper", "climbed", "stairs", "at", "dusk", "and", "every", "night",
                                        "same", "ninety", "steps", "lamp", "sea", "was", "calm", "wind", "from",
                                        "north", "rain", "heavy", "she", "wrote", "letters", "home", "never", "sent"};
    // The fixed seed repeats the same word sequence in every run, so timings taken at different
    // times are for the same text.
    QRandomGenerator random(2024);
    QByteArray body;
    int wordsWritten = 0;
    for (int paragraph = 0; wordsWritten < 100000; ++paragraph) {
        // Paragraphs 0, 40, 80 and so on are headings (80 / 40 + 1 gives Chapter 3). They skip the
        // word count, so the loop ends after 2,000 body paragraphs of 5 runs by 10 words, with 52
        // headings among them.
        if (paragraph % 40 == 0) {
            body += "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Chapter " + QByteArray::number(paragraph / 40 + 1)
                    + "</w:t></w:r></w:p>";
            continue;
        }
        body += "<w:p><w:pPr><w:spacing w:after=\"120\"/></w:pPr>";
        for (int run = 0; run < 5; ++run) {
            // Runs 1 and 3 are italic. Every run ends in a space, which xml:space keeps from being
            // dropped where two runs meet.
            body += run % 2 ? "<w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\">" : "<w:r><w:t xml:space=\"preserve\">";
            for (int w = 0; w < 10; ++w, ++wordsWritten) {
                body += words[random.bounded(int(std::size(words)))];
                body += ' ';
            }
            body += "</w:t></w:r>";
        }
        body += "</w:p>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
           + body + "<w:sectPr/></w:body></w:document>";
}

inline QByteArray novelPackage()
{
    static const QByteArray package = [] {
        QTemporaryDir folder;
        QDir(folder.path()).mkpath(QStringLiteral("word"));
        // The file closes as the lambda returns, so its bytes are written out before zip reads
        // them.
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile file(folder.filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
        };
        write(QStringLiteral("word/document.xml"), novelDocumentPart());
        write(QStringLiteral("word/styles.xml"),
              "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:style w:styleId=\"Heading1\">"
              "<w:name w:val=\"heading 1\"/></w:style></w:styles>");
        write(QStringLiteral("[Content_Types].xml"), "<Types/>");
        QProcess zip;
        zip.setWorkingDirectory(folder.path());
        zip.start(QStringLiteral("/usr/bin/zip"), {QStringLiteral("-q"), QStringLiteral("novel.docx"), QStringLiteral("[Content_Types].xml"),
                                                   QStringLiteral("word/document.xml"), QStringLiteral("word/styles.xml")});
        zip.waitForFinished(-1);
        QFile result(folder.filePath(QStringLiteral("novel.docx")));
        result.open(QIODevice::ReadOnly);
        // Read into memory here because the folder, archive included, is deleted when this lambda
        // returns.
        return result.readAll();
    }();
    return package;
}

}
