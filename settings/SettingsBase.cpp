/*
 * Opens the SQLite configuration database, brings its schema up to date and runs statements on it.
 * SettingsBase::open() drives the start: it resolves the path, writes the default image to a
 * missing file, registers and checks the connection, then creates tables and adds columns inside
 * one transaction. Statements go through executeQuery(), which leaves its outcome in m_lastError;
 * execute(), executeInsert() and the schema steps judge success by that member, so it has to be
 * read before another statement runs. Transactions nest through a depth counter over a single real
 * BEGIN, and a nested rollback dooms the outer one. The object holds its named connection, and a
 * temporary database's folder, until it is destroyed.
 */
#include "settings/SettingsBase.h"

#include "core/MainProvider.h"

#include "settings/EmbedFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

namespace {

struct TableDefinition
{
    const char *name;
    // The text between the brackets of CREATE TABLE, pasted in unchanged, so table constraints
    // such as FOREIGN KEY belong here too.
    const char *columns;
};

// The tables in creation order with the column definitions they are created
// with. Files made from the default image carry some of them in an older
// layout; the upgrade list below brings those up to date.
const TableDefinition kTables[] = {
    {"controllers", "id INTEGER PRIMARY KEY AUTOINCREMENT, board_serial VARCHAR(40)"},
    {"work_profile",
     "id INTEGER PRIMARY KEY AUTOINCREMENT, controller_id INTEGER, name TEXT, g0_velocity TEXT, acceleration TEXT, "
     "junction_deviation REAL, override_gcode_xy_feedrate INTEGER, xy_feed_rate INTEGER, base_profile INTEGER"},
    {"executive_node",
     "id INTEGER PRIMARY KEY AUTOINCREMENT, controller_id INTEGER, name VARCHAR(255), tool_type INTEGER, "
     "zero_offset VARCHAR(100), driver_type INTEGER, rotary_axis VARCHAR(1), x_axis VARCHAR(1), y_axis VARCHAR(1), "
     "vertical_axis VARCHAR(1), pin VARCHAR(3), activation_action INTEGER, activation_delay_before REAL, "
     "activation_delay_after REAL, activation_macro_bindings_id INTEGER, deactivation_action INTEGER, "
     "deactivation_delay_before REAL, deactivation_delay_after REAL, deactivation_macro_bindings_id INTEGER, "
     "work_profile_id INTEGER, bind_gcode_tool_number INTEGER, gcode_tool_number INTEGER, "
     "min_spindle_rpm INTEGER DEFAULT 0, max_spindle_rpm INTEGER DEFAULT 24000, min_laser_pwr INTEGER DEFAULT 0, "
     "max_laser_pwr INTEGER DEFAULT 1000, "
     "FOREIGN KEY(controller_id) REFERENCES controllers(id) ON DELETE CASCADE "
     "FOREIGN KEY(work_profile_id) REFERENCES work_profile(id)"},
    {"macros",
     "id INTEGER PRIMARY KEY AUTOINCREMENT,controller_id\tINTEGER,uuid\tVARCHAR(40),name\tVARCHAR(255),"
     "`index`\tINTEGER,description\tVARCHAR(255),script\tTEXT, hot_key VARCHAR(30), hidden\tINTEGER, show INTEGER,"
     "FOREIGN KEY(controller_id) REFERENCES controllers(id) ON DELETE CASCADE"},
    {"macrocalls",
     "id INTEGER PRIMARY KEY AUTOINCREMENT, controller_id INTEGER, uuid VARCHAR(40), `index` INTEGER, "
     "command VARCHAR(255), macros TEXT, enabled INTEGER, "
     "FOREIGN KEY(controller_id) REFERENCES controllers(id) ON DELETE CASCADE"},
    {"background_tasks",
     "id INTEGER PRIMARY KEY AUTOINCREMENT, controller_id INTEGER, uuid VARCHAR(40), frequency INTEGER, "
     "enabled INTEGER, description VARCHAR(255), "
     "FOREIGN KEY(controller_id) REFERENCES controllers(id) ON DELETE CASCADE"},
    {"security", "id INTEGER PRIMARY KEY AUTOINCREMENT, mprop_change_password TEXT"},
    {"gamepad_profile",
     "id INTEGER PRIMARY KEY AUTOINCREMENT, name VARCHAR(40), active INTEGER, buttonA INTEGER, buttonB INTEGER, "
     "buttonY INTEGER, buttonX INTEGER, buttonStart INTEGER, buttonSelect INTEGER, buttonL1 INTEGER, "
     "buttonL2 INTEGER, buttonR1 INTEGER, buttonR2 INTEGER, axisLeft INTEGER, axisLeftYneg INTEGER, "
     "axisLeftYpos INTEGER, axisLeftXneg INTEGER, axisLeftXpos INTEGER, axisRight INTEGER, axisRightYneg INTEGER, "
     "axisRightYpos INTEGER, axisRightXneg INTEGER, axisRightXpos INTEGER, buttonUp INTEGER, buttonDown INTEGER, "
     "buttonLeft INTEGER, buttonRight INTEGER"},
    {"version", "id INTEGER PRIMARY KEY AUTOINCREMENT, version INTEGER"},
    {"script_vars", "id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, value BLOB"},
    {"probe_macros",
     "id INTEGER PRIMARY KEY AUTOINCREMENT,uuid\tVARCHAR(40),name\tVARCHAR(255),description\tVARCHAR(255),"
     "script\tTEXT, params_id  int"},
    {"probe_params",
     "id INTEGER PRIMARY KEY AUTOINCREMENT, search_dist REAL, second_point_offset REAL, size_x REAL, size_y REAL, "
     "tool_diam REAL, xy_fast_rate INTEGER, z_fast_rate INTEGER, search_rate INTEGER, slow_rate INTEGER, "
     "offset REAL, safe_z REAL, is_machine_safe_z INTEGER, pause REAL, zero_xy_after INTEGER, "
     "zero_z_after INTEGER, edge_offset INTEGER, cs_rotate_enable REAL, center_x REAL, center_y REAL, "
     "test_mode INTEGER, first_edge_start_point_dx REAL, first_edge_start_point_dy REAL, "
     "second_edge_start_point_dx REAL, second_edge_start_point_dy REAL, select_rotation_edge INTEGER"},
    {"tool_database",
     "id INTEGER PRIMARY KEY AUTOINCREMENT, tool_db_no INTEGER, length REAL, radius REAL, measured_length REAL, "
     "comment VARCHAR(255)"},
    {"tool_holders",
     "id INTEGER PRIMARY KEY AUTOINCREMENT, controller_id INTEGER, holder_no INTEGER, position_x REAL, "
     "position_y REAL, position_z REAL, position_rotary REAL, measured_length REAL, tool_db_id INTEGER, "
     "FOREIGN KEY(tool_db_id) REFERENCES tool_database(id)"},
    {"tc_params",
     "id INTEGER PRIMARY KEY AUTOINCREMENT, controller_id INTEGER, basket_size INTEGER, tc_type INTEGER, "
     "basket_type INTEGER, rotary_axis VARCHAR(4), "
     "carousel_x_mpos REAL, carousel_y_mpos REAL, carousel_z_mpos REAL, lin_basket_location INTEGER, "
     "lin_basket_orientation INTEGER, "
     "move_with_tool_offset_x REAL, move_with_tool_offset_y REAL, move_with_tool_offset_z REAL, "
     "move_without_tool_offset_x REAL, move_without_tool_offset_y REAL, move_without_tool_offset_z REAL, "
     "tool_ctrl_output_id INTEGER, tool_release_if_rly_on INTEGER, need_check_tool_sensors INTEGER, "
     "tool_catch_input_id INTEGER, tool_release_input_id INTEGER, "
     "enable_blow_tool INTEGER, blow_tool_output_id INTEGER, blow_tool_if_rly_on INTEGER, "
     "enable_brush_control INTEGER, brush_ctrl_output_id INTEGER, brush_up_if_rly_on INTEGER, "
     "brush_up_input_id INTEGER, brush_down_input_id INTEGER, "
     "enable_tool_basket_control INTEGER, basket_ctrl_output_id INTEGER, basket_open_if_rly_on INTEGER, "
     "basket_on_input_id INTEGER, basket_off_input_id INTEGER, "
     "probe_x_mpos REAL, probe_y_mpos REAL, probe_z_mpos REAL, probe_fast_rate INTEGER, probe_slow_rate INTEGER, "
     "safe_z_pos REAL, "
     "fast_rate_xy INTEGER, slow_rate_xy INTEGER, fast_rate_z INTEGER, slow_rate_z INTEGER, "
     "spindle_stop_timeout INTEGER, "
     "manualtc_x_mpos REAL, manualtc_y_mpos REAL, manualtc_z_mpos REAL, manualtc_tlo_from_tool_db INTEGER"},
    {"tc_macros",
     "id INTEGER PRIMARY KEY AUTOINCREMENT,uuid\tVARCHAR(40),name\tVARCHAR(255),description\tVARCHAR(255),"
     "script\tTEXT "},
};

// One column that upgradeTables() adds where it is absent. SQLite appends added columns, so x_axis
// stands last in an upgraded executive_node but after rotary_axis in a newly created one: read
// columns by name, not by position. An entry may also complete a new table, since probe_macros
// gets its hot_key from this list and not from kTables.
struct UpgradeEntry
{
    const char *table;
    const char *column;
    // Pasted behind the column name, so it can carry a DEFAULT clause. Rows already in the table
    // then read that default, for example 24000 for max_spindle_rpm.
    const char *type;
};

// Columns that older files lack, added at the end of their tables in this order.
const UpgradeEntry kUpgrades[] = {
    {"macros", "hot_key", "VARCHAR(30)"},
    {"probe_macros", "hot_key", "VARCHAR(30)"},
    {"executive_node", "x_axis", "VARCHAR(1)"},
    {"executive_node", "y_axis", "VARCHAR(1)"},
    {"executive_node", "vertical_axis", "VARCHAR(1)"},
    {"executive_node", "min_spindle_rpm", "INTEGER DEFAULT 0"},
    {"executive_node", "max_spindle_rpm", "INTEGER DEFAULT 24000"},
    {"executive_node", "min_laser_pwr", "INTEGER DEFAULT 0"},
    {"executive_node", "max_laser_pwr", "INTEGER DEFAULT 1000"},
};

const char kDriver[] = "QSQLITE";
// Stands between the statements of a script resource. A semicolon could not serve, because the
// stored scripts may contain semicolons themselves.
const char kSplitter[] = "__macro_splitter__";

// SQLite compares table and column names without regard to case, so "Macros" has to count as
// present when the file holds "macros".
bool containsName(const QStringList &names, const QString &name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

// Writes the built-in default database to a missing file. Written through a
// temporary file, so that a failure never leaves half an image behind.
void writeDefaultImage(const QString &path)
{
    const config image;
    // Returning without a file is no dead end: SQLite creates an empty database when the
    // connection opens, and createTables() then fills it.
    if (image.size() == 0) {
        qWarning() << "The built-in default configuration database is missing; creating an empty one at" << path;
        return;
    }
    QSaveFile file(path);
    // The conditions run in order, so commit() puts the file in place only after every byte was
    // written; a short write leaves the target path untouched. A failure is just logged, and
    // open() carries on with an empty database.
    if (!file.open(QIODevice::WriteOnly) || file.write(image.toByteArray()) != image.size() || !file.commit())
        qWarning() << "Cannot write the default configuration database to" << path << ":" << file.errorString();
}

} // namespace

// Returns an object the caller owns, or null with the reason in errorText when that is given. With
// keepData false the tables are created and upgraded as usual and then emptied.
SettingsBase *SettingsBase::open(const QString &fileName, const QString &connectionName, bool keepData,
                                 QString *errorText)
{
    const QString path = resolvePath(fileName);
    if (!QFileInfo::exists(path))
        writeDefaultImage(path);

    auto base = std::make_unique<SettingsBase>(connectionName);
    // On failure the unique_ptr destroys the object, and its destructor removes the connection
    // name if attach() had registered it, so a later call can use the name again.
    if (!base->attach(path, errorText))
        return nullptr;

    {
        // One transaction covers creation and upgrade. A single failed statement is logged but
        // does not mark the transaction as failed, so the steps that worked are still committed.
        Transaction transaction(*base);
        base->createTables();
        base->upgradeTables();
        // With keepData a failed commit is tolerated and the database is handed out in whatever
        // state it has, because its existing data may still be readable. Without keepData the
        // caller expects a prepared, empty database, so the call fails.
        if (!transaction.commit() && !keepData) {
            if (errorText)
                *errorText = QCoreApplication::translate("SettingsBase", "Cannot prepare the database %1: %2")
                                 .arg(QDir::toNativeSeparators(path), base->lastError().text());
            return nullptr;
        }
    }

    // Runs after the schema transaction has ended and uses its own. It also removes the rows that
    // came with the default image or were inserted by createTables().
    if (!keepData && !base->clearAllTables(base->m_db)) {
        if (errorText)
            *errorText = QCoreApplication::translate("SettingsBase", "Cannot empty the database %1: %2")
                             .arg(QDir::toNativeSeparators(path), base->lastError().text());
        return nullptr;
    }
    return base.release();
}

// Opens a fresh database in a new temporary folder. The folder is empty, so open() writes the
// default image there, and keepData is true so that the default rows survive.
SettingsBase *SettingsBase::openTemporaryDefault(const QString &connectionName, QString *errorText)
{
    auto dir = std::make_unique<QTemporaryDir>();
    if (!dir->isValid()) {
        if (errorText)
            *errorText = QCoreApplication::translate("SettingsBase", "Cannot create a temporary folder: %1")
                             .arg(dir->errorString());
        return nullptr;
    }
    SettingsBase *base = open(dir->filePath(QStringLiteral("config.db")), connectionName, true, errorText);
    // The folder must live as long as the connection, so the object takes it over. Its destructor
    // closes the database before its members are destroyed, which means the file is closed by the
    // time the folder is deleted. If open() failed, the folder goes with the local pointer.
    if (base)
        base->m_temporaryDir = std::move(dir);
    return base;
}

// A relative name is taken from the program's own folder, not the working directory:
// "data/../config.db" in a program at /opt/app becomes /opt/app/config.db.
QString SettingsBase::resolvePath(const QString &fileName)
{
    const QString cleaned = QDir::cleanPath(fileName);
    if (QDir::isAbsolutePath(cleaned))
        return cleaned;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + cleaned;
}

SettingsBase::SettingsBase(const QString &connectionName, QObject *parent)
    : QObject(parent)
    , m_connectionName(connectionName)
{
}

SettingsBase::~SettingsBase()
{
    // Without registration there is nothing to undo. The name may even belong to another object,
    // when attach() refused it as already in use, and removing it here would break that object's
    // connection.
    if (!m_registered)
        return;
    if (m_transactionDepth > 0) {
        // At a depth above 1 rollbackTransaction() would just count down. Setting the depth to 1
        // makes it send the real ROLLBACK, however many levels are still open.
        m_transactionDepth = 1;
        rollbackTransaction();
    }
    m_db.close();
    // Qt expects no QSqlDatabase handle to refer to a connection when it is removed, so the member
    // is replaced by an empty handle first.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

// Registers the connection, opens the file and proves that it is readable. After a false result
// the object should be destroyed, which is how open() cleans up a half-made connection.
bool SettingsBase::attach(const QString &path, QString *errorText)
{
    auto fail = [&](const QString &text) {
        qCritical() << "Configuration database:" << text;
        if (errorText)
            *errorText = text;
        return false;
    };

    // Taking over a name that another object still uses would cut that
    // object off from its database.
    if (QSqlDatabase::contains(m_connectionName))
        return fail(QCoreApplication::translate("SettingsBase", "The connection name %1 is already in use")
                        .arg(m_connectionName));

    m_db = QSqlDatabase::addDatabase(QLatin1String(kDriver), m_connectionName);
    // Set right after addDatabase(), before the checks that can fail, so that the destructor
    // removes the name on those paths as well.
    m_registered = true;
    m_fileName = path;
    if (!m_db.isValid())
        return fail(QCoreApplication::translate("SettingsBase", "The SQLite database driver is not available"));
    m_db.setDatabaseName(path);
    if (!m_db.open())
        return fail(QCoreApplication::translate("SettingsBase", "Cannot open the database %1: %2")
                        .arg(QDir::toNativeSeparators(path), m_db.lastError().text()));
    QString reason;
    if (!isDatabase(&reason))
        return fail(QCoreApplication::translate("SettingsBase", "The file %1 is not a usable SQLite database: %2")
                        .arg(QDir::toNativeSeparators(path), reason));
    return true;
}

// SQLite opens any file lazily; the first read of the schema tells whether
// the file really is a database.
bool SettingsBase::isDatabase(QString *errorText)
{
    // A count yields one row even for a database without tables, so a missing row can only mean
    // that the read failed. A new, empty file therefore passes.
    auto query = executeQuery(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (query->next())
        return true;
    if (errorText)
        *errorText = m_lastError.text();
    return false;
}

// Prepares, binds and runs one statement on the given connection, or on m_db when it is null. The
// result is never null, even after a failure, so callers may go straight to next(), which then
// returns false. Each call overwrites m_lastError, and success clears it.
std::unique_ptr<QSqlQuery> SettingsBase::executeQuery(const QString &sql, const QVariantMap &bindings,
                                                      QSqlDatabase *connection)
{
    QSqlDatabase db = connection ? *connection : m_db;
    // A closed connection is reopened on demand. If that fails, an unexecuted query is returned
    // and m_lastError is made valid even when the driver gave no reason, because callers take an
    // invalid error for success.
    if (!db.isOpen() && !db.open()) {
        auto query = std::make_unique<QSqlQuery>(QString(), db);
        m_lastError = db.lastError();
        if (!m_lastError.isValid())
            m_lastError = QSqlError(QString(), QStringLiteral("The database is not open"), QSqlError::ConnectionError);
        logFailure(sql, m_lastError);
        return query;
    }

    auto query = std::make_unique<QSqlQuery>(db);
    // Rows can only be stepped through forwards, which spares Qt from caching them.
    query->setForwardOnly(true);
    if (query->prepare(sql)) {
        // The keys carry the colon of the placeholder, as in ":table".
        for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
            query->bindValue(it.key(), it.value());
        query->exec();
    }
    m_lastError = query->lastError();
    if (m_lastError.isValid())
        logFailure(query->lastQuery().isEmpty() ? sql : query->lastQuery(), m_lastError);
    return query;
}

std::unique_ptr<QSqlQuery> SettingsBase::executeQuery(const QString &sql, const QVariantMap &bindings)
{
    return executeQuery(sql, bindings, nullptr);
}

// Returns the id of the new row, or nothing when the statement failed or added no row.
std::optional<int> SettingsBase::executeInsert(const QString &sql, const QVariantMap &bindings)
{
    auto query = executeQuery(sql, bindings);
    if (m_lastError.isValid())
        return std::nullopt;
    const QVariant id = query->lastInsertId();
    bool ok = false;
    const int value = id.toInt(&ok);
    // SQLite keeps reporting the connection's previous insert id when a statement such as INSERT
    // OR IGNORE adds nothing, so the id alone proves little and the affected row count is checked
    // as well. This case has no driver error, so one is set for callers that read m_lastError.
    if (query->numRowsAffected() < 1 || !ok || value <= 0) {
        m_lastError = QSqlError(QString(), QStringLiteral("The statement inserted no row"), QSqlError::StatementError);
        logFailure(sql, m_lastError);
        return std::nullopt;
    }
    return value;
}

// For statements whose rows nobody needs: the query is destroyed at once, and the answer comes
// from the error it left behind.
bool SettingsBase::execute(const QString &sql, const QVariantMap &bindings)
{
    executeQuery(sql, bindings);
    return !m_lastError.isValid();
}

void SettingsBase::logFailure(const QString &queryText, const QSqlError &error)
{
    qCritical() << "SettingsBase::executeQuery: " << error.text();
    qCritical() << "Query text:" << queryText;
    qCritical() << "SQLite error:" << error.databaseText();
    qCritical() << "Error code:" << error.nativeErrorCode();
}

// Lets callers pass null to mean the application's database. The result can still be null while
// there is no MainProvider, so it needs a check before use.
SettingsBase *SettingsBase::orApplication(SettingsBase *db)
{
    if (db)
        return db;
    MainProvider *provider = MainProvider::instance();
    return provider ? provider->settingsBase() : nullptr;
}

// --- transactions -----------------------------------------------------------

bool SettingsBase::beginTransaction()
{
    // SQLite refuses a BEGIN inside a transaction, so a nested call just raises the depth. Each
    // successful begin needs exactly one commit or rollback.
    if (m_transactionDepth > 0) {
        ++m_transactionDepth;
        return true;
    }
    if (!execute(QStringLiteral("BEGIN")))
        return false;
    m_transactionDepth = 1;
    m_transactionFailed = false;
    return true;
}

// Only the outermost call writes anything. An inner commit counts down and reports whether the
// whole can still succeed, so true there does not yet mean that the data is stored.
bool SettingsBase::commitTransaction()
{
    if (m_transactionDepth > 1) {
        --m_transactionDepth;
        return !m_transactionFailed;
    }
    m_transactionDepth = 0;
    // A nested level was rolled back, so nothing may be kept. For example, begin, begin, rollback
    // leaves depth 1 with the failed mark, and the final commit sends ROLLBACK and returns false.
    if (m_transactionFailed) {
        execute(QStringLiteral("ROLLBACK"));
        m_transactionFailed = false;
        return false;
    }
    if (execute(QStringLiteral("COMMIT")))
        return true;
    const QSqlError commitError = m_lastError;
    // A failed COMMIT can leave the transaction open, as when the file is locked, and the next
    // BEGIN would then fail. The ROLLBACK overwrites m_lastError, so the commit's error is put
    // back for the caller.
    execute(QStringLiteral("ROLLBACK"));
    m_lastError = commitError;
    return false;
}

void SettingsBase::rollbackTransaction()
{
    if (m_transactionDepth > 1) {
        --m_transactionDepth;
        // The inner part cannot be undone on its own under a single BEGIN, so the mark makes the
        // outermost commit undo everything.
        m_transactionFailed = true;
        return;
    }
    m_transactionDepth = 0;
    m_transactionFailed = false;
    // The error that led to the rollback is kept across the ROLLBACK statement, so callers can
    // still report the real cause.
    const QSqlError previous = m_lastError;
    execute(QStringLiteral("ROLLBACK"));
    m_lastError = previous;
}

// If BEGIN fails the guard stays inactive: statements run under it then take effect one by one,
// and commit() returns false. The guard holds a reference, so it must not outlive the base.
SettingsBase::Transaction::Transaction(SettingsBase &base)
    : m_base(base)
    , m_active(base.beginTransaction())
{
}

// Leaving the scope without commit() or rollback() undoes the work, which covers early returns.
SettingsBase::Transaction::~Transaction()
{
    if (m_active)
        m_base.rollbackTransaction();
}

bool SettingsBase::Transaction::commit()
{
    if (!m_active)
        return false;
    // Cleared before the commit, whatever its outcome, because commitTransaction() ends this level
    // itself and a rollback from the destructor would count it down twice.
    m_active = false;
    return m_base.commitTransaction();
}

void SettingsBase::Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    m_base.rollbackTransaction();
}

// --- names ------------------------------------------------------------------

QStringList SettingsBase::tables()
{
    QStringList names;
    auto query = executeQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    while (query->next())
        names << query->value(0).toString();
    return names;
}

QStringList SettingsBase::columns(const QString &table)
{
    QStringList names;
    auto query = executeQuery(QStringLiteral("SELECT name FROM pragma_table_info(:table)"),
                              {{QStringLiteral(":table"), table}});
    while (query->next())
        names << query->value(0).toString();
    return names;
}

bool SettingsBase::hasTable(const QString &table)
{
    return containsName(tables(), table);
}

bool SettingsBase::hasColumn(const QString &table, const QString &column)
{
    return containsName(columns(table), column);
}

// Names cannot be bound as parameters, so a name meant for SQL text is first matched against the
// schema. The result is the stored spelling in quotes, "macros" for MACROS; an empty result means
// there is no such table, and the caller must not build a statement with it.
QString SettingsBase::checkedTable(const QString &table)
{
    const QStringList names = tables();
    for (const QString &name : names) {
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            return quoteIdentifier(name);
    }
    return QString();
}

QString SettingsBase::checkedColumn(const QString &table, const QString &column)
{
    // An unknown table is refused first; the column is then matched in the same way as a table
    // name.
    if (checkedTable(table).isEmpty())
        return QString();
    const QStringList names = columns(table);
    for (const QString &name : names) {
        if (name.compare(column, Qt::CaseInsensitive) == 0)
            return quoteIdentifier(name);
    }
    return QString();
}

// Inner quotes are doubled, so a"b becomes "a""b" and cannot end the identifier early.
QString SettingsBase::quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QStringList SettingsBase::schemaTables()
{
    QStringList names;
    for (const TableDefinition &table : kTables)
        names << QLatin1String(table.name);
    return names;
}

// --- schema -----------------------------------------------------------------

void SettingsBase::createTables()
{
    // Read once before the loop, so it shows which tables the file had before any were added.
    const QStringList existing = tables();
    for (const TableDefinition &table : kTables) {
        const QString name = QLatin1String(table.name);
        if (!createTable(name, QLatin1String(table.columns), m_db, existing))
            continue;
        // Default rows go only into a table that was really created just now,
        // so that an existing table never gets them a second time.
        if (name == QLatin1String("security"))
            insertSecurityRow();
        else if (name == QLatin1String("probe_params"))
            importDefaultProbeMacros();
        else if (name == QLatin1String("tc_macros"))
            importDefaultToolChangeMacros();
    }
}

// False both when the table already existed and when creating it failed, so true means it is new
// and empty, which is what createTables() needs to know before inserting default rows.
bool SettingsBase::createTable(const QString &name, const QString &columns, QSqlDatabase &connection,
                               const QStringList &existingTables)
{
    if (containsName(existingTables, name))
        return false;
    executeQuery(QStringLiteral("CREATE TABLE ") + name + QLatin1Char('(') + columns + QStringLiteral(");"),
                 QVariantMap(), &connection);
    return !m_lastError.isValid();
}

void SettingsBase::insertSecurityRow()
{
    execute(QStringLiteral("INSERT INTO security(mprop_change_password) VALUES ('');"));
}

void SettingsBase::importDefaultProbeMacros()
{
    importStatements(QStringLiteral(":/scripts/probe_macros.txt"), "Probe macro file not found");
}

void SettingsBase::importDefaultToolChangeMacros()
{
    importStatements(QStringLiteral(":/scripts/tool_chnage_macros.txt"), "Tool change macro file not found");
}

// Runs the statements of a text resource one by one. A missing resource or a failing statement is
// logged and the rest goes on, so callers get no result.
void SettingsBase::importStatements(const QString &resource, const char *missingMessage)
{
    registerEmbeddedResources();
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCritical() << missingMessage;
        return;
    }
    QByteArray bytes = file.readAll();
    // Text from the first NUL byte on is dropped, so a terminator never ends up inside the last
    // statement.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const QStringList pieces = QString::fromUtf8(bytes).split(QLatin1String(kSplitter), Qt::SkipEmptyParts);
    // Each piece runs separately because Qt's SQLite driver executes one statement per query.
    // Pieces holding nothing but white space, such as a line break after the last splitter, are
    // skipped.
    for (const QString &piece : pieces) {
        const QString statement = piece.trimmed();
        if (!statement.isEmpty())
            execute(statement);
    }
}

// Must follow createTables(), since a column can only be added to a table that exists. Repeating
// it is harmless: hasColumn() skips columns already there, which ALTER TABLE would reject.
void SettingsBase::upgradeTables()
{
    for (const UpgradeEntry &entry : kUpgrades) {
        const QString table = QLatin1String(entry.table);
        const QString column = QLatin1String(entry.column);
        if (!hasColumn(table, column))
            addColumn(table, column, QLatin1String(entry.type));
    }
}

// The type goes in unquoted, as it may hold a DEFAULT clause, so it has to come from constants
// such as kUpgrades and not from input.
bool SettingsBase::addColumn(const QString &table, const QString &column, const QString &type)
{
    return execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                       .arg(quoteIdentifier(table), quoteIdentifier(column), type));
}

