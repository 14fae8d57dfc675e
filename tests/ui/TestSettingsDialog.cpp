/*
 * Runs the real main window against a fake board and checks how values travel between the stored
 * settings, the settings dialog's widgets and "settings.ini". The tests share no state: each
 * builds its own WindowRig, usually seeds settings or database rows before the window is created,
 * opens the dialog through the window's menu action, edits widgets found by object name and closes
 * with OK or Cancel. What was stored is then read back from the settings object, from change
 * signals or from the file itself. The last test works differently: it walks the tree of widget
 * binders and compares what each numeric widget offers with the range its setting is read with.
 */
#include "controller/Controller.h"
#include "settings/MainSettings.h"
#include "settings/SettingsAttribute.h"
#include "tests/ui/WindowRig.h"
#include "tests/support/TestRegistry.h"
#include "ui/frmMain.h"
#include "tasks/MainExecutor.h"
#include "macros/Macro.h"
#include "macros/MacroManager.h"
#include "macros/ui/MacroListWidget.h"
#include "ui/MainView.h"
#include "ui/settings/MachineSettingsPage.h"
#include "ui/settings/SettingsDialogPages.h"
#include "ui/settings/MacrosTabsPage.h"
#include "ui/settings/ToolChangeMacrosSettingsPage.h"
#include "ui/settings/ShownValueBinder.h"
#include "ui/settings/frmSettings.h"
#include "tools/ui/frmAtc.h"
#include "ui/properties/frmCncProperties.h"
#include "ui_frmAtc.h"
#include "ui_frmMain.h"
#include "ui_ToolChangeMacrosSettingsPage.h"
#include "ui_MachineSettingsPage.h"
#include "ui_frmSettings.h"
#include "widgets/SliderBox.h"

#include <QDoubleSpinBox>
#include <QIntValidator>

#include "controller/CncInfo.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QSettings>
#include <QDir>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QComboBox>
#include <QTableWidget>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using uitest::WindowRig;

