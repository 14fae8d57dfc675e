#include "settings/CncBaseSettings.h"

#include "core/MainProvider.h"
#include "settings/BaseClone.h"
#include "settings/SettingsBase.h"

#include <QDebug>
#include <QSqlQuery>

namespace {
const QString kBoardSerial = QStringLiteral(":board_serial");
// The board key of the placeholder row that a controller backup carries.
const QString kPlaceholderKey = QStringLiteral("any");
} // namespace

CncBaseSettings::CncBaseSettings(QObject *parent)
    : QObject(parent)
{
}

SettingsBase *CncBaseSettings::database() const
{
    MainProvider *provider = MainProvider::instance();
    SettingsBase *base = provider ? provider->settingsBase() : nullptr;
    if (!base)
        qCritical() << "Controllers table: no configuration database";
    return base;
}

std::optional<int> CncBaseSettings::controllerId(const QString &boardKey, bool &isNew)
{
    isNew = false;
    SettingsBase *base = database();
    if (!base)
        return std::nullopt;

    // Find, claim and insert belong together: a board must not end up with
    // two rows, nor take a placeholder that another step has just claimed.
    SettingsBase::Transaction transaction(*base);
    std::optional<int> id = findController(boardKey);
    if (id && *id == 0)
        id = claimController(boardKey);
    if (id && *id == 0) {
        id = insertController(boardKey);
        isNew = id.has_value();
    }
    if (!id || !transaction.commit()) {
        isNew = false;
        return std::nullopt;
    }
    return id;
}

std::optional<int> CncBaseSettings::findController(const QString &boardKey)
{
    qInfo() << "Controller board key:" << boardKey;
    SettingsBase *base = database();
    if (!base)
        return std::nullopt;
    auto query = base->executeQuery(QStringLiteral("SELECT id FROM controllers WHERE board_serial = :board_serial;"),
                                    {{kBoardSerial, boardKey}});
    if (base->lastError().isValid())
        return std::nullopt;
    return query->next() ? query->value(0).toInt() : 0;
}

std::optional<int> CncBaseSettings::claimController(const QString &boardKey)
{
    SettingsBase *base = database();
    if (!base)
        return std::nullopt;
    int id = 0;
    {
        auto query = base->executeQuery(
            QStringLiteral("SELECT id FROM controllers WHERE lower(board_serial) = lower(:board_serial) ORDER BY id;"),
            {{kBoardSerial, kPlaceholderKey}});
        if (base->lastError().isValid())
            return std::nullopt;
        if (query->next())
            id = query->value(0).toInt();
    }
    if (id == 0)
        return 0;
    if (!base->execute(QStringLiteral("UPDATE controllers SET board_serial = :board_serial WHERE id = :id"),
                       {{kBoardSerial, boardKey}, {QStringLiteral(":id"), id}}))
        return std::nullopt;
    return id;
}

std::optional<int> CncBaseSettings::insertController(const QString &boardKey)
{
    SettingsBase *base = database();
    if (!base)
        return std::nullopt;
    return base->executeInsert(QStringLiteral("INSERT INTO controllers(board_serial) VALUES(:board_serial);"),
                               {{kBoardSerial, boardKey}});
}

QMap<int, QString> CncBaseSettings::controllers()
{
    QMap<int, QString> result;
    SettingsBase *base = database();
    if (!base)
        return result;
    auto query = base->executeQuery(QStringLiteral("SELECT id, board_serial FROM controllers"));
    while (query->next())
        result.insert(query->value(0).toInt(), query->value(1).toString());
    return result;
}

bool CncBaseSettings::backupController(const QString &filePath, int controllerId, QString *errorText)
{
    BaseClone clone;
    const bool ok = clone.clone(filePath, controllerId);
    if (errorText)
        *errorText = clone.errorString();
    return ok;
}
