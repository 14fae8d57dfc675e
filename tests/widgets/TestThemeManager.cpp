/*
 * Writes small themes into the themes folder, compiles them with rcc and checks what a
 * ThemeManager makes of them: the application's style sheet, its palette, and the icon colours of
 * tool buttons. The manager reads the folder and the theme setting when it is constructed, so a
 * case that needs a theme writes it first. Settings and the starting flag reach the manager
 * through the test provider. The themes folder and the application's style sheet outlive a single
 * case, so both are cleared before and after each one. Icon colours are judged by the centre pixel
 * of a simple glyph.
 */
#include "settings/MainSettings.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"
#include "widgets/Slider.h"
#include "widgets/ThemeManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHoverEvent>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QToolButton>

namespace {
// The pressed rule of a class in the strict form the manager reads.
QString pressedRule(const QString &cls, const QString &text, const QString &background)
{
    // The background becomes the pair's normal colour and the text colour its active one: "warn",
    // "white", "orange" is read as normal orange, active white. The order of the two lines matters
    // to the parser.
    return QStringLiteral("QToolButton.%1:pressed {\n    color: %2;\n    background-color: %3;\n}\n")
        .arg(cls, text, background);
}

QIcon blackGlyph()
{
    // The black square covers pixels 4 to 11 each way and so includes the centre. The rest is
    // transparent, and black differs from all theme colours used below, so a recolouring shows.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(4, 4, 8, 8, Qt::black);
    // Painting must have ended before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

// The colour of the icon's glyph as the button shows it now.
QColor glyphColor(const QToolButton &button)
{
    // QIcon may return a smaller pixmap than asked for, so the centre is taken from the real size:
    // for 16 by 16 it is (8, 8), inside the square.
    const QImage image = button.icon().pixmap(64, 64).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}
} // namespace

class TestThemeManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsThemesAndFindsFirstByTitle();
    void activatesBuiltTheme();
    void pressedColorRules_data();
    void pressedColorRules();
    void buttonTakesPairOfItsClass();
    void sameRuleRebuildsOnce();
    void activeThemeOnlyWithForce();
    void unknownThemeKeepsOnlyRules();
    void nothingInstalledWhileStarting();
    void draggingOutOfCheckableButton();
    void destroyedButtonForgotten();
    void shippedThemeGivesSlidersTheirIndicator();

private:
    // Writes a theme folder: settings.ini and a theme.rcc compiled from the sheet.
    void writeTheme(const QString &folder, const QString &title, const QString &sheet,
                    const QString &linkColor = QStringLiteral("#123456"));
    void setSetting(const QString &theme);
    // The source folder's theme.qrc into the theme folder's theme.rcc.
    static void compileTheme(const QString &source, const QString &dir);

    // Folder names are appended without a separator, so the path has to end in one.
    QString m_themes;
    std::unique_ptr<testsupport::TempDir> m_work;
    std::unique_ptr<testsupport::TestMainProvider> m_provider;
    std::unique_ptr<MainSettings> m_settings;
};

void TestThemeManager::initTestCase()
{
    m_themes = ThemeManager::themesFolder();
}

void TestThemeManager::init()
{
    // Everything in the folder is deleted, before and after each case, so themesFolder() must name
    // a place that belongs to the tests.
    QDir(m_themes).removeRecursively();
    QVERIFY(QDir().mkpath(m_themes));
    m_work = std::make_unique<testsupport::TempDir>();
    m_settings.reset(MainSettings::createDefault());
    m_provider = std::make_unique<testsupport::TestMainProvider>();
    // The provider gets a bare pointer while m_settings keeps ownership, which is why cleanup()
    // drops the provider first.
    m_provider->mainSettingsObject = m_settings.get();
    // The sheet belongs to the application, not to a manager. Left in place, it would spoil cases
    // that expect it to be empty.
    qApp->setStyleSheet(QString());
}

void TestThemeManager::cleanup()
{
    m_provider.reset();
    m_settings.reset();
    m_work.reset();
    QDir(m_themes).removeRecursively();
    qApp->setStyleSheet(QString());
}

