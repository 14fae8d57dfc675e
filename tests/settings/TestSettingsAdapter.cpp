/*
 * Runs SettingsAdapter through set-up, load and save, using small forms in place of real dialogs.
 * A form hands out a struct of widgets through a getter, setup() turns it into binders to one
 * MainSettings object, and loadAll() and saveAll() then run those binders and go on to the child
 * forms. Journal forms write each step into a shared string list to prove the order, while the
 * panel form uses real widgets to prove that values arrive. The last tests cover the filter that
 * stores "~" where the widget shows "Continuously". Set-up has to come before loading or saving,
 * and again whenever the settings object changes.
 */
#include "settings/MainSettings.h"
#include "settings/ui/SettingsAdapter.h"
#include "tests/support/TestRegistry.h"

#include <QCheckBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {

// A binder that writes its loads and saves into a shared journal.
class JournalBinder : public ui_binders::UIBinder
{
public:
    // The journal is borrowed, so it has to outlive the binder; the tests declare it before the
    // forms.
    JournalBinder(QStringList *journal, QString name) : m_journal(journal), m_name(std::move(name)) {}
    void load() override { *m_journal << QStringLiteral("load ") + m_name; }
    void save() override { *m_journal << QStringLiteral("save ") + m_name; }

private:
    QStringList *m_journal;
    QString m_name;
};

struct UiJournal
{
    QString name;
};

// A form of the tree whose binders only write the journal.
class JournalForm : public SettingsAdapter<UiJournal>
{
public:
    // The base class is constructed before m_ui, so it receives a getter to call later instead of
    // a finished pointer.
    JournalForm(QStringList *journal, const QString &name)
        : SettingsAdapter<UiJournal>([this]() { return &m_ui; })
        , m_journal(journal)
    {
        m_ui.name = name;
    }
    QList<ui_binders::UIBinder *> getBinders(UiJournal *ui, MainSettings *) override
    {
        // The hooks capture copies of the pointer and the name, so they need neither the form nor
        // its ui struct when they run.
        QStringList *journal = m_journal;
        const QString name = ui->name;
        return {(new JournalBinder(journal, name))
                    ->setAfterLoad([journal, name]() { *journal << QStringLiteral("after load ") + name; })
                    ->setAfterSave([journal, name]() { *journal << QStringLiteral("after save ") + name; })};
    }
    QList<SettingsAdapterBase *> getChildAdapters() override { return children; }

    // Borrowed forms, filled in by a test before setup(), which reads them through
    // getChildAdapters().
    QList<SettingsAdapterBase *> children;

private:
    UiJournal m_ui;
    QStringList *m_journal;
};

// Plain pointers without ownership: the widgets are children of the PanelForm, which deletes them
// as their QWidget parent.
struct UiPanel
{
    QCheckBox *check;
    QSpinBox *spin;
};

// A panel as forms are written: a check box, a hook, a spin box.
class PanelForm : public QWidget, public SettingsAdapter<UiPanel>
{
public:
    PanelForm()
        : SettingsAdapter<UiPanel>([this]() { return m_ui.get(); })
    {
        m_ui = std::make_unique<UiPanel>(UiPanel{new QCheckBox(this), new QSpinBox(this)});
        // QSpinBox clamps to its range, so font sizes used in these tests have to stay within 1 to
        // 50 or they would come back changed.
        m_ui->spin->setRange(1, 50);
    }
    QList<ui_binders::UIBinder *> getBinders(UiPanel *ui, MainSettings *settings) override
    {
        // The order of the list is the order of the run. The middle binder has no widget and
        // serves only to carry a hook, which can rely on the check box being loaded but not on the
        // spin box.
        return {ui_binders::checked(ui->check, &settings->autoLine),
                (new ui_binders::UIBinder)->setAfterLoad([this, ui]() { hookSaw = ui->check->isChecked(); }),
                ui_binders::value(ui->spin, &settings->fontSize)};
    }
    UiPanel *ui() const { return m_ui.get(); }
    // What the hook found: the check box is loaded before it runs.
    bool hookSaw = false;

private:
    std::unique_ptr<UiPanel> m_ui;
};

} // namespace

class TestSettingsAdapter : public QObject
{
    Q_OBJECT
private slots:
    void treeIsWalkedDepthFirst();
    void childListKeepsOrderWithoutDoubles();
    void formWithoutBindersDoesNothing();
    void bindersRunWithTheirHooksInOrder();
    void setupRebindsToAnotherSettingsObject();
    void resetToDefaults();
    void setupWithoutFormGetterLeavesTheListsAlone();
    void stepText_data();
    void stepText();
    void stepList();
};

