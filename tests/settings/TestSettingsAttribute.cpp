/*
 * Checks how typed settings members load from a store, report changes and save themselves again.
 * Binding a member to a key is also what loads it, so the tests write the file first, attach
 * signal spies next and bind last. Saving is then checked through a second Settings object, a
 * plain QSettings or the raw file text. Settings objects sit in inner scopes where a test reads
 * the file afterwards, so that they are gone before it is read.
 */
#include "core/machine/LatheSpindleType.h"
#include "settings/SettingsAttribute.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QRegularExpression>
#include <QTest>

namespace {
// A small settings object: one member per stored form.
struct Sample : SettingsAttributeStorage
{
    // These defaults are also expected results: a stored text that can't be read leaves 42 here,
    // and a missing key is later written as 42.
    SettingsAttribute<int> number{this, 42};
    SettingsAttribute<double> real{this, 0.1};
    SettingsAttribute<bool> flag{this, true};
    SettingsAttribute<QString> text{this, QStringLiteral("default")};
    SettingsAttribute<QStringList> list{this, QStringList{"~", "1"}};
    SettingsAttribute<QByteArray> bytes{this, QByteArray("\x01\x02", 2)};
    // This default has the number 0, which is what the tests expect for a kept or freshly saved
    // value.
    SettingsAttribute<machine::LatheSpindleType> kind{this, machine::VariableFrequencyDriver};
    SettingsAttribute<QMap<QString, QString>> map{this, {{"a", "A"}, {"b", "B"}}};
    // Registered with the same storage but never bound, so a walk over the members meets one that
    // has no key.
    BaseAttribute<int> notPersisted{this, 1};

    // Keys are taken relative to the group open in the store at this moment. Each bind also loads,
    // so a spy created after this call misses the change made by loading.
    void bindAll(SettingsStorage *s)
    {
        number.bind(s, QStringLiteral("number"));
        real.bind(s, QStringLiteral("real"));
        flag.bind(s, QStringLiteral("flag"));
        text.bind(s, QStringLiteral("text"));
        list.bind(s, QStringLiteral("list"));
        bytes.bind(s, QStringLiteral("bytes"));
        kind.bind(s, QStringLiteral("kind"));
        map.bind(s, QStringLiteral("map"));
    }
};
} // namespace

class TestSettingsAttribute : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void loadsStoredText_data();
    void loadsStoredText();
    void absentKeyKeepsValueAndIsWrittenLater();
    void doubleWithinToleranceEmitsNothing();
    void emptyListStaysEmpty();
    void mapMergesIntoCurrentEntries();
    void bindingInsideGroupSavesThere();
    void unboundAttributeWarnsAndWritesNothing();
    void assignCarriesBindings();
    void saveSkipsNonPersistedAndNestedMembers();
    void roundTripsThroughMemory();

private:
    std::unique_ptr<testsupport::TempDir> m_dir;
};

void TestSettingsAttribute::init()
{
    // Qt Test calls init() before each test function and each data row, so no row sees a file
    // written by another.
    m_dir = std::make_unique<testsupport::TempDir>();
}

// Stored texts as a hand-edited or foreign file holds them. A text that does
// not read as the type keeps the current value and is reported.
void TestSettingsAttribute::loadsStoredText_data()
{
    // The key picks both the entry written to the file and the member compared afterwards.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("expected"); // the value afterwards, as text
    QTest::addColumn<bool>("warns");
    QTest::newRow("int") << "number" << QByteArray("17") << "17" << false;
    QTest::newRow("int not a number") << "number" << QByteArray("abc") << "42" << true;
    // Present but empty is not the same as absent: an empty text is no number, so 42 stays and a
    // warning is due.
    QTest::newRow("int empty") << "number" << QByteArray("") << "42" << true;
    QTest::newRow("double") << "real" << QByteArray("2.5") << "2.5" << false;
    QTest::newRow("double not a number") << "real" << QByteArray("x1") << "0.1" << true;
    QTest::newRow("bool false") << "flag" << QByteArray("false") << "false" << false;
    QTest::newRow("bool zero") << "flag" << QByteArray("0") << "false" << false;
    QTest::newRow("bool TRUE") << "flag" << QByteArray("TRUE") << "true" << false;
    QTest::newRow("bool garbage") << "flag" << QByteArray("maybe") << "true" << true;
    // Any whole number is taken for an enum, even one without an enumerator; only text that is no
    // number is refused.
    QTest::newRow("enum without enumerator") << "kind" << QByteArray("7") << "7" << false;
    QTest::newRow("enum not a number") << "kind" << QByteArray("lathe") << "0" << true;
    QTest::newRow("text") << "text" << QByteArray("hello") << "hello" << false;
    // QSettings splits an INI value at its commas. The members are joined with a bar later, so
    // "a|b|c" proves three entries and not one text.
    QTest::newRow("list") << "list" << QByteArray("a, b, c") << "a|b|c" << false;
    QTest::newRow("bytes") << "bytes" << QByteArray("@ByteArray(xyz)") << "xyz" << false;
}

