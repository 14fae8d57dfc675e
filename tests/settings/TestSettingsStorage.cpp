/*
 * Checks the Settings wrapper against two storage kinds, an INI file in a temporary directory and
 * plain memory, and then checks the INI text itself. Tests of group handling get their rows from
 * addBackends() and their object from open(), so one body runs once per storage kind. The later
 * tests write a file inside a scope, let the object go, and then look at the raw bytes or open the
 * file again. Where the reader must see the disk and not Qt's cached values, freshCopy() supplies
 * a path that has not been opened. init() gives each run a new directory, so fixed names such as
 * "w.ini" do not collide.
 */
#include "settings/SettingsStorage.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <memory>

// Every group case runs on both backends: code written against an INI file
// must behave the same in memory.
class TestSettingsStorage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void groupsNestAndClose_data();
    void groupsNestAndClose();
    void allKeysIsRelativeToOpenGroup_data();
    void allKeysIsRelativeToOpenGroup();
    void emptyPrefixIsClosedByItsOwnEndGroup_data();
    void emptyPrefixIsClosedByItsOwnEndGroup();
    void endGroupWithoutGroupDoesNothing_data();
    void endGroupWithoutGroupDoesNothing();
    void invalidValueCountsAsAbsent_data();
    void invalidValueCountsAsAbsent();
    void clearInsideGroupRemovesEverything_data();
    void clearInsideGroupRemovesEverything();
    void settingsToMapInsideGroup_data();
    void settingsToMapInsideGroup();
    void emptyPathStaysInMemory();
    void iniReadsForeignFile();
    void iniWritesUtf8AndReadsItBack();
    void charactersBeyondTheBmpSurviveAWrite_data();
    void charactersBeyondTheBmpSurviveAWrite();
    void filesOfTheStockWriterReadAsBefore();

private:
    // Supplies the "ini" column that open() fetches, so a test that calls open() needs a _data
    // slot that calls this first.
    void addBackends();
    // The file copied to a path no settings object has opened yet: Qt keeps
    // the values it wrote for the path it wrote them to, so only a copy shows
    // what the file holds.
    QString freshCopy(const QString &name);
    // The caller owns the result. It is a local in each test, so it is destroyed before init()
    // replaces the directory holding its file.
    std::unique_ptr<Settings> open();

    std::unique_ptr<testsupport::TempDir> m_dir;
};

void TestSettingsStorage::init()
{
    // Qt Test calls init() before each data row, not just once per test function, so the "memory"
    // row never sees files left by the "ini" row.
    m_dir = std::make_unique<testsupport::TempDir>();
    QVERIFY(m_dir->isValid());
}

void TestSettingsStorage::addBackends()
{
    QTest::addColumn<bool>("ini");
    QTest::newRow("ini") << true;
    QTest::newRow("memory") << false;
}

std::unique_ptr<Settings> TestSettingsStorage::open()
{
    QFETCH(bool, ini);
    // An empty path selects the in-memory storage, so the one bool is enough to choose the
    // backend.
    return std::make_unique<Settings>(ini ? m_dir->filePath(QStringLiteral("s.ini")) : QString());
}

void TestSettingsStorage::groupsNestAndClose_data() { addBackends(); }
void TestSettingsStorage::groupsNestAndClose()
{
    auto s = open();
    s->beginGroup(QStringLiteral("a"));
    s->beginGroup(QStringLiteral("b"));
    // Stored under the full key "a/b/k". The checks below reach the same value as "k", "b/k" and
    // "a/b/k" while the groups close one by one.
    s->setValue(QStringLiteral("k"), 5);
    QCOMPARE(s->group(), QStringLiteral("a/b"));
    QCOMPARE(s->value(QStringLiteral("k")).toInt(), 5);
    QCOMPARE(s->value(QStringLiteral("never"), QStringLiteral("dflt")).toString(), QStringLiteral("dflt"));
    s->endGroup();
    QCOMPARE(s->group(), QStringLiteral("a"));
    QCOMPARE(s->value(QStringLiteral("b/k")).toInt(), 5);
    s->endGroup();
    QCOMPARE(s->group(), QString());
    QCOMPARE(s->value(QStringLiteral("a/b/k")).toInt(), 5);
}

