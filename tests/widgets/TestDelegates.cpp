/*
 * Exercises the item delegates and the checkbox header against real models, then compares what
 * landed in the model or how the widgets are laid out and drawn. Tests that involve mouse input or
 * painting show a view and wait until it is exposed. The combo box and spin box tests have no view
 * and call the delegate themselves in the order an edit takes: createEditor, setEditorData,
 * setModelData. Each test builds its own model, view and delegate, so no state passes between
 * them.
 */
#include "tests/support/TestRegistry.h"
#include "widgets/CheckBoxDelegate.h"
#include "widgets/CheckBoxHeaderView.h"
#include "widgets/ComboBoxDelegate.h"
#include "widgets/DoubleSpinBoxDelegate.h"
#include "widgets/HotKeyDelegate.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {
// A header model that keeps check states for the sections marked.
class HeaderModel : public QStandardItemModel
{
public:
    // Three columns put the one checkable section between two plain ones, so clicks on both kinds
    // can be compared.
    HeaderModel()
        : QStandardItemModel(2, 3)
    {
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == CheckBoxHeaderView::HasCheckBoxRole)
            return section == 1;
        // value() returns false for a section never written and adds no entry, so reading the
        // header cannot make an untouched section look written.
        if (orientation == Qt::Horizontal && role == Qt::CheckStateRole)
            return checked.value(section, false);
        return QStandardItemModel::headerData(section, orientation, role);
    }
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) override
    {
        if (role != Qt::CheckStateRole)
            return QStandardItemModel::setHeaderData(section, orientation, value, role);
        // The assignment adds an entry even when the value is false. The map therefore tells that
        // a section was written as well as its last state.
        checked[section] = value.toBool();
        return true;
    }
    QMap<int, bool> checked;
};

// A cell widget whose height is set by the test.
class TallDelegate : public DelegateWidget
{
public:
    explicit TallDelegate(QAbstractItemView *view)
        : DelegateWidget(view)
    {
    }

protected:
    // The layout belongs to the widget, which lets a test change the margins through layout() and
    // so the size hint. The button is a child of the widget and can be found by type.
    QWidget *createWidget(QWidget *parent) const override
    {
        auto *widget = new QWidget(parent);
        auto *layout = new QVBoxLayout(widget);
        layout->addWidget(new QPushButton(QStringLiteral("Run"), widget));
        return widget;
    }
    // Nothing is taken from the model, so the cell's size depends on its layout alone.
    void setWidgetData(QWidget *, const QModelIndex &) const override {}
};

// The point is in viewport coordinates, so mouse events that use it must go to view.viewport(),
// not to the view.
QPoint centreOf(QTableView &view, const QModelIndex &index)
{
    return view.visualRect(index).center();
}
} // namespace

// Q_OBJECT in a source file needs the moc output included in that same file, hence the last line.
// Qt Test pairs slots by name: it calls the one ending in _data to fill the table, then runs the
// test once per row.
class TestDelegates : public QObject
{
    Q_OBJECT
private slots:
    void checkBoxToggles_data();
    void checkBoxToggles();
    void disabledItemDrawsDisabledIndicator();
    void headerSectionToggles();
    void comboChoices();
    void rowHeightFollowsTemplate_data();
    void rowHeightFollowsTemplate();
    void hotKeyCellsKeepMargins();
    void firstClickReachesControlInCell();
    void doubleSpinBoxCommits_data();
    void doubleSpinBoxCommits();
};

// The first row meets every condition for a toggle. Each later row takes away exactly one: the
// position, the release or the checkable flag.
void TestDelegates::checkBoxToggles_data()
{
    QTest::addColumn<bool>("userCheckable");
    QTest::addColumn<bool>("onIndicator");
    QTest::addColumn<bool>("pressOnly");
    QTest::addColumn<bool>("toggled");
    QTest::newRow("release on indicator") << true << true << false << true;
    QTest::newRow("release beside") << true << false << false << false;
    QTest::newRow("press alone") << true << true << true << false;
    QTest::newRow("not user-checkable") << false << true << false << false;
}

