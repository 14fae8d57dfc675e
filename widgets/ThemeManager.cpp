/*
 * Turns the chosen theme and the font rules into one application style sheet, a link palette and
 * tinted tool-button icons. setTheme() swaps the registered resource and caches the sheet with its
 * pressed colours; apply() installs sheet and palette, and refreshIcons() recolours the buttons
 * held in m_buttons. While the application is starting these steps only store state, and reapply()
 * later makes it visible. Button signals and the event filter then switch each icon between its
 * two colours, sharing one m_pressed flag among all buttons.
 */
#include "widgets/ThemeManager.h"

#include "core/MainProvider.h"
#include "settings/MainSettings.h"
#include "settings/SettingsStorage.h"
#include "widgets/WidgetUtils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHoverEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QResource>
#include <QStyle>
#include <QToolButton>

namespace {
const QString fontCommonRule = QStringLiteral("fontCommon");
const QString fontCoordinatesRule = QStringLiteral("fontCoordinates");
const QString fontFamilyRule = QStringLiteral("fontFamily");

// Empty or unknown text yields an invalid colour. For the link colours, apply() takes that as a
// request for the style's standard colour.
QColor parseColor(const QString &text)
{
    QColor color;
    color.setNamedColor(text);
    return color;
}

// Returns a value only so that it can initialise a static in the constructor, which makes the
// registration run once however many managers are created.
bool registerTypes()
{
    qRegisterMetaType<Theme>("Theme");
    qRegisterMetaType<ThemeManager::Colors>("ThemeManager::Colors");
    return true;
}
} // namespace

ThemeManager::ThemeManager(QObject *parent)
    : QObject(parent)
{
    static const bool registered = registerTypes();
    Q_UNUSED(registered)
    setObjectName(QStringLiteral("ThemeManager"));
    // The themes must be listed first, because applySettings() looks up the saved title among
    // them.
    loadThemes();
    applySettings();
}

ThemeManager::~ThemeManager()
{
    // An empty path means that no theme was ever activated, so there is no resource to release.
    if (!m_current.rccPath.isEmpty())
        QResource::unregisterResource(m_current.rccPath);
}

ThemeManager *ThemeManager::instance()
{
    MainProvider *provider = MainProvider::instance();
    return provider ? provider->themeManager() : nullptr;
}

QString ThemeManager::themesFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/themes/");
}

// Without a provider the application counts as started, so a manager used on its own applies its
// changes at once.
bool ThemeManager::isStarting() const
{
    MainProvider *provider = MainProvider::instance();
    return provider && provider->isStarting();
}

void ThemeManager::loadThemes()
{
    const QDir folder(themesFolder());
    const QStringList names = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString path = folder.filePath(name);
        const QString iniPath = path + QStringLiteral("/settings.ini");
        // A folder without settings.ini is not a theme and is passed over. A missing theme.rcc is
        // not checked here.
        if (!QFile::exists(iniPath))
            continue;
        QSettingsStorage settings(iniPath);
        Theme theme;
        theme.linkVisitedColor = parseColor(settings.value(QStringLiteral("linkVisitedColor")).toString());
        theme.linkColor = parseColor(settings.value(QStringLiteral("linkColor")).toString());
        theme.iconSecondaryColor = parseColor(settings.value(QStringLiteral("iconSecondaryColor")).toString());
        theme.iconPrimaryColor = parseColor(settings.value(QStringLiteral("iconPrimaryColor")).toString());
        theme.title = settings.value(QStringLiteral("title")).toString();
        theme.rccPath = path + QStringLiteral("/theme.rcc");
        m_themes.append(theme);
    }
}

Theme ThemeManager::findTheme(const QString &title) const
{
    for (const Theme &theme : m_themes) {
        if (theme.title == title)
            return theme;
    }
    return Theme();
}

// The pair is swapped on purpose: the rule's background becomes the normal icon colour and its
// text colour the active one. A rule for class "stop" with "color: white;" and then
// "background-color: red;" gives stop -> {normal red, active white}. If a class has several such
// rules, the last one wins.
QMap<QString, ThemeManager::Colors> ThemeManager::parsePressedColors(const QString &styleSheet)
{
    // The format is strict: text colour first, background on the next line,
    // one blank after each colon.
    static const QRegularExpression pressedRule(QStringLiteral(
        "QToolButton\\.([^:]+):pressed \\{\\r?\\n\\s+color: ([^;]+);\\r?\\n\\s+background-color: ([^;]+);"));
    QMap<QString, Colors> colors;
    int from = 0;
    while (true) {
        const QRegularExpressionMatch match = pressedRule.match(styleSheet, from);
        if (!match.hasMatch())
            break;
        colors.insert(match.captured(1), Colors{parseColor(match.captured(3)), parseColor(match.captured(2))});
        // Resuming one character past the start of the match is enough to get beyond this rule and
        // guarantees progress, so the loop ends.
        from = match.capturedStart() + 1;
    }
    return colors;
}