void TestThemeManager::setSetting(const QString &theme)
{
    // Has to come before the manager is constructed, since the theme is chosen there.
    m_settings->theme.setValue(theme);
}

void TestThemeManager::compileTheme(const QString &source, const QString &dir)
{
    QProcess rcc;
    // The file names in theme.qrc are relative, so rcc is run from the source folder.
    rcc.setWorkingDirectory(source);
    rcc.start(QStringLiteral(QCNC_RCC), {QStringLiteral("-binary"), QStringLiteral("theme.qrc"), QStringLiteral("-o"),
                                          dir + QStringLiteral("/theme.rcc")});
    // Also false if rcc could not be started. A failed check leaves only this helper; the caller
    // goes on, but the case counts as failed.
    QVERIFY(rcc.waitForFinished(30000));
    QCOMPARE(rcc.exitCode(), 0);
}

void TestThemeManager::writeTheme(const QString &folder, const QString &title, const QString &sheet,
                                  const QString &linkColor)
{
    // The theme folder receives just settings.ini and theme.rcc; the sheet and the qrc file are
    // written to the temporary folder.
    const QString dir = m_themes + folder;
    QVERIFY(QDir().mkpath(dir));
    QFile ini(dir + QStringLiteral("/settings.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // Green and blue are the icon colours that buttons without a pair of their own show, up and
    // pressed. The visited link colour is no valid colour name, so it is read as an invalid
    // QColor.
    ini.write(QStringLiteral("title=%1\niconPrimaryColor=#00ff00\niconSecondaryColor=#0000ff\nlinkColor=%2\n"
                             "linkVisitedColor=notacolour\n")
                  .arg(title, linkColor)
                  .toUtf8());
    ini.close();

    const QString source = m_work->path() + QLatin1Char('/') + folder;
    QVERIFY(QDir().mkpath(source + QStringLiteral("/styles")));
    QFile qss(source + QStringLiteral("/styles/default.qss"));
    QVERIFY(qss.open(QIODevice::WriteOnly));
    qss.write(sheet.toUtf8());
    qss.close();
    QFile qrc(source + QStringLiteral("/theme.qrc"));
    QVERIFY(qrc.open(QIODevice::WriteOnly));
    // With the prefix "/" the sheet is found at ":/styles/default.qss" once the rcc file is
    // registered.
    qrc.write("<RCC><qresource prefix=\"/\"><file>styles/default.qss</file></qresource></RCC>\n");
    // Closing flushes the text to disk, where rcc, a separate process, reads it.
    qrc.close();
    compileTheme(source, dir);
}

void TestThemeManager::listsThemesAndFindsFirstByTitle()
{
    // Written in reverse order, so the expected sequence cannot come from the order of creation.
    writeTheme(QStringLiteral("b_second"), QStringLiteral("Twin"), QStringLiteral("QLabel { color: red; }"));
    writeTheme(QStringLiteral("A_first"), QStringLiteral("Twin"), QStringLiteral("QLabel { color: blue; }"));
    // A folder without settings.ini is no theme: three folders give two entries.
    QVERIFY(QDir().mkpath(m_themes + QStringLiteral("c_no_settings")));
    ThemeManager manager;
    const QList<Theme> themes = manager.themes();
    QCOMPARE(themes.size(), 2);
    QVERIFY(themes[0].rccPath.endsWith(QStringLiteral("A_first/theme.rcc")));
    // Both themes have the same title; the first one in the list wins.
    QCOMPARE(manager.findTheme(QStringLiteral("Twin")), themes[0]);
    QCOMPARE(themes[0].iconPrimaryColor, QColor(0, 255, 0));
    QVERIFY(!themes[0].linkVisitedColor.isValid());
    QCOMPARE(manager.findTheme(QStringLiteral("None")), Theme());
}

void TestThemeManager::activatesBuiltTheme()
{
    const QString sheet = QStringLiteral("QLabel { color: #ff0000; }\n") + pressedRule("warn", "white", "orange");
    writeTheme(QStringLiteral("dark"), QStringLiteral("Dark Teal"), sheet);
    ThemeManager manager; // the default setting names "Dark Teal"
    QCOMPARE(manager.currentTheme().title, QStringLiteral("Dark Teal"));
    QCOMPARE(manager.styleSheet(), sheet);
    QVERIFY(manager.pressedColors().contains(QStringLiteral("warn")));
    // Font rules come first, the theme's sheet last.
    const QString installed = qApp->styleSheet();
    // Among equally specific rules the later one wins in a Qt style sheet, so a theme can override
    // the font rules.
    QVERIFY(installed.startsWith(QStringLiteral("* {")));
    QVERIFY(installed.contains(QStringLiteral("* { font-size: 11pt }")));
    QVERIFY(installed.contains(QStringLiteral(".coordinates { font-size: 12pt }")));
    QVERIFY(installed.contains(QStringLiteral("* { font-family: \"Verdana\" }")));
    QVERIFY(installed.endsWith(sheet));
    // The default link colour of writeTheme(), #123456, split into its bytes.
    QCOMPARE(QApplication::palette().color(QPalette::Active, QPalette::Link), QColor(0x12, 0x34, 0x56));
    // An invalid theme colour leaves the style's standard colour in place.
    QCOMPARE(QApplication::palette().color(QPalette::Active, QPalette::LinkVisited),
             QApplication::style()->standardPalette().color(QPalette::Active, QPalette::LinkVisited));
    QLabel label(QStringLiteral("x"));
    // Applies the style sheet to the label without showing it; the palette can be compared only
    // after that.
    label.ensurePolished();
    QCOMPARE(label.palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

void TestThemeManager::pressedColorRules_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QColor>("normal");
    QTest::addColumn<QColor>("active");
    QTest::newRow("strict form") << pressedRule("warn", "white", "orange") << QColor("orange") << QColor("white");
    // Besides the line ends this row has a narrower indent and no closing brace, so the parser may
    // depend on neither.
    QTest::newRow("CRLF lines") << QStringLiteral("QToolButton.warn:pressed {\r\n  color: #010203;\r\n  background-color: #040506;")
                                << QColor("#040506") << QColor("#010203");
    QTest::newRow("lines swapped")
        << QStringLiteral("QToolButton.warn:pressed {\n    background-color: orange;\n    color: white;\n}") << QColor()
        << QColor();
    QTest::newRow("no blank after colon")
        << QStringLiteral("QToolButton.warn:pressed {\n    color:white;\n    background-color:orange;\n}") << QColor()
        << QColor();
    QTest::newRow("later rule replaces")
        << pressedRule("warn", "white", "orange") + pressedRule("warn", "black", "red") << QColor("red") << QColor("black");
}

void TestThemeManager::pressedColorRules()
{
    QFETCH(QString, sheet);
    QFETCH(QColor, normal);
    QFETCH(QColor, active);
    const QMap<QString, ThemeManager::Colors> colors = ThemeManager::parsePressedColors(sheet);
    // An invalid expected colour doubles as the mark for a class that must be absent. In that case
    // value() returns a default pair, whose colours are invalid too.
    QCOMPARE(colors.contains(QStringLiteral("warn")), normal.isValid());
    QCOMPARE(colors.value(QStringLiteral("warn")).normal, normal);
    QCOMPARE(colors.value(QStringLiteral("warn")).active, active);
}

void TestThemeManager::buttonTakesPairOfItsClass()
{
    // The class "big2" is there to show that "big" does not match it by its beginning.
    writeTheme(QStringLiteral("dark"), QStringLiteral("Dark Teal"),
               pressedRule("warn", "#ffffff", "#ff8000") + pressedRule("big2", "#111111", "#222222"));
    ThemeManager manager;
    QWidget holder;
    // The holder owns the buttons and deletes them; the references only save the arrows.
    QToolButton &warn = *new QToolButton(&holder);
    warn.setIcon(blackGlyph());
    // Two classes in one property: "big" has no pair, so the one of "warn" must be found in second
    // place.
    warn.setProperty("class", QStringLiteral("big warn"));
    QToolButton &plain = *new QToolButton(&holder);
    plain.setIcon(blackGlyph());
    plain.setProperty("class", QStringLiteral("big"));
    QToolButton &noIcon = *new QToolButton(&holder);
    manager.attachToolButtons(&holder);

    QCOMPARE(manager.buttonColors(&warn).normal, QColor("#ff8000"));
    QCOMPARE(glyphColor(warn), QColor("#ff8000"));
    // No pair fits "big", so the button falls back to the theme's primary and secondary icon
    // colours.
    QCOMPARE(manager.buttonColors(&plain).normal, QColor(0, 255, 0));
    QCOMPARE(manager.buttonColors(&plain).active, QColor(0, 0, 255));
    QCOMPARE(glyphColor(plain), QColor(0, 255, 0));
    // A button without an icon is given no colours.
    QVERIFY(!manager.buttonColors(&noIcon).normal.isValid());

    QTest::mousePress(&warn, Qt::LeftButton);
    QCOMPARE(glyphColor(warn), QColor("#ffffff"));
    QVERIFY(manager.isPressed());
    QTest::mouseRelease(&warn, Qt::LeftButton);
    QCOMPARE(glyphColor(warn), QColor("#ff8000"));
    QVERIFY(!manager.isPressed());

    // Changing the class of an attached button recolours its icon at once, without attaching it
    // again.
    manager.setWidgetClass(&plain, QStringLiteral("warn"));
    QCOMPARE(glyphColor(plain), QColor("#ff8000"));
}

void TestThemeManager::sameRuleRebuildsOnce()
{
    ThemeManager manager;
    QSignalSpy updated(&manager, &ThemeManager::updated);
    manager.setFontSize(QStringLiteral("14"), true);
    // The rule is the same as the one in force, so there is no second rebuild and no second
    // signal.
    manager.setFontSize(QStringLiteral("14"), true);
    QCOMPARE(updated.count(), 1);
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("* { font-size: 14pt }")));
    // With false as the second argument neither the signal nor the installed sheet follows.
    manager.setFontFamily(QStringLiteral("Sans"), false);
    QCOMPARE(updated.count(), 1);
    QVERIFY(!qApp->styleSheet().contains(QStringLiteral("Sans")));
}

void TestThemeManager::activeThemeOnlyWithForce()
{
    writeTheme(QStringLiteral("dark"), QStringLiteral("Dark Teal"), QStringLiteral("QLabel { color: red; }"));
    ThemeManager manager;
    QSignalSpy updated(&manager, &ThemeManager::updated);
    // Setting the active theme again without force does nothing, so no signal comes.
    manager.setTheme(manager.currentTheme());
    QCOMPARE(updated.count(), 0);
    QVERIFY(!qApp->styleSheet().isEmpty());
    // Emptied by hand so that the checks below can pass only if the forced call installs the sheet
    // again.
    qApp->setStyleSheet(QString());
    // Forced: registered and read again, and installed anew.
    manager.setTheme(manager.currentTheme(), true);
    QVERIFY(updated.count() > 0);
    QCOMPARE(manager.styleSheet(), QStringLiteral("QLabel { color: red; }"));
    QVERIFY(qApp->styleSheet().endsWith(QStringLiteral("QLabel { color: red; }")));
}

void TestThemeManager::unknownThemeKeepsOnlyRules()
{
    writeTheme(QStringLiteral("dark"), QStringLiteral("Dark Teal"), QStringLiteral("QLabel { color: red; }"));
    // A title that no theme folder has.
    setSetting(QStringLiteral("Vanished"));
    ThemeManager manager;
    QCOMPARE(manager.currentTheme(), Theme());
    QCOMPARE(manager.styleSheet(), QString());
    // Registered resources are shared by the whole process, so a theme left behind by an earlier
    // case's manager would be noticed here as well.
    QFile sheet(QStringLiteral(":/styles/default.qss"));
    QVERIFY(!sheet.exists()); // nothing registered
    manager.reapply();
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("font-size")));
    QVERIFY(!qApp->styleSheet().contains(QStringLiteral("QLabel")));
}

