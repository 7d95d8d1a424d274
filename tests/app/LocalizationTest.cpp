/*
 * Checks how the interface language is chosen, how texts are looked up and formatted, and whether
 * the shipped tables are complete. Most tests replace the system language list or the resource
 * folder, which are shared by the whole process, and cleanup puts them back. The completeness
 * tests instead read the tables straight from the source folder through table(), which also notes
 * files that parse only in part. A text that is missing or does not fit its arguments is expected
 * to come back as its key.
 */
#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "platform/Bundle.h"
#include "platform/Defaults.h"
#include "platform/Error.h"
#include "support/TestMain.h"

#include <QDirIterator>
#include <QRegularExpression>

// The start of one entry of a table file, to count entries independently of the parser.
static QRegularExpression entryStart()
{
    // Sees only entries that begin a line, so the tables have to keep each entry on a line of its
    // own.
    return QRegularExpression(QStringLiteral("^\"[^\"\\n]+\"\\s*="), QRegularExpression::MultilineOption);
}

class LocalizationTest : public QObject {
    Q_OBJECT

    static QStringList &malformed()
    {
        // Lives as long as the process: table() adds to it and tablesHaveSameKeys reads it after
        // loading both languages.
        static QStringList files;
        return files;
    }

    // Merges all tables of one language in order of file name; a key that occurs in two files
    // keeps the later value. A file that cannot be opened makes the whole result empty.
    static StringTable table(const QString &code)
    {
        const QDir folder(QStringLiteral(TAVELIN_SOURCE_DIR "/resources/%1.lproj").arg(code));
        StringTable merged;
        for (const QString &name : folder.entryList({"*.strings"}, QDir::Files, QDir::Name)) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                return {};
            const QString source = QString::fromUtf8(file.readAll());
            const StringTable part = Localization::parseStringTable(source);
            // A malformed entry ends parsing early: count entries to catch that.
            if (part.size() != source.count(entryStart()))
                malformed() << code + "/" + name;
            merged.insert(part);
        }
        return merged;
    }