void TestDelegates::checkBoxToggles()
{
    QFETCH(bool, userCheckable);
    QFETCH(bool, onIndicator);
    QFETCH(bool, pressOnly);
    QFETCH(bool, toggled);

    QStandardItemModel model(1, 1);
    auto *item = new QStandardItem();
    item->setData(false, Qt::CheckStateRole);
    // setFlags replaces the default flags. The item stays enabled in both cases, so the last row
    // depends on the checkable flag alone.
    item->setFlags(Qt::ItemIsEnabled | (userCheckable ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
    model.setItem(0, 0, item);
    QTableView view;
    auto *delegate = new CheckBoxDelegate(&view);
    view.setItemDelegate(delegate);
    view.setModel(&model);
    // The wide column leaves room beside the centred indicator: a point 3 pixels from the left
    // edge is nearly 100 pixels away from the centre.
    view.setColumnWidth(0, 200);
    view.resize(300, 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QModelIndex index = model.index(0, 0);
    const QRect cell = view.visualRect(index);
    const QRect indicator = delegate->indicatorRect(cell, false);
    QCOMPARE(indicator.center(), cell.center());
    const QPoint at = onIndicator ? indicator.center() : QPoint(cell.left() + 3, cell.center().y());
    // With a press alone the button is still down when the state is read, so the unchanged state
    // shows that the toggle belongs to the release.
    if (pressOnly)
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    else
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(index.data(Qt::CheckStateRole).toBool(), toggled);
    QVERIFY(!view.indexWidget(index)); // never an editor
}

void TestDelegates::disabledItemDrawsDisabledIndicator()
{
    QStandardItemModel model(2, 1);
    for (int row = 0; row < 2; ++row) {
        auto *item = new QStandardItem();
        item->setData(true, Qt::CheckStateRole);
        // Both rows are checked and checkable, and only row 1 lacks ItemIsEnabled. Any difference
        // between the pictures comes from that flag, not from the check mark.
        item->setFlags(row == 0 ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsUserCheckable);
        model.setItem(row, 0, item);
    }
    QTableView view;
    view.setItemDelegate(new CheckBoxDelegate(&view));
    view.setModel(&model);
    view.resize(200, 120);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The viewport is grabbed rather than the whole view, because visualRect counts from the
    // viewport's corner and is used to crop the image.
    const QImage image = view.viewport()->grab().toImage();
    const QRect enabled = view.visualRect(model.index(0, 0));
    const QRect disabled = view.visualRect(model.index(1, 0));
    // Same state, different look: the second one is drawn disabled.
    QCOMPARE(enabled.size(), disabled.size());
    // Images of different size are unequal whatever they show, so this comparison means something
    // only after the size check.
    QVERIFY(image.copy(enabled) != image.copy(disabled));
}

void TestDelegates::headerSectionToggles()
{
    HeaderModel model;
    QTableView view;
    auto *header = new CheckBoxHeaderView(Qt::Horizontal, &view);
    view.setHorizontalHeader(header);
    view.setModel(&model);
    view.resize(400, 150);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const auto clickSection = [&](int section) {
        const int x = header->sectionViewportPosition(section) + 4; // off the indicator: anywhere counts
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, header->height() / 2));
    };
    // The first click writes true and the second false, which shows that a click inverts the state
    // instead of just setting it.
    clickSection(1);
    QCOMPARE(model.checked.value(1), true);
    clickSection(1);
    QCOMPARE(model.checked.value(1), false);
    clickSection(0);
    clickSection(2);
    // contains() is used because value(0) would be false both for a section never written and for
    // one written as false.
    QVERIFY(!model.checked.contains(0));
    QVERIFY(!model.checked.contains(2));
}

void TestDelegates::comboChoices()
{
    QStandardItemModel model(2, 1);
    model.setData(model.index(0, 0), QStringLiteral("A"));
    model.setData(model.index(1, 0), QStringLiteral("Z"));
    ComboBoxDelegate delegate;
    delegate.items() << ComboBoxDelegate::Item{QStringLiteral("A"), 1} << ComboBoxDelegate::Item{QStringLiteral("B"), 2};
    QWidget parent;
    // The editor is a child of parent but is declared after it, so the unique_ptr deletes it first
    // and it drops out of the parent's child list. In the reverse order it would be deleted twice.
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0)));
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    QVERIFY(combo);

    delegate.setEditorData(combo, model.index(0, 0));
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->currentText(), QStringLiteral("A"));
    // Closes the list of choices if loading the editor has opened it; with no list open the call
    // changes nothing.
    combo->hidePopup();
    combo->setCurrentIndex(1);
    // Index 1 is the item with text "B" and value 2. One commit writes both: the text as display
    // data and the 2 under Qt::UserRole.
    delegate.setModelData(combo, &model, model.index(0, 0));
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("B"));
    QCOMPARE(model.data(model.index(0, 0), Qt::UserRole), QVariant(2));

    // A text that matches no choice opens on the first.
    delegate.setEditorData(combo, model.index(1, 0));
    // "Z" is neither "A" nor "B". The box stood on index 1 from the step before, so 0 shows that
    // loading moved it and did not leave the old choice.
    QCOMPARE(combo->currentIndex(), 0);
    combo->hidePopup();

    QStyleOptionViewItem option;
    option.rect = QRect(10, 20, 120, 24);
    delegate.updateEditorGeometry(combo, option, model.index(0, 0));
    QCOMPARE(combo->geometry(), option.rect);
}

