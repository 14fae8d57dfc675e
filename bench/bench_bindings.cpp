// Command bindings: how fast program lines are matched against the bound
// command words, and what one bound line's replacement costs to make.
// Prints lines per second for 1,000,000 generated program lines (a mix of
// moves, tool changes and other M words, a few of which match) against 10
// and 20 bindings, and the mean time to make the macro run that replaces a
// bound line (the executor with its script engine, fed the joined scripts).
//
//   bench_bindings [lines]

#include "core/MainProvider.h"
#include "macros/CommandBindingManager.h"
#include "macros/MacroManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

class Provider : public MainProvider
{
public:
    SettingsBase *settingsBase() const override { return nullptr; }
    MacroManager *macroManager() const override { return macros; }
    CommandBindingManager *commandBindingManager() const override { return bindings; }
    MacroManager *macros = nullptr;
    CommandBindingManager *bindings = nullptr;
};

QStringList programLines(int count)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        switch (i % 10) {
        case 0:
            lines << QStringLiteral("N%1 G1 X%2 Y%3 F1200").arg(i).arg(i % 300).arg(i % 170);
            break;
        case 1:
            lines << QStringLiteral("G0 Z5.000");
            break;
        case 2:
            lines << QStringLiteral("M%1").arg(100 + i % 97);
            break;
        case 3:
            lines << ((i % 1000 == 3) ? QStringLiteral("M6 T%1").arg(i % 20) : QStringLiteral("T%1").arg(i % 20));
            break;
        default:
            lines << QStringLiteral("G1 X%1.%2 Y%3.%4").arg(i % 211).arg(i % 7).arg(i % 173).arg(i % 9);
        }
    }
    return lines;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropMessages);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    Provider provider;
    MacroManager macros;
    provider.macros = &macros;
    auto *macro = new MacroAction(QUuid::createUuid(), 0, 0, QStringLiteral("change"), QString(),
                                  QStringLiteral("{\n$.send('G4 P0');\n}\nG0 Z{10}"));
    macros.addUserMacro(macro);
    const QStringList lines = programLines(count);

    for (int n : {10, 20}) {
        CommandBindingManager bindings;
        provider.bindings = &bindings;
        for (int i = 0; i < n; ++i) {
            auto *binding = new CommandBinding;
            // M6 and the activation words of heads, as a machine has them.
            binding->setCommand(i == 0 ? QStringLiteral("M0?6") : QStringLiteral("M%1").arg(300 + i));
            binding->setMacros({macro->id()});
            bindings.addBinding(binding);
        }
        int matched = 0;
        QElapsedTimer timer;
        timer.start();
        for (const QString &line : lines)
            matched += bindings.matchingBinding(line) ? 1 : 0;
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        std::printf("%d bindings: %d lines matched in %.3f s = %.0f lines/s (%d replaced)\n", n, count, seconds,
                    count / seconds, matched);

        const int runs = 500;
        timer.restart();
        for (int i = 0; i < runs; ++i) {
            ProgramExecutor::SPtr run = bindings.bindExecutor(QStringLiteral("M6 T3"), ProgramExecutor::SPtr(), nullptr);
            if (!run)
                std::printf("no replacement\n");
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::printf("%d bindings: making the replacement of a bound line: %.3f ms mean over %d\n", n,
                    double(timer.nsecsElapsed()) / 1e6 / runs, runs);
        provider.bindings = nullptr;
    }
    return 0;
}