private slots:
    void cleanup()
    {
        // Qt Test calls this after every test and every data row, even a failed one. The path is
        // reset before reloading, so the tables are read from the usual place again.
        Localization::setSystemLanguagesProvider({});
        Bundle::setResourcesPath({});
        Localization::reloadBundles();
    }

    void resolution_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("code");
        QTest::newRow("English first") << "system" << QStringList{"en-US", "ru-RU"} << "en";
        // Languages without a table are passed over in favour of the next one in the list.
        QTest::newRow("Ukrainian then Russian") << "system" << QStringList{"uk-UA", "ru-RU"} << "ru";
        // English is the last resort when nothing in the list is supported, and also when the list
        // is empty.
        QTest::newRow("German alone") << "system" << QStringList{"de-DE"} << "en";
        QTest::newRow("empty list") << "system" << QStringList{} << "en";
        QTest::newRow("underscore") << "system" << QStringList{"ru_RU"} << "ru";
        // Empty parts around separators are dropped, so "-ru" still gives "ru" and "--" gives
        // nothing to compare.
        QTest::newRow("leading separator") << "system" << QStringList{"-ru"} << "ru";
        QTest::newRow("only separators then ru") << "system" << QStringList{"--", "_", "ru"} << "ru";
        // Codes are compared with regard to case, so "RU" is not recognised.
        QTest::newRow("capitals") << "system" << QStringList{"RU"} << "en";
        // The whole language part has to match; "rus" does not count as "ru" merely for starting
        // with it.
        QTest::newRow("three letters") << "system" << QStringList{"rus", "de"} << "en";
        // A fixed language ignores the system list.
        QTest::newRow("fixed Russian") << "ru" << QStringList{"en-US"} << "ru";
        QTest::newRow("fixed English") << "en" << QStringList{"ru-RU"} << "en";
    }

    void resolution()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, preferred);
        QFETCH(QString, code);
        // Dereferenced without a check, so the language column may hold only valid raw values.
        QCOMPARE(AppLanguage::fromRawValue(language)->resolved(preferred), code);
    }

    void rawValues()
    {
        QCOMPARE(AppLanguage::fromRawValue("ru"), std::optional<AppLanguage>(AppLanguage::ru));
        // Raw values are exact: another case or an empty string gives no language at all.
        QVERIFY(!AppLanguage::fromRawValue("RU"));
        QVERIFY(!AppLanguage::fromRawValue(""));
        QCOMPARE(AppLanguage::allCases(), (QList<AppLanguage>{AppLanguage::system, AppLanguage::ru, AppLanguage::en}));
    }

    void fixedLanguageStoredInOwnDomainDoesNotHideSystemList()
    {
        QTemporaryDir dir;
        Defaults defaults(dir.filePath("d.conf"));
        Settings settings(defaults);
        settings.setLanguage(AppLanguage::ru);
        settings.setLanguage(AppLanguage::system);
        // Plants a Russian list in the application's own settings. The system choice must still
        // follow the provider, whose first entry, en-GB, gives "en".
        defaults.set("AppleLanguages", QStringList{"ru"});
        Localization::setSystemLanguagesProvider([] { return QStringList{"en-GB", "ru-RU"}; });
        QCOMPARE(settings.language().resolved(Localization::systemLanguages()), QStringLiteral("en"));
    }

    void lookupFollowsLanguageAndFallsBackToKey()
    {
        Localization::setSystemLanguagesProvider([] { return QStringList{"ru-RU"}; });
        QCOMPARE(Localization::text("errorCancelled", AppLanguage::system), QStringLiteral("Операция отменена."));
        QCOMPARE(Localization::text("errorCancelled", AppLanguage::en), QStringLiteral("The operation was cancelled."));
        // An unknown key is returned unchanged.
        QCOMPARE(Localization::text("noSuchKeyAnywhere", AppLanguage::ru), QStringLiteral("noSuchKeyAnywhere"));
    }

    void missingTableGivesKey()
    {
        QTemporaryDir dir;
        // Only the Russian table is provided. The English lookup must give the key and not borrow
        // the Russian text.
        QDir(dir.path()).mkpath("ru.lproj");
        QFile::copy(QStringLiteral(TAVELIN_SOURCE_DIR "/resources/ru.lproj/App.strings"),
                    dir.filePath("ru.lproj/App.strings"));
        Bundle::setResourcesPath(dir.path());
        // Tables already loaded would otherwise hide the change of folder.
        Localization::reloadBundles();
        QCOMPARE(Localization::text("errorCancelled", AppLanguage::en), QStringLiteral("errorCancelled"));
        QCOMPARE(Localization::text("errorCancelled", AppLanguage::ru), QStringLiteral("Операция отменена."));
    }

    void tableFormat()
    {
        // Covers both comment styles, an entry without spaces around the equals sign, and the
        // escapes for quote, line break and backslash. Two levels of escaping meet here: the four
        // backslashes in the second entry reach the parser as two and must come out as one.
        const StringTable parsed = Localization::parseStringTable(
            "/* c */ \"a\" = \"one \\\"two\\\"\\nthree\";\n// line\n\"b\"=\"\\\\\";");
        QCOMPARE(parsed.value("a"), QStringLiteral("one \"two\"\nthree"));
        QCOMPARE(parsed.value("b"), QStringLiteral("\\"));
    }

    void formats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QList<FormatArg>>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("long long") << "%lld words" << QList<FormatArg>{qint64(1234)} << "1234 words";
        // Minutes are not carried into hours, so 62 stays 62, while 5 is padded to 05.
        QTest::newRow("minutes and seconds") << "%02d:%02d" << QList<FormatArg>{qint64(62), qint64(5)} << "62:05";
        QTest::newRow("object") << "Saved %@" << QList<FormatArg>{QString("Letter.txt")} << "Saved Letter.txt";
        // Numbered positions let a translation change the order of its arguments.
        QTest::newRow("positional") << "%2$@ — %1$@" << QList<FormatArg>{QString("a"), QString("b")} << "b — a";
        QTest::newRow("percent") << "100%%" << QList<FormatArg>{} << "100%";
        // 2.25 is exact in binary and lies halfway between 2.2 and 2.3; the tie goes to the even
        // digit, as in the usual C library output.
        QTest::newRow("precision") << "%.1f min" << QList<FormatArg>{2.25} << "2.2 min";
    }

    void formats()
    {
        QFETCH(QString, format);
        QFETCH(QList<FormatArg>, args);
        QFETCH(QString, expected);
        QCOMPARE(formatChecked(format, args), std::optional<QString>(expected));
    }

    void mismatchedFormats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QList<FormatArg>>("args");
        QTest::newRow("string for integer") << "%lld" << QList<FormatArg>{QString("x")};
        QTest::newRow("integer for object") << "%@" << QList<FormatArg>{qint64(3)};
        // The number of arguments has to match exactly: one too few is refused, and so is one too
        // many in the next row.
        QTest::newRow("too few arguments") << "%d of %d" << QList<FormatArg>{qint64(1)};
        QTest::newRow("too many arguments") << "%d" << QList<FormatArg>{qint64(1), qint64(2)};
        QTest::newRow("trailing percent") << "50%" << QList<FormatArg>{};
        // In C this conversion writes to memory through its argument; here it is refused like any
        // other unknown one.
        QTest::newRow("unknown conversion") << "%n" << QList<FormatArg>{qint64(1)};
        QTest::newRow("position out of range") << "%3$@" << QList<FormatArg>{QString("a")};
    }

    void mismatchedFormats()
    {
        QFETCH(QString, format);
        QFETCH(QList<FormatArg>, args);
        // A mismatch gives an empty optional, not a partly filled text.
        QVERIFY(!formatChecked(format, args));
    }

    void badTranslationGivesKey()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("en.lproj");
        QFile file(dir.filePath("en.lproj/Localizable.strings"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The translation asks for an object where the first call below passes an integer.
        file.write("\"wordsCount\" = \"%@ words\";");
        file.close();
        Bundle::setResourcesPath(dir.path());
        Localization::reloadBundles();
        Localization::setSystemLanguagesProvider([] { return QStringList{"en"}; });
        QCOMPARE(Lf("wordsCount", {qint64(5)}), QStringLiteral("wordsCount"));
        // The same entry works with a string, which shows that the key above came from the
        // mismatch and not from a table that failed to load.
        QCOMPARE(Lf("wordsCount", {QString("5")}), QStringLiteral("5 words"));
    }

    void tablesHaveSameKeys()
    {
        const StringTable english = table("en");
        const StringTable russian = table("ru");
        QVERIFY(!english.isEmpty());
        // Checked before the keys are compared, because entries lost in parsing would otherwise
        // show up as missing translations.
        QVERIFY2(malformed().isEmpty(), qPrintable("entries that do not parse in " + malformed().join(", ")));
        // Compared in both directions, so the message tells which language lacks the key.
        QStringList onlyEnglish, onlyRussian;
        for (auto it = english.begin(); it != english.end(); ++it)
            if (!russian.contains(it.key())) onlyEnglish << it.key();
        for (auto it = russian.begin(); it != russian.end(); ++it)
            if (!english.contains(it.key())) onlyRussian << it.key();
        QVERIFY2(onlyEnglish.isEmpty(), qPrintable("only in en: " + onlyEnglish.join(", ")));
        QVERIFY2(onlyRussian.isEmpty(), qPrintable("only in ru: " + onlyRussian.join(", ")));
    }

    void everyKeyUsedInSourcesExists()
    {
        const StringTable english = table("en");
        const StringTable russian = table("ru");
        // Finds calls of L and Lf whose key is a literal, plain or inside QStringLiteral. The word
        // boundary keeps out longer names that end in L. Keys put together at run time are not
        // seen.
        static const QRegularExpression call(QStringLiteral(R"re(\bLf?\(\s*(?:QStringLiteral\()?"([A-Za-z0-9_]+)")re"));
        QStringList missing;
        QDirIterator it(QStringLiteral(TAVELIN_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        int found = 0;
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString source = QString::fromUtf8(file.readAll());
            for (const auto &match : call.globalMatch(source)) {
                ++found;
                const QString key = match.captured(1);
                // Both tables must have the key; the file name in the message shows where it is
                // used.
                if (!english.contains(key) || !russian.contains(key))
                    missing << key + " (" + QFileInfo(file.fileName()).fileName() + ")";
            }
        }
        // These keys are built by standardKey from a code, so the search for literals cannot find
        // them and they are checked one by one. A new code with its own text has to be added here.
        for (int code : {257, 259, 260, 261, 512, 513, 640, 3072, 3328}) {
            const QString key = Error::standardKey(code);
            if (!english.contains(key) || !russian.contains(key))
                missing << key;
        }
        QVERIFY2(missing.isEmpty(), qPrintable("missing: " + missing.join(", ")));
        Q_UNUSED(found);
    }
};

TAVELIN_TEST_MAIN(LocalizationTest)
#include "LocalizationTest.moc"
