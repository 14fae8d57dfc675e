// The configuration database with realistic row sizes: 1,000 macros of 18 kB
// written and read back (each insert committing by itself, as a storage
// class saving one macro does, and all in one transaction), and the backup
// of a controller with 500 macros and 1,000 command bindings.
#include "settings/BaseClone.h"
#include "settings/SettingsBase.h"
#include "settings/db/ConfigRows.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Script length in characters. The scripts are plain ASCII letters, so 18,432 characters are also
// 18,432 bytes in UTF-8, which the byte rate of the insert benchmark counts on.
constexpr int kScriptBytes = 18 * 1024;

using Database = std::unique_ptr<SettingsBase>;

Database newDatabase(const QTemporaryDir &dir, const QString &name)
{
    // Numbers the connections over the whole process (bench_1, bench_2 and so on), so two
    // databases never share a connection name, even when the file name is the same. The counter
    // has no lock: the benchmarks here run on one thread.
    static int counter = 0;
    const QString connection = QStringLiteral("bench_%1").arg(++counter);
    return Database(SettingsBase::open(dir.filePath(name), connection, true));
}

// The fresh uuid keeps rows with the same i apart when they are made for two controllers. The
// script is one letter repeated, chosen by i: macro 0 gets 'a', macro 27 gets 'b' (27 % 26 = 1).
configdb::Row macroRow(int i, int controllerId)
{
    return {{QStringLiteral("controller_id"), controllerId},
            {QStringLiteral("uuid"), QUuid::createUuid().toString()},
            {QStringLiteral("name"), QStringLiteral("macro %1").arg(i)},
            {QStringLiteral("index"), i},
            {QStringLiteral("description"), QStringLiteral("benchmark macro")},
            {QStringLiteral("script"), QString(kScriptBytes, QLatin1Char('a' + i % 26))},
            {QStringLiteral("hidden"), false},
            {QStringLiteral("show"), true},
            {QStringLiteral("hot_key"), QString()}};
}

// Opens no transaction itself, so the caller decides whether the rows are committed singly or
// together. A failed insert aborts the process, so no figure is ever printed for fewer rows than
// claimed.
void insertMacros(SettingsBase &db, int count, int controllerId)
{
    for (int i = 0; i < count; ++i) {
        if (!configdb::insertMacro(db, macroRow(i, controllerId), controllerId))
            std::abort();
    }
}

// range(0): 0 = each insert commits by itself, 1 = one transaction.
void BM_InsertMacros(benchmark::State &state)
{
    const bool oneTransaction = state.range(0) != 0;
    for (auto _ : state) {
        // Creating the directory and the database stays out of the timing, and each iteration
        // starts with a new file, so the table does not grow from one to the next.
        state.PauseTiming();
        QTemporaryDir dir;
        Database db = newDatabase(dir, QStringLiteral("config.db"));
        state.ResumeTiming();
        if (oneTransaction) {
            SettingsBase::Transaction transaction(*db);
            insertMacros(*db, 1000, 1);
            // The commit is inside the timed part, as its cost belongs to this variant.
            transaction.commit();
        } else {
            insertMacros(*db, 1000, 1);
        }
        state.PauseTiming();
        // Closes the database while the clock is stopped and before the temporary directory is
        // removed.
        db.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    state.SetBytesProcessed(state.iterations() * 1000 * kScriptBytes);
}
BENCHMARK(BM_InsertMacros)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadMacros(benchmark::State &state)
{
    QTemporaryDir dir;
    Database db = newDatabase(dir, QStringLiteral("config.db"));
    {
        SettingsBase::Transaction transaction(*db);
        insertMacros(*db, 1000, 1);
        transaction.commit();
    }
    qint64 bytes = 0;
    for (auto _ : state) {
        auto rows = configdb::readMacros(*db);
        if (!rows || rows->size() != 1004) // the default database's four, and the benchmark's
            std::abort();
        // Visits each script, so the texts are really fetched from the rows; the sum is in
        // characters and is reported per iteration.
        for (const configdb::Row &row : *rows)
            bytes += row.value(QStringLiteral("script")).toString().size();
    }
    state.SetItemsProcessed(state.iterations() * 1004);
    state.counters["chars_read"] = double(bytes) / double(state.iterations());
}
BENCHMARK(BM_ReadMacros)->Unit(benchmark::kMillisecond)->Iterations(5);

// A main database with controller 1 owning 500 macros and 1,000 bindings,
// and controller 2 owning as many again, which the backup skips.
void BM_CloneController(benchmark::State &state)
{
    QTemporaryDir dir;
    Database db = newDatabase(dir, QStringLiteral("config.db"));
    {
        SettingsBase::Transaction transaction(*db);
        // The loop below relies on these two rows getting the ids 1 and 2.
        db->execute(QStringLiteral("INSERT INTO controllers(board_serial) VALUES ('mill_1'), ('lathe_2')"));
        for (int controller = 1; controller <= 2; ++controller) {
            insertMacros(*db, 500, controller);
            for (int i = 0; i < 1000; ++i) {
                // The macro uuid is random and belongs to none of the inserted macros. The
                // commands run from M100 to M1099.
                const configdb::Row binding = {
                    {QStringLiteral("controller_id"), controller},
                    {QStringLiteral("uuid"), QUuid::createUuid().toString()},
                    {QStringLiteral("index"), i},
                    {QStringLiteral("command"), QStringLiteral("M%1").arg(100 + i)},
                    {QStringLiteral("macros"), QUuid::createUuid().toString()},
                    {QStringLiteral("enabled"), true}};
                if (!configdb::insertCommandBinding(*db, binding, controller))
                    std::abort();
            }
        }
        transaction.commit();
    }
    // All iterations clone to this same path, so the later ones find what the first one left
    // there.
    const QString target = dir.filePath(QStringLiteral("config_bkp.db"));
    for (auto _ : state) {
        BaseClone clone;
        if (!clone.clone(*db, target, 1))
            std::abort();
    }
    state.counters["macros"] = 500;
    state.counters["bindings"] = 1000;
}
BENCHMARK(BM_CloneController)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Takes the benchmark library's own flags out of argv; whatever is left over is reported below
    // and ends the program before anything runs.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