void TestSettingsStorage::allKeysIsRelativeToOpenGroup_data() { addBackends(); }
void TestSettingsStorage::allKeysIsRelativeToOpenGroup()
{
    auto s = open();
    s->setValue(QStringLiteral("top"), 1);
    s->setValue(QStringLiteral("a/x"), 2);
    s->setValue(QStringLiteral("a/b/k"), 3);
    s->setValue(QStringLiteral("ab/y"), 4); // shares the letters, not the group
    QStringList top = s->allKeys();
    // Sorted so that the comparison does not depend on the order in which a backend lists its
    // keys.
    top.sort();
    QCOMPARE(top, QStringList({"a/b/k", "a/x", "ab/y", "top"}));

    s->beginGroup(QStringLiteral("a"));
    QStringList inA = s->allKeys();
    inA.sort();
    QCOMPARE(inA, QStringList({"b/k", "x"}));
    // Just the direct child counts: "a/b/k" yields "b", while "a/x" is a plain key and "ab/y" lies
    // outside the group.
    QCOMPARE(s->childGroups(), QStringList({"b"}));
    // The group path is now "a/missing", under which nothing was stored. Opening a group must
    // neither create keys nor fall back to those of the parent.
    s->beginGroup(QStringLiteral("missing"));
    QVERIFY(s->allKeys().isEmpty());
}

void TestSettingsStorage::emptyPrefixIsClosedByItsOwnEndGroup_data() { addBackends(); }
void TestSettingsStorage::emptyPrefixIsClosedByItsOwnEndGroup()
{
    auto s = open();
    s->beginGroup(QStringLiteral("a"));
    // An empty prefix leaves the path at "a" but still has to add a nesting level. Without that
    // level the first endGroup() would close "a", and "j" would land at the top instead of in
    // "a/j".
    s->beginGroup(QString());
    QCOMPARE(s->group(), QStringLiteral("a"));
    s->setValue(QStringLiteral("k"), 1);
    s->endGroup(); // closes the empty prefix, "a" stays open
    QCOMPARE(s->group(), QStringLiteral("a"));
    s->setValue(QStringLiteral("j"), 2);
    s->endGroup();
    QCOMPARE(s->value(QStringLiteral("a/k")).toInt(), 1);
    QCOMPARE(s->value(QStringLiteral("a/j")).toInt(), 2);
}

void TestSettingsStorage::endGroupWithoutGroupDoesNothing_data() { addBackends(); }
void TestSettingsStorage::endGroupWithoutGroupDoesNothing()
{
    QFETCH(bool, ini);
    auto s = open();
    // The expectation has to be registered before endGroup(), and Qt Test fails the run if the
    // message never arrives. It is therefore set just for the INI row, where Qt prints the
    // warning.
    if (ini)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No matching beginGroup")));
    s->endGroup();
    QCOMPARE(s->group(), QString());
    // A key written after the surplus endGroup() must land at the top level, which shows that the
    // group state was not upset.
    s->setValue(QStringLiteral("k"), 1);
    QCOMPARE(s->allKeys(), QStringList({"k"}));
}

void TestSettingsStorage::invalidValueCountsAsAbsent_data() { addBackends(); }
void TestSettingsStorage::invalidValueCountsAsAbsent()
{
    auto s = open();
    s->setValue(QStringLiteral("invalid"), QVariant());
    // A null QString still makes a valid QVariant of string type, unlike the bare QVariant()
    // above. Presence depends on validity, not on the value being empty.
    s->setValue(QStringLiteral("valid"), QString());
    QVERIFY(!s->contains(QStringLiteral("invalid")));
    QVERIFY(s->contains(QStringLiteral("valid")));
    QVERIFY(!s->contains(QStringLiteral("never")));
}

void TestSettingsStorage::clearInsideGroupRemovesEverything_data() { addBackends(); }
void TestSettingsStorage::clearInsideGroupRemovesEverything()
{
    auto s = open();
    s->setValue(QStringLiteral("top"), 1);
    s->setValue(QStringLiteral("a/x"), 2);
    s->setValue(QStringLiteral("b/y"), 3);
    s->beginGroup(QStringLiteral("a"));
    // clear() ignores the open group when deleting, so "top" and "b/y" go as well as "a/x", yet it
    // leaves the group open. The endGroup() that follows still has its match.
    s->clear();
    QCOMPARE(s->group(), QStringLiteral("a"));
    s->endGroup();
    QVERIFY(s->allKeys().isEmpty());
}

void TestSettingsStorage::settingsToMapInsideGroup_data() { addBackends(); }
void TestSettingsStorage::settingsToMapInsideGroup()
{
    auto s = open();
    s->setValue(QStringLiteral("g/one"), 1);
    s->setValue(QStringLiteral("g/two"), QStringLiteral("2"));
    s->setValue(QStringLiteral("other"), 3);
    s->beginGroup(QStringLiteral("g"));
    const QMap<QString, QVariant> map = settingsToMap(*s);
    // The keys come without the "g/" prefix, and "other" is left out because it lies outside the
    // group. No sort is needed, as QMap returns its keys in order.
    QCOMPARE(map.keys(), QStringList({"one", "two"}));
    QCOMPARE(map.value(QStringLiteral("one")).toInt(), 1);
    QCOMPARE(map.value(QStringLiteral("two")).toString(), QStringLiteral("2"));
}

