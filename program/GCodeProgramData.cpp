/*
 * Reads a G-code file or converts a drawing into G-code, and rewrites feed words in the loaded
 * lines. read() decides by file name; a rejected text or an unavailable converter is reported by
 * throwing a QString, which callers must catch. overrideFeeds() works on lines already loaded and
 * writes them back through setLineText().
 */
#include "program/GCodeProgramData.h"

#include "core/Format.h"
#include "program/ProgramHelpers.h"
#include "program/ProgramTextCheck.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileDevice>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace dxf {

QString UnavailableFileConverter::convert(QIODevice *device, const GcodeToolSettings *, const QString &)
{
    const auto *file = qobject_cast<QFileDevice *>(device);
    throw QCoreApplication::translate("GCodeProgramData",
                                      "Can't open the drawing %1: converting DXF drawings to G-code is not available.")
        .arg(file ? QFileInfo(file->fileName()).fileName() : QString());
}

} // namespace dxf

QString GCodeProgramData::read(QIODevice *device)
{
    const auto *file = qobject_cast<QFileDevice *>(device);
    const QString name = file ? file->fileName() : QString();
    if (!isDxfFile(name)) {
        QString text = ProgramData::read(device);
        // A file that is no program never becomes one: its "toolpath" would
        // be random moves.
        const QString problem = ProgramTextCheck::checkText(text, QFileInfo(name).fileName());
        if (!problem.isEmpty())
            throw problem;
        return text;
    }

    std::unique_ptr<dxf::IFileConverter> converter =
        m_converterFactory ? m_converterFactory() : std::make_unique<dxf::UnavailableFileConverter>();
    // Takes ownership of the record the provider creates, so it is deleted even when convert()
    // throws. Without a provider the converter receives null.
    const std::unique_ptr<GcodeToolSettings> options(m_dxfOptionsProvider ? m_dxfOptionsProvider() : nullptr);
    const QString header = tr("Converted from ") + QFileInfo(name).fileName();
    return converter->convert(device, options.get(), header);
}

void GCodeProgramData::overrideFeeds(double linearFeed, double rotaryFeed)
{
    // The feed word alone: an escaped decimal point and an optional sign, so
    // that the match ends with the number and never takes in the next word.
    static const QRegularExpression feedWord(QStringLiteral("F\\s*[-+]?\\d*\\.?\\d*"));
    static const QRegularExpression lineNumber(QStringLiteral("N\\s*\\d*"));
    static const QRegularExpression xyWord(QStringLiteral("[XY]"));
    static const QRegularExpression aWord(QStringLiteral("A\\s*[-+]?\\d*\\.?\\d*"));

    // Takes the feed by reference: a non-finite value is reset to -1, the mark for leaving that
    // kind of feed alone.
    const auto usable = [](double &feed, const char *kind) {
        if (feed == -1.0)
            return false;
        if (!std::isfinite(feed)) {
            qWarning() << "[prog_data]" << "Feed override ignored, not a number:" << kind << feed;
            feed = -1.0;
            return false;
        }
        return true;
    };
    const bool linear = usable(linearFeed, "linear");
    const bool rotary = usable(rotaryFeed, "rotary");
    if (!linear && !rotary)
        return;
    const QString linearWord = QStringLiteral("F") + formatGcodeNumber(linearFeed);
    const QString rotaryWord = QStringLiteral("F") + formatGcodeNumber(rotaryFeed);

    for (int i = 0; i < lineCount(); ++i) {
        const QStringView view = *line(i);
        // Cheap test that spares lines without an F the copy and the pattern matching.
        if (!view.contains(QLatin1Char('F'), Qt::CaseInsensitive))
            continue;
        QString text = view.toString();
        const QRegularExpressionMatch match = feedWord.match(text);
        if (!match.hasMatch())
            continue;
        const QString feed = match.captured();
        const bool hasXY = text.contains(xyWord);
        // The line number is removed before comparing, so N20 F200 counts as a feed-only line. G1
        // X5 F200 qualifies through its X; G1 Z-2 F100 meets neither condition and keeps its feed.
        if (linear) {
            QString withoutNumbers = text;
            withoutNumbers.remove(lineNumber);
            if (hasXY || feed.simplified() == withoutNumbers.simplified())
                text = text.replace(feed, linearWord).simplified();
        }
        // G1 A90 F200 takes the rotary feed; G1 X5 A90 F200 does not, because its X makes it a
        // matter for the linear feed.
        if (rotary && !hasXY && text.contains(aWord))
            text.replace(feed, rotaryWord);
        setLineText(i, text);
    }
}