void TestSettingsAttribute::loadsStoredText()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, stored);
    QFETCH(QString, expected);
    QFETCH(bool, warns);
    QVERIFY(m_dir->write(QStringLiteral("a.ini"), "[General]\n" + key.toLatin1() + "=" + stored + "\n"));
    Sample sample;
    // Has to be set up before the message appears, which happens in bindAll(). Qt Test fails the
    // test if an announced message never comes.
    if (warns)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[settings\\].*\"%1\" can't be read").arg(key)));
    Settings s(m_dir->filePath(QStringLiteral("a.ini")));
    sample.bindAll(&s);
    QString actual;
    if (key == "number")
        actual = QString::number(sample.number.value());
    else if (key == "real")
        actual = QString::number(sample.real.value());
    else if (key == "flag")
        actual = sample.flag.value() ? "true" : "false";
    else if (key == "kind")
        actual = QString::number(int(sample.kind.value()));
    else if (key == "text")
        actual = sample.text.value();
    else if (key == "list")
        actual = sample.list.value().join('|');
    else if (key == "bytes")
        actual = QString::fromLatin1(sample.bytes.value());
    QCOMPARE(actual, expected);
}

void TestSettingsAttribute::absentKeyKeepsValueAndIsWrittenLater()
{
    const QString path = m_dir->filePath(QStringLiteral("b.ini"));
    Sample sample;
    // Attached before binding, so a signal sent while loading would be counted.
    QSignalSpy spy(sample.text.events(), &AttrEvents::changed);
    {
        Settings s(path);
        sample.bindAll(&s);
    }
    QCOMPARE(spy.count(), 0);
    QCOMPARE(sample.text.value(), QStringLiteral("default"));
    {
        // Only now do the defaults reach the file: the earlier binding to an absent key changed
        // neither value nor signal count.
        Settings s(path);
        sample.save(&s);
    }
    QSettings check(path, QSettings::IniFormat);
    QCOMPARE(check.value(QStringLiteral("text")).toString(), QStringLiteral("default"));
    QCOMPARE(check.value(QStringLiteral("number")).toInt(), 42);
    QCOMPARE(check.value(QStringLiteral("kind")).toInt(), 0);
}

void TestSettingsAttribute::doubleWithinToleranceEmitsNothing()
{
    Settings s{QString()};
    // Off the default 0.1 by 0.00000005, which counts as equal, so loading it is no change. The
    // int below is stored exactly as its default.
    s.setValue(QStringLiteral("real"), 0.10000005);
    s.setValue(QStringLiteral("number"), 42);
    Sample sample;
    QSignalSpy realSpy(sample.real.events(), &AttrEvents::changed);
    QSignalSpy numberSpy(sample.number.events(), &AttrEvents::changed);
    sample.bindAll(&s);
    QCOMPARE(realSpy.count(), 0);
    QCOMPARE(numberSpy.count(), 0);
}

void TestSettingsAttribute::emptyListStaysEmpty()
{
    const QString path = m_dir->filePath(QStringLiteral("c.ini"));
    {
        Sample first;
        Settings s(path);
        first.bindAll(&s);
        // The default list has two entries. If an empty list were lost on the way, the second
        // sample would show those two again.
        first.list.setValue(QStringList());
        first.save(&s);
    }
    QVERIFY(m_dir->read(QStringLiteral("c.ini")).contains("list=@Invalid()"));
    {
        Sample second;
        Settings s(path);
        second.bindAll(&s);
        QCOMPARE(second.list.value(), QStringList());
    }
    // As another process finds the file: the value reads back invalid.
    QVERIFY(m_dir->write(QStringLiteral("c.ini"), "[General]\nlist=@Invalid()\nnumber=@Invalid()\n"));
    Sample third;
    Settings s(path);
    // The store reports the key as absent although the line is in the file. Loading a list by
    // contains() alone would therefore leave the default in place.
    QVERIFY(!s.contains(QStringLiteral("list")));
    third.bindAll(&s);
    QCOMPARE(third.list.value(), QStringList());
    QCOMPARE(third.number.value(), 42); // an invalid value of another type is no value
}

void TestSettingsAttribute::mapMergesIntoCurrentEntries()
{
    // Overlaps the defaults on purpose: "a" is only a default, "b" is in both and "c" only in the
    // file. The result keeps A, takes "stored b" and adds "stored c".
    QVERIFY(m_dir->write(QStringLiteral("d.ini"), "[map]\nb=stored b\nc=stored c\n"));
    Sample sample;
    QSignalSpy spy(sample.map.events(), &AttrEvents::changed);
    Settings s(m_dir->filePath(QStringLiteral("d.ini")));
    sample.bindAll(&s);
    const QMap<QString, QString> expected{{"a", "A"}, {"b", "stored b"}, {"c", "stored c"}};
    QCOMPARE(sample.map.value(), expected);
    // One signal for the whole merge, not one for each entry.
    QCOMPARE(spy.count(), 1);
    // The map reads from a group of its own and has to leave it again, or keys bound next would
    // land under "map".
    QCOMPARE(s.group(), QString());
}

