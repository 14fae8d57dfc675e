#include "settings/BaseClone.h"

#include "core/MainProvider.h"
#include "core/ObjectHelpers.h"
#include "settings/SettingsBase.h"
#include "settings/SettingsStorage.h"
#include "settings/db/ConfigRows.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>


namespace {

const QString kCloneConnection = QStringLiteral("clone");
const QString kPlaceholderKey = QStringLiteral("Any");

bool isSameFile(const QString &a, const QString &b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.exists() && second.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    return QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath());
}

void removeDatabaseFiles(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

int mapped(const QMap<int, int> &ids, const QVariant &sourceId)
{
    return ids.value(sourceId.toInt(), 0);
}

} // namespace

BaseClone::BaseClone(QObject *parent)
    : QObject(parent)
{
}

bool BaseClone::clone(const QString &targetPath, int sourceControllerId)
{
    MainProvider *provider = MainProvider::instance();
    SettingsBase *source = provider ? provider->settingsBase() : nullptr;
    if (!source) {
        m_error.clear();
        return fail(tr("No configuration database is open"));
    }
    return clone(*source, targetPath, sourceControllerId);
}

bool BaseClone::clone(SettingsBase &source, const QString &targetPath, int sourceControllerId)
{
    m_error.clear();
    m_workProfileIds.clear();
    m_bindingIds.clear();

    const QString target = SettingsBase::resolvePath(targetPath);
    if (isSameFile(target, source.fileName()))
        return fail(tr("The backup cannot be written over the configuration database in use: %1")
                        .arg(QDir::toNativeSeparators(target)));
    if (QFileInfo(target).isDir())
        return fail(tr("The backup target is a folder: %1").arg(QDir::toNativeSeparators(target)));

    const QString temporary =
        target + QStringLiteral(".%1.tmp").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    ScopeGuard cleanup([temporary]() { removeDatabaseFiles(temporary); });

    {
        QString openError;
        std::unique_ptr<SettingsBase> backup(SettingsBase::open(temporary, kCloneConnection, false, &openError));
        if (!backup)
            return fail(tr("Cannot create the backup database %1: %2")
                            .arg(QDir::toNativeSeparators(temporary), openError));

        SettingsBase::Transaction transaction(*backup);
        if (!transaction.isActive())
            return fail(tr("Cannot write the backup database: %1").arg(backup->lastError().text()));
        if (!copyRows(source, *backup, sourceControllerId))
            return false;
        if (!transaction.commit())
            return fail(tr("Cannot write the backup database: %1").arg(backup->lastError().text()));
    }

    QString renameError;
    if (!replaceFile(temporary, target, &renameError))
        return fail(tr("Cannot write the backup file %1: %2").arg(QDir::toNativeSeparators(target), renameError));
    cleanup.dismiss();
    return true;
}

