/*
 * Drives a WritingTools through a fake document and a fake clock, with a real store in a temporary
 * folder behind it. open() joins the parts: edits made on the document reach the tools, which move
 * bookmarks and count session words, while tick() turns clock readings into session time. Time
 * moves only when a test sets or advances the clock, so results don't depend on the speed of the
 * machine. Two tests wait on the event loop in real time instead, one for the tools' own timer and
 * one for the delayed statistics. Saved state is checked by loading it again from the store.
 */
#include "FakeDocument.h"
#include "app/settings/Localization.h"
#include "support/TestMain.h"

#include <QSignalSpy>

class WritingToolsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Handed to the tools together with the clock, so both are members and outlive the tools that
    // a test opens.
    std::unique_ptr<WritingStore> store;
    FakeClock clock;

    // The caller owns the tools and the document merely points at them. Once they are destroyed,
    // the document has to be opened again before it is edited.
    std::unique_ptr<WritingTools> open(FakeDocument &document)
    {
        auto tools = std::make_unique<WritingTools>(document, *store, clock);
        document.tools = tools.get();
        return tools;
    }

    // Takes the anchor from the same text and place, so the bookmark starts out consistent and a
    // wrong anchor later must come from the edit.
    TextBookmark bookmarkAt(const QString &text, qsizetype location)
    {
        return TextBookmark {QUuid::createUuid(), "b", location, WritingTools::anchor(text, location), false};
    }