namespace {

// Goes through the menu action, so the window's own opening code runs, loading of stored values
// included. rig.create() must have run before, because the window is dereferenced. The dialog is
// looked up as a child of the window, so a second opening returns the same object; callers check
// the result for null.
frmSettings *openSettings(WindowRig &rig)
{
    rig.window->findChild<QAction *>(QStringLiteral("actServiceSettings"))->trigger();
    return rig.window->findChild<frmSettings *>();
}

// Searches the whole tree below the dialog, so widgets on pages not in front are found too. The
// class counts as well as the name: asking for a QSpinBox does not find a QDoubleSpinBox of that
// name, and the result is then null. Most callers use it unchecked, so the name and class must
// match the form.
template<typename W>
W *child(QWidget *dialog, const char *name)
{
    return dialog->findChild<W *>(QLatin1String(name));
}

// A file that cannot be opened gives an empty array, the same as an empty file. A test that
// compares two readings therefore first checks that the earlier one holds a line it knows.
QByteArray iniBytes()
{
    QFile file(MainSettings::settingsFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of a key as the main window wrote it into "settings.ini".
QString iniValue(const QString &key)
{
    // The result is text whatever the setting's type, so a bool compares as "true" or "false" and
    // 7.5 as "7.5". A key that is not in the file gives an empty string.
    return QSettings(MainSettings::settingsFilePath(), QSettings::IniFormat).value(key).toString();
}

// Puts the given "settings.ini" lines into the rig's settings.
bool loadIni(WindowRig &rig, const testsupport::TempDir &dir, const QByteArray &lines)
{
    // QSettings treats keys in the [General] section as keys without a group, so a line such as
    // "arcLength=0.5" is found under its plain name. Call this before rig.create(), so that the
    // window starts with these values.
    if (!dir.write(QStringLiteral("given.ini"), "[General]\n" + lines))
        return false;
    rig.settings->load(dir.filePath(QStringLiteral("given.ini")));
    return true;
}

// "widget.property", or "widget.hidden" for the widget's own hidden state
// (a widget on a page not in front is never visible).
QVariant shownState(QWidget *dialog, const QString &path)
{
    // Splits at the first point: "txtArcDegree.enabled" gives the widget txtArcDegree and the
    // property "enabled".
    const QString name = path.section(QLatin1Char('.'), 0, 0);
    const QString property = path.section(QLatin1Char('.'), 1);
    auto *widget = dialog->findChild<QWidget *>(name);
    // Returning a text instead of a null value makes the caller's comparison fail with the missing
    // widget's name in its output.
    if (!widget)
        return QStringLiteral("no widget %1").arg(name);
    if (property == QLatin1String("hidden"))
        return widget->isHidden();
    // The value keeps the property's own type, so the expected value in a data row should have it
    // too: an int for a QSpinBox, a double for a QDoubleSpinBox. An unknown property gives an
    // invalid QVariant, which equals none of the expected values.
    return widget->property(property.toLatin1().constData());
}

// "index" is an SQL keyword, hence the back quotes. The controller is NULL, so the row belongs to
// no particular controller. The tests insert these rows before the window is created, and the task
// macro lists can then show them.
const char *userMacroSql = "INSERT INTO macros (controller_id, uuid, name, `index`, description, script, hidden, show) "
                           "VALUES (NULL, :uuid, :name, 9, '', 'G4 P0', 0, 1)";

} // namespace

// The settings dialog opened from the Service menu of the running main
// window against the fake board: its categories, OK storing what changed and
// writing "settings.ini", Cancel and "Set to defaults" storing nothing, and
// the connection check that keeps the dialog open.
class TestSettingsDialog : public QObject
{
    Q_OBJECT
private slots:
    void categoriesShowTheirPages();
    // Qt Test pairs a slot ending in "_data" with the slot of the same name without it and runs
    // that one once for each row. Renaming one of the two without the other leaves the test
    // without its rows.
    void bindersShowAndStore_data();
    void bindersShowAndStore();
    void arcModeLoadedOverTheOperatorsChoice();
    void okStoresWhatChanged();
    void reopenedDialogShowsWhatIsStored();
    void dialogIsBuiltOnceTheWindowShows();
    void menuDialogsAreBuiltOnceTheWindowShows();
    void cancelAndDefaultsStoreNothing();
    void defaultsThenOkKeepUnboundContent();
    void taskMacroListsFollowTheirBoxes();
    void macroListsKeepWhatTheyCannotShow_data();
    void macroListsKeepWhatTheyCannotShow();
    void latheCommandsStoredForTheLathe();
    void keyboardControlOutOfReachWhileRunning();
    void incompleteAddressKeepsTheDialogOpen();
    void controllerBackup();
    void storedRangesAreTheWidgetsRanges();
};

// Checks that the category list and the page stack have the same order: row i must show page i,
// and the page's group box must carry the row's text. Other tests lean on this when they use a
// page's index in the stack as a row number.
void TestSettingsDialog::categoriesShowTheirPages()
{
    WindowRig rig;
    rig.create();
    // A system language that writes a decimal comma.
    const QLocale systemLocale;
    // The window has not been shown yet, so the dialog is built by the opening below, and its
    // widgets take the default locale in force at that moment.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QPointer<frmSettings> dialog = openSettings(rig);
    // Restored before the first check, since a failing QVERIFY leaves the function at once and
    // would otherwise carry the German locale into the tests that follow.
    QLocale::setDefault(systemLocale);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    Ui::frmSettings *form = dialog->form();
    QStringList rows;
    for (int i = 0; i < form->listCategories->count(); ++i)
        rows << form->listCategories->item(i)->text();
    // Compares names and order together. A new category must be added here at its place, and rows
    // chosen by number elsewhere, such as 2 for "Machine information", have to be looked at again.
    QCOMPARE(rows, (QStringList{"Connection", "Sender", "Machine information", "Syslog", "Z Probe", "Control",
                                "Macros", "Macro calls", "Background tasks", "Heightmap", "Parser", "Visualizer",
                                "Tool models", "Console", "Panels", "Appearance", "Colors", "Keyboard control",
                                "Security", "Settings backup"}));
    QCOMPARE(form->stackedWidget->currentIndex(), 0);
    // Runs from the last row, 19, down to 0. The dialog opens on page 0, so starting there would
    // choose the row already current and prove nothing; this way each step changes the page.
    for (int i = rows.size() - 1; i >= 0; --i) {
        form->listCategories->setCurrentRow(i);
        QCOMPARE(form->stackedWidget->currentIndex(), i);
        QGroupBox *box = form->stackedWidget->currentWidget()->findChild<QGroupBox *>();
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->title(), rows.at(i));
        // For a person to look at: each page as the dialog shows it.
        QDir().mkpath(QStringLiteral("screenshots"));
        // The number is padded to two digits, so page 3 becomes "settings-03.png" and the files
        // sort in page order. The folder is relative to the working directory.
        dialog->grab().save(QStringLiteral("screenshots/settings-%1.png").arg(i, 2, 10, QLatin1Char('0')));
    }
    // Numbers use a point whatever the system's language.
    QCOMPARE(child<QDoubleSpinBox>(dialog, "txtProbePlateThickness")->text(), QStringLiteral("19.35"));
    // With the German locale in use this would read "5,00".
    QCOMPARE(child<QDoubleSpinBox>(dialog, "txtArcDegree")->text(), QStringLiteral("5.00"));
    form->cmdCancel->click();
    // The QPointer turns null if the dialog is destroyed, so the wait ends whether closing hides
    // the dialog or deletes it, and the lambda does not touch a dangling pointer.
    QVERIFY(rig.waitFor([&dialog]() { return !dialog || !dialog->isVisible(); }));
}

// Covers both sides of OK: the two edited values are stored, announced and written, while no
// setting whose widget was left alone announces a change.
void TestSettingsDialog::okStoresWhatChanged()
{
    WindowRig rig;
    rig.create();
    QVERIFY(rig.open());
    // A first OK: the main window stores its own layout states with it.
    QPointer<frmSettings> first = openSettings(rig);
    QVERIFY(first);
    // Gets the layout states stored before the counting starts, so that they do not appear among
    // the keys collected further down.
    first->form()->cmdOK->click();
    QVERIFY(rig.waitFor([&first]() { return !first || !first->isVisible(); }));
    frmSettings *dialog = openSettings(rig);
    QVERIFY(dialog);
    // The first spy watches a setting that is edited, the other two watch settings on untouched
    // widgets and must stay silent.
    QSignalSpy period(rig.settings->queryStateTime.events(), &AttrEvents::changed);
    QSignalSpy tcp(rig.settings->tcpIP.events(), &AttrEvents::changed);
    QSignalSpy type(rig.settings->machineType.events(), &AttrEvents::changed);
    child<QSpinBox>(dialog, "txtQueryStateTime")->setValue(200);
    child<QComboBox>(dialog, "comboBoxLogSeverity")->setCurrentIndex(3);
    // Still the default: editing a widget alone stores nothing before OK.
    QCOMPARE(rig.settings->queryStateTime.value(), 40);

    // Every setting that announces a change on OK, by key.
    QStringList announced;
    for (Attribute *attribute : rig.settings->attributes()) {
        // The key is only known to a SavedAttribute. Another kind of attribute is listed as "?",
        // so a change it announces still makes the comparison below fail instead of passing
        // unnoticed.
        const auto *saved = dynamic_cast<const SavedAttribute *>(attribute);
        const QString key = saved ? saved->boundKey() : QStringLiteral("?");
        // Connected after the edits and just before OK, so the list holds only what OK itself sets
        // off. The key is captured by value because the variable ends with each turn of the loop.
        connect(attribute->events(), &AttrEvents::changed, dialog, [&announced, key]() { announced << key; });
    }

    dialog->form()->cmdOK->click();
    rig.drain();
    QCOMPARE(rig.settings->queryStateTime.value(), 200);
    QCOMPARE(rig.settings->syslogSeverity.value(), 3);
    QCOMPARE(period.count(), 1);
    QCOMPARE(tcp.count() + type.count(), 0);
    // Only the two changed keys; the untouched pages announce nothing.
    announced.sort();
    // Sorted first, so the order in which pages store does not matter. Duplicates stay in the
    // list, so a setting announced twice fails here as well.
    QCOMPARE(announced, (QStringList{"queryStateTime", "syslogSeverity"}));
    // The main window wrote the file.
    const QByteArray ini = iniBytes();
    QVERIFY2(ini.contains("queryStateTime=200"), ini.constData());
    QVERIFY(!dialog->isVisible());
}

void TestSettingsDialog::reopenedDialogShowsWhatIsStored()
{
    // Built once, the dialog is kept between openings; each opening shows
    // what a new dialog would: the stored values, the first page, the
    // tables as stored, no edit of an opening before.
    WindowRig rig;
    rig.create();
    QPointer<frmSettings> dialog = openSettings(rig);
    QVERIFY(dialog);
    Ui::frmSettings *form = dialog->form();
    child<QSpinBox>(dialog, "txtQueryStateTime")->setValue(250);
    // Leaves page 0, so that finding page 0 in front after the second opening shows a real reset.
    form->listCategories->setCurrentRow(form->stackedWidget->indexOf(form->pageMacros));
    QTableWidget *toolChange = form->pageMacros->toolChangeMacrosPage()->form()->tableMacros;
    QVERIFY(toolChange->rowCount() > 0);
    // Read before the edit, as the text the table has to return to once the edit is dropped.
    const QString stored = toolChange->item(0, 2)->text();
    toolChange->item(0, 2)->setText(QStringLiteral("an edit dropped with Cancel"));
    QVERIFY(form->pageMacros->toolChangeMacrosPage()->hasUnsavedEdits());
    form->cmdCancel->click();
    QVERIFY(rig.waitFor([&dialog]() { return !dialog->isVisible(); }));
    // Changed while the dialog is hidden. 70 is neither the dropped edit (250) nor the default
    // (40), so the value shown next tells which source the dialog used.
    rig.settings->queryStateTime.setValue(70);

    QCOMPARE(openSettings(rig), dialog.data());
    QVERIFY(dialog->isVisible());
    QCOMPARE(form->stackedWidget->currentIndex(), 0);
    QCOMPARE(child<QSpinBox>(dialog, "txtQueryStateTime")->value(), 70);
    QCOMPARE(toolChange->item(0, 2)->text(), stored);
    QVERIFY(!form->pageMacros->toolChangeMacrosPage()->hasUnsavedEdits());
    // OK without a new edit must leave 70 in place; a leftover 250 in the widget would be stored
    // here.
    form->cmdOK->click();
    QVERIFY(rig.waitFor([&dialog]() { return !dialog->isVisible(); }));
    QCOMPARE(rig.settings->queryStateTime.value(), 70);
}

void TestSettingsDialog::dialogIsBuiltOnceTheWindowShows()
{
    // The window builds the dialog once it has shown, so that the first
    // opening costs no more than a later one; that opening still shows the
    // values stored after the dialog was built.
    WindowRig rig;
    rig.create();
    // Creating the window is not enough to build the dialog; the build is tied to the window being
    // shown. Tests that never show the window therefore build the dialog in openSettings().
    QVERIFY(!rig.window->findChild<frmSettings *>());
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    // The build comes some time after the window is exposed, so it is waited for and not expected
    // at once.
    QVERIFY(rig.waitFor([&rig]() { return rig.window->findChild<frmSettings *>() != nullptr; }));
    QPointer<frmSettings> built = rig.window->findChild<frmSettings *>();
    QVERIFY(!built->isVisible());
    // Stored after the build, so a dialog filled only when it is built would still show the old
    // value.
    rig.settings->queryStateTime.setValue(90);

    QCOMPARE(openSettings(rig), built.data());
    QVERIFY(built->isVisible());
    QCOMPARE(built->form()->stackedWidget->currentIndex(), 0);
    QCOMPARE(child<QSpinBox>(built, "txtQueryStateTime")->value(), 90);
    built->form()->cmdCancel->click();
    QVERIFY(rig.waitFor([&built]() { return !built->isVisible(); }));
}

void TestSettingsDialog::menuDialogsAreBuiltOnceTheWindowShows()
{
    // The controller properties and the tools dialog too are built once the
    // window has shown, before any board is known; the menu then opens the
    // dialog built, which follows the board it meets.
    WindowRig rig;
    rig.create();
    QVERIFY(!rig.window->findChild<frmCncProperties *>());
    QVERIFY(!rig.window->findChild<frmAtc *>());
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    QVERIFY(rig.waitFor([&rig]() {
        return rig.window->findChild<frmCncProperties *>() && rig.window->findChild<frmAtc *>();
    }));
    QPointer<frmCncProperties> properties = rig.window->findChild<frmCncProperties *>();
    QPointer<frmAtc> tools = rig.window->findChild<frmAtc *>();
    QVERIFY(!properties->isVisible());
    QVERIFY(!tools->isVisible());

    // The board comes up only now, after both dialogs exist, so they cannot have taken anything
    // from it while being built.
    QVERIFY(rig.open());
    rig.window->form()->action_Properties->trigger();
    // Waits for the dialog's own management state and not just for visibility, so it is back at
    // Idle before the test closes it.
    QVERIFY(rig.waitFor([&properties]() { return properties->mgmtState() == frmCncProperties::Idle; }));
    QVERIFY(properties->isVisible());
    // Exactly one instance: the menu action must reuse the dialog built earlier, not add a second
    // one beside it.
    QCOMPARE(rig.window->findChildren<frmCncProperties *>().size(), 1);
    properties->reject();
    QVERIFY(rig.waitFor([&properties]() { return !properties->isVisible(); }));

    rig.window->form()->actionATC->trigger();
    QVERIFY(rig.waitFor([&tools]() { return tools->isVisible(); }));
    QCOMPARE(rig.window->findChildren<frmAtc *>().size(), 1);
    QCOMPARE(tools->form()->listWidgetAtc->currentRow(), 0);
    tools->reject();
    QVERIFY(rig.waitFor([&tools]() { return !tools->isVisible(); }));
    rig.drain();
}

// Follows three values through each answer to the defaults question and then through Cancel. The
// settings object and the file are checked separately, because a value could reach one without the
// other.
void TestSettingsDialog::cancelAndDefaultsStoreNothing()
{
    WindowRig rig;
    // All three seeds differ from the defaults (40, off and 50), so a reset shows in the widgets
    // and an unwanted store shows in the settings.
    rig.settings->queryStateTime.setValue(120);
    rig.settings->keyboardControl.setValue(true);
    rig.settings->heightmapProbingFeed.setValue(70);
    // Writes the file before the window exists, to have a known state to compare with at the end.
    QVERIFY(rig.settings->save());
    const QByteArray before = iniBytes();
    // Makes sure the file was really written; two empty readings would otherwise compare as equal
    // at the end.
    QVERIFY(before.contains("heightmapProbingFeed=70"));
    rig.create();
    QPointer<frmSettings> dialog = openSettings(rig);
    QVERIFY(dialog);
    auto *period = child<QSpinBox>(dialog, "txtQueryStateTime");
    QCheckBox *keyboard = dialog->form()->pageKeyboard->chkKeyboardControl;
    QCOMPARE(period->value(), 120);

    // No and Cancel leave the widgets alone; Yes shows the defaults without storing them.
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Cancel}) {
        // The answer has to be queued before the click, because the question is asked and answered
        // while the click is being handled. Each click uses up one answer.
        rig.answers << answer;
        dialog->form()->cmdDefaults->click();
        QCOMPARE(period->value(), 120);
        QVERIFY(keyboard->isChecked());
        QCOMPARE(dialog->form()->pageHeightmap->txtHeightMapProbingFeed->value(), 70);
    }
    rig.answers << QMessageBox::Yes;
    dialog->form()->cmdDefaults->click();
    QCOMPARE(rig.questions.last(), QStringLiteral("Reset settings to default values?"));
    QCOMPARE(period->value(), 40);
    QVERIFY(!keyboard->isChecked());
    QCOMPARE(dialog->form()->pageHeightmap->txtHeightMapProbingFeed->value(), 50);
    // The widget already shows 40 while the setting still holds 120: the defaults reach the
    // settings only with OK.
    QCOMPARE(rig.settings->queryStateTime.value(), 120);

    dialog->form()->cmdCancel->click();
    QVERIFY(rig.waitFor([&dialog]() { return !dialog || !dialog->isVisible(); }));
    QCOMPARE(rig.settings->queryStateTime.value(), 120);
    QCOMPARE(rig.settings->keyboardControl.value(), true);
    // Compared byte for byte, so Cancel may not write any other key either.
    QCOMPARE(iniBytes(), before);
}