void TestSettingsAdapter::treeIsWalkedDepthFirst()
{
    QStringList journal;
    JournalForm root(&journal, QStringLiteral("R"));
    JournalForm a(&journal, QStringLiteral("A"));
    JournalForm a1(&journal, QStringLiteral("A1"));
    JournalForm b(&journal, QStringLiteral("B"));
    root.children = {&a, &b};
    a.children = {&a1};
    MainSettings settings;
    root.setup(&settings);
    // Only the root was set up, so a binder in the grandchild proves that set-up goes down the
    // whole tree.
    QCOMPARE(a1.binders().size(), 1);

    root.saveAll();
    // A form's own binder and its hook come first, then each child with its whole subtree. A1
    // before B is what tells this from a walk level by level.
    QCOMPARE(journal, QStringList({"save R", "after save R", "save A", "after save A", "save A1", "after save A1",
                                   "save B", "after save B"}));
    journal.clear();
    root.loadAll();
    QCOMPARE(journal, QStringList({"load R", "after load R", "load A", "after load A", "load A1", "after load A1",
                                   "load B", "after load B"}));
}

void TestSettingsAdapter::childListKeepsOrderWithoutDoubles()
{
    QStringList journal;
    JournalForm root(&journal, QStringLiteral("R"));
    JournalForm a(&journal, QStringLiteral("A"));
    JournalForm b(&journal, QStringLiteral("B"));
    JournalForm c(&journal, QStringLiteral("C"));
    root.addChildAdapters({&a});
    // The second a and the second c are skipped and first positions count, which leaves a, c, b.
    root.addChildAdapters({&a, &c, &b, &c});
    QCOMPARE(root.childAdapters(), QList<SettingsAdapterBase *>({&a, &c, &b}));
    // Repeated and null entries in the removal list are tolerated; c goes once and the order of
    // the rest stays.
    root.removeChildAdapters({&c, &c, nullptr});
    QCOMPARE(root.childAdapters(), QList<SettingsAdapterBase *>({&a, &b}));

    // A set-up adds the form's own children after those added before.
    root.children = {&b, &c};
    MainSettings settings;
    root.setup(&settings);
    // b is known already and keeps its place, so only c is appended.
    QCOMPARE(root.childAdapters(), QList<SettingsAdapterBase *>({&a, &b, &c}));
    QCOMPARE(c.binders().size(), 1);
}

void TestSettingsAdapter::formWithoutBindersDoesNothing()
{
    struct Empty : SettingsAdapter<UiJournal>
    {
        // Here a getter exists but returns null, unlike the test further down that passes no
        // getter at all.
        Empty() : SettingsAdapter<UiJournal>([]() { return nullptr; }) {}
        QList<ui_binders::UIBinder *> getBinders(UiJournal *, MainSettings *) override { return {}; }
    } empty;
    MainSettings settings;
    QSignalSpy changed(settings.autoLine.events(), &AttrEvents::changed);
    empty.setup(&settings);
    empty.loadAll();
    empty.saveAll();
    QVERIFY(empty.binders().isEmpty());
    QCOMPARE(changed.count(), 0);
}

void TestSettingsAdapter::bindersRunWithTheirHooksInOrder()
{
    MainSettings settings;
    settings.autoLine.setValue(true);
    settings.fontSize.setValue(14);
    PanelForm panel;
    panel.setup(&settings);
    panel.loadAll();
    // hookSaw starts as false, so true shows both that the hook ran and that the check box had its
    // value by then.
    QVERIFY(panel.hookSaw);
    QCOMPARE(panel.ui()->spin->value(), 14);

    panel.ui()->check->setChecked(false);
    panel.ui()->spin->setValue(20);
    panel.saveAll();
    QVERIFY(!settings.autoLine.value());
    QCOMPARE(settings.fontSize.value(), 20);
}

void TestSettingsAdapter::setupRebindsToAnotherSettingsObject()
{
    MainSettings first;
    first.fontSize.setValue(12);
    MainSettings second;
    second.fontSize.setValue(30);
    PanelForm panel;
    panel.setup(&first);
    panel.loadAll();
    QCOMPARE(panel.ui()->spin->value(), 12);

    // The new binders must replace the old ones. If those for the first object remained, the save
    // below would write 31 there too, and the check for 12 would fail.
    panel.setup(&second);
    panel.loadAll();
    QCOMPARE(panel.ui()->spin->value(), 30);
    panel.ui()->spin->setValue(31);
    panel.saveAll();
    QCOMPARE(second.fontSize.value(), 31);
    QCOMPARE(first.fontSize.value(), 12);

    // Set-up alone does not load: the spin box still shows 31, and the save carries that value
    // into the first object.
    panel.setup(&first);
    panel.saveAll();
    QCOMPARE(first.fontSize.value(), 31);
}

