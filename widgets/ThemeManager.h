#pragma once

#include "widgets/Theme.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>

class QAbstractButton;
class QToolButton;
class QWidget;

// The look of the whole program. Lists the themes installed beside the
// program, activates one (its resource registered at the resource root), and
// builds the application style sheet from a few named extra rules (fonts)
// followed by the theme's own sheet. Tool-button icons follow the theme: one
// colour while a button is up, another while it is pressed or checked, chosen
// per style class from the sheet's "QToolButton.<class>:pressed" rules.
//
// One per application, made by the managers during the deferred start and
// reached through instance(). While the application is starting nothing is
// installed (the windows do not exist yet): the main window posts reapply()
// once it is built. updated() tells listeners the look has changed.
class ThemeManager : public QObject
{
    Q_OBJECT
public:
    struct Colors
    {
        QColor normal; // a button that is up
        QColor active; // a button pressed down or checked
    };

    // Lists the themes and applies the saved settings (theme and fonts).
    explicit ThemeManager(QObject *parent = nullptr);
    ~ThemeManager() override;

    static ThemeManager *instance();
    // "themes" beside the program.
    static QString themesFolder();

    QList<Theme> themes() const { return m_themes; }
    Theme currentTheme() const { return m_current; }
    // The first theme with the title, or a default-constructed one.
    Theme findTheme(const QString &title) const;
    // Does nothing for the active theme unless forced.
    void setTheme(const Theme &theme, bool force = false);

    // A rule equal to the stored one changes nothing, not even with apply.
    void setStyleRule(const QString &name, const QString &text, bool apply);
    void removeStyleRule(const QString &name);
    void setFontSize(const QString &points, bool apply);
    void setCoordinatesFontSize(const QString &points, bool apply);
    void setFontFamily(const QString &family, bool apply);

    void applySettings();
    // Installs the style sheet and the link colours, then emits updated().
    void apply();
    void reapply();
    void refreshIcons();

    // Icon recolouring of tool buttons.
    void attachToolButton(QObject *button);
    // Every tool button with an icon among the parent's descendants.
    void attachToolButtons(QObject *parent);
    void detachToolButton(QObject *object);
    void updateToolButtonIcon(QObject *object);
    void setWidgetClass(QWidget *widget, const QString &name);

    QString styleSheet() const { return m_styleSheet; }
    QMap<QString, Colors> pressedColors() const { return m_pressedColors; }
    // The pair assigned to an attached button; invalid colours for others.
    Colors buttonColors(QObject *button) const { return m_buttons.value(button); }
    bool isPressed() const { return m_pressed; }

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The pressed-colour pairs of a style sheet, by class.
    static QMap<QString, Colors> parsePressedColors(const QString &styleSheet);

public slots:
    void onToolButtonPressed();
    void onToolButtonReleased();
    void onToolButtonToggled(bool checked);
    void onToolButtonMenuHide(QAbstractButton *button);

signals:
    void updated();

private:
    void loadThemes();
    bool isStarting() const;
    void tint(QObject *button, bool active);
    void forgetButton(QObject *button);

    QList<Theme> m_themes;
    Theme m_current;
    QString m_styleSheet;
    QMap<QString, QString> m_styleRules;
    QMap<QString, Colors> m_pressedColors;
    QHash<QObject *, Colors> m_buttons;
    bool m_pressed = false;
};

Q_DECLARE_METATYPE(ThemeManager::Colors)

// Marks line edits for the style sheets (dynamic property "inlineLineEdit").
void markInlineLineEdits(const QList<QObject *> &objects);
