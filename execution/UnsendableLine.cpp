#include "execution/UnsendableLine.h"

#include "controller/ISendQueue.h"
#include "controller/run/LinePipeline.h"
#include "core/SharedPtrDelayedDelete.h"
#include "program/GcodeLineLexer.h"
#include "program/ProgramData.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Far below any receive buffer the link works with (127 bytes at least).
constexpr int plainLineLength = 100;

// Whether one character needs the full check: outside printable ASCII (tabs
// pass), or a real-time character. One unsigned comparison takes both ends.
inline bool oddChar(ushort u)
{
    return (ushort(u - 0x20) > 0x5e && u != '\t') || u == '?' || u == '!' || u == '~';
}

// True when the line needs the full check: an odd character, or a length
// near the buffer's. Run at each start over every line from the start line
// on, with the operator waiting and the link's polls held meanwhile: eight
// characters at a time where the processor has the vector instructions.
bool mayBeUnsendable(QStringView line)
{
    const qsizetype n = line.size();
    if (n > plainLineLength)
        return true;
    const ushort *p = reinterpret_cast<const ushort *>(line.utf16());
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi16(0x20);
    const __m128i printable = _mm_set1_epi16(0x5e);
    const __m128i tab = _mm_set1_epi16('\t');
    const __m128i question = _mm_set1_epi16('?');
    const __m128i bang = _mm_set1_epi16('!');
    const __m128i tilde = _mm_set1_epi16('~');
    for (; i + 8 <= n; i += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        // u - 0x20 above 0x5e, unsigned: saturating subtraction leaves a non-zero rest.
        const __m128i outside = _mm_subs_epu16(_mm_sub_epi16(c, space), printable);
        const __m128i odd = _mm_andnot_si128(_mm_cmpeq_epi16(c, tab),
                                             _mm_xor_si128(_mm_cmpeq_epi16(outside, _mm_setzero_si128()),
                                                           _mm_set1_epi16(-1)));
        const __m128i realTime = _mm_or_si128(_mm_cmpeq_epi16(c, question),
                                              _mm_or_si128(_mm_cmpeq_epi16(c, bang), _mm_cmpeq_epi16(c, tilde)));
        if (_mm_movemask_epi8(_mm_or_si128(odd, realTime)))
            return true;
    }
#endif
    for (; i < n; ++i) {
        if (oddChar(p[i]))
            return true;
    }
    return false;
}

} // namespace

UnsendableLine UnsendableLine::find(const ProgramData &data, int from, const controller::ISendQueue *queue)
{
    return find(data, from, data.lineCount(), queue);
}

UnsendableLine UnsendableLine::find(const ProgramData &data, int from, int to, const controller::ISendQueue *queue)
{
    const int count = qMin(to, data.lineCount());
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
