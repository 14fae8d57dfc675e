// The tool database page's Apply of 1,000 tools on a "config.db" on disk: every
// row written (each update also copies its measured length into the holders),
// in one transaction, then the table read back. Prints the time of each of a
// few runs and their best.
#include "bench/BenchReport.h"
#include "core/MainProvider.h"
#include "settings/SettingsBase.h"
#include "settings/ToolDatabaseSettings.h"
#include "settings/ToolHoldersSettings.h"
#include "tools/ToolDatabaseModel.h"
#include "tools/ui/ToolDatabaseWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

class Provider : public MainProvider
{
public:
    explicit Provider(SettingsBase *db) : m_db(db) {}
    SettingsBase *settingsBase() const override { return m_db; }

private:
    SettingsBase *m_db;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    std::unique_ptr<SettingsBase> db(SettingsBase::open(dir.filePath("config.db"), "bench_tools", true));
    if (!db)
        return 1;
    Provider provider(db.get());
    {
        SettingsBase::Transaction fill(*db);
        for (int i = 1; i <= 1000; ++i) {
            const int id = ToolDatabaseSettings().insertTool(
                ToolDatabaseRecord(0, i, 50 + i * 0.01, 3, 40 + i * 0.001, QStringLiteral("tool %1").arg(i)), db.get());
            if (i <= 24)
                ToolHoldersSettings().insertHolder(
                    ToolHolderRecord(0, 1, 0, id, i, 0, 0, 0, 40 + i * 0.001, 0, 0, 0, QString(), 0), db.get());
        }
        fill.commit();
    }

    bench::Report report;
    double best = 1e9;
    ToolDatabaseWidget page(nullptr);
    for (int run = 0; run < 5; ++run) {
        ToolDatabaseModel *model = page.model();
        model->setData(model->index(run, ToolDatabaseModel::CommentColumn), QStringLiteral("edited %1").arg(run));
        QElapsedTimer timer;
        timer.start();
        if (!page.applyChanges())
            return 1;
        const double ms = timer.nsecsElapsed() / 1e6;
        best = std::min(best, ms);
    }
    report.add("apply 1000 tools (best of 5)", best, "ms");
    report.add("rows after apply", page.model()->rowCount(), "rows");
    report.print();
    return 0;
}