// One field that does not pass its check must block the whole OK: the dialog stays open, goes to
// the page at fault and stores nothing. Once the field is corrected, the same dialog stores all
// pages together.
void TestSettingsDialog::incompleteAddressKeepsTheDialogOpen()
{
    WindowRig rig;
    rig.create();
    QPointer<frmSettings> dialog = openSettings(rig);
    QVERIFY(dialog);
    // Moves away from the connection page, so that finding page 0 in front afterwards shows that
    // the failed check brought it there.
    dialog->form()->listCategories->setCurrentRow(2);
    child<QComboBox>(dialog, "cboConnectionType")->setCurrentIndex(MainSettings::TCP);
    // Three of the four numbers of an IPv4 address, as when typing was broken off.
    child<QLineEdit>(dialog, "txtTCPIP")->setText(QStringLiteral("192.168.1"));
    child<QSpinBox>(dialog, "txtQueryStateTime")->setValue(300);

    dialog->form()->cmdOK->click();
    rig.drain();
    // The refused OK must neither delete the dialog nor hide it, hence the two checks.
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->form()->stackedWidget->currentIndex(), 0);
    QVERIFY(rig.questions.last().startsWith(QStringLiteral("IP address")));
    // Nothing stored, not even the other pages' values.
    QCOMPARE(int(rig.settings->connProtocol.value()), int(MainSettings::Serial));
    QCOMPARE(rig.settings->queryStateTime.value(), 40);

    // Only the address is corrected. The 300 typed earlier is still in its widget and is stored by
    // this second OK.
    child<QLineEdit>(dialog, "txtTCPIP")->setText(QStringLiteral("192.168.1.20"));
    dialog->form()->cmdOK->click();
    QVERIFY(rig.waitFor([&dialog]() { return !dialog || !dialog->isVisible(); }));
    QCOMPARE(rig.settings->tcpIP.value(), QStringLiteral("192.168.1.20"));
    QCOMPARE(rig.settings->queryStateTime.value(), 300);
}