bool BaseClone::copyRows(SettingsBase &source, SettingsBase &target, int sourceControllerId)
{
    using namespace configdb;
    const QString readFailed = tr("Cannot read the %1 of the configuration database: %2");
    const QString writeFailed = tr("Cannot write the %1 into the backup: %2");

    // Background tasks belong to no controller: all of them, as new rows.
    auto tasks = readBackgroundTasks(source);
    if (!tasks)
        return fail(readFailed.arg(QStringLiteral("background tasks"), source.lastError().text()));
    for (const Row &task : qAsConst(*tasks)) {
        if (!insertBackgroundTask(target, task))
            return fail(writeFailed.arg(QStringLiteral("background tasks"), target.lastError().text()));
    }

    // The placeholder row that the first unknown board will take over.
    const std::optional<int> controllerId = target.executeInsert(
        QStringLiteral("INSERT INTO controllers(board_serial) VALUES(:board_serial) "),
        {{QStringLiteral(":board_serial"), kPlaceholderKey}});
    if (!controllerId)
        return fail(writeFailed.arg(QStringLiteral("controller"), target.lastError().text()));

    // The controller's work profiles and the shared ones.
    auto profiles = readWorkProfiles(source, sourceControllerId);
    if (!profiles)
        return fail(readFailed.arg(QStringLiteral("work profiles"), source.lastError().text()));
    for (const Row &profile : qAsConst(*profiles)) {
        const std::optional<int> id = insertWorkProfile(target, profile, *controllerId);
        if (!id)
            return fail(writeFailed.arg(QStringLiteral("work profiles"), target.lastError().text()));
        m_workProfileIds.insert(profile.value(QStringLiteral("id")).toInt(), *id);
    }

    // Macros of the controller and the global ones. Macros are referred to by
    // uuid only, and uuids are copied unchanged.
    auto macros = readMacros(source);
    if (!macros)
        return fail(readFailed.arg(QStringLiteral("macros"), source.lastError().text()));
    for (const Row &macro : qAsConst(*macros)) {
        const QVariant owner = macro.value(QStringLiteral("controller_id"));
        if (!isGlobal(owner) && owner.toInt() != sourceControllerId)
            continue;
        if (!insertMacro(target, macro, *controllerId))
            return fail(writeFailed.arg(QStringLiteral("macros"), target.lastError().text()));
    }

    // Command bindings, filtered the same way; executive nodes refer to them by id.
    auto bindings = readCommandBindings(source);
    if (!bindings)
        return fail(readFailed.arg(QStringLiteral("command bindings"), source.lastError().text()));
    for (const Row &binding : qAsConst(*bindings)) {
        const QVariant owner = binding.value(QStringLiteral("controller_id"));
        if (!isGlobal(owner) && owner.toInt() != sourceControllerId)
            continue;
        const std::optional<int> id = insertCommandBinding(target, binding, *controllerId);
        if (!id)
            return fail(writeFailed.arg(QStringLiteral("command bindings"), target.lastError().text()));
        m_bindingIds.insert(binding.value(QStringLiteral("id")).toInt(), *id);
    }

    // The probing library and its parameter sets keep their row ids.
    auto probeMacros = readProbeMacros(source);
    if (!probeMacros)
        return fail(readFailed.arg(QStringLiteral("probe macros"), source.lastError().text()));
    for (const Row &macro : qAsConst(*probeMacros)) {
        if (!writeProbeMacro(target, macro))
            return fail(writeFailed.arg(QStringLiteral("probe macros"), target.lastError().text()));
    }
    auto probeParams = readProbeParams(source);
    if (!probeParams)
        return fail(readFailed.arg(QStringLiteral("probe parameters"), source.lastError().text()));
    if (!insertProbeParams(target, *probeParams))
        return fail(writeFailed.arg(QStringLiteral("probe parameters"), target.lastError().text()));

    // Executive nodes, with their references to profiles and bindings
    // pointing at the copies (0 when the referenced row was not copied).
    auto nodes = readExecutiveNodes(source, sourceControllerId);
    if (!nodes)
        return fail(readFailed.arg(QStringLiteral("executive nodes"), source.lastError().text()));
    for (Row node : qAsConst(*nodes)) {
        node.insert(QStringLiteral("work_profile_id"), mapped(m_workProfileIds, node.value(QStringLiteral("work_profile_id"))));
        node.insert(QStringLiteral("activation_macro_bindings_id"),
                    mapped(m_bindingIds, node.value(QStringLiteral("activation_macro_bindings_id"))));
        node.insert(QStringLiteral("deactivation_macro_bindings_id"),
                    mapped(m_bindingIds, node.value(QStringLiteral("deactivation_macro_bindings_id"))));
        if (!insertExecutiveNode(target, node, *controllerId))
            return fail(writeFailed.arg(QStringLiteral("executive nodes"), target.lastError().text()));
    }
    return true;
}

bool BaseClone::fail(const QString &text)
{
    m_error = text;
    qCritical() << "Controller backup failed:" << text;
    return false;
}
