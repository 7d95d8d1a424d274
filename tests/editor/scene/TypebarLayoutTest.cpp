/*
 * Checks how a typed character is turned into the number of the typebar that strikes it, and which
 * angle that number gets. The first test pins the sizes and a few entries of the lookup tables,
 * which later tests loop over. index_data() lists single cases, refused input included, while two
 * further tests run whole tables back through index(). The angle rows fix a straight line and
 * carry it past the last key.
 */
#include "editor/scene/TypebarLayout.h"
#include "support/TestMain.h"

// Makes the optionals known to the meta-type system, through which addColumn and QFETCH carry the
// column values.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)

class TypebarLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void tablesHaveTheirSizes()
    {
        QCOMPARE(TypebarLayout::keys().size(), TypebarLayout::count);
        QCOMPARE(TypebarLayout::shifted().size(), TypebarLayout::count);
        QCOMPARE(TypebarLayout::russian().size(), 33);
        QCOMPARE(TypebarLayout::latin().size(), 33);
        // everyRussianLetterStrikesItsLatinKey() looks these entries up with indexOf(), which
        // gives -1 for a missing key; this loop rules that out.
        for (const QString &key : TypebarLayout::latin())
            QVERIFY(TypebarLayout::keys().contains(key));
        QCOMPARE(TypebarLayout::keys().at(25), QStringLiteral("\\"));
        QCOMPARE(TypebarLayout::shifted().at(36), QStringLiteral("\""));
    }

    void index_data()
    {
        QTest::addColumn<std::optional<QString>>("input");
        QTest::addColumn<std::optional<int>>("expected");
        const std::optional<int> none;
        // Wraps the text in an engaged optional, so the "empty string" row, which passes a null
        // QString, still differs from the "no input" row, whose optional holds nothing.
        auto row = [](const char *name, const QString &input, std::optional<int> expected) {
            QTest::newRow(name) << std::optional<QString>(input) << expected;
        };
        QTest::newRow("no input") << std::optional<QString>() << none;
        row("empty string", QString(), none);
        row("two characters", QStringLiteral("ab"), none);
        row("space", QStringLiteral(" "), none);
        row("tab", QStringLiteral("\t"), none);
        row("line feed", QStringLiteral("\n"), none);
        row("carriage return and line feed", QStringLiteral("\r\n"), none);
        row("space with combining mark", QStringLiteral(u" \u0301"), none);
        row("no-break space", QStringLiteral(u"\u00A0"), none);
        row("line separator", QStringLiteral(u"\u2028"), none);
        row("zero-width space", QStringLiteral(u"\u200B"), none);
        row("soft hyphen", QStringLiteral(u"\u00AD"), none);
        row("byte order mark", QStringLiteral(u"\uFEFF"), none);
        row("bell", QStringLiteral(u"\u0007"), none);
        row("joiner sequence (family)", QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"), none);
        row("a", QStringLiteral("a"), 26);
        row("capital A", QStringLiteral("A"), 26);
        row("short i", QStringLiteral(u"й"), 13);
        row("capital short i", QStringLiteral(u"Й"), 13);
        row("yo", QStringLiteral(u"ё"), 0);
        row("capital yo", QStringLiteral(u"Ё"), 0);
        // The letter with a separate U+0308 must reach the same key as the single code point Ё, so
        // both spellings have to be unified before the lookup.
        row("decomposed capital yo", QStringLiteral(u"\u0415\u0308"), 0);
        row("yu", QStringLiteral(u"ю"), 45);
        row("hard sign", QStringLiteral(u"ъ"), 24);
        row("exclamation mark", QStringLiteral("!"), 1);
        row("question mark", QStringLiteral("?"), 46);
        row("colon", QStringLiteral(":"), 35);
        row("double quote", QStringLiteral("\""), 36);
        row("vertical line", QStringLiteral("|"), 25);
        row("tilde", QStringLiteral("~"), 0);
        row("grave accent", QStringLiteral("`"), 0);
        row("numero sign", QStringLiteral(u"\u2116"), 3);
        // This row and the next are one letter in two spellings; both must give 30, so a change to
        // the hash input must keep them equal.
        row("decomposed e acute hashes", QStringLiteral(u"e\u0301"), 30);
        row("precomposed e acute hashes", QStringLiteral(u"\u00E9"), 30);
        row("euro sign hashes", QStringLiteral(u"\u20AC"), 43);
        row("dotted capital I lowercases to i and a dot", QStringLiteral(u"\u0130"), 15);
        row("sharp s", QStringLiteral(u"\u00DF"), 25);
        row("capital omega lowercases", QStringLiteral(u"\u03A9"), 40);
        row("ideograph", QStringLiteral(u"\u65E5"), 17);
        row("flag", QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"), 9);
        // One flag is two regional indicators that form a single user-perceived character and gets
        // a key; two flags are two such characters and are refused, like "ab".
        row("two flags", QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"), none);
        row("emoji with skin tone", QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), 18);
        row("emoji with variation selector", QStringLiteral(u"\u2764\uFE0F"), 14);
    }

    void index()
    {
        QFETCH(std::optional<QString>, input);
        QFETCH(std::optional<int>, expected);
        QCOMPARE(TypebarLayout::index(input), expected);
    }

    void everyRussianLetterStrikesItsLatinKey()
    {
        for (qsizetype i = 0; i < TypebarLayout::russian().size(); ++i) {
            const QString letter = TypebarLayout::russian().at(i);
            // An empty result from index() fails here too, since an empty optional never equals an
            // int. For й both sides must be 13.
            QCOMPARE(TypebarLayout::index(letter), int(TypebarLayout::keys().indexOf(TypebarLayout::latin().at(i))));
            QCOMPARE(TypebarLayout::index(letter.toUpper()), TypebarLayout::index(letter));
        }
    }

    void shiftedSymbolsStrikeTheirKey()
    {
        // No two shifted symbols may be equal, or one of them would come back with the other's
        // number.
        for (int i = 0; i < TypebarLayout::count; ++i)
            QCOMPARE(TypebarLayout::index(TypebarLayout::shifted().at(i)), i);
    }

    void angle_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("angle");
        QTest::newRow("first") << 0 << -1.22;
        QTest::newRow("middle") << 23 << 0.0;
        QTest::newRow("last") << 46 << 1.22;
        // The rows lie on -1.22 + index * 1.22 / 23. For 92 that is 4 * 1.22 - 1.22 = 3.66, so the
        // index must not be clamped to the last key.
        QTest::newRow("not validated") << 92 << 3.66;
    }

    void angle()
    {
        QFETCH(int, index);
        QFETCH(double, angle);
        // An absolute tolerance is used because QCOMPARE on doubles compares relatively, which is
        // of no use around the expected 0.0 of the middle key.
        QVERIFY(qAbs(TypebarLayout::angle(index) - angle) < 1e-12);
    }
};

TAVELIN_TEST_MAIN(TypebarLayoutTest)
#include "TypebarLayoutTest.moc"
