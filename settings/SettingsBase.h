#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

class QSqlQuery;
class QTemporaryDir;

// One named connection to a configuration database: "config.db" under the
// connection name "main", or a controller backup under "clone".
//
// Opening creates the file from the built-in default when it is missing,
// creates the tables it lacks (with their default rows), adds the columns
// older files lack, and, for a backup target, empties every table. Every SQL
// statement of the program runs through executeQuery() and its siblings,
// which bind values as parameters and log a failed statement at critical
// level. The connection stays open for the life of the object; all use is on
// the GUI thread.
class SettingsBase : public QObject
{
    Q_OBJECT
public:
    // Opens the database at fileName (relative names lie beside the program).
    // keepData false empties every table afterwards. Returns null when the
    // file cannot be opened as an SQLite database; errorText then says why.
    static SettingsBase *open(const QString &fileName, const QString &connectionName, bool keepData,
                              QString *errorText = nullptr);

    // A throwaway copy of the built-in default database in a temporary folder
    // that is removed with the object. Lets the program run, with nothing
    // saved, when "config.db" itself cannot be used.
    static SettingsBase *openTemporaryDefault(const QString &connectionName, QString *errorText = nullptr);

    // The cleaned path; a relative one is taken below the program folder.
    static QString resolvePath(const QString &fileName);

    // Stores the name; registers nothing (open() does that).
    explicit SettingsBase(const QString &connectionName, QObject *parent = nullptr);
    ~SettingsBase() override;

    QString connectionName() const { return m_connectionName; }
    // The absolute path of the database file; empty before it is opened.
    QString fileName() const { return m_fileName; }
    // True for the throwaway copy of openTemporaryDefault().
    bool isTemporary() const { return m_temporaryDir != nullptr; }

    // Runs one statement with the bindings (":name" -> value) bound as values,
    // on the given connection or this object's own. The query is returned also
    // after a failure (then inactive, with the error in lastError()). Result
    // sets are forward-only: read them with next().
    std::unique_ptr<QSqlQuery> executeQuery(const QString &sql, const QVariantMap &bindings, QSqlDatabase *connection);
    std::unique_ptr<QSqlQuery> executeQuery(const QString &sql, const QVariantMap &bindings = QVariantMap());
    // Runs an INSERT and returns the new row id; empty when the statement
    // failed or inserted no row.
    std::optional<int> executeInsert(const QString &sql, const QVariantMap &bindings = QVariantMap());
    // Runs a statement whose result is not needed; false when it failed.
    bool execute(const QString &sql, const QVariantMap &bindings = QVariantMap());
    // The error of the last statement; invalid after a success.
    QSqlError lastError() const { return m_lastError; }

    // Groups statements into one transaction. A transaction begun while
    // another is open joins it: only the outermost one commits, and a
    // rollback anywhere makes the whole transaction roll back. Leaving scope
    // without commit() rolls back.
    class Transaction
    {
    public:
        explicit Transaction(SettingsBase &base);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;

        // False when BEGIN failed; statements then run one by one.
        bool isActive() const { return m_active; }
        // True when the work is (or, for a joined transaction, may still be)
        // committed; false when it was rolled back or COMMIT failed.
        bool commit();
        void rollback();

    private:
        SettingsBase &m_base;
        bool m_active = false;
    };

    // The given database, or the application's when none is given (null when
    // there is neither): the table stores take an optional database.
    static SettingsBase *orApplication(SettingsBase *db);

    // Names of the tables of the database, as SQLite lists them.
    QStringList tables();
    // Names of the columns of a table, in order; empty for a missing table.
    QStringList columns(const QString &table);
    bool hasTable(const QString &table);
    // SQLite compares names without regard to letter case, and so do these.
    bool hasColumn(const QString &table, const QString &column);
    // For names that come from outside the program (forms, scripts): the
    // quoted identifier when the table (and column) exists, else empty.
    QString checkedTable(const QString &table);
    QString checkedColumn(const QString &table, const QString &column);
    static QString quoteIdentifier(const QString &name);

    // The tables the program creates, in creation order.
    static QStringList schemaTables();

private:
    bool attach(const QString &path, QString *errorText);
    bool isDatabase(QString *errorText);
    void createTables();
    void upgradeTables();
    bool clearAllTables(QSqlDatabase &connection);
    bool createTable(const QString &name, const QString &columns, QSqlDatabase &connection,
                     const QStringList &existingTables);
    void insertSecurityRow();
    void importDefaultProbeMacros();
    void importDefaultToolChangeMacros();
    void importStatements(const QString &resource, const char *missingMessage);
    bool addColumn(const QString &table, const QString &column, const QString &type);
    void logFailure(const QString &queryText, const QSqlError &error);

    bool beginTransaction();
    bool commitTransaction();
    void rollbackTransaction();

    QString m_connectionName;
    QString m_fileName;
    QSqlDatabase m_db;
    QSqlError m_lastError;
    bool m_registered = false;
    int m_transactionDepth = 0;
    bool m_transactionFailed = false;
    std::unique_ptr<QTemporaryDir> m_temporaryDir;
};
