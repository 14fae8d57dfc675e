#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>
#include <QStyle>
#include <QVariant>
#include <QWidget>

// The few style-class and icon operations the slider box and the theme
// manager need, kept private to this library until the shared widget
// utilities provide them: the dynamic property "class" holds space-separated
// class names that style sheets select on.
namespace style_seam {

inline void repolish(QWidget *widget, bool keepFont)
{
    const QFont font = widget->font();
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    if (keepFont)
        widget->setFont(font);
}

inline void setStyleClass(QWidget *widget, const QString &name, bool keepFont)
{
    widget->setProperty("class", name);
    repolish(widget, keepFont);
}

inline void addStyleClass(QWidget *widget, const QString &name, bool keepFont)
{
    const QString classes = widget->property("class").toString();
    if (classes.indexOf(name) >= 0)
        return;
    widget->setProperty("class", QString(classes + QLatin1Char(' ') + name).trimmed());
    repolish(widget, keepFont);
}

inline void removeStyleClass(QWidget *widget, const QString &name, bool keepFont)
{
    QString classes = widget->property("class").toString();
    classes.remove(name);
    widget->setProperty("class", classes.trimmed());
    repolish(widget, keepFont);
}

inline QStringList styleClasses(const QWidget *widget)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return widget->property("class").toString().split(spaces, Qt::SkipEmptyParts);
}

inline QIcon tintIcon(const QIcon &icon, const QColor &color)
{
    if (icon.isNull())
        return icon;
    const QSize size = icon.actualSize(QSize(64, 64), QIcon::Normal, QIcon::Off);
    QPixmap pixmap = icon.pixmap(size, QIcon::Normal, QIcon::Off);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    painter.end();
    return QIcon(pixmap);
}

inline void tintButtonIcon(QAbstractButton *button, const QColor &color)
{
    button->setIcon(tintIcon(button->icon(), color));
}

} // namespace style_seam