// The default theme that findTheme() returns for an unknown title equals the initial m_current, so
// at start-up such a title ends at the first check. Once a theme is active, the same title unloads
// it and leaves an empty sheet.
void ThemeManager::setTheme(const Theme &theme, bool force)
{
    if (theme == m_current && !force)
        return;
    // The old resource goes first: every theme supplies its sheet under the same resource path,
    // and with two registered the read below could find the old one. A forced call for the active
    // theme reloads its file this way.
    if (!m_current.rccPath.isEmpty())
        QResource::unregisterResource(m_current.rccPath);
    QResource::registerResource(theme.rccPath);

    QFile file(QStringLiteral(":/styles/default.qss"));
    QByteArray content;
    if (file.open(QIODevice::ReadOnly))
        content = file.readAll();
    m_styleSheet = QString::fromUtf8(content.constData());
    m_pressedColors = parsePressedColors(m_styleSheet);
    m_current = theme;

    // During the start the sheet and colours are only cached. Afterwards apply() and
    // refreshIcons() emit updated() themselves, so listeners can hear it several times for one
    // change and must tolerate repeats.
    if (!isStarting()) {
        apply();
        refreshIcons();
        emit updated();
    }
}

void ThemeManager::setStyleRule(const QString &name, const QString &text, bool apply)
{
    const auto found = m_styleRules.constFind(name);
    if (found != m_styleRules.constEnd() && *found == text)
        return;
    // The name is the key, so a new font size replaces the old rule instead of piling up beside
    // it.
    m_styleRules.insert(name, text);
    if (apply)
        this->apply();
}

// Only drops the stored rule; the installed sheet keeps it until the next apply().
void ThemeManager::removeStyleRule(const QString &name)
{
    m_styleRules.remove(name);
}

void ThemeManager::setFontSize(const QString &points, bool apply)
{
    setStyleRule(fontCommonRule, QStringLiteral("* { font-size: %1pt }").arg(points), apply);
}

void ThemeManager::setCoordinatesFontSize(const QString &points, bool apply)
{
    setStyleRule(fontCoordinatesRule, QStringLiteral(".coordinates { font-size: %1pt }").arg(points), apply);
}

void ThemeManager::setFontFamily(const QString &family, bool apply)
{
    setStyleRule(fontFamilyRule, QStringLiteral("* { font-family: \"%1\" }").arg(family), apply);
}

// The font rules are stored without applying so that a change of theme installs everything in one
// pass. If the theme stays the same, the new rules wait for the next apply().
void ThemeManager::applySettings()
{
    MainProvider *provider = MainProvider::instance();
    MainSettings *settings = provider ? provider->mainSettings() : nullptr;
    if (!settings)
        return;
    setFontSize(QString::number(settings->fontSize.value()), false);
    setCoordinatesFontSize(QString::number(settings->fontSizeCoordinates.value()), false);
    setFontFamily(settings->fontFamily.value(), false);
    setTheme(findTheme(settings->theme.value()), false);
}

void ThemeManager::apply()
{
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (isStarting() || !application)
        return;
    QString sheet;
    // The map yields the rules sorted by name, and the theme's sheet comes last, so on equal
    // specificity the theme overrides the extra rules.
    for (const QString &rule : qAsConst(m_styleRules))
        sheet += rule;
    sheet += m_styleSheet;
    application->setStyleSheet(sheet);

    // Starts from the current palette to keep its other roles. The fallback comes from the style's
    // standard palette, because the current one may still hold the previous theme's link colours.
    QPalette palette = QApplication::palette();
    const QPalette standard = QApplication::style()->standardPalette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setBrush(group, QPalette::Link,
                         QBrush(m_current.linkColor.isValid() ? m_current.linkColor : standard.color(group, QPalette::Link)));
        palette.setBrush(group, QPalette::LinkVisited,
                         QBrush(m_current.linkVisitedColor.isValid() ? m_current.linkVisitedColor
                                                                     : standard.color(group, QPalette::LinkVisited)));
    }
    QApplication::setPalette(palette);
    emit updated();
}

void ThemeManager::reapply()
{
    if (isStarting())
        return;
    apply();
    refreshIcons();
    emit updated();
}

void ThemeManager::refreshIcons()
{
    if (isStarting())
        return;
    // Works on a copy of the keys, since updateToolButtonIcon() writes to m_buttons during the
    // loop.
    const QList<QObject *> buttons = m_buttons.keys();
    for (QObject *button : buttons)
        updateToolButtonIcon(button);
    emit updated();
}