void TestSettingsStorage::emptyPathStaysInMemory()
{
    const QStringList before = QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    {
        // Braces are needed here: with parentheses, Settings s(QString()) would declare a function
        // instead of an object.
        Settings s{QString()};
        QVERIFY(s.fileName().isEmpty());
        s.setValue(QStringLiteral("k"), 1);
        // With no file behind it, sync() must still succeed and keep the value.
        s.sync();
        QCOMPARE(s.status(), QSettings::NoError);
        QCOMPARE(s.value(QStringLiteral("k")).toInt(), 1);
    }
    // Compared after the scope has ended, so a file written by the destructor would show up too.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before);
    QVERIFY(!QFile::exists(QDir::current().filePath(QStringLiteral("k"))));
}

void TestSettingsStorage::iniReadsForeignFile()
{
    // As written elsewhere: CRLF line ends, a section unknown here, UTF-8 text.
    QVERIFY(m_dir->write(QStringLiteral("f.ini"),
                         "[General]\r\nport=\xd0\x9f\xd0\xbe\xd1\x80\xd1\x82\r\nbaud=9600\r\n\r\n"
                         "[Foreign]\r\nthing=1\r\n"));
    Settings s(m_dir->filePath(QStringLiteral("f.ini")));
    QCOMPARE(s.status(), QSettings::NoError);
    // Keys of the [General] section are read without a prefix, whereas those of other sections
    // carry the section name, as in "Foreign/thing". The Cyrillic value comes back intact only if
    // the bytes are decoded as UTF-8.
    QCOMPARE(s.value(QStringLiteral("port")).toString(), QString::fromUtf8("\xd0\x9f\xd0\xbe\xd1\x80\xd1\x82"));
    QCOMPARE(s.value(QStringLiteral("baud")).toInt(), 9600);
    QCOMPARE(s.value(QStringLiteral("Foreign/thing")).toInt(), 1);
}

void TestSettingsStorage::iniWritesUtf8AndReadsItBack()
{
    // Mixes two-byte and three-byte UTF-8 characters with ASCII.
    const QString text = QString::fromUtf8("\xc3\xa9t\xc3\xa9 \xe6\x97\xa5");
    {
        Settings s(m_dir->filePath(QStringLiteral("w.ini")));
        s.setValue(QStringLiteral("text"), text);
        s.beginGroup(QStringLiteral("Sec"));
        s.setValue(QStringLiteral("n"), 3);
        s.endGroup();
    }
    // Read after the scope above has ended, when the values must be on disk. The raw bytes are
    // what prove the encoding, since opening the same path again could be answered from values Qt
    // has kept.
    const QByteArray raw = m_dir->read(QStringLiteral("w.ini"));
    QVERIFY2(raw.contains(text.toUtf8()), raw.constData());
    QVERIFY(raw.contains("[Sec]"));
    Settings again(m_dir->filePath(QStringLiteral("w.ini")));
    QCOMPARE(again.value(QStringLiteral("text")).toString(), text);
    QCOMPARE(again.value(QStringLiteral("Sec/n")).toInt(), 3);
}

QString TestSettingsStorage::freshCopy(const QString &name)
{
    // Static, so the number keeps growing across rows and tests: "copy1-w.ini", then
    // "copy2-w.ini". Two copies of one file within a test thus get different paths.
    static int copies = 0;
    const QString copy = m_dir->filePath(QStringLiteral("copy%1-%2").arg(++copies).arg(name));
    // A failed copy gives an empty string, which Settings would take as a request for in-memory
    // storage.
    return QFile::copy(m_dir->filePath(name), copy) ? copy : QString();
}

