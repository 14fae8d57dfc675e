/*
 * Drives the widget through its grid layout, its buttons and its combo boxes, and compares what
 * macros() returns with the ids that were put in. init() builds a fresh manager with five macros,
 * of which controller 5 may use three: A, B and C. The controller, the manager and the widget meet
 * through the test's provider, so init() fills that before it creates the widget, and cleanup()
 * removes the widget before the manager.
 */
#include "controller/CncInfo.h"
#include "controller/Controller.h"
#include "macros/MacroManager.h"
#include "macros/ui/MacroListWidget.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"

#include <QComboBox>
#include <QGridLayout>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

// The list of macros run before and after programs: rows from ids, ids from
// rows, adding and removing rows, and ids that must not become a row.
class TestMacroListWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rowsFromIdsAndBack_data();
    void rowsFromIdsAndBack();
    void removedRowsLeaveNewRowsLast();
    void addWithoutUserMacrosAddsNothing();
    void clearRemovesEveryRow();

private:
    // The macro is used without a check, so the name must be one the manager still holds.
    QString idOf(const QString &name) const { return m_manager->macroByName(name)->id().toString(); }
    // Joins the ids with commas in the given order, the same form that setMacros() takes and
    // macros() returns.
    QString ids(const QStringList &names) const
    {
        QStringList list;
        for (const QString &name : names)
            list << idOf(name);
        return list.join(QLatin1Char(','));
    }
    // Follows the order of the layout's items, in which a newly added row comes last; the tests
    // rely on last() being the newest.
    QList<QComboBox *> combos() const
    {
        QList<QComboBox *> list;
        for (int i = 0; i < m_widget->grid()->count(); ++i) {
            if (auto *combo = qobject_cast<QComboBox *>(m_widget->grid()->itemAt(i)->widget()))
                list << combo;
        }
        return list;
    }

    controller::Controller m_controller;
    testsupport::TestMainProvider m_provider;
    std::unique_ptr<MacroManager> m_manager;
    std::unique_ptr<MacroListWidget> m_widget;
};

void TestMacroListWidget::init()
{
    m_provider.controllerObject = &m_controller;
    m_controller.cncInfo()->setControllerId(5);
    m_manager = std::make_unique<MacroManager>();
    m_provider.macroManagerObject = m_manager.get();
    // B sorts before A by index; "other" belongs to another controller and
    // "head" is held but no user macro.
    const struct
    {
        const char *name;
        int index;
        int controller;
        bool user;
    } macros[] = {{"A", 2, 0, true}, {"B", 1, 5, true}, {"C", 3, 0, true}, {"other", 0, 7, true}, {"head", 0, 0, false}};
    for (const auto &m : macros) {
        // Controller 0 also sets the global flag, so A and C are offered whatever controller is
        // connected, while B needs controller 5.
        auto *macro = new MacroAction(QUuid::createUuid(), 0, m.index, QString::fromLatin1(m.name), QString(), QString(),
                                      false, m.controller == 0, true, m.controller);
        if (m.user)
            m_manager->addUserMacro(macro);
        else
            m_manager->addMacro(macro);
    }
    m_widget = std::make_unique<MacroListWidget>();
}

void TestMacroListWidget::cleanup()
{
    m_widget.reset();
    m_manager.reset();
    // Events posted by the deleted objects are handled now instead of in the middle of the next
    // test.
    testsupport::drainPostedEvents();
}

void TestMacroListWidget::rowsFromIdsAndBack_data()
{
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("two") << QStringList{"A", "B"} << QStringList{"A", "B"};
    // The same macro may be run twice, so a repeated id keeps both of its rows.
    QTest::newRow("twice") << QStringList{"C", "C"} << QStringList{"C", "C"};
    QTest::newRow("none") << QStringList() << QStringList();
    // Held, but not one of this controller's user macros: no row (it would
    // stand for another macro).
    QTest::newRow("other controller") << QStringList{"A", "other", "B"} << QStringList{"A", "B"};
    QTest::newRow("not a user macro") << QStringList{"head", "C"} << QStringList{"C"};
}

