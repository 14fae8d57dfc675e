#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPointer>
#include <QStackedWidget>

using uitest::WindowRig;

// The dialogs the window keeps between openings (settings, controller
// properties, tools) start each opening as the first: the page list holds
// the focus and the first page shows, whatever page and field the opening
// before was left at, so that the same keys do the same at every opening.
class TestDialogOpenings : public QObject
{
    Q_OBJECT
private slots:
    void everyOpeningStartsAsTheFirst_data();
    void everyOpeningStartsAsTheFirst();
};

namespace {

// The dialog that holds the list.
QDialog *dialogOf(QListWidget *list)
{
    return list ? qobject_cast<QDialog *>(list->window()) : nullptr;
}

int firstShownRow(const QListWidget *list)
{
    for (int row = 0; row < list->count(); ++row) {
        if (!list->item(row)->isHidden())
            return row;
    }
    return -1;
}

// A field of the page shown that takes the focus from the keyboard.
QWidget *fieldOf(QStackedWidget *pages)
{
    QWidget *page = pages->currentWidget();
    const QList<QWidget *> widgets = page ? page->findChildren<QWidget *>() : QList<QWidget *>();
    for (QWidget *widget : widgets) {
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
            return widget;
    }
    return nullptr;
}

// The widget that has the keys while the dialog is the active window.
QWidget *keysOf(QDialog *dialog)
{
    QWidget *focus = dialog->focusWidget();
    return focus ? focus : QApplication::focusWidget();
}

} // namespace

void TestDialogOpenings::everyOpeningStartsAsTheFirst_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("pages");
    QTest::newRow("settings") << "actServiceSettings" << "listCategories" << "stackedWidget";
    QTest::newRow("controller properties") << "action_Properties" << "listWidgetMenu" << "stackedWidgetProperties";
    QTest::newRow("tools") << "actionATC" << "listWidgetAtc" << "stackedWidgetAtc";
}

void TestDialogOpenings::everyOpeningStartsAsTheFirst()
{
    QFETCH(QString, action);
    QFETCH(QString, list);
    QFETCH(QString, pages);
    WindowRig rig;
    frmMain *w = rig.create();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(rig.open());
    QAction *open = w->findChild<QAction *>(action);
    QVERIFY(open);
    QVERIFY(rig.waitFor([open]() { return open->isEnabled(); }));

    QPointer<QListWidget> menu;
    const auto opening = [&]() {
        open->trigger();
        if (!rig.waitFor([&]() {
                const QList<QListWidget *> lists = w->findChildren<QListWidget *>(list);
                menu = lists.isEmpty() ? nullptr : lists.first();
                return menu && dialogOf(menu) && dialogOf(menu)->isVisible();
            }))
            return false;
        QDialog *dialog = dialogOf(menu);
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog))
            return false;
        rig.drain();
        return true;
    };

    for (int round = 0; round < 3; ++round) {
        QVERIFY2(opening(), qPrintable(QStringLiteral("opening %1").arg(round + 1)));
        QDialog *dialog = dialogOf(menu);
        auto *stack = dialog->findChild<QStackedWidget *>(pages);
        QVERIFY(stack);
        QCOMPARE(menu->currentRow(), firstShownRow(menu));
        QVERIFY2(keysOf(dialog) == menu,
                 qPrintable(QStringLiteral("opening %1: the focus is on %2")
                                .arg(round + 1)
                                .arg(keysOf(dialog) ? keysOf(dialog)->objectName() : QStringLiteral("nothing"))));
        // The operator goes to another page and into one of its fields.
        int row = menu->count() - 1;
        QWidget *field = nullptr;
        for (; row > 0 && !field; --row) {
            if (menu->item(row)->isHidden())
                continue;
            menu->setCurrentRow(row);
            rig.drain();
            field = fieldOf(stack);
        }
        QVERIFY2(field, "no page with a field to leave the focus in");
        field->setFocus(Qt::MouseFocusReason);
        rig.drain();
        QCOMPARE(keysOf(dialog), field);
        dialog->reject();
        QVERIFY(rig.waitFor([dialog]() { return !dialog->isVisible(); }));
        rig.drain();
    }
}

QCNC_TEST(TestDialogOpenings)
#include "TestDialogOpenings.moc"