void TestDelegates::rowHeightFollowsTemplate_data()
{
    QTest::addColumn<bool>("adjust");
    QTest::newRow("adjusting") << true;
    QTest::newRow("not adjusting") << false;
}

void TestDelegates::rowHeightFollowsTemplate()
{
    QFETCH(bool, adjust);
    QStandardItemModel model(3, 1);
    QTableView view;
    view.setModel(&model);
    // Read before the delegate is installed, so it is the height that must survive when adjusting
    // is off.
    const int defaultHeight = view.verticalHeader()->defaultSectionSize();
    auto *delegate = new TallDelegate(&view);
    delegate->setAdjustRowHeight(adjust);
    view.setItemDelegateForColumn(0, delegate);
    // The template need not exist as soon as the delegate is set; the macro keeps the event loop
    // running until it does.
    QTRY_VERIFY(delegate->templateWidget());
    QWidget *cell = delegate->templateWidget();
    QVERIFY(cell->isHidden());
    // The margins add 80 pixels of height, which moves the size hint away from the default row
    // height.
    cell->layout()->setContentsMargins(0, 40, 0, 40);
    const int tall = cell->sizeHint().height();
    // If both heights were equal, the final comparison would pass with adjusting on or off and
    // prove nothing.
    QVERIFY(tall != defaultHeight);
    // What the layout tells its widget after a change.
    QEvent layoutRequest(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(cell, &layoutRequest);
    QTRY_COMPARE(view.verticalHeader()->defaultSectionSize(), adjust ? tall : defaultHeight);
}

void TestDelegates::hotKeyCellsKeepMargins()
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QStringLiteral("Ctrl+S"));
    QTableView view;
    auto *delegate = new HotKeyDelegate(&view);
    view.setItemDelegateForColumn(0, delegate);
    view.setModel(&model);
    view.setColumnWidth(0, 200);
    view.resize(300, 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(delegate->templateWidget());
    view.viewport()->update();
    const QRect cell = view.visualRect(model.index(0, 0));
    // The template keeps 6 pixels free at the left and right and none above or below: a cell W
    // wide gives a template of W - 12 at full height.
    QTRY_COMPARE(delegate->templateWidget()->size(), cell.marginsRemoved(QMargins(6, 0, 6, 0)).size());
    auto *shown = qobject_cast<QKeySequenceEdit *>(delegate->templateWidget());
    QCOMPARE(shown->keySequence(), QKeySequence(QStringLiteral("Ctrl+S")));

    QStyleOptionViewItem option;
    option.rect = cell;
    // The viewport is the parent so that the editor's geometry and the cell rectangle share one
    // coordinate system.
    QWidget *editor = delegate->createEditor(view.viewport(), option, model.index(0, 0));
    delegate->updateEditorGeometry(editor, option, model.index(0, 0));
    QCOMPARE(editor->geometry(), cell.adjusted(6, 0, -6, 0));
    // The test made this editor itself, not through the view's own editing, so it also has to
    // delete it.
    delete editor;
}