void TestSettingsDialog::bindersShowAndStore_data()
{
    // Each row gives the lines of the file to load, the widget states expected on opening (as
    // shownState() paths) and the key texts expected in "settings.ini" after OK.
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QVariantMap>("shown");
    QTest::addColumn<QVariantMap>("written");

    // A stored value beyond what the field offers is read as the default
    // (and reported with the file): the field shows what is in force.
    QTest::newRow("probing feed above the maximum")
        << QByteArray("heightmapProbingFeed=123456\n")
        << QVariantMap{{"txtHeightMapProbingFeed.value", 50}}
        << QVariantMap{{"heightmapProbingFeed", "50"}};
    // The counterpart of the row above: 99999 is the last value taken as it is, while 123456 falls
    // back to 50, and OK then writes that 50.
    QTest::newRow("probing feed at the maximum")
        << QByteArray("heightmapProbingFeed=99999\n")
        << QVariantMap{{"txtHeightMapProbingFeed.value", 99999}}
        << QVariantMap{{"heightmapProbingFeed", "99999"}};
    // The mode only decides which of the two fields is enabled. The length of 0.5 is still shown
    // in its disabled field and is written back unchanged.
    QTest::newRow("arcs by angle")
        << QByteArray("arcDegreeMode=true\narcLength=0.5\narcDegree=7.5\n")
        << QVariantMap{{"radArcDegreeMode.checked", true}, {"radArcLengthMode.checked", false},
                       {"txtArcDegree.enabled", true}, {"txtArcLength.enabled", false},
                       {"txtArcDegree.value", 7.5}, {"txtArcLength.value", 0.5}}
        << QVariantMap{{"arcDegreeMode", "true"}, {"arcDegree", "7.5"}, {"arcLength", "0.5"}};
    QTest::newRow("arcs by length")
        << QByteArray("arcDegreeMode=false\narcLength=0.25\n")
        << QVariantMap{{"radArcDegreeMode.checked", false}, {"radArcLengthMode.checked", true},
                       {"txtArcDegree.enabled", false}, {"txtArcLength.enabled", true}}
        << QVariantMap{{"arcDegreeMode", "false"}, {"arcLength", "0.25"}};
    // The stored number is the position in the combo box, so 1 shows as "Labels". Three of the
    // four keys differ only in which way the box is set, so both states of a check box are
    // covered.
    QTest::newRow("panels and jog buttons")
        << QByteArray("panelJogButtons=1\npanelProbeVisible=true\npanelMacrosVisible=false\njogDiagonalButtonsVisible=false\n")
        << QVariantMap{{"cboPanelJogButtons.currentText", "Labels"}, {"chkTabProbe.checked", true},
                       {"chkPanelMacros.checked", false}, {"chkShowDiagonalButtons.checked", false}}
        << QVariantMap{{"panelJogButtons", "1"}, {"panelProbeVisible", "true"}, {"panelMacrosVisible", "false"}};
    QTest::newRow("sender, control, console and keyboard switches")
        << QByteArray("autoLine=false\ngCodeSequentialMode=true\nconfirmZeroWork=true\nshowUICommands=false\n"
                      "keyboardControl=true\n")
        << QVariantMap{{"chkAutoLine.checked", false}, {"chkSequentialMode.checked", true},
                       {"chkConfirmZeroWork.checked", true}, {"chkShowUICommands.checked", false},
                       {"chkKeyboardControl.checked", true}}
        << QVariantMap{{"autoLine", "false"}, {"gCodeSequentialMode", "true"}, {"keyboardControl", "true"}};
}

// A round trip without any edit: the text from the file is parsed, shown in the widgets, stored by
// OK and written again. A binder that rounds, clips or swaps a value shows up as a difference at
// one of the two comparisons.
void TestSettingsDialog::bindersShowAndStore()
{
    QFETCH(QByteArray, stored);
    QFETCH(QVariantMap, shown);
    QFETCH(QVariantMap, written);
    testsupport::TempDir dir;
    WindowRig rig;
    // Loaded before the window and the dialog exist, so both start from the row's values.
    QVERIFY(loadIni(rig, dir, stored));
    rig.create();
    QPointer<frmSettings> dialog = openSettings(rig);
    QVERIFY(dialog);
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        QCOMPARE(shownState(dialog, it.key()), it.value());
    dialog->form()->cmdOK->click();
    QVERIFY(rig.waitFor([&dialog]() { return !dialog || !dialog->isVisible(); }));
    // Read from the file the window writes, not from the "given.ini" loaded at the start, so
    // finding the values proves that OK wrote them.
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        QCOMPARE(iniValue(it.key()), it.value().toString());
}

// Radio buttons exclude each other and also enable their fields, so a load has to bring four
// states back into step. All four are checked, since setting one button alone could leave the
// wrong field enabled.
void TestSettingsDialog::arcModeLoadedOverTheOperatorsChoice()
{
    WindowRig rig;
    rig.settings->arcDegreeMode.setValue(false);
    rig.create();
    QPointer<frmSettings> dialog = openSettings(rig);
    QVERIFY(dialog);
    ParserSettingsPage *parser = dialog->form()->pageParser;
    parser->radArcDegreeMode->click();
    QVERIFY(parser->txtArcDegree->isEnabled());
    // Loading the stored "by length" again (as Cancel does) wins over the click.
    dialog->loadAll();
    QVERIFY(parser->radArcLengthMode->isChecked());
    QVERIFY(!parser->radArcDegreeMode->isChecked());
    QVERIFY(parser->txtArcLength->isEnabled());
    QVERIFY(!parser->txtArcDegree->isEnabled());
    // The click on "by angle" was undone by the load, so this OK must store "by length" again.
    dialog->form()->cmdOK->click();
    QVERIFY(rig.waitFor([&dialog]() { return !dialog || !dialog->isVisible(); }));
    QCOMPARE(rig.settings->arcDegreeMode.value(), false);
}