void TestSettingsAdapter::resetToDefaults()
{
    // As the settings dialog does it: shown from a default object, kept
    // only when the user takes them over.
    MainSettings application;
    application.autoLine.setValue(false);
    application.fontSize.setValue(40);
    PanelForm panel;
    panel.setup(&application);
    panel.loadAll();

    std::unique_ptr<MainSettings> defaults(MainSettings::createDefault());
    panel.setup(defaults.get());
    panel.loadAll();
    // Rebinding has to come before the default object is destroyed, because the binders were made
    // with pointers to its attributes. The widgets keep the defaults they show, while the
    // application object still holds 40 until saveAll().
    panel.setup(&application);
    defaults.reset();
    QVERIFY(panel.ui()->check->isChecked());
    QCOMPARE(panel.ui()->spin->value(), 11);
    QCOMPARE(application.fontSize.value(), 40);

    panel.saveAll();
    QVERIFY(application.autoLine.value());
    QCOMPARE(application.fontSize.value(), 11);
}

void TestSettingsAdapter::setupWithoutFormGetterLeavesTheListsAlone()
{
    QStringList journal;
    struct NoGetter : SettingsAdapter<UiJournal>
    {
        NoGetter() : SettingsAdapter<UiJournal>(nullptr) {}
        QList<ui_binders::UIBinder *> getBinders(UiJournal *, MainSettings *) override { return {}; }
    } broken;
    JournalForm child(&journal, QStringLiteral("child"));
    broken.addChildAdapters({&child});
    MainSettings settings;
    // Has to be registered before setup() logs the message. It also makes the test fail if the
    // message does not come.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("without a form getter")));
    broken.setup(&settings);
    // Set-up stops before it reaches the children: the one added by hand stays listed but gets no
    // binders.
    QCOMPARE(broken.childAdapters().size(), 1);
    QVERIFY(child.binders().isEmpty());
}

void TestSettingsAdapter::stepText_data()
{
    QTest::addColumn<QString>("fromWidget");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("the display text") << "Continuously" << "~" << "Continuously";
    QTest::newRow("a step") << "0.1" << "0.1" << "0.1";
    // The one row that does not come back as entered: "~" is stored as it is, and reading turns it
    // into the display text.
    QTest::newRow("a literal tilde") << "~" << "~" << "Continuously";
    QTest::newRow("empty") << "" << "" << "";
    // The display text is matched with case, so this spelling passes through as ordinary text.
    QTest::newRow("other case") << "continuously" << "continuously" << "continuously";
}

void TestSettingsAdapter::stepText()
{
    QFETCH(QString, fromWidget);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    MainSettings settings;
    settings_adapter::StepFilter<QString> filter(&settings.moveOnHoldStep);
    filter.set(fromWidget);
    QCOMPARE(settings.moveOnHoldStep.value(), stored);
    QCOMPARE(filter.get(), shown);
}

void TestSettingsAdapter::stepList()
{
    MainSettings settings;
    // No binder takes this filter over, so the test deletes it itself further down.
    auto *filter = new settings_adapter::StepFilter<QStringList>(&settings.jogSteps);
    // The default list stores "~" and shows the display text.
    QCOMPARE(filter->get().first(), QStringLiteral("Continuously"));
    QCOMPARE(settings.jogSteps.value().first(), QStringLiteral("~"));

    const QStringList given{QStringLiteral("0.5"), QStringLiteral("2"), QStringLiteral("Continuously")};
    QSignalSpy changed(settings.jogSteps.events(), &AttrEvents::changed);
    filter->set(given);
    QCOMPARE(settings.jogSteps.value(), QStringList({"0.5", "2", "~"}));
    QCOMPARE(filter->get(), given);
    // The list is converted before it is compared: "Continuously" becomes "~", the result equals
    // the stored list, and the count stays at one.
    filter->set(given);
    QCOMPARE(changed.count(), 1);
    filter->set(QStringList());
    QCOMPARE(settings.jogSteps.value(), QStringList());
    QCOMPARE(filter->get(), QStringList());

    delete filter;

    // A binder with the filter owns it.
    QComboBox box;
    // The box has no items, and setCurrentText() puts free text only into an editable box.
    box.setEditable(true);
    box.setCurrentText(QStringLiteral("Continuously"));
    settings.moveOnHoldStep.setValue(QStringLiteral("0.01"));
    // The box and the settings are declared before the binder, so they are still alive when it is
    // destroyed.
    std::unique_ptr<ui_binders::UIBinder> binder(new ui_binders::CurrentText<QComboBox, QString>(
        &box, new settings_adapter::StepFilter<QString>(&settings.moveOnHoldStep)));
    binder->save();
    QCOMPARE(settings.moveOnHoldStep.value(), QStringLiteral("~"));
}

QCNC_TEST(TestSettingsAdapter)
#include "TestSettingsAdapter.moc"
