/*
 * Copies hot keys between the registry's holders and an INI file, addressing each entry by group
 * key and holder key. The holders do the text conversion themselves.
 */
#include "input/HotKeySettings.h"

#include "input/Actions.h"

#include <QCoreApplication>

HotKeySettings::HotKeySettings() : Settings(filePath()) {}

QString HotKeySettings::filePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/hotkeys.ini");
}

void HotKeySettings::load(hotkey::Actions *actions)
{
    for (const hotkey::ActionsGroup *group : actions->groups()) {
        for (hotkey::SerializableHolder *holder : group->holders()) {
            const QString path = group->key() + QLatin1Char('/') + holder->key();
            if (!contains(path))
                continue;
            // For example, an unquoted "active_1 | A, B" arrives as the two parts "active_1 | A"
            // and "B", and joining them restores the text deserialize expects.
            const QVariant value = this->value(path, QString());
            // A value written by hand without quotes is split at its commas
            // by the INI reader: its keys are put back together.
            const QString text = value.type() == QVariant::StringList
                ? value.toStringList().join(QStringLiteral(", "))
                : value.toString();
            holder->deserialize(text);
        }
    }
}

void HotKeySettings::save(hotkey::Actions *actions)
{
    // Cleared first, so entries of groups or holders no longer in the registry do not linger.
    clear();
    for (const hotkey::ActionsGroup *group : actions->groups()) {
        beginGroup(group->key());
        for (const hotkey::SerializableHolder *holder : group->holders())
            setValue(holder->key(), holder->serialize());
        endGroup();
    }
}