// Separates the widgets bound to a setting, which "Set to defaults" resets, from the content
// without a default, which it must leave alone. OK then has to store both kinds exactly as they
// are shown.
void TestSettingsDialog::defaultsThenOkKeepUnboundContent()
{
    WindowRig rig;
    const QUuid macro = QUuid::createUuid();
    // The macro's row must exist before the window is created: the before list shows only macros
    // it can find, and its content is checked below.
    QVERIFY(rig.database->execute(QLatin1String(userMacroSql),
                                  {{QStringLiteral(":uuid"), macro.toString()}, {QStringLiteral(":name"), QStringLiteral("pre")}}));
    rig.settings->keyboardControl.setValue(true);
    rig.settings->arcDegree.setValue(12.0);
    rig.settings->heightmapProbingFeed.setValue(80);
    rig.settings->panelJogButtons.setValue(1);
    rig.settings->queryStateTime.setValue(120);
    rig.settings->safePositionGantryCommand.setValue(QStringLiteral("G53G0Z-1"));
    rig.settings->macrosBeforeTaskStart.setValue(true);
    rig.settings->macroBefore.setValue(macro.toString());
    rig.create();
    QPointer<frmSettings> dialog = openSettings(rig);
    QVERIFY(dialog);
    Ui::frmSettings *form = dialog->form();
    QCOMPARE(form->pageSender->w_beforeMacrolList->macros(), macro.toString());
    // Typed but not stored, so the check after the defaults shows that the field keeps the
    // operator's text and is not loaded again from the settings.
    form->pageControl->txtAxisReturnCommand->setText(QStringLiteral("$J=G90X1Y1F500"));

    rig.answers << QMessageBox::Yes;
    form->cmdDefaults->click();
    QVERIFY(!form->pageKeyboard->chkKeyboardControl->isChecked());
    QCOMPARE(form->pageHeightmap->txtHeightMapProbingFeed->value(), 50);
    // Unbound: the command fields and the task macro lists keep what they show.
    QCOMPARE(form->pageControl->txtSafeCommand->text(), QStringLiteral("G53G0Z-1"));
    QCOMPARE(form->pageControl->txtAxisReturnCommand->text(), QStringLiteral("$J=G90X1Y1F500"));
    QCOMPARE(form->pageSender->w_beforeMacrolList->macros(), macro.toString());
    // The box is already clear, but the setting stays on until OK.
    QCOMPARE(rig.settings->keyboardControl.value(), true);

    // Created after the defaults were chosen, so it counts only what OK does: one change from on
    // to off.
    QSignalSpy keyboard(rig.settings->keyboardControl.events(), &AttrEvents::changed);
    form->cmdOK->click();
    QVERIFY(rig.waitFor([&dialog]() { return !dialog || !dialog->isVisible(); }));
    QCOMPARE(keyboard.count(), 1);
    // Every bound widget's default stored, the child pages' too.
    QCOMPARE(rig.settings->keyboardControl.value(), false);
    QCOMPARE(rig.settings->arcDegree.value(), 5.0);
    QCOMPARE(rig.settings->heightmapProbingFeed.value(), 50);
    QCOMPARE(rig.settings->panelJogButtons.value(), 0);
    QCOMPARE(rig.settings->queryStateTime.value(), 40);
    QCOMPARE(iniValue(QStringLiteral("keyboardControl")), QStringLiteral("false"));
    // ... the unbound content as it was shown.
    QCOMPARE(rig.settings->safePositionGantryCommand.value(), QStringLiteral("G53G0Z-1"));
    QCOMPARE(rig.settings->axisReturnGantryCommand.value(), QStringLiteral("$J=G90X1Y1F500"));
    QCOMPARE(rig.settings->macroBefore.value(), macro.toString());
}

// The check boxes decide only whether a macro list is visible, not what it holds or whether it is
// stored. The before list starts hidden with a macro in it, the after list starts visible and
// empty.
void TestSettingsDialog::taskMacroListsFollowTheirBoxes()
{
    WindowRig rig;
    const QUuid before = QUuid::createUuid();
    const QUuid after = QUuid::createUuid();
    QVERIFY(rig.database->execute(QLatin1String(userMacroSql),
                                  {{QStringLiteral(":uuid"), before.toString()}, {QStringLiteral(":name"), QStringLiteral("pre")}}));
    QVERIFY(rig.database->execute(QLatin1String(userMacroSql),
                                  {{QStringLiteral(":uuid"), after.toString()}, {QStringLiteral(":name"), QStringLiteral("post")}}));
    rig.settings->macrosBeforeTaskStart.setValue(false);
    rig.settings->macroBefore.setValue(before.toString());
    rig.settings->macrosAfterTaskComplete.setValue(true);
    rig.create();
    // Makes the manager read this rig's database, so that both inserted macros can be shown and
    // chosen.
    MacroManager::instance()->loadMacros();
    QPointer<frmSettings> dialog = openSettings(rig);
    QVERIFY(dialog);
    SenderSettingsPage *sender = dialog->form()->pageSender;
    // Hidden while its box is clear, but filled.
    QVERIFY(sender->w_beforeMacrolList->isHidden());
    QCOMPARE(sender->w_beforeMacrolList->macros(), before.toString());
    QVERIFY(!sender->w_afterMacrolList->isHidden());
    sender->chkMacroBeforeTask->setChecked(true);
    QVERIFY(!sender->w_beforeMacrolList->isHidden());
    sender->chkMacroBeforeTask->setChecked(false);
    QVERIFY(sender->w_beforeMacrolList->isHidden());
    // The operator adds a row to the shown list and chooses "post": both
    // lists are stored whatever the boxes say, the unedited one as it was.
    sender->w_afterMacrolList->findChild<QPushButton *>(QStringLiteral("addMacro"))->click();
    // The after list was empty, so the row just added is the only one and its combo box is the one
    // found.
    auto *choice = sender->w_afterMacrolList->findChild<QComboBox *>(QStringLiteral("macro_cb"));
    QVERIFY(choice);
    // The combo box keeps each macro's id text as item data. findData() gives -1 when the macro is
    // not offered, hence the check before the index is used.
    const int post = choice->findData(after.toString());
    QVERIFY(post >= 0);
    choice->setCurrentIndex(post);
    // Both spies start after the edit, so they count only what OK stores: nothing for the
    // untouched list, one change for the edited one.
    QSignalSpy beforeChanged(rig.settings->macroBefore.events(), &AttrEvents::changed);
    QSignalSpy afterChanged(rig.settings->macroAfter.events(), &AttrEvents::changed);
    dialog->form()->cmdOK->click();
    QVERIFY(rig.waitFor([&dialog]() { return !dialog || !dialog->isVisible(); }));
    QCOMPARE(beforeChanged.count(), 0);
    QCOMPARE(afterChanged.count(), 1);
    QCOMPARE(rig.settings->macroBefore.value(), before.toString());
    QCOMPARE(rig.settings->macroAfter.value(), after.toString());
    QCOMPARE(iniValue(QStringLiteral("macroAfter")), after.toString());
}