void TestMacroListWidget::rowsFromIdsAndBack()
{
    QFETCH(QStringList, given);
    QFETCH(QStringList, rows);
    QString text = ids(given);
    // An id that is not held gives no row.
    text += QLatin1Char(',') + QUuid::createUuid().toString();
    m_widget->setMacros(text);
    QCOMPARE(m_widget->macros(), ids(rows));
    QCOMPARE(m_widget->macroList().size(), rows.size());
    const QList<QComboBox *> boxes = combos();
    QCOMPARE(boxes.size(), rows.size());
    for (int i = 0; i < boxes.size(); ++i) {
        QCOMPARE(boxes.at(i)->currentText(), rows.at(i));
        // Every row offers this controller's user macros by index.
        QCOMPARE(boxes.at(i)->count(), 3);
        QCOMPARE(boxes.at(i)->itemText(0), QStringLiteral("B"));
    }
}

void TestMacroListWidget::removedRowsLeaveNewRowsLast()
{
    m_widget->setMacros(QStringList{idOf("A"), idOf("C"), idOf("A")});
    QList<QToolButton *> removes;
    for (int i = 0; i < m_widget->grid()->count(); ++i) {
        if (auto *button = qobject_cast<QToolButton *>(m_widget->grid()->itemAt(i)->widget()))
            removes << button;
    }
    QCOMPARE(removes.size(), 3);
    QCOMPARE(removes.first()->minimumSize(), QSize(28, 28));
    QCOMPARE(removes.first()->iconSize(), QSize(16, 16));
    QVERIFY(!removes.first()->icon().isNull());
    // The list holds A twice. Clicking the first button must remove that row alone and leave the
    // later A in place.
    QTest::mouseClick(removes.first(), Qt::LeftButton);
    testsupport::drainPostedEvents();
    QCOMPARE(m_widget->macros(), ids({"C", "A"}));

    // Add: the first user macro by index, in a row below all earlier ones.
    QTest::mouseClick(m_widget->findChild<QPushButton *>(QStringLiteral("addMacro")), Qt::LeftButton);
    QCOMPARE(m_widget->macros(), ids({"C", "A", "B"}));
    int row = -1, column = -1, span = 0;
    m_widget->grid()->getItemPosition(m_widget->grid()->indexOf(combos().last()), &row, &column, &span, &span);
    // The three rows took 0 to 2, and removing row 0 does not move the others up. The new row
    // therefore goes to 3 and the count becomes 4; counting the two remaining rows instead would
    // put it at 2, on top of the last A.
    QCOMPARE(row, 3);
    QCOMPARE(m_widget->grid()->property("rows_count").toInt(), 4);
    // The operator's choice is what the list returns.
    combos().last()->setCurrentIndex(2);
    QCOMPARE(m_widget->macroList().last(), idOf("C"));
}

void TestMacroListWidget::addWithoutUserMacrosAddsNothing()
{
    // With controller 9 neither B nor "other" fits, and deleting A and C takes away the global
    // ones. The widget already exists, so it has to look up the offer when the button is clicked.
    m_controller.cncInfo()->setControllerId(9);
    m_manager->deleteMacros({idOf("A"), idOf("C")});
    QTest::mouseClick(m_widget->findChild<QPushButton *>(QStringLiteral("addMacro")), Qt::LeftButton);
    // "head" is held by the manager but is no user macro, so it must not give a row even when
    // nothing else is on offer.
    m_widget->setMacros(idOf("head"));
    QCOMPARE(m_widget->grid()->count(), 0);
    QCOMPARE(m_widget->macros(), QString());
    QCOMPARE(m_widget->grid()->property("rows_count").toInt(), 0);
}

void TestMacroListWidget::clearRemovesEveryRow()
{
    m_widget->setMacros(ids({"A", "B"}));
    m_widget->clear();
    QCOMPARE(m_widget->grid()->count(), 0);
    // Unlike removing single rows, clearing sets the row count back, so new rows start at the top
    // again.
    QCOMPARE(m_widget->grid()->property("rows_count").toInt(), 0);
    m_widget->setMacros(ids({"C"}));
    // Neither A nor B may come back with the new row.
    QCOMPARE(m_widget->macros(), ids({"C"}));
}

QCNC_TEST(TestMacroListWidget)
#include "TestMacroListWidget.moc"