void TestThemeManager::nothingInstalledWhileStarting()
{
    writeTheme(QStringLiteral("dark"), QStringLiteral("Dark Teal"), pressedRule("warn", "white", "orange"));
    // Set before the manager is constructed, since construction would otherwise install the theme.
    m_provider->starting = true;
    ThemeManager manager;
    QCOMPARE(manager.currentTheme().title, QStringLiteral("Dark Teal")); // read, not installed
    QVERIFY(manager.pressedColors().contains(QStringLiteral("warn")));
    QCOMPARE(qApp->styleSheet(), QString());
    QToolButton button;
    button.setIcon(blackGlyph());
    manager.attachToolButton(&button);
    // Attaching during the start leaves the icon as it is.
    QCOMPARE(glyphColor(button), QColor(Qt::black));
    manager.reapply();
    QCOMPARE(qApp->styleSheet(), QString());

    m_provider->starting = false;
    QSignalSpy updated(&manager, &ThemeManager::updated);
    // Clearing the flag is followed by an explicit reapply(), which installs the sheet and also
    // colours the button attached during the start. That button has no class, so it turns to the
    // primary green.
    manager.reapply();
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("warn")));
    QCOMPARE(glyphColor(button), QColor(0, 255, 0));
    QVERIFY(updated.count() >= 1);
}