void TestSettingsDialog::macroListsKeepWhatTheyCannotShow_data()
{
    // What the operator does: "" nothing, "remove" the before list's row,
    // "add" a row to the after list.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // "%1" the own macro, "%2" an id the list cannot show (another
    // controller's macro, a row an older database had).
    QTest::newRow("page never opened") << "" << false << "%1,%2" << "%2";
    // Looking at the page is not an edit, so the id that cannot be shown survives OK.
    QTest::newRow("page opened, nothing edited") << "" << true << "%1,%2" << "%2";
    // The before list shows only "%1", so removing its one row leaves an empty list, and that is
    // what is stored; "%2" goes with it. The after list was not edited and keeps "%2".
    QTest::newRow("a row removed: the list as shown") << "remove" << true << "" << "%2";
    // The after list shows no row although "%2" is stored. Once a row is added the list counts as
    // edited, and "%1" replaces "%2".
    QTest::newRow("a row added: the list as shown") << "add" << true << "%1,%2" << "%1";
}

// An unedited list keeps its stored text, ids it cannot show included, while an edited one is
// stored as shown. Both lists are checked in every row, so an edit to one must not make the other
// count as edited.
void TestSettingsDialog::macroListsKeepWhatTheyCannotShow()
{
    QFETCH(QString, edit);
    QFETCH(bool, opened);
    QFETCH(QString, before);
    QFETCH(QString, after);
    WindowRig rig;
    const QString own = QUuid::createUuid().toString();
    const QString foreign = QUuid::createUuid().toString();
    QVERIFY(rig.database->execute(QLatin1String(userMacroSql),
                                  {{QStringLiteral(":uuid"), own}, {QStringLiteral(":name"), QStringLiteral("pre")}}));
    rig.settings->macrosBeforeTaskStart.setValue(true);
    rig.settings->macrosAfterTaskComplete.setValue(true);
    // The setting is a comma-separated list of ids. Only the first has a row in the database, so
    // the list shows one of the two.
    rig.settings->macroBefore.setValue(own + QLatin1Char(',') + foreign);
    rig.settings->macroAfter.setValue(foreign);
    rig.create();
    MacroManager::instance()->loadMacros();
    QPointer<frmSettings> dialog = openSettings(rig);
    QVERIFY(dialog);
    SenderSettingsPage *sender = dialog->form()->pageSender;
    QCOMPARE(sender->w_beforeMacrolList->macros(), own);
    QCOMPARE(sender->w_afterMacrolList->macros(), QString());
    // The page's index in the stack serves as the category row, because both have the same order.
    if (opened)
        dialog->form()->listCategories->setCurrentRow(dialog->form()->stackedWidget->indexOf(sender));
    if (edit == QLatin1String("remove")) {
        // Row 0, column 1 of the grid holds the remove button of the first macro. An empty cell
        // gives null, so the item and its widget's type are checked before the cast.
        QLayoutItem *remove = sender->w_beforeMacrolList->grid()->itemAtPosition(0, 1);
        QVERIFY(remove && qobject_cast<QToolButton *>(remove->widget()));
        static_cast<QToolButton *>(remove->widget())->click();
        // Lets pending events run before OK, so that the removal is complete when the list is
        // stored.
        rig.drain();
    } else if (edit == QLatin1String("add")) {
        sender->w_afterMacrolList->findChild<QPushButton *>(QStringLiteral("addMacro"))->click();
        auto *choice = sender->w_afterMacrolList->findChild<QComboBox *>(QStringLiteral("macro_cb"));
        QVERIFY(choice);
        QVERIFY(choice->findData(own) >= 0);
        choice->setCurrentIndex(choice->findData(own));
    }
    dialog->form()->cmdOK->click();
    QVERIFY(rig.waitFor([&dialog]() { return !dialog || !dialog->isVisible(); }));
    // QString::arg() would not do: it fills the lowest marker present, so for a text holding only
    // "%2" the first argument would take the place meant for the second. The text is taken by
    // value because replace() changes it in place.
    const auto expand = [&](QString text) {
        return text.replace(QLatin1String("%1"), own).replace(QLatin1String("%2"), foreign);
    };
    QCOMPARE(rig.settings->macroBefore.value(), expand(before));
    QCOMPARE(rig.settings->macroAfter.value(), expand(after));
    QCOMPARE(iniValue(QStringLiteral("macroBefore")), expand(before));
}

// Each machine type has its own pair of commands, but the page has one pair of fields. Changing
// the type exchanges the texts in them, and OK stores them under the type chosen at that moment.
void TestSettingsDialog::latheCommandsStoredForTheLathe()
{
    WindowRig rig;
    rig.create();
    QPointer<frmSettings> dialog = openSettings(rig);
    QVERIFY(dialog);
    ControlSettingsPage *control = dialog->form()->pageControl;
    QCOMPARE(control->lbl_moveToZero->text(), QStringLiteral("Move to working X=0,Y=0:"));
    QCOMPARE(control->txtSafeCommand->text(), QStringLiteral("G21G90;G53G0Z0"));
    // Typed for the gantry, then the lathe chosen: the lathe's texts replace them.
    control->txtSafeCommand->setText(QStringLiteral("lost"));
    QComboBox *type = dialog->form()->pageMachine->form()->cboMachineType;
    // findData() gives -1 if the items carry no machine type as data; the lathe is then taken to
    // be the second item.
    type->setCurrentIndex(type->findData(int(machine::Lathe)) >= 0 ? type->findData(int(machine::Lathe)) : 1);
    QCOMPARE(control->lbl_moveToZero->text(), QStringLiteral("Move to working X=0,Z=0:"));
    QCOMPARE(control->txtSafeCommand->text(), QStringLiteral("G21G90;G53G0X0"));
    QCOMPARE(control->txtAxisReturnCommand->text(), QStringLiteral("$J=G21G90X0Z0"));
    // Typed after the switch, so these belong to the lathe.
    control->txtSafeCommand->setText(QStringLiteral("G53G0X-2"));
    control->txtAxisReturnCommand->setText(QStringLiteral("$J=G90X0Z0F300"));

    dialog->form()->cmdOK->click();
    QVERIFY(rig.waitFor([&dialog]() { return !dialog || !dialog->isVisible(); }));
    QCOMPARE(rig.settings->machineType.value(), machine::Lathe);
    QCOMPARE(rig.settings->safePositionLatheCommand.value(), QStringLiteral("G53G0X-2"));
    QCOMPARE(rig.settings->axisReturnLatheCommand.value(), QStringLiteral("$J=G90X0Z0F300"));
    // The gantry's commands keep their defaults: neither the dropped text nor the lathe's new ones
    // were stored here.
    QCOMPARE(rig.settings->safePositionGantryCommand.value(), QStringLiteral("G21G90;G53G0Z0"));
    QCOMPARE(rig.settings->axisReturnGantryCommand.value(), QStringLiteral("$J=G21G90X0Y0"));

    // Opened again on a lathe: the lathe's texts.
    dialog = openSettings(rig);
    QVERIFY(dialog);
    QCOMPARE(dialog->form()->pageControl->lbl_moveToZero->text(), QStringLiteral("Move to working X=0,Z=0:"));
    QCOMPARE(dialog->form()->pageControl->txtSafeCommand->text(), QStringLiteral("G53G0X-2"));
    dialog->form()->cmdCancel->click();
    QVERIFY(rig.waitFor([&dialog]() { return !dialog || !dialog->isVisible(); }));
}

