#include "execution/UnsendableLine.h"

#include "controller/ISendQueue.h"
#include "controller/run/LinePipeline.h"
#include "core/SharedPtrDelayedDelete.h"
#include "program/GcodeLineLexer.h"
#include "program/ProgramData.h"

namespace {

// Far below any receive buffer the link works with (127 bytes at least).
constexpr int plainLineLength = 100;

// True when the line needs the full check: a character outside printable
// ASCII, a real-time character, or a length near the buffer's.
bool mayBeUnsendable(QStringView line)
{
    if (line.size() > plainLineLength)
        return true;
    for (const QChar c : line) {
        const ushort u = c.unicode();
        if ((u < 0x20 && u != '\t') || u > 0x7e || u == '?' || u == '!' || u == '~')
            return true;
    }
    return false;
}

} // namespace

UnsendableLine UnsendableLine::find(const ProgramData &data, int from, const controller::ISendQueue *queue)
{
    const int count = data.lineCount();
    for (int i = qMax(0, from); i < count; ++i) {
        const QStringView *line = data.line(i);
        if (!line || !mayBeUnsendable(*line))
            continue;
        const QString text = LinePipeline::finish(stripComments(line->trimmed().toString()));
        if (text.isEmpty())
            continue;
        const auto command =
            SharedPtrDelayedDelete::create<controller::command::Command>(text, controller::command::TCommandContext());
        const QString refusal = queue ? queue->refusal(*command) : command->refusal();
        if (!refusal.isEmpty())
            return {i, refusal};
    }
    return {};
}