void TestThemeManager::draggingOutOfCheckableButton()
{
    writeTheme(QStringLiteral("dark"), QStringLiteral("Dark Teal"), QString());
    ThemeManager manager;
    QToolButton button;
    button.setCheckable(true);
    button.setIcon(blackGlyph());
    button.resize(40, 40);
    manager.attachToolButton(&button);
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QCOMPARE(glyphColor(button), QColor(0, 0, 255));
    // sendEvent() delivers at once, so the glyph can be read right after the call.
    const auto hover = [&](QPoint pos) {
        QHoverEvent event(QEvent::HoverMove, pos, QPoint(20, 20));
        QCoreApplication::sendEvent(&button, &event);
    };
    // The button is 40 wide, so x = 80 lies outside and the icon shows the up colour; back at (10,
    // 10) it shows the pressed one, the mouse button being held all the time.
    hover(QPoint(80, 20));
    QCOMPARE(glyphColor(button), QColor(0, 255, 0));
    hover(QPoint(10, 10));
    QCOMPARE(glyphColor(button), QColor(0, 0, 255));
    // Released outside: the button stays unchecked and up.
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(80, 20));
    QVERIFY(!manager.isPressed());
    QVERIFY(!button.isChecked());
}

void TestThemeManager::destroyedButtonForgotten()
{
    ThemeManager manager;
    auto *button = new QToolButton();
    button->setIcon(blackGlyph());
    manager.attachToolButton(button);
    // Deleted without being detached, so the manager has to drop its pointer by itself.
    delete button;
    manager.refreshIcons(); // would touch the dead button if it were kept
    QToolButton other;
    other.setIcon(blackGlyph());
    manager.attachToolButton(&other);
    // After detaching, a press on the button no longer reaches the manager's pressed state.
    manager.detachToolButton(&other);
    QTest::mousePress(&other, Qt::LeftButton);
    QVERIFY(!manager.isPressed());
}

void TestThemeManager::shippedThemeGivesSlidersTheirIndicator()
{
    // The theme as the build installs it beside the program.
    const QString source = QStringLiteral(QCNC_THEMES_SOURCE "/dark_teal");
    const QString dir = m_themes + QStringLiteral("dark_teal");
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(QFile::copy(source + QStringLiteral("/settings.ini"), dir + QStringLiteral("/settings.ini")));
    // Compiles the theme's own theme.qrc, so the sheet and images under test are those of the
    // source folder.
    compileTheme(source, dir);

    ThemeManager manager;
    QCOMPARE(manager.currentTheme().title, QStringLiteral("Dark Teal"));
    Slider slider;
    // The indicator comes from the theme's style sheet, which takes effect when the slider is
    // polished.
    slider.ensurePolished();
    QVERIFY(!slider.indicator().isNull());
    QCOMPARE(slider.indicatorSize(), QSize(16, 16));
}

QCNC_TEST(TestThemeManager)
#include "TestThemeManager.moc"