// The box must follow the run while the dialog is open, not only when it opens. So the test goes
// through running, finished, running again and finished again with a single opening of the dialog.
void TestSettingsDialog::keyboardControlOutOfReachWhileRunning()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("wait.nc"), "G4P5\nG0 X1\n"));
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("wait.nc"))));
    // Set before the start, so the reply to the first line cannot slip through. With that reply
    // held back the run cannot end, which gives the test all the time it needs to open the dialog.
    rig.board.fake.holdReplies(1, QStringLiteral("^G4P5$"));
    w->executor()->startOrTogglePause();
    QVERIFY(rig.waitFor([&]() { return w->executor()->isProgramRunning(); }));

    // Opened while running: out of reach.
    QPointer<frmSettings> dialog = openSettings(rig);
    QVERIFY(dialog);
    QCheckBox *keyboard = dialog->form()->pageKeyboard->chkKeyboardControl;
    QVERIFY(!keyboard->isEnabled());
    // Created before the reply is let go, so the end of the run cannot be missed.
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    // Only a reply that has arrived can be let go.
    QVERIFY(rig.waitFor([&rig]() { return rig.board.fake.isHolding(); }));
    rig.board.fake.release();
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }));
    QVERIFY(keyboard->isEnabled());
    QVERIFY(dialog && dialog->isVisible());

    // The next run takes it out of reach again, the dialog still open.
    rig.board.fake.holdReplies(1, QStringLiteral("^G4P5$"));
    // The hold above covers a single reply and was used up by the first run, so it had to be set
    // again before this start.
    w->executor()->startOrTogglePause();
    QVERIFY(rig.waitFor([&]() { return !keyboard->isEnabled(); }));
    QVERIFY(rig.waitFor([&rig]() { return rig.board.fake.isHolding(); }));
    rig.board.fake.release();
    // The same spy has counted both runs, hence two.
    QVERIFY(rig.waitFor([&]() { return done.size() == 2; }));
    QVERIFY(keyboard->isEnabled());
    QVERIFY(dialog && dialog->isVisible());
    dialog->form()->cmdCancel->click();
    QVERIFY(rig.waitFor([&dialog]() { return !dialog || !dialog->isVisible(); }));
}

// Tries the backup with no file chosen, with a file, and with no controller left to save. The
// written file is opened as a database of its own, so its content is checked and not only its
// existence.
void TestSettingsDialog::controllerBackup()
{
    testsupport::TempDir dir;
    WindowRig rig;
    rig.create();
    QVERIFY(rig.open());
    QPointer<frmSettings> dialog = openSettings(rig);
    QVERIFY(dialog);
    auto *controllers = child<QComboBox>(dialog, "cb_controllers");
    auto *backup = child<QPushButton>(dialog, "pushButtonControllerBackup");
    QVERIFY(controllers->count() >= 1);
    QVERIFY(backup->isEnabled());
    const int id = rig.board.controller->cncInfo()->controllerId();
    // The items carry the controller's id as data, so the connected board is chosen whatever its
    // place in the list.
    controllers->setCurrentIndex(controllers->findData(id));

    // No file chosen: nothing written.
    backup->click();
    rig.drain();
    // The folder was empty to begin with, so any file in it would have come from the backup.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());

    const QString path = dir.filePath(QStringLiteral("config_bkp.db"));
    // The name the next file dialog will return; it has to be queued before the click.
    rig.saveNames << path;
    backup->click();
    rig.drain();
    QVERIFY(QFile::exists(path));
    {
        // A connection name of its own keeps this apart from the application's database. The
        // enclosing block ends the query and the QSqlDatabase before removeDatabase() is called,
        // which Qt requires: the connection must not be in use any more.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("settings_dialog_backup"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(QStringLiteral("SELECT board_serial FROM controllers"), db);
        QStringList serials;
        while (query.next())
            serials << query.value(0).toString();
        // One row exactly, so no other controller may have been written along with the chosen one.
        QCOMPARE(serials, QStringList{"Any"});
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("settings_dialog_backup"));
    rig.closeBoxes();

    // Without any controller row there is nothing to back up.
    dialog->form()->cmdCancel->click();
    QVERIFY(rig.waitFor([&dialog]() { return !dialog || !dialog->isVisible(); }));
    // Deleted while the dialog is closed, so the next opening has to fill the list again and find
    // it empty.
    QVERIFY(rig.database->execute(QStringLiteral("DELETE FROM controllers")));
    dialog = openSettings(rig);
    QVERIFY(dialog);
    QCOMPARE(child<QComboBox>(dialog, "cb_controllers")->count(), 0);
    QVERIFY(!child<QPushButton>(dialog, "pushButtonControllerBackup")->isEnabled());
}

namespace {

// What the widgets of a tree of forms offer against the ranges their
// settings are read with, binder by binder.
struct RangeCheck
{
    // Widgets whose range follows the machine once it is known: theirs
    // lies within the setting's.
    QStringList followTheMachine;
    // Collected and not checked one by one, so a single run names all the widgets that do not
    // match.
    QStringList faults;
    // Settings reached through a binder. The test later uses this to find ranged settings that no
    // widget led to.
    QSet<const Attribute *> met;

    // Gives the setting behind a binder if its range can be compared, else null. An attribute that
    // is no SettingsAttribute of this type is passed over in silence; one that has no range is
    // recorded as a fault, since the file could then hold a number the widget cannot show.
    template<typename T>
    const SettingsAttribute<T> *ranged(ui_binders::StorageFilter<T> *filter, const QString &widget)
    {
        auto *attribute = dynamic_cast<const SettingsAttribute<T> *>(filter->attribute());
        if (!attribute)
            return nullptr;
        met.insert(attribute);
        if (!attribute->hasRange()) {
            faults << QStringLiteral("%1 (%2): its setting has no range").arg(widget, attribute->boundKey());
            return nullptr;
        }
        return attribute;
    }

    // Both limits must be equal, except for the widgets in followTheMachine. For a setting read
    // within 0 to 100, a widget offering 0 to 50 is a fault, but passes if its name is in that
    // list; one offering 0 to 150 is a fault either way.
    template<typename T>
    void compare(const SettingsAttribute<T> &attribute, const QString &widget, double minimum, double maximum)
    {
        const double low = double(attribute.minimum());
        const double high = double(attribute.maximum());
        // Exact equality of doubles is meant here. A QDoubleSpinBox rounds its limits to its
        // number of decimals, so a setting's limit with more decimals than its widget shows up as
        // a fault.
        const bool same = followTheMachine.contains(widget) ? (minimum >= low && maximum <= high)
                                                            : (minimum == low && maximum == high);
        if (!same)
            faults << QStringLiteral("%1 offers %2 to %3, %4 is read within %5 to %6")
                          .arg(widget)
                          .arg(minimum)
                          .arg(maximum)
                          .arg(attribute.boundKey())
                          .arg(low)
                          .arg(high);
    }