// Deletes the rows and keeps the tables, all or nothing: the first failure rolls back every
// deletion.
bool SettingsBase::clearAllTables(QSqlDatabase &connection)
{
    QStringList names;
    {
        // The names are collected first, and the block destroys the SELECT so that no read is open
        // while the tables are being changed.
        auto query = executeQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), QVariantMap(),
                                  &connection);
        if (m_lastError.isValid())
            return false;
        while (query->next())
            names << query->value(0).toString();
    }
    // The table is missing when nothing uses AUTOINCREMENT, and updating it would then fail and
    // undo the whole clearing.
    const bool hasSequence = names.contains(QStringLiteral("sqlite_sequence"));

    Transaction transaction(*this);
    for (const QString &name : qAsConst(names)) {
        if (name == QLatin1String("sqlite_sequence"))
            continue;
        if (!execute(QStringLiteral("DELETE FROM ") + quoteIdentifier(name))) {
            transaction.rollback();
            return false;
        }
        // With the counter at 0 the next row of an emptied table gets id 1 again; otherwise ids
        // would go on from the deleted rows. For a table without a counter the update matches no
        // row, which is not an error.
        if (hasSequence
            && !execute(QStringLiteral("UPDATE sqlite_sequence SET seq = 0 WHERE name = :name"),
                        {{QStringLiteral(":name"), name}})) {
            transaction.rollback();
            return false;
        }
    }
    return transaction.commit();
}