void TestDelegates::firstClickReachesControlInCell()
{
    QStandardItemModel model(1, 1);
    QTableView view;
    auto *delegate = new TallDelegate(&view);
    view.setItemDelegateForColumn(0, delegate);
    view.setModel(&model);
    view.setColumnWidth(0, 200);
    view.verticalHeader()->setDefaultSectionSize(60);
    view.resize(300, 150);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(delegate->templateWidget());

    const QModelIndex index = model.index(0, 0);
    // No editor covers the cell yet, so the click goes to the viewport. It has to open the editor
    // before mouseClick returns, because indexWidget is read straight afterwards.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(view, index));
    QWidget *editor = view.indexWidget(index);
    QVERIFY(editor);
    auto *button = editor->findChild<QPushButton *>();
    QVERIFY(button);
    // The spy can be attached only now, since the button did not exist before the click. It still
    // counts one click because the delegate passes the click on later, from the event loop that
    // QTRY_COMPARE runs.
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTRY_COMPARE(clicked.count(), 1);
}

// An empty typed text skips the typing step, so those rows show what loading and committing do to
// a value. With the range 0 to 10000, 20000 becomes 10000 and -1 becomes 0; 1.23456 is rounded to
// 1.235.
void TestDelegates::doubleSpinBoxCommits_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("typed"); // left in the editor without Enter
    QTest::addColumn<double>("written");
    QTest::newRow("value kept") << 2.5 << QString() << 2.5;
    QTest::newRow("above the range is clamped") << 20000.0 << QString() << 10000.0;
    QTest::newRow("below the range is clamped") << -1.0 << QString() << 0.0;
    QTest::newRow("three decimals") << 1.23456 << QString() << 1.235;
    QTest::newRow("typed text is taken in") << 1.0 << QString("7.25") << 7.25;
}

void TestDelegates::doubleSpinBoxCommits()
{
    QFETCH(double, stored);
    QFETCH(QString, typed);
    QFETCH(double, written);

    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), stored, Qt::EditRole);
    DoubleSpinBoxDelegate delegate(nullptr, 0, 10000);
    QWidget parent;
    QStyleOptionViewItem option;
    option.rect = QRect(3, 4, 50, 20);
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, option, model.index(0, 0)));
    auto *spin = qobject_cast<QDoubleSpinBox *>(editor.get());
    QVERIFY(spin);
    QVERIFY(!spin->hasFrame());
    QCOMPARE(spin->decimals(), 3);
    QCOMPARE(spin->singleStep(), 1.0);
    delegate.updateEditorGeometry(spin, option, model.index(0, 0));
    QCOMPARE(spin->geometry(), option.rect);
    delegate.setEditorData(spin, model.index(0, 0));
    if (!typed.isEmpty()) {
        auto *line = spin->findChild<QLineEdit *>();
        // Selecting everything makes the keys replace the loaded number; otherwise they would be
        // added to its text.
        line->selectAll();
        QTest::keyClicks(line, typed);
    }
    delegate.setModelData(spin, &model, model.index(0, 0));
    QCOMPARE(model.data(model.index(0, 0), Qt::EditRole).toDouble(), written);

    // A new range reaches editors made afterwards only.
    delegate.setRange(-5, 5);
    // The editor made earlier keeps its maximum of 10000 after setRange; the -5 is seen only on
    // one created after the call.
    QCOMPARE(spin->maximum(), 10000.0);
    std::unique_ptr<QWidget> second(delegate.createEditor(&parent, option, model.index(0, 0)));
    QCOMPARE(qobject_cast<QDoubleSpinBox *>(second.get())->minimum(), -5.0);
}

QCNC_TEST(TestDelegates)
#include "TestDelegates.moc"