void TestSettingsAttribute::bindingInsideGroupSavesThere()
{
    const QString path = m_dir->filePath(QStringLiteral("e.ini"));
    Sample sample;
    {
        Settings s(path);
        // The group open at bind time becomes part of the binding. The two members bound after
        // endGroup() belong to the root.
        s.beginGroup(QStringLiteral("Syslog"));
        sample.number.bind(&s, QStringLiteral("number"));
        s.endGroup();
        sample.text.bind(&s, QStringLiteral("text"));
        sample.map.bind(&s, QStringLiteral("map"));
    }
    QCOMPARE(sample.number.groups(), QStringList({"Syslog"}));
    // A root binding shows as a list with one empty name, not as an empty list.
    QCOMPARE(sample.text.groups(), QStringList({""}));
    sample.number.setValue(5);
    {
        Settings s(path);
        // Called at the root: the attribute enters "Syslog" by itself and leaves it again, as the
        // group check below confirms.
        sample.number.saveGrouped(&s);
        sample.text.saveGrouped(&s);
        sample.map.saveGrouped(&s);
        QCOMPARE(s.group(), QString());
    }
    QSettings check(path, QSettings::IniFormat);
    QCOMPARE(check.value(QStringLiteral("Syslog/number")).toInt(), 5);
    QVERIFY(!check.contains(QStringLiteral("number")));
    QCOMPARE(check.value(QStringLiteral("text")).toString(), QStringLiteral("default"));
    QCOMPARE(check.value(QStringLiteral("map/a")).toString(), QStringLiteral("A"));
}

void TestSettingsAttribute::unboundAttributeWarnsAndWritesNothing()
{
    const QString path = m_dir->filePath(QStringLiteral("f.ini"));
    SettingsAttribute<int> lonely(nullptr, 3);
    {
        Settings s(path);
        // Both messages must arrive, the attribute's own and the one about the empty key, or the
        // test fails.
        QTest::ignoreMessage(QtWarningMsg, "SavedAttribute empty persist key!");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Empty key")));
        lonely.saveGrouped(&s);
    }
    QVERIFY(m_dir->read(QStringLiteral("f.ini")).trimmed().isEmpty());
}

void TestSettingsAttribute::assignCarriesBindings()
{
    const QString path = m_dir->filePath(QStringLiteral("g.ini"));
    Sample bound;
    {
        Settings s(path);
        s.beginGroup(QStringLiteral("G"));
        bound.bindAll(&s);
        s.endGroup();
    }
    Sample copy;
    copy.number.setValue(99);
    QVERIFY(copy.number.assign(bound.number)); // value back to 42 ...
    // Made different again, so the assignment of the whole storage has a value to change.
    copy.number.setValue(7);
    QVERIFY(copy.assign(bound)); // ... and every binding taken
    // The copy was never bound itself. Finding this text under "G/text" shows that the group and
    // key came over with the assignment.
    copy.text.setValue(QStringLiteral("from the copy"));
    {
        Settings s(path);
        copy.save(&s);
    }
    QSettings check(path, QSettings::IniFormat);
    QCOMPARE(check.value(QStringLiteral("G/text")).toString(), QStringLiteral("from the copy"));
    QCOMPARE(check.value(QStringLiteral("G/number")).toInt(), 42);
}

void TestSettingsAttribute::saveSkipsNonPersistedAndNestedMembers()
{
    struct WithNested : SettingsAttributeStorage
    {
        SettingsAttribute<int> own{this, 1};
    };
    WithNested outer;
    Sample inner;
    // The inner members are bound to valid keys below, so their absence after the save comes from
    // the skipping and not from missing keys.
    outer.registerAttribute(&inner); // a nested storage: skipped by the walk
    Settings s{QString()};
    outer.own.bind(&s, QStringLiteral("own"));
    inner.bindAll(&s);
    // Empties the store after binding, so allKeys() lists only what the save wrote.
    s.clear();
    outer.save(&s);
    QCOMPARE(s.allKeys(), QStringList({"own"}));
}

void TestSettingsAttribute::roundTripsThroughMemory()
{
    Settings s{QString()};
    Sample first;
    first.bindAll(&s);
    first.number.setValue(-3);
    first.real.setValue(1e-9);
    first.flag.setValue(false);
    first.list.setValue({"x", "y"});
    // The length is given because the text starts with a zero byte and would otherwise be taken as
    // empty.
    first.bytes.setValue(QByteArray("\x00\xff", 2));
    first.kind.setValue(machine::StepMotor);
    // Keeps both default keys. Loading merges into the defaults, so a map without "b" would come
    // back with b=B and compare unequal.
    first.map.setValue({{"a", "A2"}, {"b", "B"}, {"z", "Z"}});
    first.save(&s);
    Sample second;
    second.bindAll(&s);
    QVERIFY(second.equals(first));
}

QCNC_TEST(TestSettingsAttribute)
#include "TestSettingsAttribute.moc"