void ThemeManager::updateToolButtonIcon(QObject *object)
{
    auto *button = qobject_cast<QToolButton *>(object);
    if (isStarting() || !button)
        return;
    // The theme's general pair applies unless one of the button's style classes has its own
    // pressed rule. If several classes match, the first in alphabetical order decides.
    Colors colors{m_current.iconPrimaryColor, m_current.iconSecondaryColor};
    const QStringList classes = styleClasses(button);
    for (auto it = m_pressedColors.constBegin(); it != m_pressedColors.constEnd(); ++it) {
        if (classes.contains(it.key())) {
            colors = it.value();
            break;
        }
    }
    // The button is recorded here even if it was never attached, as can happen through
    // setWidgetClass(), so its destruction must be watched here too. The unique connection keeps
    // repeated calls from stacking up.
    connect(button, &QObject::destroyed, this, &ThemeManager::forgetButton, Qt::UniqueConnection);
    m_buttons.insert(button, colors);
    tintButtonIcon(button, button->isChecked() || button->isDown() ? colors.active : colors.normal);
}

void ThemeManager::attachToolButton(QObject *object)
{
    connect(object, &QObject::destroyed, this, &ThemeManager::forgetButton, Qt::UniqueConnection);
    if (auto *button = qobject_cast<QToolButton *>(object)) {
        connect(button, &QAbstractButton::pressed, this, &ThemeManager::onToolButtonPressed);
        // A checkable button keeps its active colour after release for as long as it is checked,
        // so it follows toggled() rather than released().
        if (button->isCheckable())
            connect(button, &QAbstractButton::toggled, this, &ThemeManager::onToolButtonToggled);
        else
            connect(button, &QAbstractButton::released, this, &ThemeManager::onToolButtonReleased);
        if (QMenu *menu = button->menu())
            connect(menu, &QMenu::aboutToHide, this, [this, button]() { onToolButtonMenuHide(button); });
        button->installEventFilter(this);
    }
    // This placeholder matters during the start, when the update below returns early:
    // refreshIcons() finds the button by its key later and assigns the real colours.
    m_buttons.insert(object, Colors());
    updateToolButtonIcon(object);
}

void ThemeManager::attachToolButtons(QObject *parent)
{
    const QList<QToolButton *> buttons = parent->findChildren<QToolButton *>();
    for (QToolButton *button : buttons) {
        // Buttons without an icon have nothing to tint. One that gets its icon later must be
        // attached separately.
        if (!button->icon().isNull())
            attachToolButton(button);
    }
}

void ThemeManager::detachToolButton(QObject *object)
{
    disconnect(object, nullptr, this, nullptr);
    if (qobject_cast<QToolButton *>(object))
        object->removeEventFilter(this);
    m_buttons.remove(object);
}

void ThemeManager::setWidgetClass(QWidget *widget, const QString &name)
{
    // The class must be set first, because the icon update reads the button's classes to choose
    // its colours.
    setStyleClass(widget, name, false);
    updateToolButtonIcon(widget);
}

// Runs while the object is being destroyed, when it is no longer a QToolButton. The pointer serves
// only as a key and must not be cast or dereferenced.
void ThemeManager::forgetButton(QObject *button)
{
    m_buttons.remove(button);
}

void ThemeManager::tint(QObject *object, bool active)
{
    auto *button = qobject_cast<QToolButton *>(object);
    if (!button)
        return;
    const Colors colors = m_buttons.value(button);
    tintButtonIcon(button, active ? colors.active : colors.normal);
}

void ThemeManager::onToolButtonPressed()
{
    tint(sender(), true);
}

void ThemeManager::onToolButtonReleased()
{
    tint(sender(), false);
    m_pressed = false;
}

void ThemeManager::onToolButtonToggled(bool checked)
{
    tint(sender(), checked);
}

void ThemeManager::onToolButtonMenuHide(QAbstractButton *button)
{
    tint(button, false);
    m_pressed = false;
}

// Watches the mouse to keep m_pressed current and lets every event pass on to the button.
bool ThemeManager::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (m_buttons.contains(watched))
            m_pressed = true;
        break;
    case QEvent::MouseButtonRelease:
        if (m_buttons.contains(watched))
            m_pressed = false;
        break;
    case QEvent::HoverMove:
        // While an unchecked checkable button is held, its icon previews the result: active inside
        // the button, normal once the pointer leaves. On a 24 x 24 button, position (10, 5) tints
        // it active and (30, 5) normal. Letting go outside emits no toggled(), so nothing else
        // would restore the normal colour.
        if (m_pressed && m_buttons.contains(watched)) {
            auto *button = qobject_cast<QToolButton *>(watched);
            if (button && button->isCheckable() && !button->isChecked()) {
                const QPoint pos = static_cast<QHoverEvent *>(event)->posF().toPoint();
                tint(button, button->rect().contains(pos));
            }
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// Call this before the widgets are first styled: Qt does not re-evaluate property selectors when a
// property changes later, unless the widget is polished again.
void markInlineLineEdits(const QList<QObject *> &objects)
{
    for (QObject *object : objects)
        object->setProperty("inlineLineEdit", true);
}
