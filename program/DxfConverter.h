#pragma once

#include <QString>

#include <functional>
#include <memory>

class QIODevice;

// The options of converting one drawing to a G-code program for the
// tangential blade: made by the task that opens the drawing (from the task
// and its executive node), read only by the converter, deleted by the program
// data after the conversion.
class GcodeToolSettings
{
public:
    // toolKind 0 is the tangential blade, the only kind there is. zByAxis:
    // the blade goes up and down by moves of zAxis (true) or by the raise and
    // lower commands (false).
    GcodeToolSettings(int toolKind, bool zByAxis) : m_toolKind(toolKind), m_zByAxis(zByAxis) {}

    int toolKind() const { return m_toolKind; }
    bool zByAxis() const { return m_zByAxis; }

    // Letter of the rotary axis that turns the blade.
    QString bladeAxis() const { return m_bladeAxis; }
    void setBladeAxis(const QString &axis) { m_bladeAxis = axis; }
    // Letter of the axis that lifts and lowers the blade.
    QString zAxis() const { return m_zAxis; }
    void setZAxis(const QString &axis) { m_zAxis = axis; }
    // Carried with the options; no step of the conversion reads it.
    QString direction() const { return m_direction; }
    void setDirection(const QString &direction) { m_direction = direction; }
    int cutFeedRate() const { return m_cutFeedRate; }
    void setCutFeedRate(int rate) { m_cutFeedRate = rate; }
    int turnRate() const { return m_turnRate; }
    void setTurnRate(int rate) { m_turnRate = rate; }
    // Turns larger than this many degrees lift the blade.
    int activationAngle() const { return m_activationAngle; }
    void setActivationAngle(int degrees) { m_activationAngle = degrees; }
    // Written alone on a line to lift or lower the blade without a Z axis.
    QString raiseCommand() const { return m_raiseCommand; }
    void setRaiseCommand(const QString &command) { m_raiseCommand = command; }
    QString lowerCommand() const { return m_lowerCommand; }
    void setLowerCommand(const QString &command) { m_lowerCommand = command; }
    double surfaceZ() const { return m_surfaceZ; }
    void setSurfaceZ(double z) { m_surfaceZ = z; }
    double cutDepth() const { return m_cutDepth; }
    void setCutDepth(double depth) { m_cutDepth = depth; }
    double divingRate() const { return m_divingRate; }
    void setDivingRate(double rate) { m_divingRate = rate; }
    double safeZ() const { return m_safeZ; }
    void setSafeZ(double z) { m_safeZ = z; }
    // Largest distance of a chord from the curve it stands for.
    double arcTolerance() const { return m_arcTolerance; }
    void setArcTolerance(double tolerance) { m_arcTolerance = tolerance; }

private:
    QString m_bladeAxis;
    QString m_zAxis;
    QString m_direction;
    int m_cutFeedRate = 0;
    int m_turnRate = 0;
    int m_activationAngle = 0;
    int m_toolKind = 0;
    bool m_zByAxis = false;
    QString m_raiseCommand;
    QString m_lowerCommand;
    double m_surfaceZ = 0;
    double m_cutDepth = 0;
    double m_divingRate = 0;
    double m_safeZ = 0;
    double m_arcTolerance = 0;
};

namespace dxf {

// Turns a drawing into the text of a G-code program. The program data asks
// for one converter per read of a drawing file.
class IFileConverter
{
public:
    virtual ~IFileConverter() = default;
    // The whole program, the header first, read from the device. Settings may
    // be null when nobody supplied them. Throws the error text (a QString)
    // when the drawing cannot be converted; the load then fails with it.
    virtual QString convert(QIODevice *device, const GcodeToolSettings *settings, const QString &header) = 0;
};

using FileConverterFactory = std::function<std::unique_ptr<IFileConverter>()>;

// The converter of program data that was given none: every drawing is
// refused with a message, so that its bytes are never streamed as G-code.
class UnavailableFileConverter : public IFileConverter
{
public:
    QString convert(QIODevice *device, const GcodeToolSettings *settings, const QString &header) override;
};

} // namespace dxf
