#pragma once

#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

class SettingsBase;

// The controllers table of the main configuration database: every board that
// has ever been connected has a row, and the row id is the controller id that
// keys the per-controller rows of the other tables. The board key is the board
// name and serial joined by "_"; a controller backup carries one placeholder
// row "Any" that the first unknown board takes over.
//
// A stateless accessor: create it on the stack, use it and let it go. It works
// on the application's database (MainProvider::settingsBase).
class CncBaseSettings : public QObject
{
    Q_OBJECT
public:
    explicit CncBaseSettings(QObject *parent = nullptr);

    // The controller id of the board: its own row, else a placeholder row it
    // now takes over, else a new row (isNew true). Empty when the database
    // failed; the board then has no id, rather than one that belongs to
    // nobody or to another board.
    std::optional<int> controllerId(const QString &boardKey, bool &isNew);
    // The id of the row with exactly that key (case-sensitive); 0 when none.
    std::optional<int> findController(const QString &boardKey);
    // Gives the first placeholder row ("Any" in any letter case) the key and
    // returns its id; 0 when there is none.
    std::optional<int> claimController(const QString &boardKey);
    // The id of a new row carrying the key.
    std::optional<int> insertController(const QString &boardKey);
    // All rows, id -> board key, in ascending id order; empty on failure.
    QMap<int, QString> controllers();

    // Writes the controller's settings and the shared ones into a new
    // database file. False, with the reason in errorText, when the backup
    // could not be written; the file is then left as it was.
    static bool backupController(const QString &filePath, int controllerId, QString *errorText = nullptr);

private:
    SettingsBase *database() const;
};
