#include "controller/StatusReport.h"

#include <QRegularExpression>

#include <algorithm>

namespace controller {

namespace {

// Integers are signed 32-bit decimals; anything else, and a number out of
// range, reads as 0.
int toInt(const QStringRef &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// Decimals in the locale-independent format; anything else reads as 0.
double toDouble(const QStringRef &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

// The patterns. The order of the fields in a report does not matter: each
// is searched anywhere in the line.
struct Patterns
{
    // In a character class only the leading ^ negates; a later one is a literal caret, so in the
    // patterns that have one a caret ends the value as well.
    QRegularExpression state{QStringLiteral("<([^,^>^|]*)")};
    QRegularExpression mpos{QStringLiteral("MPos:([^>|]*)")};
    QRegularExpression wco{QStringLiteral("WCO:([^>|]*)")};
    // The third value sits in an optional group, so "FS:500,8000" matches as well and leaves
    // capture 3 empty.
    QRegularExpression fs{QStringLiteral("FS:([^,]*),([^,^|^>]*)(?:,([^,^|^>]*))?")};
    QRegularExpression bf{QStringLiteral("Bf:(\\d+),(\\d+)")};
    QRegularExpression mpg{QStringLiteral("MPG:(\\d+)")};
    QRegularExpression uptime{QStringLiteral("UPTIME:(\\d+)")};
    QRegularExpression sys{QStringLiteral("Sys:(\\d+)")};
    // The comma takes capture 2, which puts the mask in capture 3.
    QRegularExpression homing{QStringLiteral("H:(\\d+)(,{0,1})(\\d*)")};
    QRegularExpression ov{QStringLiteral("Ov:([^,]*),([^,]*),([^,^>^|]*)")};
    QRegularExpression accessories{QStringLiteral("A:([^,^>^|]+)")};
    // The values stop at ">" too, so that THC may also be the last field.
    QRegularExpression thc{QStringLiteral(
        "THC:([^,|>]*),([^,|>]*),([^,|>]*),([^,|>]*),([^,|>]*),([^,|>]*)(?:,([^|>]*))?")};
    QRegularExpression pn{QStringLiteral("Pn:([^|^>]*)")};
    QRegularExpression adc{QStringLiteral("Adc:([^|^>|]*)")};
    QRegularExpression encPos{QStringLiteral("EncPos:([^>|]*)")};
    QRegularExpression encErr{QStringLiteral("EncErr:([^>|]*)")};
    QRegularExpression encVel{QStringLiteral("EncVel:([^>|]*)")};
    QRegularExpression encAlm{QStringLiteral("EncAlm:([^>|]*)")};
    QRegularExpression tool{QStringLiteral("T:([^>|]*)")};
    QRegularExpression op{QStringLiteral("Op:([^>|]*)")};
    // One letter with whatever digits follow: "XYP12" gives X, Y and P12.
    QRegularExpression pin{QStringLiteral("[A-Z][0-9]*")};
    QRegularExpression extState{QStringLiteral("Xs:([^>|]*)")};
    QRegularExpression extInputs{QStringLiteral("Xi:([^|^>]*)")};
    QRegularExpression extInputToken{QStringLiteral("I[0-9]*")};
    QRegularExpression extOutputs{QStringLiteral("Xo:([^>|]*)")};
    QRegularExpression extOutputToken{QStringLiteral("O[0-9]*")};
};

// Compiled once per thread that parses: the link's thread reads the
// reports, and a test or a tool may parse on another one meanwhile.
const Patterns &patterns()
{
    thread_local const Patterns p;
    return p;
}

// Every token of the captured field, up to the most a report may name.
StatusReport::Pins pins(const QRegularExpressionMatch &field, const QRegularExpression &token)
{
    StatusReport::Pins result;
    if (!field.hasMatch())
        return result;
    QRegularExpressionMatchIterator names = token.globalMatch(field.capturedRef(1));
    while (names.hasNext()) {
        const QRegularExpressionMatch name = names.next();
        // Counting goes on past the limit: 300 tokens give 256 names and ignored = 44.
        if (result.names.size() < StatusReport::maxPins)
            result.names.append(name.captured(0));
        else
            ++result.ignored;
    }
    return result;
}

std::optional<QList<double>> doubleList(const QRegularExpressionMatch &field)
{
    // Absent and empty differ: no field gives nullopt, while "EncPos:" with nothing after it gives
    // a list with a single 0, from its one empty part.
    if (!field.hasMatch())
        return std::nullopt;
    return parseDoubleList(field.captured(1), QStringLiteral(","));
}

} // namespace

Vector6D parseVector6(const QString &text)
{
    Vector6D v;
    const QVector<QStringRef> parts = text.splitRef(QLatin1Char(','));
    // Two parts or fewer count as no position, so "1.000,2.000" gives zeros and not a half-filled
    // vector. "1.000,2.000,3.000" fills the first three, and a seventh value is passed over.
    if (parts.size() <= 2)
        return v;
    for (int i = 0; i < 6 && i < parts.size(); ++i)
        v[i] = float(toDouble(parts.at(i)));
    return v;
}

QList<double> parseDoubleList(const QString &text, const QString &separator)
{
    QList<double> values;
    const QVector<QStringRef> parts = text.splitRef(separator);
    values.reserve(parts.size());
    for (const QStringRef &part : parts)
        values.append(toDouble(part));
    return values;
}

StatusReport StatusReport::parse(const QString &line)
{
    const Patterns &p = patterns();
    StatusReport r;
    r.line = line;
    // Without a "<" there is no match, and captured(1) is then an empty string.
    r.stateName = p.state.match(line).captured(1);

    const QRegularExpressionMatch mpos = p.mpos.match(line);
    if (mpos.hasMatch())
        r.machinePosition = parseVector6(mpos.captured(1));
    const QRegularExpressionMatch wco = p.wco.match(line);
    if (wco.hasMatch())
        r.workOffset = parseVector6(wco.captured(1));

    const QRegularExpressionMatch fs = p.fs.match(line);
    if (fs.hasMatch()) {
        FeedAndSpeed values;
        values.feed = toDouble(fs.capturedRef(1));
        values.speed = toDouble(fs.capturedRef(2));
        // Empty both when the third value is missing and when only its comma is there; neither may
        // pass for a measured speed of 0.
        const QStringRef measured = fs.capturedRef(3);
        if (!measured.isEmpty())
            values.measured = toDouble(measured);
        r.feedAndSpeed = values;
    }

    const QRegularExpressionMatch bf = p.bf.match(line);
    // The pattern admits digits only, so toInt() falls back to 0 here just for a number beyond
    // signed 32 bits.
    if (bf.hasMatch())
        r.buffer = Buffer{toInt(bf.capturedRef(1)), toInt(bf.capturedRef(2))};

    const QRegularExpressionMatch mpg = p.mpg.match(line);
    if (mpg.hasMatch())
        r.mpg = toInt(mpg.capturedRef(1));
    const QRegularExpressionMatch uptime = p.uptime.match(line);
    if (uptime.hasMatch())
        r.uptime = static_cast<quint32>(toInt(uptime.capturedRef(1)));
    const QRegularExpressionMatch sys = p.sys.match(line);
    if (sys.hasMatch())
        r.sysFlags = static_cast<quint32>(toInt(sys.capturedRef(1)));

    const QRegularExpressionMatch homing = p.homing.match(line);
    if (homing.hasMatch()) {
        // "H:1,7" gives done with mask 7; "H:1" and "H:1," give -1, which keeps "no mask" apart
        // from a mask of 0.
        const QStringRef mask = homing.capturedRef(3);
        r.homing = Homing{toInt(homing.capturedRef(1)) != 0, mask.isEmpty() ? -1 : toInt(mask)};
    }

    const QRegularExpressionMatch ov = p.ov.match(line);
    if (ov.hasMatch()) {
        Overrides values;
        values.feed = toInt(ov.capturedRef(1));
        values.rapid = toInt(ov.capturedRef(2));
        values.spindle = toInt(ov.capturedRef(3));
        // The pattern wants at least one character, so an "A:" with nothing behind it leaves
        // accessories unset.
        const QRegularExpressionMatch accessories = p.accessories.match(line);
        if (accessories.hasMatch())
            values.accessories = accessories.captured(1);
        r.overrides = values;
    }

    // Six values are needed for a match: with five, the whole block keeps its defaults. The
    // seventh runs to the next "|" or ">", commas included.
    const QRegularExpressionMatch thc = p.thc.match(line);
    if (thc.hasMatch()) {
        r.torchHeight.rate = toInt(thc.capturedRef(1));
        r.torchHeight.minFeedRate = toInt(thc.capturedRef(2));
        r.torchHeight.minHeight = toInt(thc.capturedRef(3));
        r.torchHeight.maxHeight = toInt(thc.capturedRef(4));
        r.torchHeight.absRate = toInt(thc.capturedRef(5));
        r.torchHeight.arcVoltage = toDouble(thc.capturedRef(6));
        r.torchHeight.signalLetters = thc.captured(7);
    }

    r.inputs = pins(p.pn.match(line), p.pin);

    const QRegularExpressionMatch adc = p.adc.match(line);
    if (adc.hasMatch()) {
        const QVector<QStringRef> parts = adc.capturedRef(1).split(QLatin1Char(','));
        // Taken before the limit is applied: 70 values give analogReported 70 and 64 stored ones.
        r.analogReported = parts.size();
        const int count = std::min(int(parts.size()), int(maxAnalogValues));
        for (int j = 0; j < count; ++j)
            r.analogValues.append(toDouble(parts.at(j)));
    }

    r.encoderPositions = doubleList(p.encPos.match(line));
    r.encoderErrors = doubleList(p.encErr.match(line));
    r.encoderVelocities = doubleList(p.encVel.match(line));
    const QRegularExpressionMatch encAlm = p.encAlm.match(line);
    if (encAlm.hasMatch())
        r.encoderAlarms = toInt(encAlm.capturedRef(1));

    const QRegularExpressionMatch tool = p.tool.match(line);
    if (tool.hasMatch()) {
        const QVector<QStringRef> parts = tool.capturedRef(1).split(QLatin1Char(','));
        // "T:5,2" gives (5, 2) and "T:5" gives (5, 0), so a missing second value reads like a 0.
        r.tool = qMakePair(toInt(parts.value(0)), parts.size() > 1 ? toInt(parts.at(1)) : 0);
    }

    r.outputs = pins(p.op.match(line), p.pin);

    const QRegularExpressionMatch extState = p.extState.match(line);
    if (extState.hasMatch())
        r.extensionStateName = extState.captured(1);
    r.extensionInputs = pins(p.extInputs.match(line), p.extInputToken);
    r.extensionOutputs = pins(p.extOutputs.match(line), p.extOutputToken);
    return r;
}

} // namespace controller
