#pragma once

#include <QColor>
#include <QMetaType>
#include <QString>

// One installed theme: a folder under "themes" beside the program holding
// "settings.ini" (title and colours) and "theme.rcc" (the style sheet
// ":/styles/default.qss" and its images). Carried in combo-box item data.
struct Theme
{
    QString title;             // the theme's identity for lookup and the saved setting
    QString rccPath;           // the folder's "theme.rcc"
    QColor iconPrimaryColor;   // icons of tool buttons that are up
    QColor iconSecondaryColor; // icons of tool buttons pressed or checked
    QColor linkColor;          // invalid: the style's standard colour
    QColor linkVisitedColor;

    // Title and resource identify a theme; the colours take no part.
    bool operator==(const Theme &other) const { return title == other.title && rccPath == other.rccPath; }
    bool operator!=(const Theme &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(Theme)