    // The result tells whether the binder is of this kind, not whether the ranges agree;
    // disagreement goes into faults. That lets walk() try one kind after another and stop at the
    // first that fits.
    template<typename W, typename T>
    bool value(ui_binders::UIBinder *binder)
    {
        auto *b = dynamic_cast<ui_binders::Value<W, T> *>(binder);
        if (!b)
            return false;
        const QString name = b->widget()->objectName();
        if (const SettingsAttribute<T> *a = ranged(b->filter(), name))
            compare(*a, name, double(b->widget()->minimum()), double(b->widget()->maximum()));
        return true;
    }

    template<typename W, typename T>
    bool shown(ui_binders::UIBinder *binder)
    {
        auto *b = dynamic_cast<ui_binders::ShownValue<W, T> *>(binder);
        if (!b)
            return false;
        const QString name = b->widget()->objectName();
        if (const SettingsAttribute<T> *a = ranged(b->filter(), name))
            compare(*a, name, double(b->widget()->minimum()), double(b->widget()->maximum()));
        return true;
    }

    // Here the setting holds a position in the combo box, so the offered range is 0 to the last
    // item: with three items the setting must be read within 0 to 2. Adding an item to the form
    // means widening the setting's range as well.
    template<typename T>
    bool index(ui_binders::UIBinder *binder)
    {
        auto *b = dynamic_cast<ui_binders::CurrentIndex<T> *>(binder);
        if (!b)
            return false;
        const QString name = b->widget()->objectName();
        if (const SettingsAttribute<T> *a = ranged(b->filter(), name))
            compare(*a, name, 0, b->widget()->count() - 1);
        return true;
    }

    // Here the setting holds the item's data, not its position, so the items are checked one by
    // one. This goes one way only: each item must lie within the range, but a value in the range
    // need not have an item.
    template<typename T>
    bool data(ui_binders::UIBinder *binder)
    {
        auto *b = dynamic_cast<ui_binders::DataIndex<T> *>(binder);
        if (!b)
            return false;
        const QString name = b->widget()->objectName();
        if (const SettingsAttribute<T> *a = ranged(b->filter(), name)) {
            // The items a mode offers (advanced mode adds one) lie within it.
            for (int i = 0; i < b->widget()->count(); ++i) {
                const int item = b->widget()->itemData(i).toInt();
                if (item < int(a->minimum()) || item > int(a->maximum()))
                    faults << QStringLiteral("%1 offers %2 outside %3").arg(name).arg(item).arg(a->boundKey());
            }
        }
        return true;
    }

    // An editable combo box has no limits of its own, so those of its QIntValidator are compared.
    // Without one any text could be typed, which is recorded as a fault.
    bool text(ui_binders::UIBinder *binder)
    {
        auto *b = dynamic_cast<ui_binders::CurrentText<QComboBox, int> *>(binder);
        if (!b)
            return false;
        const QString name = b->widget()->objectName();
        if (const SettingsAttribute<int> *a = ranged(b->filter(), name)) {
            const auto *validator = qobject_cast<const QIntValidator *>(b->widget()->validator());
            if (!validator)
                faults << QStringLiteral("%1 takes any text for %2").arg(name, a->boundKey());
            else
                compare(*a, name, validator->bottom(), validator->top());
        }
        return true;
    }

    // Visits the adapter's own binders, then those of its child adapters, at any depth.
    void walk(const SettingsAdapterBase &adapter)
    {
        for (ui_binders::UIBinder *binder : adapter.binders()) {
            // The chain stops at the first kind that accepts the binder. One that fits none of
            // them, such as a check box, is passed over without a fault. A new kind of numeric
            // binder or a new value type has to be added here, or its widget is not compared.
            value<QSpinBox, int>(binder) || value<QSpinBox, double>(binder) || value<QDoubleSpinBox, double>(binder)
                || value<SliderBox, int>(binder) || value<SliderBox, double>(binder)
                || shown<QSpinBox, int>(binder) || shown<QSpinBox, double>(binder) || index<int>(binder)
                || index<MainSettings::ConnectionType>(binder) || index<machine::MachineType>(binder)
                || index<machine::LatheSpindleType>(binder) || index<MainSettings::LinearTypeAxisA>(binder)
                || data<MainSettings::RotaryAxisType>(binder) || text(binder);
        }
        for (const SettingsAdapterBase *child : adapter.childAdapters())
            walk(*child);
    }
};

} // namespace

// A value the settings file may hold is one the operator can choose, and
// the other way round: each widget bound to a number offers exactly the
// range the file is read with (a value beyond it is taken as its default).
// The main window's panels and the whole settings dialog, advanced mode on.
void TestSettingsDialog::storedRangesAreTheWidgetsRanges()
{
    WindowRig rig;
    rig.create();
    // Set before the dialog opens, so that the items only advanced mode offers are there when the
    // walk reaches them.
    rig.settings->advancedMode.setValue(true);
    QPointer<frmSettings> dialog = openSettings(rig);
    QVERIFY(dialog);
    RangeCheck check;
    check.followTheMachine = QStringList{"slbMinHeight", "slbMaxHeight"};
    // The window is an adapter too; its panels are reached through its child adapters, as the
    // dialog's pages are in the next call.
    check.walk(*rig.window);
    check.walk(*dialog);
    QVERIFY2(check.faults.isEmpty(), qPrintable(check.faults.join(QLatin1Char('\n'))));
    // Every ranged setting with a widget was met: the walk saw them all.
    QStringList unmet;
    for (Attribute *attribute : rig.settings->attributes()) {
        const auto *saved = dynamic_cast<const SavedAttribute *>(attribute);
        if (!saved || check.met.contains(attribute))
            continue;
        // Only int and double settings are asked for their range. A setting of an enum type that
        // no widget led to is therefore not listed as unmet.
        const auto ranged = [attribute]() {
            if (auto *i = dynamic_cast<const SettingsAttribute<int> *>(attribute))
                return i->hasRange();
            if (auto *d = dynamic_cast<const SettingsAttribute<double> *>(attribute))
                return d->hasRange();
            return false;
        };
        // The list keeps the order of attributes() and is compared as a whole. A new ranged
        // setting must either get a widget the walk can reach or be added to the expected names at
        // its place, with the reason; one that gains a widget must leave them.
        if (ranged())
            unmet << saved->boundKey();
    }
    // The spindle and laser values follow the tool panel's limits, which
    // the machine page sets; the axis masks are check boxes, a bit each;
    // the move-around feed is an index into its own dialog's list.
    QVERIFY2(unmet == (QStringList{"spindleSpeed", "laserPower", "gantryShowAxis", "latheShowAxis", "moveBordersFeedRate"}),
             qPrintable(unmet.join(QLatin1Char(' '))));
    dialog->form()->cmdCancel->click();
    QVERIFY(rig.waitFor([&dialog]() { return !dialog || !dialog->isVisible(); }));
}

QCNC_TEST(TestSettingsDialog)
#include "TestSettingsDialog.moc"