private slots:
    void init()
    {
        QDir(dir.path()).removeRecursively();
        store = std::make_unique<WritingStore>(dir.filePath("Writing"));
        // Assigned in place, so time and date start afresh for each test and data row.
        clock = FakeClock();
    }

    // "bookmark" is the offset before the edit and "expected" the one after it. The anchor is the
    // whole paragraph around the new offset, so it changes when that paragraph is edited even if
    // the offset doesn't.
    void bookmarksFollowEdits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bookmark");
        QTest::addColumn<int>("location");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("anchor");
        QTest::newRow("insert before") << "abc def" << 4 << 0 << 0 << "xx" << 6 << "xxabc def";
        QTest::newRow("insert exactly at it moves it behind") << "abc def" << 4 << 4 << 0 << "zz" << 6 << "abc zzdef";
        // The bookmark stays with the character it stood on: d moves from 4 to 6.
        QTest::newRow("insert at it starting with its character") << "abc def" << 4 << 4 << 0 << "dx" << 4 << "abc dxdef";
        // The new text still has a d at 4, so the result is the same as inserting "xd" after it,
        // and the bookmark stays where it is.
        QTest::newRow("insert after") << "abc def" << 4 << 6 << 0 << "x" << 4 << "abc dexf";
        // The character at 5 is gone, so the bookmark falls back to the start of the deleted
        // range, 4.
        QTest::newRow("deletion containing it") << "abc def ghi" << 5 << 4 << 4 << "" << 4 << "abc ghi";
        QTest::newRow("deletion ending at it") << "abc def" << 4 << 0 << 4 << "" << 0 << "def";
        // Four characters go away in front of it: 8 - 4 = 4.
        QTest::newRow("deletion before it") << "abc def ghi" << 8 << 0 << 4 << "" << 4 << "def ghi";
        QTest::newRow("deletion after it") << "abc def ghi" << 2 << 4 << 4 << "" << 2 << "abc ghi";
        QTest::newRow("whole text deleted") << "abc def" << 5 << 0 << 7 << "" << 0 << "";
        // A bookmark at the end of the text has no character to hold on to and moves along with
        // what is typed there: 3 + 1 = 4.
        QTest::newRow("typing at the very end") << "abc" << 3 << 3 << 0 << "d" << 4 << "abcd";
        QTest::newRow("paragraph inserted above") << "one\ntwo\n" << 4 << 0 << 0 << "X\n" << 6 << "two\n";
        // Removing the line break at 3 moves it from 5 to 4, and the anchor becomes the joined
        // paragraph.
        QTest::newRow("paragraphs joined") << "one\ntwo" << 5 << 3 << 1 << "" << 4 << "onetwo";
        // Offset 1 is the carriage return. The edit in the next paragraph leaves it alone, and the
        // anchor keeps both characters of the line ending.
        QTest::newRow("CR LF terminator") << "a\r\nb\r\nc" << 1 << 4 << 0 << "x" << 1 << "a\r\n";
        // A replacement counts like a deletion for a bookmark inside it: it goes to the start at
        // 4, not to a matching place within XYZW.
        QTest::newRow("replacement around it") << "abc def ghi" << 5 << 4 << 3 << "XYZW" << 4 << "abc XYZW ghi";
    }

    void bookmarksFollowEdits()
    {
        QFETCH(QString, text);
        QFETCH(int, bookmark);
        QFETCH(int, location);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        QFETCH(int, expected);
        QFETCH(QString, anchor);
        // Runs the row once with the document reporting the change and once without. In the second
        // case the tools have to find the change from the texts, and the result must be the same.
        for (const bool reported : {true, false}) {
            FakeDocument document;
            document.content = text;
            document.reportChanges = reported;
            auto tools = open(document);
            WritingMetadata metadata = tools->metadata();
            // The second bookmark is detached. It has to keep its offset 1 and its anchor "gone"
            // through the edit, since neither refers to the present text.
            metadata.bookmarks = {bookmarkAt(text, bookmark), TextBookmark {QUuid::createUuid(), "d", 1, "gone", true}};
            tools->setMetadata(metadata);
            document.edit(location, removed, inserted, false);
            const TextBookmark moved = tools->metadata().bookmarks[0];
            QCOMPARE(moved.location, qint64(expected));
            QCOMPARE(moved.anchor, anchor);
            QVERIFY(!moved.detached);
            const TextBookmark detached = tools->metadata().bookmarks[1];
            QCOMPARE(detached.location, 1);
            QCOMPARE(detached.anchor, QStringLiteral("gone"));
        }
    }

    void anchorIsTheParagraphWithItsTerminator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("location");
        QTest::addColumn<QString>("anchor");
        QTest::newRow("empty text") << "" << 0 << "";
        QTest::newRow("first paragraph") << "one\ntwo" << 2 << "one\n";
        QTest::newRow("on the terminator") << "one\ntwo" << 3 << "one\n";
        QTest::newRow("end of text") << "one\ntwo" << 7 << "two";
        // Offset 4 is past the last line break, where no paragraph begins, so the anchor is the
        // last paragraph and not an empty text.
        QTest::newRow("after a final break") << "one\n" << 4 << "one\n";
        // The line feed belongs to the same terminator as the carriage return before it, so CR LF
        // is never split.
        QTest::newRow("line feed of CR LF") << "a\r\nb" << 2 << "a\r\n";
        // A carriage return alone ends a paragraph as well, so offset 2 is already in the second
        // one.
        QTest::newRow("carriage return alone") << "a\rb" << 2 << "b";
        QTest::newRow("paragraph separator") << u"a\u2029b"_qs << 0 << u"a\u2029"_qs;
        QTest::newRow("negative clamps to 0") << "ab\ncd" << -5 << "ab\n";
    }

    void anchorIsTheParagraphWithItsTerminator()
    {
        QFETCH(QString, text);
        QFETCH(int, location);
        QFETCH(QString, anchor);
        QCOMPARE(WritingTools::anchor(text, location), anchor);
    }

    // "sinceTick" and "sinceActivity" are the seconds from the previous clock step and from the
    // last edit to the step that is measured. "key" says whether the document's window has the
    // keyboard.
    void sessionClockCredits_data()
    {
        QTest::addColumn<double>("sinceTick");
        QTest::addColumn<double>("sinceActivity");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("key");
        QTest::addColumn<double>("credited");
        QTest::newRow("one second") << 1.0 << 1.0 << false << true << 1.0;
        // One step credits at most 2 s, so a stalled timer or a sleeping machine can't add a long
        // stretch at once.
        QTest::newRow("a long gap credits 2 s") << 10.0 << 10.0 << false << true << 2.0;
        // A clock that went backwards credits nothing and takes nothing away.
        QTest::newRow("previous step in the future") << -3.0 << 1.0 << false << true << 0.0;
        // The idle limit is exclusive: at exactly 60 s the time no longer counts, at 59.9 s it
        // still does.
        QTest::newRow("idle exactly 60 s") << 1.0 << 60.0 << false << true << 0.0;
        QTest::newRow("idle 59.9 s") << 1.0 << 59.9 << false << true << 1.0;
        QTest::newRow("paused") << 1.0 << 1.0 << true << true << 0.0;
        QTest::newRow("window not key") << 1.0 << 1.0 << false << false << 0.0;
    }

    void sessionClockCredits()
    {
        QFETCH(double, sinceTick);
        QFETCH(double, sinceActivity);
        QFETCH(bool, paused);
        QFETCH(bool, key);
        QFETCH(double, credited);
        FakeDocument document;
        auto tools = open(document);
        tools->startSession(10, true);
        if (paused)
            tools->pauseSession();
        document.keyWindow = key;
        // The session starts with its activity and tick now; put them where the row says.
        const double start = clock.seconds;
        clock.seconds = start + sinceActivity;
        // Sets the previous step. In the first row it falls at start + 1 - 1 and the measured one
        // at start + 1, which credits 1 s. In the row with the step in the future it falls at
        // start + 1 + 3, so the measured one is 3 s earlier.
        tools->tick(start + sinceActivity - sinceTick);
        // The step above may have credited time of its own, as in the idle rows where it comes 59
        // s or so after the start. Only the difference counts.
        const double before = tools->metadata().activeSession->elapsed;
        tools->tick(clock.seconds);
        QCOMPARE(tools->metadata().activeSession->elapsed - before, credited);
        // The indicator is refreshed even when a step credits nothing.
        QVERIFY(document.indicatorUpdates >= 2);
    }

    void sessionWords()
    {
        FakeDocument document;
        document.content = "one two";
        auto tools = open(document);
        tools->startSession(500, false);
        QCOMPARE(tools->metadata().activeSession->initialWords, 2);
        QCOMPARE(tools->metadata().activeSession->goal, 500);
        document.typeText(" three four");
        // The last argument says whether the edit was typed. With false its words go to the pasted
        // count: 3 here, which makes the delta 2 + 3 = 5.
        document.edit(0, 0, "pasted words here ", false);
        WritingSession session = *tools->metadata().activeSession;
        QCOMPARE(session.typedWords, 2);
        QCOMPARE(session.pastedWords, 3);
        QCOMPARE(session.wordDelta, 5);

        tools->pauseSession();
        QVERIFY(tools->sessionPaused());
        // While paused, typed words don't count as typed, but pasted words are still added (3 + 1
        // = 4) and the delta follows the text (5 + 2 = 7).
        document.typeText(" five");
        document.edit(0, 0, "more ", false);
        session = *tools->metadata().activeSession;
        QCOMPARE(session.typedWords, 2);
        QCOMPARE(session.pastedWords, 4);
        QCOMPARE(session.wordDelta, 7);
        // The same call pauses and resumes, so the session is running again for the next edit.
        tools->pauseSession();

        // Deleting by typing lowers the typed words, never below 0.
        document.edit(0, document.content.size(), "x", true);
        session = *tools->metadata().activeSession;
        QCOMPARE(session.typedWords, 0);
        QCOMPARE(session.wordDelta, -1);
    }

    // Compares the running word count with a full recount. An error at the edge of one edit would
    // stay in the count, so it shows at the end even if later edits are counted correctly.
    void sessionWordsEqualAFullRecountAfterManyEdits()
    {
        FakeDocument document;
        document.content = "Первая строка.\r\nSecond line, with — dashes… and 42 numbers.\n";
        auto tools = open(document);
        tools->startSession(1, false);
        // The seed is fixed so that a failing run can be repeated.
        QRandomGenerator random(7);
        // Pieces that can join or split words next to them, or that take several code units: a
        // combining accent, a joined emoji, CR LF and a no-break space.
        const QStringList pieces {"a", " ", "\n", "word ", "—", "\u0301", "👩‍👧", "\r\n", "\u00A0", "Я"};
        for (int i = 0; i < 500; ++i) {
            const qsizetype location = random.bounded(int(document.content.size()) + 1);
            // Removes up to 3 code units but never past the end. A cut may fall inside an emoji or
            // between CR and LF.
            const qsizetype removed = random.bounded(int(std::min<qsizetype>(3, document.content.size() - location)) + 1);
            // One edit in 50, starting with the first, is not reported, so the count also has to
            // recover from changes the tools must find themselves.
            document.reportChanges = i % 50 != 0;
            document.edit(location, removed, pieces[random.bounded(int(pieces.size()))], random.bounded(2) == 0);
        }
        const WritingSession session = *tools->metadata().activeSession;
        QCOMPARE(session.wordDelta, TextStatistics::countWords(document.content) - session.initialWords);
    }

    void goals_data()
    {
        QTest::addColumn<bool>("timed");
        QTest::addColumn<qint64>("goal");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("typedWords");
        QTest::addColumn<int>("pastedWords");
        QTest::addColumn<bool>("reached");
        // The goal is 25 * 60 = 1500 s, so 1499 s is one step short.
        QTest::newRow("25 minutes at 1499 s") << true << 25ll << 1499 << 0 << 0 << false;
        QTest::newRow("25 minutes at 1500 s") << true << 25ll << 1500 << 0 << 0 << true;
        QTest::newRow("3 words typed of 3") << false << 3ll << 1 << 3 << 0 << true;
        QTest::newRow("pasted words don't reach a goal") << false << 3ll << 1 << 0 << 9 << false;
        QTest::newRow("goal 0 counts as 1") << false << 0ll << 1 << 1 << 0 << true;
    }

    void goals()
    {
        QFETCH(bool, timed);
        QFETCH(qint64, goal);
        QFETCH(int, seconds);
        QFETCH(int, typedWords);
        QFETCH(int, pastedWords);
        QFETCH(bool, reached);
        FakeDocument document;
        auto tools = open(document);
        tools->startSession(goal, timed);
        // A goal below 1 is raised when the session starts, so the stored value is already the
        // corrected one.
        QCOMPARE(tools->metadata().activeSession->goal, std::max<qint64>(goal, 1));
        for (int i = 0; i < typedWords; ++i)
            document.typeText(" w");
        // The trailing space keeps the last pasted word apart from the text that follows it.
        if (pastedWords)
            document.edit(0, 0, QStringList(pastedWords, "p").join(' ') + ' ', false);
        for (int i = 0; i < seconds; ++i) {
            clock.advance(1);
            // An empty typed edit every 30 s counts as activity. Without it the 60 s idle limit
            // would stop the clock long before 1500 s.
            if (i % 30 == 0)
                document.edit(document.content.size(), 0, "", true);  // keeps the writer active
            tools->tick(clock.seconds);
        }
        if (timed)
            QCOMPARE(tools->metadata().activeSession->elapsed, double(seconds));
        QCOMPARE(tools->metadata().activeSession->reached, reached);
        // A reached goal stays reached.
        if (reached) {
            // Removes the text, which takes the typed words back to 0. The flag must not be worked
            // out again from the counts.
            document.edit(0, document.content.size(), "", true);
            clock.advance(1);
            tools->tick(clock.seconds);
            QVERIFY(tools->metadata().activeSession->reached);
        }
    }

    void sessionLifecycle()
    {
        FakeDocument document;
        auto tools = open(document);
        tools->startSession(5, false);
        const QUuid id = tools->metadata().activeSession->id;
        // Starting again while a session is active does nothing: the id stays, and so do the goal
        // and the kind of the first one.
        tools->startSession(9, true);
        QCOMPARE(tools->metadata().activeSession->id, id);
        QCOMPARE(tools->metadata().activeSession->started, clock.wall);
        clock.advance(1);
        tools->finishSession();
        QVERIFY(!tools->metadata().activeSession);
        QCOMPARE(tools->metadata().sessions.size(), 1);
        QCOMPARE(tools->metadata().sessions[0].id, id);
        QCOMPARE(*tools->metadata().sessions[0].finished, clock.wall);
        // There was no tick after the clock moved, so finishing credits the last second itself.
        QCOMPARE(tools->metadata().sessions[0].elapsed, 1.0);
        QVERIFY(!tools->sessionPaused());
        tools->startSession(5, false);
        tools->finishSession();
        QCOMPARE(tools->metadata().sessions.size(), 2);
        // Finished sessions are listed with the newest first, so the first session has moved to
        // the second place.
        QVERIFY(tools->metadata().sessions[0].id != id);
        // Finishing saves without a further call.
        QCOMPARE(store->load(tools->id()), tools->metadata());
    }

    void clockSavesAtMostEvery15Seconds()
    {
        FakeDocument document;
        auto tools = open(document);
        // Has to come before the session starts. It fixes the moment from which the 15 s are
        // counted, so the figures below come out exactly.
        tools->tick(clock.seconds);  // the last periodic save counts from here
        tools->startSession(10, true);
        // Reads the disk, not the tools. The active session is dereferenced after 14 s, which
        // works because starting a session saves it.
        const auto stored = [&] { return store->load(tools->id()).activeSession->elapsed; };
        for (int i = 0; i < 14; ++i) {
            clock.advance(1);
            tools->tick(clock.seconds);
        }
        // 14 s have been credited in memory, but the stored value is still the one from the start.
        QCOMPARE(stored(), 0.0);
        clock.advance(1);
        tools->tick(clock.seconds);
        QCOMPARE(stored(), 15.0);
        clock.advance(1);
        tools->tick(clock.seconds);
        // The 16th second is in memory only. The next periodic save is due 15 s after the last
        // one.
        QCOMPARE(stored(), 15.0);
    }

    void stopCreditsOnceAndSaves()
    {
        FakeDocument document;
        auto tools = open(document);
        tools->startSession(10, true);
        clock.advance(1.5);
        tools->stop();
        QCOMPARE(store->load(tools->id()).activeSession->elapsed, 1.5);
        clock.advance(0.5);
        tools->stop();
        // The second call adds just the 0.5 s since the first, so stopping twice doesn't count the
        // same time again.
        QCOMPARE(store->load(tools->id()).activeSession->elapsed, 2.0);
    }

    void storedSessionReopensPausedWithItsClock()
    {
        // The document outlives the first tools, and opening it a second time finds the session
        // that stop() saved.
        FakeDocument document;
        {
            auto tools = open(document);
            tools->startSession(10, false);
            tools->stop();
        }
        auto tools = open(document);
        // Time between closing and opening must not count as writing, so a stored session waits
        // until it is resumed.
        QVERIFY(tools->sessionPaused());
        QVERIFY(tools->metadata().activeSession);
        const int before = document.indicatorUpdates;
        // Nothing calls tick() here. The indicator can only change through a timer that the
        // reopened tools start themselves, so this waits in real time.
        QTRY_VERIFY_WITH_TIMEOUT(document.indicatorUpdates > before, 3000);
        QCOMPARE(tools->metadata().activeSession->elapsed, 0.0);
    }

    void refreshFollowsTheLastEditAndSaves()
    {
        FakeDocument document;
        document.content = "one";
        auto tools = open(document);
        tools->addBookmark("start");
        QSignalSpy refreshed(tools.get(), &WritingTools::statisticsChanged);
        document.typeText(" two three");
        // Statistics are not recounted during the edit. They keep the old count until the delayed
        // refresh, which then reports 3 words.
        QCOMPARE(tools->statistics().words, 1);
        QVERIFY(refreshed.wait(2000));
        QCOMPARE(tools->statistics().words, 3);
        // The refresh also saves, and the digest belongs to the text after the last edit.
        QCOMPARE(store->load(tools->id()).contentDigest, WritingStore::digest("one two three"));
    }

    void selectionStatistics_data()
    {
        QTest::addColumn<int>("location");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("present");
        QTest::newRow("empty selection") << 2 << 0 << false;
        // The range ends at 24 but the text has 13 characters. It is refused as a whole and not
        // shortened to fit.
        QTest::newRow("beyond the text") << 4 << 20 << false;
        QTest::newRow("inside") << 0 << 7 << true;
        // 4 + 9 = 13 is exactly the length of the text, which is still allowed.
        QTest::newRow("to the very end") << 4 << 9 << true;
    }

    void selectionStatistics()
    {
        QFETCH(int, location);
        QFETCH(int, length);
        QFETCH(bool, present);
        FakeDocument document;
        document.content = "one two three";
        auto tools = open(document);
        // The selection has to be in place before the call below, which reads it from the
        // document.
        document.selection = TextRange {location, length};
        tools->selectionChanged();
        QCOMPARE(tools->selectionStatistics().has_value(), present);
        if (present)
            QCOMPARE(*tools->selectionStatistics(), TextStatistics(document.content.mid(location, length)));
    }

    // An entry is a title, the offset of its paragraph and a level. The level is the number of #
    // marks, from 1 to 6, and chapter words get level 1.
    void outline_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<OutlineEntry>>("entries");
        QTest::newRow("two marks") << "## Word\nbody" << QList<OutlineEntry> {{"Word", 0, 2}};
        // "body" and its line break take 5 characters, so the paragraph starts at 5. The title
        // loses the tab and the spaces around it.
        QTest::newRow("marks trimmed of spaces and tabs") << "body\n#\t Title \n" << QList<OutlineEntry> {{"Title", 5, 1}};
        QTest::newRow("seven marks") << "####### Word" << QList<OutlineEntry> {};
        QTest::newRow("mark without space") << "#Word" << QList<OutlineEntry> {};
        QTest::newRow("lone mark") << "#" << QList<OutlineEntry> {};
        // A chapter line keeps its whole text as the title. The word needs something after it, as
        // the row with "Part" alone shows.
        QTest::newRow("chapter with number") << "intro\nCHAPTER 3\n" << QList<OutlineEntry> {{"CHAPTER 3", 6, 1}};
        QTest::newRow("Russian words any case") << u"ГЛАВА 1\nчасть вторая"_qs
                                                << QList<OutlineEntry> {{u"ГЛАВА 1"_qs, 0, 1}, {u"часть вторая"_qs, 8, 1}};
        QTest::newRow("word alone") << "Part" << QList<OutlineEntry> {};
        QTest::newRow("longer word") << "Partial 1" << QList<OutlineEntry> {};
        // The offset is the start of the paragraph, 0, and not the place of the mark after the
        // spaces.
        QTest::newRow("indented heading") << "  # Top\n" << QList<OutlineEntry> {{"Top", 0, 1}};
        QTest::newRow("no-break space after marks") << u"#\u00A0Top"_qs << QList<OutlineEntry> {{u"Top"_qs, 0, 1}};
        // Offsets count both characters of CR LF: 1 + 2 = 3.
        QTest::newRow("CR LF paragraphs") << "a\r\n## B\r\n" << QList<OutlineEntry> {{"B", 3, 2}};
        QTest::newRow("empty text") << "" << QList<OutlineEntry> {};
    }

    void outline()
    {
        QFETCH(QString, text);
        QFETCH(QList<OutlineEntry>, entries);
        FakeDocument document;
        document.content = text;
        QCOMPARE(WritingTools::outline(document), entries);
    }

    void outlineOfRichAndWordDocuments()
    {
        FakeDocument rich;
        rich.content = "# Styled\n\nplain\n";
        // In a styled text the level comes from the style, so the # stays in the title as ordinary
        // text. The paragraph at 9 is empty and gives no entry in spite of its style.
        rich.headerLevels = {{0, 2}, {9, 3}};
        QCOMPARE(WritingTools::outline(rich), (QList<OutlineEntry> {{"# Styled", 0, 2}}));
        FakeDocument word;
        word.content = "# Looks like a heading\nBody";
        // An outline supplied by the document itself is used as it is, and the line that looks
        // like a heading is ignored. The first line takes 23 characters with its break, so "Body"
        // is at 23.
        word.word = QList<OutlineEntry> {{"Body", 23, 1}};
        QCOMPARE(WritingTools::outline(word), *word.word);
        auto tools = open(word);
        QCOMPARE(tools->outlineEntries(), *word.word);
    }

    void bookmarkTitles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("named") << "abc" << 0 << "  Mine \n" << "Mine";
        // A name of nothing but white space counts as no name. The title is then the caret's
        // paragraph without the spaces around it.
        QTest::newRow("blank name takes the anchor") << "first line\n  Second one  \n" << 14 << " \n " << "Second one";
        // Offset 2 is an empty line whose anchor is only a line break. Nothing is left after
        // trimming, so the localized default is used.
        QTest::newRow("empty line") << "a\n\nb" << 2 << "" << L("bookmark");
        QTest::newRow("empty document") << "" << 0 << "" << L("bookmark");
        QTest::newRow("caret at the end anchors the last paragraph") << "one\ntwo" << 7 << "" << "two";
        const QString long60 = u"é"_qs.repeated(30) + u"👩‍👧"_qs.repeated(30);
        // The limit counts characters as a reader sees them: 30 + 25 = 55. An emoji here takes
        // five UTF-16 units, so cutting by units would end sooner and could break one apart.
        QTest::newRow("55 user-perceived characters") << long60 << 0 << "" << long60.left(30) + u"👩‍👧"_qs.repeated(25);
    }

    void bookmarkTitles()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, name);
        QFETCH(QString, title);
        FakeDocument document;
        document.content = text;
        document.selection = TextRange {caret, 0};
        auto tools = open(document);
        tools->addBookmark(name);
        QCOMPARE(tools->metadata().bookmarks.size(), 1);
        QCOMPARE(tools->metadata().bookmarks[0].title, title);
        // The bookmark keeps the caret's own offset, even though its title comes from the whole
        // paragraph.
        QCOMPARE(tools->metadata().bookmarks[0].location, caret);
    }

    void bookmarksAtOnePlaceAreAllKeptAndNavigate()
    {
        FakeDocument document;
        document.content = "abc";
        auto tools = open(document);
        tools->addBookmark("one");
        tools->addBookmark("two");
        QCOMPARE(tools->metadata().bookmarks.size(), 2);
        QCOMPARE(tools->metadata().bookmarks[1].title, QStringLiteral("two"));
        tools->navigate(2);
        QCOMPARE(document.navigations, QList<qsizetype> {2});
        // A document without a selection still gets its bookmark, at offset 0.
        document.selection.reset();
        tools->addBookmark("no window");
        QCOMPARE(tools->metadata().bookmarks[2].location, 0);
    }

    void revisions()
    {
        FakeDocument document;
        document.content = "draft";
        auto tools = open(document);
        tools->addRevision("  ");
        QCOMPARE(tools->revisions().size(), 1);
        // A blank name is replaced by the localized default, as it is for bookmarks.
        QCOMPARE(tools->revisions()[0].name, L("revision"));
        QCOMPARE(tools->revisions()[0].type, QStringLiteral("public.utf8-plain-text"));
        QCOMPARE(tools->revisions()[0].data, QByteArray("draft"));
        QCOMPARE(tools->revisions()[0].date, clock.wall);
        QVERIFY(!tools->error());
        // Without a type the revision is taken as plain text.
        document.type = std::nullopt;
        const DocumentRevision untyped = tools->capture("named");
        QCOMPARE(untyped.type, QStringLiteral("public.utf8-plain-text"));
        // The clock hasn't moved, so both revisions have the same date. The one captured last
        // still comes first.
        QCOMPARE(tools->revisions()[0], untyped);
        QCOMPARE(store->revisions(tools->id()).size(), 2);
    }

    void restoreOfAnotherTypeChangesNothing()
    {
        FakeDocument document;
        document.content = "text";
        document.type = "public.rtf";
        auto tools = open(document);
        const DocumentRevision plain {QUuid::createUuid(), "p", clock.wall, "public.utf8-plain-text", "other", "other"};
        // The types differ, so the restore stops before it changes anything: it sets an error,
        // takes no safety revision and leaves the text alone.
        tools->restore(plain);
        QCOMPARE(tools->error(), fileError(CocoaError::fileReadInapplicableStringEncoding).description);
        QVERIFY(tools->revisions().isEmpty());
        QCOMPARE(document.content, QStringLiteral("text"));
    }

    void restoreKeepsASafetyRevisionAndUndoesInOneStep()
    {
        FakeDocument document;
        document.content = "Chapter 1\nThe old opening.\nThe end.\n";
        auto tools = open(document);
        // The first two paragraphs take 10 and 17 characters, so the third starts at 27.
        document.selection = TextRange {27, 0};  // "The end."
        tools->addBookmark("end");
        const DocumentRevision revision = tools->capture("first");
        document.edit(10, 0, "A new paragraph.\n", false);
        // The inserted paragraph has 17 characters and lies before the bookmark: 27 + 17 = 44.
        QCOMPARE(tools->metadata().bookmarks[0].location, 44);
        const QString changed = document.content;

        tools->restore(revision);
        QVERIFY(!tools->error());
        QCOMPARE(document.content, revision.text);
        // The captured revision and a safety copy of the text as it was just before the restore.
        // The copy comes first because it is newer.
        QCOMPARE(tools->revisions().size(), 2);
        QCOMPARE(tools->revisions()[0].name, L("beforeRestore"));
        QCOMPARE(tools->revisions()[0].text, changed);
        // The bookmark follows the restore as it would any edit and returns to 27 with the
        // paragraph it marked.
        QCOMPARE(tools->metadata().bookmarks[0].location, 27);
        QCOMPARE(tools->metadata().bookmarks[0].anchor, QStringLiteral("The end.\n"));

        // The restore is a single undo step, so one undo brings back both the text and the
        // bookmark's place.
        QCOMPARE(document.undoStack.size(), 1);
        document.undo();
        QCOMPARE(document.content, changed);
        QCOMPARE(tools->metadata().bookmarks[0].location, 44);
        // Undoing changes the document only. The stored revisions remain.
        QCOMPARE(store->revisions(tools->id()).size(), 2);
    }

    void readOnlyToolsRefuseRevisionsAndBookmarks()
    {
        FakeDocument document;
        document.content = "text";
        // init() leaves the store's folder missing, so it has to be made before the broken index
        // can be written.
        QDir().mkpath(store->root());
        QFile index(store->root() + "/index.json");
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[");
        index.close();
        // The path is what makes the tools read the index. Without one the identity is settled
        // without it, and the broken file would go unnoticed.
        document.path = dir.filePath("doc.txt");
        auto tools = open(document);
        QVERIFY(!tools->isWritable());
        QVERIFY(tools->error()->startsWith(L("writingLoadError") + "\n"));
        tools->addRevision("x");
        // The refused write replaces the earlier loading error.
        QCOMPARE(tools->error(), fileError(CocoaError::fileWriteNoPermission).description);
        tools->addBookmark("x");
        QVERIFY(tools->metadata().bookmarks.isEmpty());
        // Statistics and sessions still work in memory.
        tools->startSession(3, false);
        document.typeText(" more words");
        QCOMPARE(tools->metadata().activeSession->typedWords, 2);
        // Still the count from opening, because the delayed refresh hasn't run. The session's
        // words are counted at once.
        QCOMPARE(tools->statistics().words, 1);
    }
};

TAVELIN_TEST_MAIN(WritingToolsTest)
#include "WritingToolsTest.moc"