void TestSettingsStorage::charactersBeyondTheBmpSurviveAWrite_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600, two UTF-16 units
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E"); // U+1D11E
    QTest::newRow("path") << "gcodeFile" << QVariant(QStringLiteral("/jobs/%1.nc").arg(face));
    QTest::newRow("first, last and side by side")
        << "text" << QVariant(face + QStringLiteral("a") + face + clef + QStringLiteral("b") + face);
    QTest::newRow("with other non-ASCII text")
        << "text" << QVariant(QString::fromUtf8("\xC3\xA9t\xC3\xA9 \xE6\x97\xA5 ") + face);
    // Comma, semicolon and equals sign have a meaning in INI text, so the value must be quoted. An
    // unquoted comma would make it read back as a list.
    QTest::newRow("quoted for its comma") << "text" << QVariant(QStringLiteral("a, %1; b=c").arg(face));
    QTest::newRow("alone") << "text" << QVariant(face);
    QTest::newRow("items of a list")
        << "list" << QVariant(QStringList{face, QStringLiteral("x, %1").arg(clef), QStringLiteral("plain")});
    // The byte check in the test looks at the value alone; the key is covered by looking it up
    // again under the same name.
    QTest::newRow("in a group and in its key") << QStringLiteral("Group/k%1").arg(face) << QVariant(clef);
}

void TestSettingsStorage::charactersBeyondTheBmpSurviveAWrite()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    {
        Settings s(m_dir->filePath(QStringLiteral("w.ini")));
        s.setValue(key, value);
        // A second key shows that the entry written next to the special characters stays intact.
        s.setValue(QStringLiteral("after"), QStringLiteral("z"));
    }
    // Plain UTF-8 in the file, four bytes per character.
    const QByteArray raw = m_dir->read(QStringLiteral("w.ini"));
    // List items are joined with nothing between them so one loop can scan them all. A surrogate
    // pair always lies within one item, so joining creates no false pairs.
    const QString text = value.type() == QVariant::StringList ? value.toStringList().join(QString()) : value.toString();
    // Stops one unit early so that mid(i, 2) can hold a whole pair. For the "side by side" row the
    // pairs start at units 0, 3, 5 and 8.
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i).isHighSurrogate())
            QVERIFY2(raw.contains(text.mid(i, 2).toUtf8()), raw.constData());
    }

    // Read back by this storage and by the INI reader alone.
    const QString copy = freshCopy(QStringLiteral("w.ini"));
    // Stops here on a failed copy, because an empty path would open an empty in-memory object
    // instead of the file.
    QVERIFY(!copy.isEmpty());
    Settings again(copy);
    QCOMPARE(again.status(), QSettings::NoError);
    QCOMPARE(again.value(key), value);
    QCOMPARE(again.value(QStringLiteral("after")).toString(), QStringLiteral("z"));
    // Needs a second copy, since the first path has already been opened by Settings.
    QSettings stock(freshCopy(QStringLiteral("w.ini")), QSettings::IniFormat);
    // Must come before the first value is read, because the codec decides how the file's bytes are
    // decoded.
    stock.setIniCodec("UTF-8");
    QCOMPARE(stock.value(key), value);
}

void TestSettingsStorage::filesOfTheStockWriterReadAsBefore()
{
    // A file as earlier versions wrote it: Qt's writer with its own UTF-8 codec.
    const QMap<QString, QVariant> values{
        {QStringLiteral("text"), QString::fromUtf8("\xD0\x9F\xD0\xBE\xD1\x80\xD1\x82 \xE6\x97\xA5, \"q\"; x=1")},
        {QStringLiteral("list"), QStringList{QStringLiteral("a"), QString::fromUtf8("\xC3\xA9, b")}},
        {QStringLiteral("empty"), QStringList()},
        {QStringLiteral("bytes"), QByteArray("\x01\xff")},
        {QStringLiteral("Sec/n"), 3},
        {QStringLiteral("Sec/at"), QStringLiteral("@start")},
    };
    {
        QSettings stock(m_dir->filePath(QStringLiteral("old.ini")), QSettings::IniFormat);
        stock.setIniCodec("UTF-8");
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            stock.setValue(it.key(), it.value());
    }
    Settings s(freshCopy(QStringLiteral("old.ini")));
    QCOMPARE(s.status(), QSettings::NoError);
    // Equal counts rule out extra keys, which the loop over the expected ones would not notice.
    QCOMPARE(s.allKeys().size(), values.size());
    // Compared as text because INI files do not keep number types: the 3 under "Sec/n" comes back
    // as a string.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        QCOMPARE(s.value(it.key()).toString(), it.value().toString());
    // A list of two items converts to an empty string, so the loop above cannot tell such lists
    // apart. The byte array gets its own check as well, since 0xff is not valid UTF-8 and is lost
    // in the text form.
    QCOMPARE(s.value(QStringLiteral("list")).toStringList(), values.value(QStringLiteral("list")).toStringList());
    QCOMPARE(s.value(QStringLiteral("bytes")).toByteArray(), QByteArray("\x01\xff"));
}

QCNC_TEST(TestSettingsStorage)
#include "TestSettingsStorage.moc"
